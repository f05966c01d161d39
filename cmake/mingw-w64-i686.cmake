# 32-bit Windows with Debian's mingw-w64 cross compilers; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(FICTDEV_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: g++ 12's win32 model has no std::mutex or
# std::thread, which GoogleTest needs on Windows. winpthread is linked
# statically (fictdev_static_runtime), so no binary needs libwinpthread-1.dll.
foreach(tool IN ITEMS gcc g++)
  set(path /usr/bin/${FICTDEV_MINGW_PREFIX}-${tool}-posix)
  if(NOT EXISTS ${path})
    set(path /usr/bin/${FICTDEV_MINGW_PREFIX}-${tool})
  endif()
  if(tool STREQUAL "gcc")
    set(CMAKE_C_COMPILER ${path})
  else()
    set(CMAKE_CXX_COMPILER ${path})
  endif()
endforeach()
set(CMAKE_RC_COMPILER ${FICTDEV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FICTDEV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles live in SSE registers, never in x87 ones, so no result depends on the
# x87 precision a host has set. Results still come back in ST(0), as the
# convention requires.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Test binaries run under Wine, in a prefix inside the build tree unless the
# environment names one.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
