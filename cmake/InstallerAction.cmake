# add_installer_action(TARGET DLL_NAME PREFIX <prefix> SOURCES <files> ENTRIES <names>
#                      LIBRARIES <libraries> [OUTPUT_DIRECTORY <dir>])
# An installer custom-action library (Windows): each entry E is the C function <prefix>E with
# the standard calling convention and one argument, exported under the 32-bit decorated name
# "_E@4" only -- on 64-bit builds too, so that one package's tables name the same entries.
function(add_installer_action target dll)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX;OUTPUT_DIRECTORY" "SOURCES;ENTRIES;LIBRARIES")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(entry IN LISTS arg_ENTRIES)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(APPEND def "    _${entry}@4 = ${arg_PREFIX}${entry}@4\n")
    else()
      string(APPEND def "    _${entry}@4 = ${arg_PREFIX}${entry}\n")
    endif()
  endforeach()
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  file(WRITE ${def_file}.in "${def}")
  configure_file(${def_file}.in ${def_file} COPYONLY)
  add_library(${target} SHARED ${arg_SOURCES} ${def_file})
  target_link_libraries(${target} PRIVATE win32_action_services ${arg_LIBRARIES} platform_win32
                                          msi_by_ordinal)
  target_link_options(${target} PRIVATE -Wl,--subsystem,windows)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${dll} PREFIX "")
  if(arg_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
                          ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target})
  endif()
endfunction()
