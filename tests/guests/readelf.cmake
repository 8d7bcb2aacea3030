# Writes what readelf shows of OBJECT's ELF header and .debug_info to OUTPUT.
execute_process(COMMAND ${READELF} -h --debug-dump=info ${OBJECT}
  OUTPUT_FILE ${OUTPUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${READELF} failed on ${OBJECT}: ${status}")
endif()
