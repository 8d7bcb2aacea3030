# The guest that reads the sample memory-mapped register on the LEON3 board
# (tests/Models/Samples).
set(VORN_SAMPLES_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/samples)
if(VORN_SPARC_GCC)
  set(image ${VORN_SAMPLES_GUEST_DIR}/mmio_read.elf)
  vorn_leon3_guest(${image}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/samples/mmio_read.c)
  add_custom_target(vorn_samples_guests ALL DEPENDS ${image})
endif()
