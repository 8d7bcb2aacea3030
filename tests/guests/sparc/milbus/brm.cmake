# The B1553BRM guests, linked like the LEON3 guests, and the run of brm_bc
# and brm_rt on the two boards of leon3-pair.vorn joined by a 1553 bus
# (brm_pair.vorn); brm_slots_bc and brm_slots_rt are the traffic of
# bench/milbus_pair_brm.py. The
# expected console outputs and how they follow from the controller's rules
# are in expected/brm.md.
set(VORN_BRM_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/milbus)
if(VORN_SPARC_GCC)
  set(images)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus)
  foreach(name brm_bc brm_rt brm_slots_bc brm_slots_rt)
    set(image ${VORN_BRM_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image} SOURCES ${dir}/${name}.c
                     FLAGS -mflat -O2 -I ${dir})
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_brm_guests ALL DEPENDS ${images})
  add_test(NAME guests.milbus.brm_pair
    COMMAND bash ${dir}/run_brm_pair.sh $<TARGET_FILE:vorn>
            ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn ${VORN_BRM_GUEST_DIR}
            ${dir})
  set_tests_properties(guests.milbus.brm_pair PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()
