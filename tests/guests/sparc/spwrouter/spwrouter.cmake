# The guests of the GRLIB SpaceWire router on board a of leon3-pair.vorn
# (leon3-router.vorn); the expected console outputs and how they follow
# from the router's rules are in expected/router.md.
set(VORN_SPWROUTER_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/spwrouter)
if(VORN_SPARC_GCC)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc/spwrouter)
  set(images)
  foreach(name router_cfg router_dma)
    set(image ${VORN_SPWROUTER_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image} SOURCES ${dir}/${name}.c FLAGS -mflat -O2)
    list(APPEND images ${image})
    add_test(NAME guests.spwrouter.${name}
      COMMAND bash ${dir}/run_router_guest.sh $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
              ${VORN_SHARE_DIR}/sysconfig/leon3-router.vorn
              ${image} ${VORN_LEON3_GUEST_DIR}/hello.elf
              ${dir}/expected/${name}.out)
    set_tests_properties(guests.spwrouter.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
  # The routed link: router_link on board a brings router port 1 up and
  # sends through it; router_peer on board b is the GRSPW2 at its end.
  # Pairs on the two boards: router_link brings router port 1 up and sends
  # through it to router_peer, the GRSPW2 at its end; router_rmap on that
  # GRSPW2 sends RMAP commands to the target of AMBA port 0, which
  # router_rmap_target turns on.
  set(spw ${CMAKE_CURRENT_SOURCE_DIR}/sparc/spw)
  foreach(name router_link router_rmap_target router_inject_setup router_bench)
    vorn_leon3_guest(${VORN_SPWROUTER_GUEST_DIR}/${name}.elf
      SOURCES ${dir}/${name}.c FLAGS -mflat -O2)
    list(APPEND images ${VORN_SPWROUTER_GUEST_DIR}/${name}.elf)
  endforeach()
  foreach(name router_peer router_rmap router_bench_peer)
    vorn_leon3_guest(${VORN_SPWROUTER_GUEST_DIR}/${name}.elf
      SOURCES ${spw}/spw.c ${dir}/${name}.c
      FLAGS -mflat -O2 -ffreestanding -fno-tree-loop-distribute-patterns
            -I ${spw} -Wl,--build-id=none)
    list(APPEND images ${VORN_SPWROUTER_GUEST_DIR}/${name}.elf)
  endforeach()
  foreach(pair "link;router_link;router_peer"
               "rmap;router_rmap_target;router_rmap")
    list(GET pair 0 test)
    list(GET pair 1 a)
    list(GET pair 2 b)
    add_test(NAME guests.spwrouter.${test}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/vorn/grspw2/run_spw_pair.sh
              $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
              ${VORN_SHARE_DIR}/sysconfig/leon3-router.vorn
              ${VORN_SPWROUTER_GUEST_DIR}/${a}.elf
              ${VORN_SPWROUTER_GUEST_DIR}/${b}.elf
              ${dir}/expected/${a}.out ${dir}/expected/${b}.out)
    set_tests_properties(guests.spwrouter.${test} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
  # The handshake of router port 1 as the router's debug log tells it.
  add_test(NAME guests.spwrouter.link_states
    COMMAND bash ${dir}/run_link_log.sh $<TARGET_FILE:vorn>
            ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
            ${VORN_SHARE_DIR}/sysconfig/leon3-router.vorn
            ${VORN_SPWROUTER_GUEST_DIR}/router_link.elf
            ${VORN_SPWROUTER_GUEST_DIR}/router_peer.elf
            ${dir}/expected/router_link.log)
  set_tests_properties(guests.spwrouter.link_states PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
  # RMAP commands from an injector, the replies read back from a capture.
  add_test(NAME guests.spwrouter.inject
    COMMAND bash ${dir}/run_inject.sh $<TARGET_FILE:vorn>
            ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
            ${VORN_SHARE_DIR}/sysconfig/leon3-router.vorn
            ${VORN_SPWROUTER_GUEST_DIR}/router_inject_setup.elf
            ${VORN_LEON3_GUEST_DIR}/hello.elf)
  set_tests_properties(guests.spwrouter.inject PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
  add_custom_target(vorn_spwrouter_guests ALL DEPENDS ${images})
endif()
