# The LEON3 guest programs, linked for RAM at 0x40000000 in the flat
# register model. The expected console output of hello, timer and compute,
# made with QEMU by make_expected.sh, lies in expected/; the others serve
# the board tests of the device commands (tests/scripts/vorn/board).
include(${CMAKE_SOURCE_DIR}/cmake/VornLeon3Guest.cmake)
set(VORN_LEON3_GUESTS hello.c timer.c compute.c uart_done.c upset_read.c
    irq_handler.c smp_counter.S)
set(VORN_LEON3_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon3)
if(VORN_SPARC_GCC)
  set(images)
  foreach(source ${VORN_LEON3_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    set(image ${VORN_LEON3_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/${source})
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon3_guests ALL DEPENDS ${images})
endif()

# The guest that the GDB end-to-end test debugs: unoptimised, with register
# windows, so a backtrace goes through the window overlay.
if(VORN_SPARC_GCC)
  set(dir ${VORN_LEON3_RUNTIME_DIR})
  set(common ${dir}/leon3_start.S ${dir}/leon3_uart.c)
  set(image ${VORN_LEON3_GUEST_DIR}/gdbprog.elf)
  vorn_leon3_guest(${image} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/gdbprog.c
                   FLAGS -O0 -g -Wl,--build-id=none)
  add_custom_target(vorn_leon3_gdb_guest ALL DEPENDS ${image})
  set(VORN_LEON3_GDB_GUEST ${image} PARENT_SCOPE)
endif()
