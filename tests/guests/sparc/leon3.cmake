# The LEON3 guest programs (hello, timer, compute), linked for RAM at
# 0x40000000 in the flat register model. Their expected console output,
# made with QEMU by make_expected.sh, lies in expected/.
include(${CMAKE_SOURCE_DIR}/cmake/VornLeon3Guest.cmake)
set(VORN_LEON3_GUESTS hello timer compute)
set(VORN_LEON3_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon3)
if(VORN_SPARC_GCC)
  set(images)
  foreach(name ${VORN_LEON3_GUESTS})
    set(image ${VORN_LEON3_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/${name}.c)
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_leon3_guests ALL DEPENDS ${images})
endif()
