# Programs that scripts in scripts/ run on a LEON5 they build themselves,
# with RAM at 0x40000000 over the memory plug-in; each script's output is
# compared with its golden files beside it. sum, assembled and linked by
# binutils, adds 1 to 1000, alone and under a breakpoint; calls, compiled
# from C, is stopped in its innermost call and traced.
if(VORN_SPARC_GCC)
  set(rt ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon5)
  set(bin ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon5)
  vorn_sparc_guest(${bin}/sum.elf FLAGS ${VORN_LEON3_ASM_FLAGS}
    LINK_SCRIPT ${rt}/sum.ld SOURCES ${rt}/sum.S
    COMMENT "Linking the SPARC sum program")
  vorn_sparc_guest(${bin}/calls.elf
    FLAGS -mcpu=leon3 -fno-pic -no-pie -nostdlib -gdwarf-4 -O0
          -Wl,--build-id=none
    LINK_SCRIPT ${rt}/calls.ld
    SOURCES ${rt}/start.S ${rt}/calls.c
    COMMENT "Linking the SPARC calls program")
  add_custom_target(vorn_leon5_guests ALL
                    DEPENDS ${bin}/sum.elf ${bin}/calls.elf)
  foreach(script sum sum_translated breakpoint breakpoint_translated)
    vorn_script_test(sparc.interpreter.${script} ${rt}/scripts ${script}
      -D image=${bin}/sum.elf --run-commands ${script}.vs)
  endforeach()
  vorn_script_test(sparc.commands.calls ${rt}/scripts calls
    -D image=${bin}/calls.elf --run-commands calls.vs)
endif()
