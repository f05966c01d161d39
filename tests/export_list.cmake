# A checked-in export list is what exportlists prints from the interface table.
#   cmake -DTOOL=exportlists -DFORM=def -DLIBRARY=fictdev -DNAMES=fictdev -DLIST=fictdev.def -DOUTPUT=printed
#         -P export_list.cmake
execute_process(COMMAND ${TOOL} ${FORM} ${LIBRARY} ${NAMES} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "exportlists ${FORM} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${LIST} ${OUTPUT} RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff -u ${LIST} ${OUTPUT})
  message(FATAL_ERROR "${LIST} is not the table's: write it with\n  exportlists ${FORM} ${LIBRARY} ${NAMES} > ${LIST}")
endif()
