# The guest of the TI peripherals on the LEON3 board of leon3-ti.vorn
# (tests/scripts/vorn/ti).
set(VORN_TI_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/pci)
if(VORN_SPARC_GCC)
  set(image ${VORN_TI_GUEST_DIR}/ti.elf)
  vorn_leon3_guest(${image} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/pci/ti.c)
  add_custom_target(vorn_ti_guests ALL DEPENDS ${image})
endif()
