# The benchmark guests with a few iterations each, booted on the LEON3
# board: the line each prints (checksum and window trap counts) must be the
# one QEMU prints for the same image (expected/, made by
# "../make_expected.sh bench"), and with their hot loops translated they
# must end with the output, step count and pc of the interpreter alone.
if(TARGET vorn_bench_guests)
  foreach(name ${VORN_BENCH_SHORT_GUESTS})
    add_test(NAME bench.guest_${name}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/Models/Console/run_guest.sh
              $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
              ${VORN_BENCH_GUEST_DIR}/${name}-short.elf
              ${VORN_BENCH_SOURCE_DIR}/expected/${name}.out)
    set_tests_properties(bench.guest_${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
    add_test(NAME bench.guest_${name}.translated
      COMMAND bash
              ${VORN_TRANSLATED_HARNESS}/run_translated.sh
              $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
              ${VORN_TRANSLATED_HARNESS}/run_signature.vorn
              ${VORN_BENCH_GUEST_DIR}/${name}-short.elf)
    set_tests_properties(bench.guest_${name}.translated PROPERTIES
                         TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
