# The e500 guests: bare-metal programs that leave their text, NUL-terminated,
# in the buffer outbuf. Each image's expected text is expected/<name>.out,
# written by make_expected.sh from QEMU (expected/QEMU.md says which cases
# the programs leave out because QEMU departs there).
set(VORN_E500_GUESTS hello arith logic memory branch interrupts tlb)
set(VORN_E500_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/e500)
set(VORN_E500_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/e500)
set(images)
foreach(name ${VORN_E500_GUESTS})
  set(image ${VORN_E500_GUEST_DIR}/${name}.elf)
  vorn_e500_guest(${image} SOURCES ${VORN_E500_SOURCE_DIR}/${name}.c)
  list(APPEND images ${image})
endforeach()
if(VORN_PPC_GCC)
  add_custom_target(vorn_e500_guests ALL DEPENDS ${images})
endif()
