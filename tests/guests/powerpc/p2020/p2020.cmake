# The P2020 guests: the e500 guest set (tests/guests/powerpc/e500) printing on the
# first DUART channel (uart_out.c instead of out.c), and the guests of the
# board's own devices. Each image is built twice: <name>.elf with the CCSR
# block at physical 0xE0000000 for the board script (-D ccsr=0xE0000000),
# <name>-qemu.elf with it at 0xF_E000_0000 for qemu-system-ppc -M ppce500,
# which make_expected.sh runs to write expected/<name>.out. Guests that
# QEMU's board does not model have hand-made expected files (NOTES.md).
set(VORN_P2020_E500_GUESTS hello arith logic memory branch compiled
  interrupts tlb)
set(VORN_P2020_OWN_GUESTS pic dma ecc pcie etsec espi espi_events clocks)
set(VORN_P2020_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/powerpc/p2020)
set(VORN_P2020_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/powerpc/p2020)

# vorn_p2020_guest(<output.elf> <CCSR_HI> SOURCES <file>... [FLAGS <flag>...])
function(vorn_p2020_guest image ccsr_hi)
  cmake_parse_arguments(G "" "" "SOURCES;FLAGS" ${ARGN})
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
          -Wl,--wrap=main ${G_FLAGS}
    LINK_SCRIPT ${rt}/e500.ld
    SOURCES ${rt}/start.S ${own}/uart_out.c ${rt}/out_format.c ${rt}/show.c
            ${G_SOURCES}
    LIBS -lgcc
    DEPENDS ${rt}/out.h ${rt}/ops.h ${rt}/spr.h ${own}/p2020.h
            ${VORN_PPC_START_H}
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
# The LEON3's TCP echo server (tests/guests/sparc/eth) on the first eTSEC,
# at the station address the board gives it, for the NAT bridge's test.
if(VORN_PPC_GCC)
  set(eth ${CMAKE_CURRENT_SOURCE_DIR}/sparc/eth)
  vorn_p2020_guest(${VORN_P2020_GUEST_DIR}/tcp_echo.elf 0
    SOURCES ${VORN_P2020_SOURCE_DIR}/etsec_board.c ${eth}/net.c
            ${eth}/tcp_echo.c
    FLAGS -I ${eth} -DOWN_MAC_LOW=0x01)
  list(APPEND images ${VORN_P2020_GUEST_DIR}/tcp_echo.elf)
endif()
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
  # hello's boot image through the board script alone, each with hello's
  # transcript: from the file (-D bootimage: records applied, code copied,
  # TLB1 entry 0 set and the core started at the entry point) and from the
  # board's own SPI ROM (-D spirom); a ROM file that is not there is
  # refused before anything runs.
  foreach(test_boot hello-boot-image:bootimage hello-board-spirom:spirom)
    string(REPLACE ":" ";" test_boot ${test_boot})
    list(GET test_boot 0 test)
    list(GET test_boot 1 boot)
    add_test(NAME guest.p2020.${test}
      COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/run_guest.py
              $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
              ${VORN_P2020_SOURCE_DIR}/expected/hello.out
              -D ${boot}=${VORN_P2020_GUEST_DIR}/hello.boot
              -D ccsr=0xE0000000 -D time=0.05)
    set_tests_properties(guest.p2020.${test} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
  # hello without -D ccsr polls its DUART where no block is mapped: the
  # invalid reads are counted, not written one by one.
  add_test(NAME guest.p2020.unmapped-poll
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/unmapped_poll.py
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
            ${VORN_P2020_GUEST_DIR}/hello.elf)
  set_tests_properties(guest.p2020.unmapped-poll PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
  add_test(NAME guest.p2020.board-spirom-missing
    COMMAND $<TARGET_FILE:vorn> --no-color
            -D spirom=${VORN_P2020_GUEST_DIR}/no-such.boot
            ${VORN_SHARE_DIR}/sysconfig/p2020.vorn)
  set_tests_properties(guest.p2020.board-spirom-missing PROPERTIES TIMEOUT 60
    PASS_REGULAR_EXPRESSION "spirom names no file")
  # NAT: a host client on 127.0.0.1 through the board's NAT bridge
  # (-D natport) to the TCP echo server on eth0, the capture read back by
  # tshark, as on the LEON3 board.
  add_test(NAME guest.p2020.nat-echo
    COMMAND ${Python3_EXECUTABLE}
            ${CMAKE_SOURCE_DIR}/tests/Models/Bus/Ethernet/nat_echo/nat_echo.py
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/p2020.vorn
            ${VORN_P2020_GUEST_DIR}/tcp_echo.elf
            ${VORN_P2020_SOURCE_DIR}/nat_echo -D ccsr=0xE0000000)
  set_tests_properties(guest.p2020.nat-echo PROPERTIES TIMEOUT 300)
  # The eTSEC guest's frames on the link: lengths, check sequences,
  # IPv4/UDP checksums and the zero bytes that pad the short frames (ARP of
  # 42 bytes, UDP of 53) to 60 as tshark finds them.
  add_test(NAME guest.p2020.etsec-capture
    COMMAND ${Python3_EXECUTABLE} ${VORN_P2020_SOURCE_DIR}/check_capture.py
            ${VORN_P2020_GUEST_DIR}/etsec.pcapng
            ${VORN_P2020_SOURCE_DIR}/expected/etsec.capture)
  set_tests_properties(guest.p2020.etsec-capture PROPERTIES TIMEOUT 60
                       DEPENDS guest.p2020.etsec SKIP_RETURN_CODE 77)
endif()
