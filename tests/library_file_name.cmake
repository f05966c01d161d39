# cmake -Dfile=PATH -Dexpected=NAME -P library_file_name.cmake
if(NOT EXISTS "${file}")
  message(FATAL_ERROR "no library at ${file}")
endif()
get_filename_component(name "${file}" NAME)
if(NOT name STREQUAL expected)
  message(FATAL_ERROR "library file is named ${name}, expected ${expected}")
endif()
