# The shared library defines exactly the 25 EApi functions in its dynamic symbol table, and
# the Windows .def file exports the same functions with the ordinals 2 to 26, in this order.
set(expected
    EApiLibInitialize EApiLibUnInitialize EApiBoardGetStringA EApiBoardGetValue
    EApiVgaGetBacklightEnable EApiVgaSetBacklightEnable EApiVgaGetBacklightBrightness
    EApiVgaSetBacklightBrightness EApiStorageCap EApiStorageAreaRead EApiStorageAreaWrite
    EApiI2CGetBusCap EApiI2CWriteReadRaw EApiI2CReadTransfer EApiI2CWriteTransfer
    EApiI2CProbeDevice EApiWDogGetCap EApiWDogTrigger EApiWDogStart EApiWDogStop
    EApiGPIOGetLevel EApiGPIOSetLevel EApiGPIOGetDirection EApiGPIOSetDirection
    EApiGPIOGetDirectionCaps)

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(defined "")
foreach(line IN LISTS lines)
  if(line MATCHES "([^ ]+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT defined)
set(want ${expected})
list(SORT want)
if(NOT defined STREQUAL want)
  message(FATAL_ERROR "exported symbols differ\n  got:  ${defined}\n  want: ${want}")
endif()

file(STRINGS "${DEF_FILE}" def_lines REGEX "@[0-9]+")
set(ordinal 2)
set(index 0)
list(LENGTH expected count)
list(LENGTH def_lines def_count)
if(NOT def_count EQUAL count)
  message(FATAL_ERROR "${DEF_FILE}: ${def_count} exports, want ${count}")
endif()
foreach(line IN LISTS def_lines)
  list(GET expected ${index} name)
  if(NOT line MATCHES "^[ \t]*${name}[ \t]+@${ordinal}[ \t]*$")
    message(FATAL_ERROR "${DEF_FILE}: '${line}' should export ${name} as @${ordinal}")
  endif()
  math(EXPR ordinal "${ordinal} + 1")
  math(EXPR index "${index} + 1")
endforeach()
message("25 exports, ordinals 2 to 26")
