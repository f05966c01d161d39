# The decorated list behind the hosts' import library: every name of the
# library's export list exactly once, each stdcall name with the stack bytes
# a 32-bit caller pushes for it, cdecl names bare.
#   cmake -DSOURCE_DIR=... -P check-decorated-def.cmake
set(def ${SOURCE_DIR}/apparatus/fictdev-import.def)
file(STRINGS ${def} lines)
list(POP_FRONT lines library exports)
if(NOT library STREQUAL "LIBRARY fictdev.dll" OR NOT exports STREQUAL "EXPORTS")
  message(FATAL_ERROR "unexpected head: '${library}' '${exports}'")
endif()
set(names "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" entry)
  string(REGEX REPLACE "@[0-9]+$" "" name "${entry}")
  list(APPEND names ${name})
  set(entry_${name} ${entry})
endforeach()

# The same names as the export list the Linux build links with.
file(STRINGS ${SOURCE_DIR}/apparatus/fictdev.map map_lines REGEX "^    [a-z]+;$")
set(exported "")
foreach(line IN LISTS map_lines)
  string(REGEX MATCH "[a-z]+" name "${line}")
  list(APPEND exported ${name})
endforeach()
list(SORT names)
list(SORT exported)
if(NOT names STREQUAL exported)
  message(FATAL_ERROR "names differ from the export list:\n${names}\n${exported}")
endif()

# One row for each shape of parameter list and each convention.
foreach(row
    "titre@0"          # no parameter
    "stdea@4"          # one integer
    "stdsa@8"          # two integers
    "sad@12"           # a double and an integer
    "stdneadouble@8"   # one double, text result
    "stdsadouble@16"   # two doubles
    "stdeadstr@4"      # one text
    "stdsbstr@8"       # two texts
    "cea"              # cdecl: undecorated
    "csadouble"
    "cnsbstr")
  string(REGEX REPLACE "@[0-9]+$" "" name "${row}")
  if(NOT entry_${name} STREQUAL row)
    message(FATAL_ERROR "${name} is listed as '${entry_${name}}', expected '${row}'")
  endif()
endforeach()
