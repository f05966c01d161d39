# fictdev_export_def(TARGET DEF): links TARGET's DLL with the checked-in
# module-definition file DEF. On 64-bit Windows there is no stdcall name@bytes
# inside the objects to alias, so the same list is used with each name
# exported as itself. The list used is left in TARGET_def.
function(fictdev_export_def target def)
  if(NOT FICTDEV_X86_32)
    file(READ ${def} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    string(REGEX REPLACE " = [a-z]+@[0-9]+ " " " text "${text}")
    string(REGEX MATCHALL " @[0-9]+" names "${text}")
    list(LENGTH names count)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    string(REGEX REPLACE "^(;[^\n]*\n)+"
           "; Export table of ${name}.dll: the ${count} names in alphabetical order with ordinals 1 to ${count}.\n"
           text "${text}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    file(CONFIGURE OUTPUT ${def} CONTENT "${text}" @ONLY)
  endif()
  target_sources(${target} PRIVATE ${def})
  set(${target}_def ${def} PARENT_SCOPE)
endfunction()
