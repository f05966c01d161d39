# What the Windows targets share: Debian's mingw-w64 cross compilers for
# FICTDEV_MINGW_PREFIX, set by the target's toolchain file; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)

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

# The toolchain's own root, and each prefix named by CMAKE_PREFIX_PATH (an
# unpacked .zip of fictdev's, say) as a root of its own, so that it is
# searched as it is and not under the toolchain's root.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${FICTDEV_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test binaries run under Wine, in a prefix inside the build tree unless the
# environment names one.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
