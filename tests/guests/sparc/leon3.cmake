# The LEON3 guest programs, linked for RAM at 0x40000000 in the flat
# register model. The expected console output of hello, timer and compute,
# made with QEMU by make_expected.sh, lies in expected/; the others serve
# the board tests of the device commands (tests/scripts/vorn/board).
include(${CMAKE_SOURCE_DIR}/cmake/VornLeon3Guest.cmake)
set(VORN_LEON3_GUESTS hello timer compute uart_done upset_read irq_handler)
set(VORN_LEON3_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon3)
if(VORN_SPARC_GCC)
  set(images)
  foreach(name ${VORN_LEON3_GUESTS})
    set(image ${VORN_LEON3_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/${name}.c)
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon3_guests ALL DEPENDS ${images})
endif()

# The guest that the GDB end-to-end test debugs: unoptimised, with register
# windows, so a backtrace goes through the window overlay.
if(VORN_SPARC_GCC)
  set(image ${VORN_LEON3_GUEST_DIR}/gdbprog.elf)
  add_custom_command(OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORN_LEON3_GUEST_DIR}
    COMMAND ${VORN_SPARC_GCC} -m32 -mcpu=leon3 -O0 -g -fno-pic -no-pie
            -nostdlib -gdwarf-4 -Wl,--build-id=none -T ${dir}/leon3.ld
            ${common} ${dir}/gdbprog.c -o ${image}
    DEPENDS ${common} ${dir}/gdbprog.c ${dir}/leon3.ld ${dir}/leon3_uart.h
    COMMENT "Linking LEON3 guest gdbprog.elf"
    VERBATIM)
  add_custom_target(vorn_leon3_gdb_guest ALL DEPENDS ${image})
  set(VORN_LEON3_GDB_GUEST ${image} PARENT_SCOPE)
endif()
