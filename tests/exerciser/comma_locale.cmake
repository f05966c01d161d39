# Makes sure the machine has fr_FR.UTF-8, a locale whose decimal separator is
# ',', for the exerciser's locale rows. Generates it with localedef when it is
# missing and that is possible; otherwise those rows skip themselves.
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET RESULT_VARIABLE listed)
if(listed EQUAL 0 AND locales MATCHES "(^|\n)fr_FR\\.(utf8|UTF-8)(\n|$)")
  message(STATUS "fr_FR.UTF-8 is installed")
  return()
endif()

find_program(LOCALEDEF localedef)
if(NOT LOCALEDEF)
  message(STATUS "fr_FR.UTF-8 is missing and there is no localedef: the ',' rows will be skipped")
  return()
endif()

message(STATUS "fr_FR.UTF-8 is missing: generating it with localedef -i fr_FR -f UTF-8 fr_FR.UTF-8")
execute_process(COMMAND ${LOCALEDEF} -i fr_FR -f UTF-8 fr_FR.UTF-8
                RESULT_VARIABLE made OUTPUT_VARIABLE said ERROR_VARIABLE said)
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
if(locales MATCHES "(^|\n)fr_FR\\.(utf8|UTF-8)(\n|$)")
  message(STATUS "generated fr_FR.UTF-8 with localedef")
else()
  message(STATUS "localedef could not generate fr_FR.UTF-8 (exit ${made}: ${said}); the ',' rows will be skipped")
endif()
