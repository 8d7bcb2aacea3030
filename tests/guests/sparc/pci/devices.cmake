# The guests of the TI peripherals on the LEON3 board of leon3-ti.vorn
# (tests/scripts/vorn/ti) and of the GRGPIO (tests/scripts/vorn/gpio).
set(VORN_TI_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/pci)
if(VORN_SPARC_GCC)
  set(images)
  foreach(name ti gpio)
    set(image ${VORN_TI_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/pci/${name}.c)
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_ti_guests ALL DEPENDS ${images})
endif()
