# Run by CPack once it has made the packages: remakes each .zip from the
# staged tree so that one commit gives the same bytes wherever it is built.
# CPack's own archive takes every file's modification, access and change times
# from the disk and lists the files in the directory's order; here the entries
# are sorted, carry no extra field, and all have the time SOURCE_DATE_EPOCH
# (cmake/cpack-epoch.cmake).
set(epoch $ENV{SOURCE_DATE_EPOCH})
find_program(zip_tool zip REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
  get_filename_component(stage ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${stage} ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(APPEND entries ${top})
  list(SORT entries)
  foreach(entry IN LISTS entries)
    execute_process(COMMAND touch -h -d @${epoch} ${stage}/${entry} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  list(JOIN entries "\n" list)
  file(WRITE ${stage}/${top}.entries "${list}\n")
  file(REMOVE ${package})
  # -X: no extra fields (times, owner); the entries' time is in UTC.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${zip_tool} -X -q ${package} -@
                  WORKING_DIRECTORY ${stage} INPUT_FILE ${stage}/${top}.entries
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
