# The guests of the TI peripherals on the LEON3 board of leon3-ti.vorn
# (tests/scripts/vorn/ti) and of the GRGPIO (tests/scripts/vorn/gpio).
set(VORN_TI_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/pci)
if(VORN_SPARC_GCC)
  set(images)
  foreach(name ti gpio pci_scan)
    set(image ${VORN_TI_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/pci/${name}.c)
    list(APPEND images ${image})
  endforeach()
  # The two halves of bench/rti_read.py.
  set(rti ${CMAKE_CURRENT_SOURCE_DIR}/sparc/pci/rti_read.c)
  vorn_leon3_guest(${VORN_TI_GUEST_DIR}/rti_read.elf SOURCES ${rti})
  vorn_leon3_guest(${VORN_TI_GUEST_DIR}/rti_read_ram.elf SOURCES ${rti}
                   FLAGS -mflat -O2 -DREAD_RAM)
  list(APPEND images ${VORN_TI_GUEST_DIR}/rti_read.elf
       ${VORN_TI_GUEST_DIR}/rti_read_ram.elf)
  add_custom_target(vorn_ti_guests ALL DEPENDS ${images})
endif()
