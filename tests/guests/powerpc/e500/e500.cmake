# The e500 guests: bare-metal programs that leave their text, NUL-terminated,
# in the buffer outbuf. Each image's expected text is expected/<name>.out,
# written by ../make_expected.sh from QEMU (expected/QEMU.md says which cases
# the programs leave out because QEMU departs there), or by hand for the
# guests that need the simulator's commands (expected/HAND.md). A guest
# runs with ../run_guest.vorn after the board script, or with <name>.vorn
# where the run needs more than the dump.
set(VORN_E500_GUESTS hello arith logic memory branch compiled interrupts tlb
  external mmu mmu_edges)
# The MMU guests share their TLB helpers and interrupt handler.
set(VORN_E500_EXTRA_mmu mmu_support.c)
set(VORN_E500_EXTRA_mmu_edges mmu_support.c)
set(VORN_E500_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/powerpc/e500)
set(VORN_E500_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/powerpc/e500)
# The runner, dump and snapshot scripts of the e500 and 750 guests.
set(VORN_PPC_RUNNER_DIR ${CMAKE_CURRENT_SOURCE_DIR}/powerpc)
set(images)
foreach(name ${VORN_E500_GUESTS})
  set(image ${VORN_E500_GUEST_DIR}/${name}.elf)
  set(extra)
  foreach(source ${VORN_E500_EXTRA_${name}})
    list(APPEND extra ${VORN_E500_SOURCE_DIR}/${source})
  endforeach()
  vorn_e500_guest(${image} SOURCES ${VORN_E500_SOURCE_DIR}/${name}.c ${extra})
  list(APPEND images ${image})
endforeach()
# The target of the instrumentation commands (calls.vorn, calls_test.py).
vorn_e500_guest(${VORN_E500_GUEST_DIR}/calls.elf
  SOURCES ${VORN_E500_SOURCE_DIR}/calls.c)
list(APPEND images ${VORN_E500_GUEST_DIR}/calls.elf)
# The SPE and embedded floating-point guests, built by clang.
set(VORN_E500_SPE_GUESTS spe spe_edges)
if(VORN_SPE_CLANG AND VORN_PPC_LD)
  foreach(name ${VORN_E500_SPE_GUESTS})
    set(image ${VORN_E500_GUEST_DIR}/${name}.elf)
    vorn_e500_spe_guest(${image} SOURCES ${VORN_E500_SOURCE_DIR}/${name}.c)
    list(APPEND images ${image})
  endforeach()
  list(APPEND VORN_E500_GUESTS ${VORN_E500_SPE_GUESTS})
endif()
if(VORN_PPC_GCC)
  add_custom_target(vorn_e500_guests ALL DEPENDS ${images})
endif()

# Each guest runs on the e500 board script; ../run_guest.py compares the text
# in outbuf after the run with the expected file. It skips (77), saying
# why, while the e500 plug-in or the board script is not built.
if(TARGET vorn_e500_guests AND Python3_Interpreter_FOUND)
  foreach(name ${VORN_E500_GUESTS})
    set(expected ${VORN_E500_SOURCE_DIR}/expected/${name}.out)
    if(NOT EXISTS ${expected})
      message(FATAL_ERROR "e500 guest ${name} has no ${expected}")
    endif()
    set(run ${VORN_PPC_RUNNER_DIR}/run_guest.vorn)
    if(EXISTS ${VORN_E500_SOURCE_DIR}/${name}.vorn)
      set(run ${VORN_E500_SOURCE_DIR}/${name}.vorn)
    endif()
    add_test(NAME guest.e500.${name}
      COMMAND ${Python3_EXECUTABLE} ${VORN_PPC_RUNNER_DIR}/run_guest.py
              VORNE500 $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/e500.vorn ${run}
              ${VORN_E500_GUEST_DIR}/${name}.elf ${expected})
    set_tests_properties(guest.e500.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# Saved part of the way (after the simulated seconds given here, while the
# guest is still printing) and restored into a fresh vorn, a guest ends
# with the same text: the interrupt registers and user state, the TLB1
# entry the guest wrote, and compiled code's stack and registers survive.
if(TARGET vorn_e500_guests AND Python3_Interpreter_FOUND)
  foreach(point interrupts:0.00023 tlb:0.00023 compiled:0.00024)
    string(REPLACE ":" ";" point ${point})
    list(GET point 0 name)
    list(GET point 1 seconds)
    add_test(NAME guest.e500.${name}.snapshot
      COMMAND ${Python3_EXECUTABLE} ${VORN_PPC_RUNNER_DIR}/run_guest.py
              --snapshot ${seconds} VORNE500 $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/e500.vorn ${VORN_PPC_RUNNER_DIR}
              ${VORN_E500_GUEST_DIR}/${name}.elf
              ${VORN_E500_SOURCE_DIR}/expected/${name}.out)
    set_tests_properties(guest.e500.${name}.snapshot PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# The instrumentation commands and the stack trace on the calls guest, run
# from calls.vorn: the log, the standard output and the guest's text.
if(TARGET vorn_e500_guests AND Python3_Interpreter_FOUND)
  add_test(NAME guest.e500.calls
    COMMAND ${Python3_EXECUTABLE} ${VORN_E500_SOURCE_DIR}/calls_test.py
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/e500.vorn
            ${VORN_E500_SOURCE_DIR}/calls.vorn ${VORN_E500_GUEST_DIR}/calls.elf)
  set_tests_properties(guest.e500.calls PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()

# gdb-multiarch on the interrupts guest; skipped without it, the e500
# plug-in or the board script.
if(TARGET vorn_e500_guests AND Python3_Interpreter_FOUND)
  add_test(NAME guest.e500.gdb_multiarch
    COMMAND ${Python3_EXECUTABLE} ${VORN_PPC_RUNNER_DIR}/gdb_test.py
            e500 $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/e500.vorn
            ${VORN_E500_GUEST_DIR}/interrupts.elf)
  set_tests_properties(guest.e500.gdb_multiarch PROPERTIES TIMEOUT 240
                       SKIP_RETURN_CODE 77)
endif()
