# Fails when IMAGE is not a plain SPARC (V8) executable: an object built for
# V8+ (such as the sparc64 tool chain's 32-bit libgcc) turns the image into
# "Sparc v8+", which a LEON3 cannot run.
execute_process(COMMAND ${READELF} -h ${IMAGE} OUTPUT_VARIABLE header
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} cannot read ${IMAGE}")
endif()
if(NOT header MATCHES "Machine:[ \t]+Sparc\n")
  string(REGEX MATCH "Machine:[^\n]*" machine "${header}")
  file(REMOVE ${IMAGE})
  message(FATAL_ERROR "${IMAGE} is not a SPARC V8 image (${machine})")
endif()
