# The UT700 guests, linked like the LEON3 guests (RAM at 0x40000000, the
# flat register model): pnp lists the plug-and-play entries, edac reads a
# faulty and an upset word with RAM EDAC on, can sends frames between the
# two CAN controllers, canloop is the CAN traffic of bench/ut700_boot.py.
# Their expected output is in expected/ (see
# expected/README.md: QEMU has none of FTMCTRL, AHB status and CAN_OC).
set(VORN_UT700_GUESTS pnp edac can canloop)
set(VORN_UT700_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/ut700)
if(VORN_SPARC_GCC)
  set(images)
  foreach(name ${VORN_UT700_GUESTS})
    set(image ${VORN_UT700_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/ut700/${name}.c)
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_ut700_guests ALL DEPENDS ${images})
endif()

# The loop a processor runs while GDB has yet to load its program, where
# the program goes: the load writes over code the processor has run.
if(VORN_SPARC_GCC)
  set(image ${VORN_UT700_GUEST_DIR}/spin.elf)
  vorn_sparc_guest(${image}
    FLAGS ${VORN_LEON3_ASM_FLAGS}
    LINK_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/leon3.ld
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/ut700/spin.S
    COMMENT "Linking UT700 guest spin")
  add_custom_target(vorn_ut700_spin_guest ALL DEPENDS ${image})
endif()
