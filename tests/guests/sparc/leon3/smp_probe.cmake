# The LEON3 guest that runs beside the sample SMP2 model (tests/smp2).
if(VORN_SPARC_GCC)
  set(VORN_SMP_PROBE_GUEST ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon3/smp_probe.elf)
  vorn_leon3_guest(${VORN_SMP_PROBE_GUEST}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/smp_probe.c)
  add_custom_target(vorn_smp_probe_guest ALL DEPENDS ${VORN_SMP_PROBE_GUEST})
  set(VORN_SMP_PROBE_GUEST ${VORN_SMP_PROBE_GUEST} PARENT_SCOPE)
endif()
