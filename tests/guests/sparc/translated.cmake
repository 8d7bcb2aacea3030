# Guests run with hot code translated and with the interpreter alone: the
# same console output, final step counts and pcs. The LEON3 guests run
# through harness/run_signature.vorn on the LEON3 board, those of the other
# systems on their board scripts, whose -D bt=0 leaves the processors to
# the interpreter.
set(VORN_TRANSLATED_HARNESS ${CMAKE_CURRENT_SOURCE_DIR}/sparc/harness)

# vorn_translated_leon3(name image)
function(vorn_translated_leon3 name image)
  add_test(NAME guest.leon3.${name}.translated
    COMMAND bash ${VORN_TRANSLATED_HARNESS}/run_translated.sh
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
            ${VORN_TRANSLATED_HARNESS}/run_signature.vorn ${image})
  set_tests_properties(guest.leon3.${name}.translated PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endfunction()

if(VORN_SPARC_GCC)
  # A page of code rewritten while it runs as host code.
  vorn_translated_leon3(rewrite ${VORN_LEON3_GUEST_DIR}/rewrite.elf)
endif()
