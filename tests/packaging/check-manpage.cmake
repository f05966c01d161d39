# The manual page is plain ASCII roff and formats without a warning.
#   cmake -DPAGE=fictcall.1 -DGROFF=groff -P check-manpage.cmake
file(READ ${PAGE} bytes HEX)
# Only whole bytes count: pair the hex digits before matching.
string(REGEX REPLACE "(..)" "\\1;" pairs "${bytes}")
foreach(pair IN LISTS pairs)
  if(pair MATCHES "^[89a-f]")
    message(FATAL_ERROR "${PAGE} holds the non-ASCII byte 0x${pair}; write letters as roff escapes")
  endif()
endforeach()
execute_process(COMMAND ${GROFF} -man -ww -z -Tutf8 ${PAGE}
  RESULT_VARIABLE result ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE}:\n${warnings}")
endif()
