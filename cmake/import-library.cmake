# The import library that hosts link against on 32-bit Windows. The DLL
# exports undecorated names, while a host compiled with the public header
# refers to a stdcall function as _name@N; the linker's own import library,
# made from the undecorated export list, cannot resolve those references.
# dlltool -k makes one from the decorated list that resolves them and imports
# the undecorated names from fictdev.dll. It replaces the linker's output, so
# the build tree, the installed tree and the exported target all use it.
set(fictdev_dlltool ${CMAKE_DLLTOOL})
if(NOT fictdev_dlltool)
  find_program(fictdev_dlltool NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
endif()

# The decorated list is checked in beside the export list, and checked
# against the interface table as they are.
set(fictdev_import_def ${PROJECT_SOURCE_DIR}/apparatus/fictdev-import.def)
set_property(TARGET fictdev APPEND PROPERTY LINK_DEPENDS ${fictdev_import_def})

# One commit, one import library: its members' names get a fixed prefix, not
# dlltool's process number, and its symbols the file's name, not its path.
add_custom_command(TARGET fictdev POST_BUILD
  COMMAND ${fictdev_dlltool} -k -t fictdev -d ${fictdev_import_def} -D $<TARGET_FILE_NAME:fictdev>
          -l $<TARGET_LINKER_FILE_NAME:fictdev>
  WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:fictdev>
  COMMENT "Making the hosts' import library from the decorated names"
  VERBATIM)
