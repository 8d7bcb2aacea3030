# The mixed pairings: a GR1553B controller with a B1553BRM terminal
# (gr1553b_brm_bc with brm_rt) and a B1553BRM controller with a GR1553B
# terminal (brm_bc with gr1553b_brm_rt, which is gr1553b_rt waiting for
# the three log entries of brm_bc's list). The expected consoles and how
# they follow from the two controllers' rules are in expected/cross.md.
if(VORN_SPARC_GCC)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus)
  set(images ${VORN_GR1553B_GUEST_DIR}/gr1553b_brm_bc.elf
             ${VORN_GR1553B_GUEST_DIR}/gr1553b_brm_rt.elf)
  vorn_leon3_guest(${VORN_GR1553B_GUEST_DIR}/gr1553b_brm_bc.elf
    SOURCES ${dir}/gr1553b_brm_bc.c ${dir}/gr1553b_guest.c
    FLAGS -mflat -O2 -I ${dir})
  vorn_leon3_guest(${VORN_GR1553B_GUEST_DIR}/gr1553b_brm_rt.elf
    SOURCES ${dir}/gr1553b_rt.c ${dir}/gr1553b_guest.c
    FLAGS -mflat -O2 -I ${dir} -DLOG_ENTRIES=3 -DIRQ_ENTRY=1)
  add_custom_target(vorn_milbus_cross_guests ALL DEPENDS ${images})
  add_test(NAME guests.milbus.cross_pairs
    COMMAND bash ${dir}/run_cross_pairs.sh $<TARGET_FILE:vorn>
            ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
            ${VORN_GR1553B_GUEST_DIR} ${dir})
  set_tests_properties(guests.milbus.cross_pairs PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()
