# 32-bit Windows with Debian's mingw-w64 cross compilers; tests run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(FICTDEV_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Doubles live in SSE registers, never in x87 ones, so no result depends on the
# x87 precision a host has set. Results still come back in ST(0), as the
# convention requires.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
