# Runs the C client with EAPI_ROOT pointing at a fresh, empty folder, then removes it.
string(RANDOM LENGTH 10 suffix)
set(root "${ROOT_BASE}-${suffix}")
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "EAPI_ROOT=${root}" "${CLIENT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${root}")
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "c_client failed (${rc})")
endif()
