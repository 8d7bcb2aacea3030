# The LEON2 guests, built for the LEON2 with the start-up code, trap table
# and UART 1 console of leon2_start.S and leon2_uart.c, linked for RAM at
# 0x40000000 in the flat register model. compute is the LEON3 guest's
# source, whose output QEMU gave (../expected/compute.out); the expected
# output of the others, worked out by hand, is in expected/ (see
# expected/README.md: QEMU has no LEON2 machine).
set(VORN_LEON2_RUNTIME_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon2)
set(VORN_LEON2_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon2)

# vorn_leon2_guest(<output.elf> SOURCES <file>...)
function(vorn_leon2_guest image)
  cmake_parse_arguments(G "" "" "SOURCES" ${ARGN})
  set(rt ${VORN_LEON2_RUNTIME_DIR})
  get_filename_component(name ${image} NAME)
  vorn_sparc_guest(${image}
    FLAGS -mcpu=leon -mflat -O2 -fno-pic -no-pie -nostdlib -gdwarf-4
          -Wl,--build-id=none -I ${rt} -I ${VORN_LEON3_RUNTIME_DIR}
    LINK_SCRIPT ${rt}/leon2.ld
    SOURCES ${rt}/leon2_start.S ${rt}/leon2_uart.c ${G_SOURCES}
    DEPENDS ${rt}/leon2_regs.h ${VORN_LEON3_RUNTIME_DIR}/leon3_uart.h
    COMMENT "Linking LEON2 guest ${name}")
endfunction()

set(VORN_LEON2_GUESTS hello.c ../compute.c errata.c timer.c irq.c
    v8only.c psrcwp.c ioport.c)
if(VORN_SPARC_GCC)
  set(images)
  foreach(source ${VORN_LEON2_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    set(image ${VORN_LEON2_GUEST_DIR}/${name}.elf)
    vorn_leon2_guest(${image} SOURCES ${VORN_LEON2_RUNTIME_DIR}/${source})
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon2_guests ALL DEPENDS ${images})
endif()
