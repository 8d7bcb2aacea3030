# The Ethernet guests: the GRETH driver under the board's network and
# console calls (board_net.h) and the ARP, IPv4 and UDP framing over them,
# linked into each program of the two-node tests (udp_ping on node
# a, udp_pong on node b) like the other LEON3 guests.
set(VORN_ETH_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/eth)
if(VORN_SPARC_GCC)
  set(eth ${CMAKE_CURRENT_SOURCE_DIR}/sparc/eth)
  # The board's network and console calls are the GRETH driver's and the
  # UART's own functions, with no call between.
  set(board_net -Wl,--defsym=netInit=grethInit -Wl,--defsym=netSend=grethSend
      -Wl,--defsym=netReceive=grethReceive -Wl,--defsym=conPutc=uartPutc
      -Wl,--defsym=conPuts=uartPuts -Wl,--defsym=conFlush=uartFlush)
  set(images)
  foreach(name udp_ping udp_pong)
    set(image ${VORN_ETH_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${eth}/greth.c ${eth}/net.c ${eth}/${name}.c
      FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
            -I ${eth} ${board_net} -Wl,--build-id=none)
    list(APPEND images ${image})
  endforeach()
  # The benchmark's pair (bench/eth_pair.py): 1000 round trips.
  foreach(name udp_ping udp_pong)
    set(image ${VORN_ETH_GUEST_DIR}/${name}_1000.elf)
    vorn_leon3_guest(${image}
      SOURCES ${eth}/greth.c ${eth}/net.c ${eth}/${name}.c
      FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
            -DROUNDS=1000 -I ${eth} ${board_net} -Wl,--build-id=none)
    list(APPEND images ${image})
  endforeach()
  # The TCP echo server behind the NAT bridge (tests/Models/Bus/Ethernet).
  set(image ${VORN_ETH_GUEST_DIR}/tcp_echo.elf)
  vorn_leon3_guest(${image}
    SOURCES ${eth}/greth.c ${eth}/net.c ${eth}/tcp_echo.c
    FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
          -I ${eth} ${board_net} -Wl,--build-id=none)
  list(APPEND images ${image})
  add_custom_target(vorn_eth_guests ALL DEPENDS ${images})
endif()
