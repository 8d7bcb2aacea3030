# The LEON3 guest programs, linked for RAM at 0x40000000 in the flat
# register model. The expected console output of hello, timer and compute,
# made with QEMU by "../make_expected.sh leon3", lies in expected/; the
# others serve the board tests of the device commands
# (tests/scripts/vorn/board) and of the vorn program (tests/programs).
set(VORN_LEON3_GUESTS hello.c timer.c compute.c uart_done.c upset_read.c
    irq_handler.c forever.c uart_bad_register.c smp_counter.S smp_own_code.S)
set(VORN_LEON3_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon3)
if(VORN_SPARC_GCC)
  set(images)
  foreach(source ${VORN_LEON3_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    set(image ${VORN_LEON3_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image} SOURCES ${VORN_LEON3_RUNTIME_DIR}/${source})
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon3_guests ALL DEPENDS ${images})
endif()

# The guest that the GDB end-to-end test debugs: unoptimised, with register
# windows, so a backtrace goes through the window overlay.
if(VORN_SPARC_GCC)
  set(image ${VORN_LEON3_GUEST_DIR}/gdbprog.elf)
  vorn_leon3_guest(${image} SOURCES ${VORN_LEON3_RUNTIME_DIR}/gdbprog.c
                   FLAGS -O0 -g -Wl,--build-id=none)
  add_custom_target(vorn_leon3_gdb_guest ALL DEPENDS ${image})
  set(VORN_LEON3_GDB_GUEST ${image} PARENT_SCOPE)
endif()

# Guests in assembly alone, so that their faulting instructions stand at
# fixed addresses: a store and a fetch where nothing is mapped, and a V8+
# program (marked SPARC32+ for its V9 instruction).
if(VORN_SPARC_GCC)
  set(rt ${VORN_LEON3_RUNTIME_DIR})
  set(images)
  foreach(guest bad_store:leon3 bad_fetch:leon3 v8plus:v9)
    string(REPLACE ":" ";" guest ${guest})
    list(GET guest 0 name)
    list(GET guest 1 cpu)
    set(image ${VORN_LEON3_GUEST_DIR}/${name}.elf)
    set(v8plus)
    if(cpu STREQUAL "v9")
      set(v8plus V8PLUS)
    endif()
    vorn_sparc_guest(${image} ${v8plus}
      FLAGS -mcpu=${cpu} -nostdlib -no-pie -Wl,--build-id=none
      LINK_SCRIPT ${rt}/leon3.ld SOURCES ${rt}/${name}.S
      COMMENT "Linking LEON3 guest ${name}")
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon3_fault_guests ALL DEPENDS ${images})
endif()

# Guests of the translator's tests: a loop that the debugger stops in once
# it runs as host code, programs that keep rewriting their own code, and
# the carry loops of a number-to-text routine (whose expected output, made
# with QEMU by "../make_expected.sh leon3", lies in expected/).
if(VORN_SPARC_GCC)
  set(rt ${VORN_LEON3_RUNTIME_DIR})
  set(hotloop ${VORN_LEON3_GUEST_DIR}/hotloop.elf)
  vorn_sparc_guest(${hotloop}
    FLAGS -mcpu=leon3 -fno-pic -nostdlib -no-pie -Wl,--build-id=none
    LINK_SCRIPT ${rt}/leon3.ld SOURCES ${rt}/hotloop.S
    COMMENT "Linking LEON3 guest hotloop")
  set(rewrite ${VORN_LEON3_GUEST_DIR}/rewrite.elf)
  vorn_leon3_guest(${rewrite} SOURCES ${rt}/rewrite.c)
  set(rewriteStates ${VORN_LEON3_GUEST_DIR}/rewrite_states.elf)
  vorn_leon3_guest(${rewriteStates} SOURCES ${rt}/rewrite_states.c)
  set(decimalCarry ${VORN_LEON3_GUEST_DIR}/decimal_carry.elf)
  vorn_leon3_guest(${decimalCarry} SOURCES ${rt}/decimal_carry.c
                   ${rt}/decimal_carry.S ${rt}/row_sums.S)
  add_custom_target(vorn_translator_guests ALL
                    DEPENDS ${hotloop} ${rewrite} ${rewriteStates}
                            ${decimalCarry})
  set(VORN_LEON3_HOTLOOP_GUEST ${hotloop} PARENT_SCOPE)
endif()

# Programs in assembly booted by the real vorn on the LEON3 board: one that
# reads and writes the LEON3's own registers (what it stored is compared
# with the golden files in scripts/), and one whose cache control register
# drives real cache models.
if(VORN_SPARC_GCC)
  set(rt ${VORN_LEON3_RUNTIME_DIR})
  set(images)
  foreach(program leon3regs cachectl)
    set(elf ${VORN_LEON3_GUEST_DIR}/${program}.elf)
    vorn_sparc_guest(${elf} FLAGS ${VORN_LEON3_ASM_FLAGS}
      LINK_SCRIPT ${rt}/leon3regs.ld SOURCES ${rt}/${program}.S
      COMMENT "Linking the LEON3 program ${program}.elf")
    list(APPEND images ${elf})
  endforeach()
  add_custom_target(vorn_leon3_register_guests ALL DEPENDS ${images})
  vorn_script_test(leon3.registers ${rt}/scripts leon3regs
    -D elf=${VORN_LEON3_GUEST_DIR}/leon3regs.elf
    ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
    --run-command-string "memory-read obj=mem addr=0x40010010 length=64"
    --run-command-string "cpu0.state"
    --run-command-string "cpu0.stats.takenInterrupts")
  vorn_script_test(leon3.cache_control ${rt}/scripts cachectl
    -D image=${VORN_LEON3_GUEST_DIR}/cachectl.elf --run-commands cachectl.vs)
endif()
