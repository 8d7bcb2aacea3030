# Guests run with the interpreter alone, with hot code translated, and
# translated with each statistic of the translator on alone and with all
# five on: the same console output, final step counts, pcs and simulated
# times. The signature guests run through their board's
# run_signature.vorn, the other guests on their board scripts, whose
# -D bt=0 leaves the processors to the interpreter and whose "extra" script
# (or one run before the guest's own scripts) switches the statistics on;
# the files a run leaves (consoles, captures) are compared too.
set(VORN_TRANSLATED_HARNESS ${CMAKE_CURRENT_SOURCE_DIR}/sparc/harness)

# vorn_translated_leon3(name image)
function(vorn_translated_leon3 name image)
  add_test(NAME guest.leon3.${name}.translated
    COMMAND bash ${VORN_TRANSLATED_HARNESS}/run_translated.sh
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
            ${VORN_TRANSLATED_HARNESS}/run_signature.vorn ${image})
  set_tests_properties(guest.leon3.${name}.translated PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endfunction()

# vorn_translated_signature(name board runtime image plugin cpu): a
# signature guest on board's script, run by runtime/run_signature.vorn.
function(vorn_translated_signature name board runtime image plugin cpu)
  add_test(NAME guest.${name}.translated
    COMMAND bash ${VORN_TRANSLATED_HARNESS}/run_translated.sh
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/${board}.vorn
            ${runtime}/run_signature.vorn ${image} ${plugin} ${cpu})
  set_tests_properties(guest.${name}.translated PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endfunction()

# vorn_translated_guest(name plugin cpus [OPTIONS option...] ARGS args...):
# args as vorn takes them, the board script among them, and after "--" the
# scripts that run the guest; the options of run_translated_board.sh
# (--extra, --files, --status, --counting, --output-only).
function(vorn_translated_guest name plugin cpus)
  cmake_parse_arguments(T "" "" "OPTIONS;ARGS" ${ARGN})
  add_test(NAME guest.${name}.translated
    COMMAND bash ${VORN_TRANSLATED_HARNESS}/run_translated_board.sh
            ${T_OPTIONS} $<TARGET_FILE:vorn> ${plugin} ${cpus} ${T_ARGS})
  set_tests_properties(guest.${name}.translated PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endfunction()

# vorn_translated_board(name plugin cpus args...): args as vorn takes them,
# the board script among them.
function(vorn_translated_board name plugin cpus)
  vorn_translated_guest(${name} ${plugin} ${cpus} ARGS ${ARGN})
endfunction()

if(VORN_SPARC_GCC)
  set(guests ${CMAKE_CURRENT_BINARY_DIR}/sparc)
  set(boards ${VORN_SHARE_DIR}/sysconfig)
  set(plugins -D testPlugins=${CMAKE_BINARY_DIR}/tests/plugins)
  # A page of code rewritten while it runs as host code, and through the
  # states of its translation's back-off.
  vorn_translated_leon3(rewrite ${VORN_LEON3_GUEST_DIR}/rewrite.elf)
  vorn_translated_leon3(rewrite_states
    ${VORN_LEON3_GUEST_DIR}/rewrite_states.elf)
  # The carry loops of a number-to-text routine, translated after a loop
  # whose block holds its outer loop's round: the output expected too.
  set(decimalCarry ${VORN_LEON3_GUEST_DIR}/decimal_carry.elf)
  vorn_translated_leon3(decimal_carry ${decimalCarry})
  add_test(NAME guest.leon3.decimal_carry
    COMMAND bash ${VORN_TRANSLATED_HARNESS}/run_signature.sh
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
            ${VORN_TRANSLATED_HARNESS}/run_signature.vorn ${decimalCarry}
            ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/expected/decimal_carry.out)
  set_tests_properties(guest.leon3.decimal_carry PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
  foreach(name hello timer compute uart_done upset_read gdbprog
               uart_bad_register)
    vorn_translated_leon3(${name} ${VORN_LEON3_GUEST_DIR}/${name}.elf)
  endforeach()
  # The debugger's, the coverage and the DWARF reader's programs.
  vorn_translated_leon3(debugger_prog ${guests}/debugger/prog.elf)
  vorn_translated_leon3(covloop
    ${CMAKE_BINARY_DIR}/tests/scripts/vorn/coverage/covloop.elf)
  vorn_translated_leon3(dwarfprog ${guests}/dwarfprog-g4-O0.elf)

  # The UT700 with the LEON3 guests and its own.
  set(ut700 libVORNLeon3.so ut700-cpu0)
  set(components ${CMAKE_SOURCE_DIR}/tests/Models/Components)
  set(ut700Scripts ${components}/UT700Component/scripts)
  foreach(name hello timer compute)
    vorn_translated_board(ut700.${name} ${ut700}
      -D elf=${VORN_LEON3_GUEST_DIR}/${name}.elf ${boards}/ut700.vorn)
  endforeach()
  vorn_translated_board(ut700.pnp ${ut700}
    -D elf=${guests}/ut700/pnp.elf ${boards}/ut700.vorn)
  vorn_translated_board(ut700.edac ${ut700}
    -D image=${guests}/ut700/edac.elf ${boards}/ut700.vorn
    ${ut700Scripts}/edac.vorn)
  vorn_translated_board(ut700.can ${ut700}
    -D image=${guests}/ut700/can.elf ${plugins} ${boards}/ut700.vorn
    ${ut700Scripts}/can.vorn)

  # The LEON2 system, as the script builds it, as an AT697F component and
  # with the errata detector.
  set(leon2 libVORNLeon2.so leon2-cpu)
  foreach(name hello compute timer irq v8only psrcwp errata)
    vorn_translated_board(leon2.${name} ${leon2}
      -D elf=${guests}/leon2/${name}.elf ${boards}/leon2.vorn)
  endforeach()
  vorn_translated_board(leon2.hello_at697f ${leon2} -D board=at697f
    -D elf=${guests}/leon2/hello.elf ${boards}/leon2.vorn)
  vorn_translated_board(leon2.errata_detector ${leon2} -D errata=1
    -D elf=${guests}/leon2/errata.elf ${boards}/leon2.vorn)
  vorn_translated_board(leon2.ioport ${leon2}
    -D image=${guests}/leon2/ioport.elf ${plugins} ${boards}/leon2.vorn
    ${components}/Leon2Component/scripts/ioport.vorn)

  # The instruction-set signature guests rebuilt for the LEON2.
  foreach(name ${VORN_LEON2_SIGNATURE_IMAGES})
    vorn_translated_signature(leon2.isa.${name} leon2 ${VORN_LEON2_RUNTIME_DIR}
      ${VORN_LEON2_GUEST_DIR}/isa/${name}.elf ${leon2})
  endforeach()

  # The ERC32 guests on their board script, and the signature guests
  # rebuilt for it.
  set(erc32 libVORNErc32.so erc32-cpu)
  foreach(source ${VORN_ERC32_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    vorn_translated_board(erc32.${name} ${erc32}
      -D elf=${VORN_ERC32_GUEST_DIR}/${name}.elf ${boards}/erc32.vorn)
  endforeach()
  foreach(guest ${VORN_ERC32_SIGNATURE_IMAGES})
    string(REPLACE "/" "." name ${guest})
    vorn_translated_signature(erc32.${name} erc32 ${VORN_ERC32_RUNTIME_DIR}
      ${VORN_ERC32_GUEST_DIR}/${guest}.elf ${erc32})
  endforeach()

  # The four LEON4 processors of the GR740 and the NGMP.
  foreach(board gr740 ngmp)
    set(cpus ${board}-cpu0,${board}-cpu1,${board}-cpu2,${board}-cpu3)
    foreach(name hello compute smp)
      vorn_translated_board(${board}.${name} libVORNLeon4.so ${cpus}
        -D elf=${guests}/leon4/${name}.elf ${boards}/${board}.vorn)
    endforeach()
    foreach(name smp bootaddr)
      vorn_translated_board(${board}.${name}_irqamp libVORNLeon4.so ${cpus}
        -D irqamp=1 -D elf=${guests}/leon4/${name}.elf ${boards}/${board}.vorn)
    endforeach()
  endforeach()
  vorn_translated_board(gr740.irqamp libVORNLeon4.so
    gr740-cpu0,gr740-cpu1,gr740-cpu2,gr740-cpu3
    -D irqamp=1 -D elf=${guests}/leon4/irqamp.elf ${boards}/gr740.vorn)
  vorn_translated_board(gr740.socregs libVORNLeon4.so
    gr740-cpu0,gr740-cpu1,gr740-cpu2,gr740-cpu3
    -D image=${guests}/leon4/socregs.elf ${boards}/gr740.vorn
    ${components}/NGMPComponent/scripts/socregs.vorn)

  # The LEON3 guests that their own tests run through scripts of their
  # own, run by the same scripts; run_image.vorn boots those that halt.
  set(leon3 libVORNLeon3.so cpu0)
  set(leon3Board ${boards}/leon3.vorn)
  set(runImage ${VORN_TRANSLATED_HARNESS}/run_image.vorn)
  # A guest that halts in error mode through a trap other than ta 0.
  foreach(name bad_fetch bad_store)
    vorn_translated_guest(leon3.${name} ${leon3} OPTIONS --files console.log
      ARGS -D image=${VORN_LEON3_GUEST_DIR}/${name}.elf
           -D consolefile=console.log ${leon3Board} -- ${runImage})
  endforeach()
  vorn_translated_guest(leon3.irq_handler ${leon3}
    ARGS -D image=${VORN_LEON3_GUEST_DIR}/irq_handler.elf ${leon3Board}
         -- ${CMAKE_SOURCE_DIR}/tests/scripts/vorn/board/guest_irq.vorn)
  # The debugger's loop runs until the debugger ends it: 20 simulated ms.
  vorn_translated_board(leon3.hotloop ${leon3}
    -D elf=${VORN_LEON3_GUEST_DIR}/hotloop.elf -D time=0.02 ${leon3Board})
  # Two and four processors on host threads of their own: each halts
  # before the run's end, so that its position does not depend on how the
  # threads met. The other processors are made by the script that runs
  # them, after the statistics are switched on: cpu0 counts alone.
  set(smp ${CMAKE_SOURCE_DIR}/tests/scripts/vorn/board/smp_counter.vorn)
  foreach(run smp_counter:2:8 smp_counter:4:8 smp_own_code:4:16)
    string(REPLACE ":" ";" run ${run})
    list(GET run 0 image)
    list(GET run 1 cpus)
    list(GET run 2 length)
    set(names cpu0,cpu1)
    if(cpus EQUAL 4)
      set(names cpu0,cpu1,cpu2,cpu3)
    endif()
    vorn_translated_guest(leon3.${image}${cpus} libVORNLeon3.so ${names}
      OPTIONS --counting cpu0
      ARGS -D image=${VORN_LEON3_GUEST_DIR}/${image}.elf -D cpus=${cpus}
           -D length=${length} ${leon3Board} -- ${smp})
  endforeach()
  # The sample memory-mapped register, the TI peripherals (below: the PCI
  # bridge and the GPIO ports), the sample
  # on-board program with its SpaceWire peers and the SMP2 probe.
  vorn_translated_guest(leon3.mmio_read ${leon3}
    ARGS -D image=${VORN_SAMPLES_GUEST_DIR}/mmio_read.elf ${leon3Board}
         -- ${CMAKE_SOURCE_DIR}/tests/Models/Samples/board/guest_mmio.vorn)
  vorn_translated_guest(leon3.ti ${leon3} OPTIONS --files console.log
    ARGS -D image=${VORN_TI_GUEST_DIR}/ti.elf -D consolefile=console.log
         ${boards}/leon3-ti.vorn -- ${runImage})
  # The PCI host bridge with what its guest left in the targets' memory,
  # and the GPIO ports.
  vorn_translated_guest(leon3.pci_scan ${leon3} OPTIONS --files console.log
    ARGS -D image=${VORN_TI_GUEST_DIR}/pci_scan.elf -D consolefile=console.log
         ${boards}/leon3-pci.vorn -- ${runImage}
         --run-command-string "hex(pci0.mem_data[4])"
         --run-command-string "hex(pci1.mem_data[4])")
  vorn_translated_guest(leon3.gpio ${leon3} OPTIONS --files console.log
    ARGS -D image=${VORN_TI_GUEST_DIR}/gpio.elf -D consolefile=console.log
         --run-command-string "exec-path-append \"${boards}\""
         ${CMAKE_SOURCE_DIR}/tests/scripts/vorn/gpio/gpio_board.vorn
         -- ${runImage})
  foreach(peer injector spw_device no_handshake)
    vorn_translated_guest(leon3.obsw_${peer} ${leon3}
      OPTIONS --files console.log
      ARGS -D spw=1 -D image=${VORN_OBSW_GUEST_DIR}/obsw-sample.elf
           ${leon3Board}
           -- ${CMAKE_SOURCE_DIR}/tests/Models/Samples/obsw/obsw_${peer}.vorn)
    # Seven runs of the whole sample: several minutes under
    # ThreadSanitizer.
    if(VORN_SANITIZE_KIND STREQUAL "thread")
      set_tests_properties(guest.leon3.obsw_${peer}.translated PROPERTIES
                           TIMEOUT 600)
    endif()
  endforeach()
  if(VORN_SMP_PROBE_GUEST)
    vorn_translated_guest(leon3.smp_probe ${leon3}
      ARGS -D guest=${VORN_SMP_PROBE_GUEST}
           -D smp2lib=${CMAKE_BINARY_DIR}/lib/smp2/libVORNSmp2Sample.so
           ${leon3Board} -- ${CMAKE_SOURCE_DIR}/examples/smp2/probe.vorn)
  endif()

  # Two LEON3 boards on one scheduler thread, joined by the devices of
  # their own tests' extra scripts: both consoles, and a capture where the
  # link writes one.
  set(pair libVORNLeon3.so a-cpu0,b-cpu0)
  set(pairBoard ${boards}/leon3-pair.vorn)
  set(consoles "a-console.log b-console.log")
  set(eth ${CMAKE_SOURCE_DIR}/tests/scripts/vorn/eth)
  vorn_translated_guest(pair.eth ${pair}
    OPTIONS --extra ${eth}/eth_pair.vorn --files "${consoles} eth0.pcapng"
    ARGS -D elfa=${VORN_ETH_GUEST_DIR}/udp_ping.elf
         -D elfb=${VORN_ETH_GUEST_DIR}/udp_pong.elf ${pairBoard})
  set(grspw2 ${CMAKE_SOURCE_DIR}/tests/scripts/vorn/grspw2)
  vorn_translated_guest(pair.spw ${pair}
    OPTIONS --extra ${grspw2}/spw_pair.vorn --files ${consoles}
    ARGS -D elfa=${VORN_SPW_GUEST_DIR}/spw_tx.elf
         -D elfb=${VORN_SPW_GUEST_DIR}/spw_rx.elf -D scriptdir=${grspw2}
         ${pairBoard})
  vorn_translated_guest(pair.spw_routed ${pair}
    OPTIONS --extra ${grspw2}/spw_routed.vorn
            --files "${consoles} spw.pcapng"
    ARGS -D elfa=${VORN_SPW_GUEST_DIR}/spw_tx_routed.elf
         -D elfb=${VORN_SPW_GUEST_DIR}/spw_rx_routed.elf -D scriptdir=${grspw2}
         ${pairBoard})
  # The router's guests on board a, hello on board b where they need no
  # peer.
  set(router ${boards}/leon3-router.vorn)
  set(routerGuests ${VORN_SPWROUTER_GUEST_DIR})
  foreach(run cfg:router_cfg:${VORN_LEON3_GUEST_DIR}/hello
              dma:router_dma:${VORN_LEON3_GUEST_DIR}/hello
              link:router_link:${routerGuests}/router_peer
              rmap:router_rmap_target:${routerGuests}/router_rmap)
    string(REPLACE ":" ";" run ${run})
    list(GET run 0 name)
    list(GET run 1 a)
    list(GET run 2 b)
    vorn_translated_guest(pair.spwrouter_${name} ${pair}
      OPTIONS --extra ${router} --files ${consoles}
      ARGS -D elfa=${routerGuests}/${a}.elf -D elfb=${b}.elf
           -D scriptdir=${boards} ${pairBoard})
  endforeach()
  set(milbus ${CMAKE_SOURCE_DIR}/tests/guests/sparc/milbus)
  foreach(run brm_pair:brm_bc:brm_rt gr1553b_pair:gr1553b_bc:gr1553b_rt
              gr1553b_brm_pair:gr1553b_brm_bc:brm_rt
              brm_gr1553b_pair:brm_bc:gr1553b_brm_rt)
    string(REPLACE ":" ";" run ${run})
    list(GET run 0 name)
    list(GET run 1 a)
    list(GET run 2 b)
    vorn_translated_guest(pair.${name} ${pair}
      OPTIONS --extra ${milbus}/${name}.vorn --files ${consoles}
      ARGS -D elfa=${VORN_GR1553B_GUEST_DIR}/${a}.elf
           -D elfb=${VORN_GR1553B_GUEST_DIR}/${b}.elf
           -D testPlugins=${CMAKE_BINARY_DIR}/tests/plugins ${pairBoard})
  endforeach()
endif()
