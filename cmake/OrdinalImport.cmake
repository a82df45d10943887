# add_ordinal_import_library(TARGET DEF DLL): an interface library linking the import library
# that mingw's dlltool makes from DEF, a .def whose entries are marked NONAME, so that the
# program binds to DLL by ordinal alone (a library made from the DLL itself would bind by name).
function(add_ordinal_import_library target def dll)
  string(REPLACE "gcc-posix" "dlltool" dlltool_guess "${CMAKE_C_COMPILER}")
  find_program(MINGW_DLLTOOL NAMES ${dlltool_guess} x86_64-w64-mingw32-dlltool REQUIRED)
  set(implib ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.a)
  add_custom_command(OUTPUT ${implib}
                     COMMAND ${MINGW_DLLTOOL} -d ${def} -D ${dll} -l ${implib}
                     DEPENDS ${def}
                     COMMENT "${dll} import library by ordinal")
  add_custom_target(${target}_implib DEPENDS ${implib})
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${implib})
  add_dependencies(${target} ${target}_implib)
endfunction()
