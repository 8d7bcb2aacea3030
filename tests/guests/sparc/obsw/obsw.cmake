# The sample on-board program over the in-tree layer that stands in for
# its operating system's calls (rtems-shim/).
set(VORN_OBSW_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/obsw)
if(VORN_SPARC_GCC)
  set(obsw ${CMAKE_CURRENT_SOURCE_DIR}/sparc/obsw)
  set(image ${VORN_OBSW_GUEST_DIR}/obsw-sample.elf)
  vorn_leon3_guest(${image}
    SOURCES ${obsw}/rtems-shim/shim.c ${obsw}/obsw.c
    FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
          -fno-toplevel-reorder
          -I ${obsw}/rtems-shim -Wl,--build-id=none)
  add_custom_target(vorn_obsw_guest ALL DEPENDS ${image})
endif()
