# Writes what binutils see of the guest image IMAGE next to it, for the
# object-file reader tests to compare with:
#   PREFIX.readelf.txt  readelf -h -l -S -s -W (header, segments, sections,
#                       symbols)
#   PREFIX.nm.txt       nm -S (symbols with sizes)
#   PREFIX.bin          objcopy -O binary (the loadable bytes, gaps zeroed)
#   PREFIX.srec         objcopy -O srec (the same bytes as S-records)
function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${output})
    message(FATAL_ERROR "${ARGN} failed on ${IMAGE}: ${status}")
  endif()
endfunction()

run(${PREFIX}.readelf.txt ${READELF} -h -l -S -s -W ${IMAGE})
run(${PREFIX}.nm.txt ${NM} -S ${IMAGE})
execute_process(COMMAND ${OBJCOPY} -O binary ${IMAGE} ${PREFIX}.bin
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJCOPY} -O binary failed on ${IMAGE}: ${status}")
endif()
execute_process(COMMAND ${OBJCOPY} -O srec ${IMAGE} ${PREFIX}.srec
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJCOPY} -O srec failed on ${IMAGE}: ${status}")
endif()
