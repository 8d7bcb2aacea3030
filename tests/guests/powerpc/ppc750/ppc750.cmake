# The 750 guests: bare-metal programs that leave their text, NUL-terminated,
# in the buffer outbuf. Each image's expected text is expected/<name>.out,
# written by ../make_expected.sh from QEMU's g3beige (expected/QEMU.md). A
# guest runs with the PowerPC guests' dump script (../run_guest.vorn) after
# the 750 board script.
set(VORN_PPC750_GUESTS mmu vectors fp)
set(VORN_PPC750_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/powerpc/ppc750)
set(VORN_PPC750_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/powerpc/ppc750)
set(images)
foreach(name ${VORN_PPC750_GUESTS})
  set(image ${VORN_PPC750_GUEST_DIR}/${name}.elf)
  vorn_ppc750_guest(${image} SOURCES ${VORN_PPC750_SOURCE_DIR}/${name}.c
    ${VORN_PPC750_SOURCE_DIR}/${name}_cases.S)
  list(APPEND images ${image})
endforeach()
# The floating-point guests, compiled for the FPU: float runs on QEMU's 750
# as well; float_ext has the instructions QEMU's 750 lacks (expected/QEMU.md).
set(VORN_PPC750_FLOAT_GUESTS float float_ext)
foreach(name ${VORN_PPC750_FLOAT_GUESTS})
  set(image ${VORN_PPC750_GUEST_DIR}/${name}.elf)
  vorn_ppc750_guest(${image} HARD_FLOAT SOURCES
    ${VORN_PPC750_SOURCE_DIR}/${name}.c ${VORN_PPC750_SOURCE_DIR}/fp_show.c)
  list(APPEND images ${image})
endforeach()
list(APPEND VORN_PPC750_GUESTS ${VORN_PPC750_FLOAT_GUESTS})
if(VORN_PPC_GCC)
  add_custom_target(vorn_ppc750_guests ALL DEPENDS ${images})
endif()

# Each guest runs on the 750 board script; ../run_guest.py compares the text
# in outbuf after the run with the expected file, and skips (77) while the
# plug-in or the board script is not built.
if(TARGET vorn_ppc750_guests AND Python3_Interpreter_FOUND)
  foreach(name ${VORN_PPC750_GUESTS})
    set(expected ${VORN_PPC750_SOURCE_DIR}/expected/${name}.out)
    if(NOT EXISTS ${expected})
      message(FATAL_ERROR "750 guest ${name} has no ${expected}")
    endif()
    add_test(NAME guest.ppc750.${name}
      COMMAND ${Python3_EXECUTABLE} ${VORN_PPC_RUNNER_DIR}/run_guest.py
              VORNPPC750 $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/ppc750.vorn
              ${VORN_PPC_RUNNER_DIR}/run_guest.vorn
              ${VORN_PPC750_GUEST_DIR}/${name}.elf ${expected})
    set_tests_properties(guest.ppc750.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# Saved part of the way (after the simulated seconds given here, while the
# guest is still printing) and restored into a fresh vorn, a guest ends
# with the same text: BATs, segment registers, SDR1, the page table's
# effects and the decrementer (mmu), FPRs and MSR (fp) survive. At
# the mmu guest's second point translation is on and the segment register
# it set is in use.
if(TARGET vorn_ppc750_guests AND Python3_Interpreter_FOUND)
  foreach(point mmu:0.00024 fp:0.00028 mmu:0.000272)
    string(REPLACE ":" ";" point ${point})
    list(GET point 0 name)
    list(GET point 1 seconds)
    set(test guest.ppc750.${name}.snapshot)
    if(TEST ${test})
      set(test ${test}.translated)
    endif()
    add_test(NAME ${test}
      COMMAND ${Python3_EXECUTABLE} ${VORN_PPC_RUNNER_DIR}/run_guest.py
              --snapshot ${seconds} VORNPPC750 $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/ppc750.vorn ${VORN_PPC_RUNNER_DIR}
              ${VORN_PPC750_GUEST_DIR}/${name}.elf
              ${VORN_PPC750_SOURCE_DIR}/expected/${name}.out)
    set_tests_properties(${test} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# gdb-multiarch on the mmu guest; skipped without it, the plug-in or the
# board script.
if(TARGET vorn_ppc750_guests AND Python3_Interpreter_FOUND)
  add_test(NAME guest.ppc750.gdb_multiarch
    COMMAND ${Python3_EXECUTABLE} ${VORN_PPC_RUNNER_DIR}/gdb_test.py
            750 $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/ppc750.vorn
            ${VORN_PPC750_GUEST_DIR}/mmu.elf)
  set_tests_properties(guest.ppc750.gdb_multiarch PROPERTIES TIMEOUT 240
                       SKIP_RETURN_CODE 77)
endif()
