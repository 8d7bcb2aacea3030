# The SpaceWire guests: the GRSPW2 driver linked into spw_tx (node a) and
# spw_rx (node b) of the two-node tests, like the other LEON3 guests;
# spw_tx_routed and spw_rx_routed are the nodes of the link through a
# router.
set(VORN_SPW_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/spw)
if(VORN_SPARC_GCC)
  set(spw ${CMAKE_CURRENT_SOURCE_DIR}/sparc/spw)
  set(images)
  foreach(name spw_tx spw_rx)
    set(image ${VORN_SPW_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${spw}/spw.c ${spw}/${name}.c
      FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
            -I ${spw} -Wl,--build-id=none)
    list(APPEND images ${image})
  endforeach()
  # Both nodes behind a router: path addresses, RMAP reply addresses, and
  # link start on both sides.
  foreach(name spw_tx spw_rx)
    set(image ${VORN_SPW_GUEST_DIR}/${name}_routed.elf)
    vorn_leon3_guest(${image}
      SOURCES ${spw}/spw.c ${spw}/${name}.c
      FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
            -DROUTED -I ${spw} -Wl,--build-id=none)
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_spw_guests ALL DEPENDS ${images})
endif()
