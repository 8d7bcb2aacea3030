# Guests run with the interpreter alone, with hot code translated, and
# translated with each statistic of the translator on alone and with all
# five on: the same console output, final step counts, pcs and simulated
# times. The signature guests run through their board's
# run_signature.vorn, the other guests on their board scripts, whose
# -D bt=0 leaves the processors to the interpreter and whose "extra" script
# switches the statistics on.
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

# vorn_translated_board(name plugin cpus args...): args as vorn takes them,
# the board script among them.
function(vorn_translated_board name plugin cpus)
  add_test(NAME guest.${name}.translated
    COMMAND bash ${VORN_TRANSLATED_HARNESS}/run_translated_board.sh
            $<TARGET_FILE:vorn> ${plugin} ${cpus} ${ARGN})
  set_tests_properties(guest.${name}.translated PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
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
endif()
