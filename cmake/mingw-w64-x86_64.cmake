# 64-bit Windows with Debian's mingw-w64 cross compilers; tests run under
# Wine's 64-bit loader. Doubles are in SSE registers by the platform's one
# calling convention.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(FICTDEV_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
