# Runs the C client with EAPI_ROOT pointing at a fresh, empty folder, then removes it.
#
# The client and the library run from a copy in that folder, without helvac.sys beside the
# library: the library's own driver installation then has no driver file to install, so no
# real I/O port is ever touched, whatever machine the test runs on.
string(RANDOM LENGTH 10 suffix)
set(root "${ROOT_BASE}-${suffix}")
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}/bin")
file(COPY "${CLIENT}" DESTINATION "${root}/bin")
# Under the name the client asks the loader for.
configure_file("${LIBRARY}" "${root}/bin/${LIBRARY_SONAME}" COPYONLY)
get_filename_component(client_name "${CLIENT}" NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "EAPI_ROOT=${root}" "${root}/bin/${client_name}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${root}")
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "c_client failed (${rc})")
endif()
