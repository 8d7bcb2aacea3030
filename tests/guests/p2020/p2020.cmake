# The P2020 guests: the e500 guest set (tests/guests/e500) printing on the
# first DUART channel (uart_out.c instead of out.c), and the guests of the
# board's own devices. Each image is built twice: <name>.elf with the CCSR
# block at physical 0xE0000000 for the board script (-D ccsr=0xE0000000),
# <name>-qemu.elf with it at 0xF_E000_0000 for qemu-system-ppc -M ppce500,
# which make_expected.sh runs to write expected/<name>.out. Guests that
# QEMU's board does not model have hand-made expected files (NOTES.md).
set(VORN_P2020_E500_GUESTS hello arith logic memory branch compiled
  interrupts tlb)
set(VORN_P2020_OWN_GUESTS pic dma ecc pcie etsec espi espi_events clocks)
set(VORN_P2020_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/p2020)
set(VORN_P2020_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/p2020)

# vorn_p2020_guest(<output.elf> <CCSR_HI> SOURCES <file>...)
function(vorn_p2020_guest image ccsr_hi)
  cmake_parse_arguments(G "" "" "SOURCES" ${ARGN})
  if(NOT VORN_PPC_GCC)
    return()
  endif()
  set(rt ${VORN_E500_RUNTIME_DIR})
  set(own ${VORN_P2020_SOURCE_DIR})
  get_filename_component(name ${image} NAME)
  vorn_guest(${image} COMPILER ${VORN_PPC_GCC}
    FLAGS -mcpu=8548 -msoft-float -ffreestanding -nostdlib -static -O2
          -gdwarf-4 -Wall -Wextra -fno-pic -no-pie
          -fno-asynchronous-unwind-tables -I ${rt} -I ${own}
          -DCCSR_HI=${ccsr_hi} -Wl,--build-id=none -Wl,--no-warn-rwx-segments
          -Wl,--wrap=main
    LINK_SCRIPT ${rt}/e500.ld
    SOURCES ${rt}/start.S ${own}/uart_out.c ${rt}/show.c ${G_SOURCES}
    LIBS -lgcc
    DEPENDS ${rt}/out.h ${rt}/ops.h ${rt}/spr.h ${own}/p2020.h
    COMMENT "Linking P2020 guest ${name}")
endfunction()

set(images)
foreach(name ${VORN_P2020_E500_GUESTS} ${VORN_P2020_OWN_GUESTS})
  list(FIND VORN_P2020_OWN_GUESTS ${name} own)
  if(own EQUAL -1)
    set(source ${VORN_E500_SOURCE_DIR}/${name}.c)
  else()
    set(source ${VORN_P2020_SOURCE_DIR}/${name}.c)
  endif()
  vorn_p2020_guest(${VORN_P2020_GUEST_DIR}/${name}.elf 0 SOURCES ${source})
  vorn_p2020_guest(${VORN_P2020_GUEST_DIR}/${name}-qemu.elf 0xF
    SOURCES ${source})
  list(APPEND images ${VORN_P2020_GUEST_DIR}/${name}.elf
    ${VORN_P2020_GUEST_DIR}/${name}-qemu.elf)
endforeach()
find_package(Python3 COMPONENTS Interpreter)
# hello.elf again as an SPI/SD boot image, with one configuration write
# (core 0's task priority at the moved CCSR block) before its end record.
if(VORN_PPC_GCC AND Python3_Interpreter_FOUND)
  set(boot_image ${VORN_P2020_GUEST_DIR}/hello.boot)
  add_custom_command(OUTPUT ${boot_image}
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/make_bootimage.py
            ${VORN_P2020_GUEST_DIR}/hello.elf ${boot_image} 0xE0040080=0
    DEPENDS ${VORN_P2020_GUEST_DIR}/hello.elf
            ${VORN_P2020_SOURCE_DIR}/make_bootimage.py
    COMMENT "Writing P2020 boot image hello.boot")
  list(APPEND images ${boot_image})
endif()
if(VORN_PPC_GCC)
  add_custom_target(vorn_p2020_guests ALL DEPENDS ${images})
endif()

# Each guest of the e500 set boots from its ELF with the CCSR block moved
# to 0xE0000000; its console transcript must equal QEMU's.
if(TARGET vorn_p2020_guests AND Python3_Interpreter_FOUND)
  foreach(name ${VORN_P2020_E500_GUESTS} ${VORN_P2020_OWN_GUESTS})
    set(expected ${VORN_P2020_SOURCE_DIR}/expected/${name}.out)
    if(NOT EXISTS ${expected})
      message(FATAL_ERROR "P2020 guest ${name} has no ${expected}")
    endif()
    set(extra)
    if(EXISTS ${VORN_P2020_SOURCE_DIR}/${name}.vorn)
      set(extra ${VORN_P2020_SOURCE_DIR}/${name}.vorn)
    endif()
    set(boot elf)
    if(name STREQUAL "pic")
      list(PREPEND extra --symbol core1_entry)
    elseif(name STREQUAL "espi")
      set(boot image)
    elseif(name STREQUAL "etsec")
      # The script joins eth1 to eth0's link, captures it and boots.
      set(boot image)
      list(PREPEND extra -D capture=${VORN_P2020_GUEST_DIR}/etsec.pcapng)
    elseif(name STREQUAL "ecc")
      # The script boots the image itself, after the injection.
      set(boot image)
      list(PREPEND extra --symbol target)
    endif()
    add_test(NAME guest.p2020.${name}
      COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/run_guest.py
              $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
              ${expected} -D ${boot}=${VORN_P2020_GUEST_DIR}/${name}.elf
              -D ccsr=0xE0000000 -D time=0.05 ${extra})
    set_tests_properties(guest.p2020.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
  # hello's boot image again, read from the SPI test ROM by the boot
  # sequencer.
  add_test(NAME guest.p2020.hello-spi-rom
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/run_guest.py
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
            ${VORN_P2020_SOURCE_DIR}/expected/hello.out
            -D rom=${VORN_P2020_GUEST_DIR}/hello.boot
            -D ccsr=0xE0000000 -D time=0.05
            ${VORN_P2020_SOURCE_DIR}/spirom.vorn)
  set_tests_properties(guest.p2020.hello-spi-rom PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
  # A finished program idles through the rest of a long run at once: the
  # machine and core 0 reach the run's end, 1000 simulated seconds.
  add_test(NAME guest.p2020.hello-finished
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/run_guest.py
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
            ${VORN_P2020_SOURCE_DIR}/expected/hello-finished.out
            -D elf=${VORN_P2020_GUEST_DIR}/hello.elf
            -D ccsr=0xE0000000 -D time=1000
            ${VORN_P2020_SOURCE_DIR}/finished.vorn)
  set_tests_properties(guest.p2020.hello-finished PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
  # The eTSEC guest's frames on the link: lengths, check sequences and
  # IPv4/UDP checksums as tshark finds them.
  add_test(NAME guest.p2020.etsec-capture
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/check_capture.py
            ${VORN_P2020_GUEST_DIR}/etsec.pcapng
            ${VORN_P2020_SOURCE_DIR}/expected/etsec.capture)
  set_tests_properties(guest.p2020.etsec-capture PROPERTIES TIMEOUT 60
                       DEPENDS guest.p2020.etsec SKIP_RETURN_CODE 77)
  # The boot sequencer path: records applied, code copied, TLB1 entry 0
  # set and the core started at the entry point, with hello's transcript.
  add_test(NAME guest.p2020.hello-boot-image
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/run_guest.py
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
            ${VORN_P2020_SOURCE_DIR}/expected/hello.out
            -D bootimage=${VORN_P2020_GUEST_DIR}/hello.boot
            -D ccsr=0xE0000000 -D time=0.05)
  set_tests_properties(guest.p2020.hello-boot-image PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()
