# What `cmake --install` delivers, and the Windows .zip: the library, the
# exerciser and the checker, the public header, a CMake package, a pkg-config
# file and the manual pages. Debian packages are made by debian/ from this install.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FICTDEV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/fictdev CACHE STRING
    "Where the CMake package files go, relative to the prefix")
mark_as_advanced(FICTDEV_CMAKE_DIR)

install(TARGETS fictdev EXPORT fictdevTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/fictdev.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  # For hosts that make their own import library or bind by ordinal.
  install(FILES ${FICTDEV_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# CMake package: find_package(fictdev) gives fictdev::fictdev.
install(EXPORT fictdevTargets NAMESPACE fictdev:: DESTINATION ${FICTDEV_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/fictdevConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fictdevConfig.cmake
  INSTALL_DESTINATION ${FICTDEV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fictdevConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fictdevConfig.cmake
              ${PROJECT_BINARY_DIR}/fictdevConfigVersion.cmake
        DESTINATION ${FICTDEV_CMAKE_DIR})

# pkg-config file.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(fictdev_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(fictdev_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(WIN32 AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  # The .zip is unpacked anywhere: the prefix is found from the file's place.
  file(RELATIVE_PATH fictdev_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" fictdev_pc_up "${fictdev_pc_up}")
  set(fictdev_pc_prefix "\${pcfiledir}/${fictdev_pc_up}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/fictdev.pc.in ${PROJECT_BINARY_DIR}/fictdev.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/fictdev.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
else()
  # The prefix is only known when installing (--prefix, CPack's own prefix),
  # so the file is finished then, in a directory of its own for each prefix:
  # installs to different prefixes may run at once. The placeholder survives
  # the first pass.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(fictdev_pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  else()
    set(fictdev_pc_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  endif()
  set(fictdev_pc_prefix "@fictdev_pc_prefix@")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/fictdev.pc.in ${PROJECT_BINARY_DIR}/fictdev.pc.in @ONLY)
  install(CODE "
    set(fictdev_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 fictdev_pc_key \"\${CMAKE_INSTALL_PREFIX}\")
    set(fictdev_pc \"${PROJECT_BINARY_DIR}/pkgconfig/\${fictdev_pc_key}/fictdev.pc\")
    configure_file(\"${PROJECT_BINARY_DIR}/fictdev.pc.in\" \"\${fictdev_pc}\" @ONLY)
    file(INSTALL \"\${fictdev_pc}\" DESTINATION \"${fictdev_pc_destination}\")
  ")
endif()

# The programs, not in the export set: the CMake package must load where
# only the library and its development files are installed. Their manual
# pages, compressed where the system's manual reader expects it.
find_program(FICTDEV_GZIP gzip)
mark_as_advanced(FICTDEV_GZIP)
foreach(program fictcall fictcheck fictrace)
  if(program STREQUAL "fictrace")
    if(NOT TARGET fictrace)
      continue()
    endif()
  elseif(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  set(man ${PROJECT_SOURCE_DIR}/docs/${program}.1)
  if(UNIX AND FICTDEV_GZIP)
    set(man_gz ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${man_gz}
      COMMAND ${CMAKE_COMMAND} -E copy ${man} ${PROJECT_BINARY_DIR}/man/${program}.1
      COMMAND ${FICTDEV_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${program}.1
      DEPENDS ${man}
      VERBATIM)
    add_custom_target(${program}_man ALL DEPENDS ${man_gz})
    install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# fictrace: the launcher with the programs; on Windows the proxy beside the
# library, elsewhere in a folder of its own with the loader's audit module,
# where no host finds it by name (the launcher knows the folder).
if(TARGET fictrace)
  install(TARGETS fictrace_launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    install(FILES $<TARGET_FILE:fictrace> DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    install(FILES $<TARGET_FILE:fictrace> $<TARGET_FILE:fictrace_audit> DESTINATION ${FICTRACE_PRIVATE_DIR})
  endif()
endif()

# The Windows package: a .zip of the installed tree.
if(WIN32)
  set(CPACK_PACKAGE_NAME fictdev)
  set(CPACK_PACKAGE_VENDOR fictdev)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  if(FICTDEV_X86_32)
    set(CPACK_PACKAGE_FILE_NAME fictdev-${PROJECT_VERSION}-win32)
    set(FICTDEV_ZIP_SYSTEM "32-bit Windows")
    set(FICTDEV_ZIP_BITS "A 32-bit host can load this DLL, a 64-bit one cannot. The exports whose
names begin with c are cdecl, every other one stdcall.")
  else()
    set(CPACK_PACKAGE_FILE_NAME fictdev-${PROJECT_VERSION}-win64)
    set(FICTDEV_ZIP_SYSTEM "64-bit Windows")
    set(FICTDEV_ZIP_BITS "A 64-bit host can load this DLL, a 32-bit one cannot. There is one
calling convention: the families differ by name only.")
  endif()
  string(REGEX REPLACE "." "=" FICTDEV_ZIP_RULE "fictdev ${PROJECT_VERSION} for ${FICTDEV_ZIP_SYSTEM}")
  # What a user reads first, and the licence, at the top of the zip.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/zip-README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  # The same bytes from every build of a commit: see the two scripts.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-epoch.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible-zip.cmake)
  set(CPACK_FICTDEV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  include(CPack)
endif()
