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
  add_custom_target(vorn_spwrouter_guests ALL DEPENDS ${images})
endif()
