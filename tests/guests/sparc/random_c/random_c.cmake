# Random C programs written by ../../random_c/random_c.py at build time
# from fixed seeds, compiled at -O0, -O1 and -O2 for the signature runtime
# and run on the LEON3 board: each prints its committed signature (made on
# the host) and gives the same console, final step count, pc and
# simulated time interpreted and translated; at -O2 with the MMU on too
# (run_signature_mmu.vorn). The integer seeds are ones whose programs once
# ran differently translated; the floating-point ones run the FPU's
# operations and conversions through the translator, the second with the
# kernels' loops too (../../random_c/random_c.cmake names the options).
# The generated code
# is compiled without warnings: comparisons that cannot fail and the like
# are what random expressions are made of.
set(VORN_RANDOM_C_PROGRAMS 1 5 12 17 FLOAT:4000 FLOAT+KERNELS:4001)
set(VORN_RANDOM_C_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sparc/random_c)
set(VORN_RANDOM_C_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/random_c)
if(VORN_SPARC_GCC AND Python3_Interpreter_FOUND)
  set(sig ${VORN_SIGNATURE_SOURCE_DIR}/sig)
  set(harness ${VORN_SIGNATURE_SOURCE_DIR}/harness)
  set(images)
  foreach(spec ${VORN_RANDOM_C_PROGRAMS})
    vorn_random_c_spec(${spec} seed options)
    vorn_random_c_program(${seed} ${VORN_RANDOM_C_GUEST_DIR} source expected
                          ${options})
    get_filename_component(program ${source} NAME_WE)
    foreach(level 0 1 2)
      set(name ${program}-O${level})
      set(image ${VORN_RANDOM_C_GUEST_DIR}/${name}.elf)
      vorn_sparc_guest(${image}
        FLAGS -mcpu=leon3 -O${level} -ffreestanding -fno-pic -no-pie
              -nostdlib -ffp-contract=off -w -I${sig} -Wl,--build-id=none
        LINK_SCRIPT ${sig}/sig.ld
        SOURCES ${sig}/sig_start.S ${sig}/sig.c
                ${VORN_SIGNATURE_SOURCE_DIR}/compiled/divdi3.c ${source}
        LIBS -lgcc
        DEPENDS ${sig}/sig.h
        COMMENT "Linking the random C program ${name}.elf")
      list(APPEND images ${image})
      add_test(NAME guest.random_c.${name}
        COMMAND bash ${harness}/run_signature.sh $<TARGET_FILE:vorn>
                ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
                ${harness}/run_signature.vorn ${image} ${expected})
      add_test(NAME guest.random_c.${name}.translated
        COMMAND bash ${harness}/run_translated.sh $<TARGET_FILE:vorn>
                ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
                ${harness}/run_signature.vorn ${image})
      set_tests_properties(guest.random_c.${name}
                           guest.random_c.${name}.translated PROPERTIES
                           TIMEOUT 120 SKIP_RETURN_CODE 77)
      if(level EQUAL 2 AND NOT options)
        # The optimised program again with the MMU on.
        set(mmu ${VORN_RANDOM_C_DIR}/run_signature_mmu.vorn)
        add_test(NAME guest.random_c.${name}.mmu
          COMMAND bash ${harness}/run_signature.sh $<TARGET_FILE:vorn>
                  ${VORN_SHARE_DIR}/sysconfig/leon3.vorn ${mmu} ${image}
                  ${expected})
        add_test(NAME guest.random_c.${name}.mmu.translated
          COMMAND bash ${harness}/run_translated.sh $<TARGET_FILE:vorn>
                  ${VORN_SHARE_DIR}/sysconfig/leon3.vorn ${mmu} ${image})
        set_tests_properties(guest.random_c.${name}.mmu
                             guest.random_c.${name}.mmu.translated PROPERTIES
                             TIMEOUT 120 SKIP_RETURN_CODE 77)
      endif()
    endforeach()
  endforeach()
  add_custom_target(vorn_random_c_guests ALL DEPENDS ${images})
endif()
