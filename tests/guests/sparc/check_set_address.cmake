# cmake -DOBJDUMP=<objdump> -DNM=<nm> -DIMAGE=<elf> -DSYMBOL=<name>
#       -P check_set_address.cmake
# Fails unless the image's code forms the address of SYMBOL (a "set" of it:
# sethi %hi and or %lo, which the disassembler annotates with the address it
# forms and the symbol there) and that address is the one the symbol table
# gives.
foreach(var OBJDUMP NM IMAGE SYMBOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
execute_process(COMMAND ${NM} ${IMAGE} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${IMAGE} failed")
endif()
if(NOT symbols MATCHES "(^|\n)([0-9a-f]+) [A-Za-z] ${SYMBOL}(\n|$)")
  message(FATAL_ERROR "no symbol ${SYMBOL} in ${IMAGE}")
endif()
string(REGEX REPLACE "^0+([0-9a-f])" "\\1" address "${CMAKE_MATCH_2}")
execute_process(COMMAND ${OBJDUMP} -d ${IMAGE} OUTPUT_VARIABLE code
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${IMAGE} failed")
endif()
if(NOT code MATCHES "! ([0-9a-f]+) <${SYMBOL}>\n")
  message(FATAL_ERROR
          "${IMAGE}: the code forms no address of ${SYMBOL}; code:\n${code}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL address)
  message(FATAL_ERROR "${IMAGE}: the code forms 0x${CMAKE_MATCH_1} for "
                      "${SYMBOL}, which is at 0x${address}")
endif()
message(STATUS "${SYMBOL} formed at 0x${address}")
