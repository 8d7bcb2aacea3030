# The LEON4 guests, linked at 0 for the GR740 and NGMP systems with their
# own start code and UART helpers (tests/guests/sparc/leon4): hello, the
# LEON3 guests' compute (its checksums equal QEMU's for the same source),
# smp on all four processors, socregs on the register-only blocks,
# lastchars, which halts before the UART has sent its line, and forever,
# which never ends.
# Their expected output is in leon4/expected/ (see leon4/HAND.md).
set(VORN_LEON4_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon4)
if(VORN_SPARC_GCC)
  set(rt ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon4)
  set(images)
  foreach(source leon4/hello.c leon3/compute.c leon4/smp.c leon4/socregs.c
                 leon4/bootaddr.c leon4/irqamp.c leon4/lastchars.c leon3/forever.c)
    get_filename_component(name ${source} NAME_WE)
    set(image ${VORN_LEON4_GUEST_DIR}/${name}.elf)
    set(extra)
    if(name STREQUAL "bootaddr" OR name STREQUAL "irqamp")
      set(extra ${rt}/boot_entry.c)
    endif()
    vorn_sparc_guest(${image}
      FLAGS -mcpu=leon3 -mflat -O2 -fno-pic -no-pie -nostdlib -gdwarf-4
            -Wl,--build-id=none -I ${VORN_LEON3_RUNTIME_DIR}
      LINK_SCRIPT ${rt}/leon4.ld
      SOURCES ${rt}/leon4_start.S ${rt}/leon4_uart.c
              ${CMAKE_CURRENT_SOURCE_DIR}/sparc/${source} ${extra}
      DEPENDS ${VORN_LEON3_RUNTIME_DIR}/leon3_uart.h
      COMMENT "Linking LEON4 guest ${name}")
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon4_guests ALL DEPENDS ${images})
endif()

# The loop a processor runs while GDB has yet to load its program, and
# halt2, which halts processor 2 through the IRQ(A)MP once GDB says so.
if(VORN_SPARC_GCC)
  set(spinImages)
  foreach(name spin halt2)
    set(image ${VORN_LEON4_GUEST_DIR}/${name}.elf)
    vorn_sparc_guest(${image}
      FLAGS -mcpu=leon3 -nostdlib -no-pie -Wl,--build-id=none
            -Wl,-Ttext=0x00400000 -Wl,-Tdata=0x00410000
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon4/${name}.S
      COMMENT "Linking LEON4 guest ${name}")
    list(APPEND spinImages ${image})
  endforeach()
  add_custom_target(vorn_leon4_spin_guest ALL DEPENDS ${spinImages})

  # halt2's "set go, %g4" forms the address of its word go.
  find_program(VORN_SPARC_OBJDUMP sparc64-linux-gnu-objdump)
  find_program(VORN_SPARC_NM sparc64-linux-gnu-nm)
  if(VORN_SPARC_OBJDUMP AND VORN_SPARC_NM)
    add_test(NAME guest.sparc_set_symbol_address
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VORN_SPARC_OBJDUMP}
              -DNM=${VORN_SPARC_NM} -DIMAGE=${VORN_LEON4_GUEST_DIR}/halt2.elf
              -DSYMBOL=go
              -P ${CMAKE_CURRENT_SOURCE_DIR}/sparc/check_set_address.cmake)
  endif()
endif()

# The leon4regs program, linked at 0 by binutils and booted by the real vorn
# on a GR740-type processor with RAM at 0, an interrupt controller and a
# timer unit at the chip's addresses (scripts/leon4regs.vs); what it stored
# is compared with the golden files in scripts/ (scripts/HAND.md).
if(VORN_SPARC_GCC)
  set(rt ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon4)
  set(elf ${VORN_LEON4_GUEST_DIR}/leon4regs.elf)
  vorn_sparc_guest(${elf} FLAGS ${VORN_LEON3_ASM_FLAGS}
    LINK_SCRIPT ${rt}/leon4regs.ld SOURCES ${rt}/leon4regs.S
    COMMENT "Linking the LEON4 program leon4regs.elf")
  add_custom_target(vorn_leon4_register_guests ALL DEPENDS ${elf})
  vorn_script_test(leon4.registers ${rt}/scripts leon4regs
    -D image=${elf} --run-commands leon4regs.vs)
endif()
