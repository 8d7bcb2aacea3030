# The guests of the GRLIB SpaceWire router on board a of leon3-pair.vorn
# (leon3-router.vorn); the expected console output and how it follows from
# the router's rules are in expected/router_cfg.md.
set(VORN_SPWROUTER_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/spwrouter)
if(VORN_SPARC_GCC)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc/spwrouter)
  set(image ${VORN_SPWROUTER_GUEST_DIR}/router_cfg.elf)
  vorn_leon3_guest(${image} SOURCES ${dir}/router_cfg.c FLAGS -mflat -O2)
  add_custom_target(vorn_spwrouter_guests ALL DEPENDS ${image})
  add_test(NAME guests.spwrouter.router_cfg
    COMMAND bash ${dir}/run_router_cfg.sh $<TARGET_FILE:vorn>
            ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
            ${VORN_SHARE_DIR}/sysconfig/leon3-router.vorn
            ${VORN_SPWROUTER_GUEST_DIR} ${VORN_LEON3_GUEST_DIR}/hello.elf ${dir})
  set_tests_properties(guests.spwrouter.router_cfg PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()
