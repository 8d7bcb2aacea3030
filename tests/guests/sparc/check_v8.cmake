# Fails when IMAGE is not a plain SPARC (V8) executable: an object built for
# V8+ (such as the sparc64 tool chain's 32-bit libgcc) turns the image into
# "Sparc v8+", which a LEON3 cannot run.
#
# With MODE v7 (and OBJDUMP) the image must also hold only V7 code: its
# disassembly may show no word that V7 lacks (the V8 multiply and divide
# instructions, flush, casa, umac, smac, reads of %asr registers) and no V9
# word. Words the disassembler does not know pass: the guests run illegal
# words on purpose, and V9 code reaches an image only in a V8+ object,
# which the machine check above refuses.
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

if(NOT DEFINED MODE OR MODE STREQUAL "v8")
  return()
endif()
if(NOT MODE STREQUAL "v7")
  message(FATAL_ERROR "check_v8.cmake: MODE must be v8 or v7, not ${MODE}")
endif()
execute_process(COMMAND ${OBJDUMP} -d ${IMAGE} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot disassemble ${IMAGE}")
endif()
set(v8Only
  "umul|umulcc|smul|smulcc|udiv|udivcc|sdiv|sdivcc|flush|casa|umac|smac")
set(v9 "return|sllx|srlx|srax|mov[a-z]+|popc|casx?a?|ldx|stx|ldsw|membar")
string(APPEND v9 "|prefetcha?|flushw|rdpr|wrpr|saved|restored|done|retry")
string(APPEND v9 "|br[a-z]+|mulx|sdivx|udivx|fmov[dq]|fmov[sdq][a-z]+")
string(APPEND v9 "|fneg[dq]|fabs[dq]")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(bad)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *[0-9a-f]+:\t[0-9a-f ]+\t([^ \t]+)[ \t]*(.*)$")
    continue()
  endif()
  set(mnemonic ${CMAKE_MATCH_1})
  set(operands "${CMAKE_MATCH_2}")
  string(REGEX REPLACE ",.*" "" mnemonic "${mnemonic}")
  if(mnemonic MATCHES "^(${v8Only}|${v9})$"
     OR (mnemonic STREQUAL "rd" AND operands MATCHES "%asr")
     OR operands MATCHES "%[ix]cc")
    list(APPEND bad "${line}")
  endif()
endforeach()
if(bad)
  list(LENGTH bad count)
  list(SUBLIST bad 0 5 shown)
  string(REPLACE ";" "\n" shown "${shown}")
  file(REMOVE ${IMAGE})
  message(FATAL_ERROR
    "${IMAGE} is not V7 code: ${count} words V7 lacks, among them\n${shown}")
endif()
