# Random C programs written by random_c.py at build time from fixed seeds,
# compiled at -O0, -O1 and -O2 for the signature runtime and run on the
# LEON3 board: each prints the signature in expected/SEED.out (made on the
# host by "random_c.py expect SEED FILE": the programs are well defined
# and machine-independent) and gives the same console, final step count,
# pc and simulated time interpreted and translated; at -O2 with the MMU
# on too (run_signature_mmu.vorn). The seeds are ones whose programs once
# ran differently translated. The generated code is compiled without
# warnings: comparisons that cannot fail and the like are what random
# expressions are made of.
set(VORN_RANDOM_C_SEEDS 1 5 12 17)
set(VORN_RANDOM_C_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sparc/random_c)
set(VORN_RANDOM_C_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/random_c)
if(VORN_SPARC_GCC AND Python3_Interpreter_FOUND)
  set(sig ${VORN_SIGNATURE_SOURCE_DIR}/sig)
  set(generator ${VORN_RANDOM_C_DIR}/random_c.py)
  set(harness ${VORN_SIGNATURE_SOURCE_DIR}/harness)
  set(images)
  foreach(seed ${VORN_RANDOM_C_SEEDS})
    set(source ${VORN_RANDOM_C_GUEST_DIR}/random-${seed}.c)
    add_custom_command(OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VORN_RANDOM_C_GUEST_DIR}
      COMMAND ${Python3_EXECUTABLE} ${generator} write ${seed} ${source}
      DEPENDS ${generator}
      COMMENT "Writing the random C program of seed ${seed}"
      VERBATIM)
    foreach(level 0 1 2)
      set(name random-${seed}-O${level})
      set(image ${VORN_RANDOM_C_GUEST_DIR}/${name}.elf)
      vorn_sparc_guest(${image}
        FLAGS -mcpu=leon3 -O${level} -ffreestanding -fno-pic -no-pie
              -nostdlib -w -I${sig} -Wl,--build-id=none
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
                ${harness}/run_signature.vorn ${image}
                ${VORN_RANDOM_C_DIR}/expected/${seed}.out)
      add_test(NAME guest.random_c.${name}.translated
        COMMAND bash ${harness}/run_translated.sh $<TARGET_FILE:vorn>
                ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
                ${harness}/run_signature.vorn ${image})
      set_tests_properties(guest.random_c.${name}
                           guest.random_c.${name}.translated PROPERTIES
                           TIMEOUT 120 SKIP_RETURN_CODE 77)
      if(level EQUAL 2)
        # The optimised program again with the MMU on.
        set(mmu ${VORN_RANDOM_C_DIR}/run_signature_mmu.vorn)
        add_test(NAME guest.random_c.${name}.mmu
          COMMAND bash ${harness}/run_signature.sh $<TARGET_FILE:vorn>
                  ${VORN_SHARE_DIR}/sysconfig/leon3.vorn ${mmu} ${image}
                  ${VORN_RANDOM_C_DIR}/expected/${seed}.out)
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
