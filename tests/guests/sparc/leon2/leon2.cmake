# The LEON2 guests, built for the LEON2 with the start-up code, trap table
# and UART 1 console of leon2_start.S and leon2_uart.c, linked for RAM at
# 0x40000000 in the flat register model. compute is the LEON3 guest's
# source, whose output QEMU gave (../leon3/expected/compute.out); the expected
# output of the others, worked out by hand, is in expected/ (see
# expected/README.md: QEMU has no LEON2 machine).
set(VORN_LEON2_RUNTIME_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon2)
set(VORN_LEON2_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/leon2)

# vorn_leon2_guest(<output.elf> SOURCES <file>... [FLAGS <flag>...])
# Optimised, in the flat register model, unless FLAGS gives the
# code-generation flags.
function(vorn_leon2_guest image)
  cmake_parse_arguments(G "" "" "SOURCES;FLAGS" ${ARGN})
  if(NOT G_FLAGS)
    set(G_FLAGS -mflat -O2)
  endif()
  set(rt ${VORN_LEON2_RUNTIME_DIR})
  get_filename_component(name ${image} NAME)
  vorn_sparc_guest(${image}
    FLAGS -mcpu=leon ${G_FLAGS} -fno-pic -no-pie -nostdlib -gdwarf-4
          -Wl,--build-id=none -I ${rt} -I ${VORN_LEON3_RUNTIME_DIR}
    LINK_SCRIPT ${rt}/leon2.ld
    SOURCES ${rt}/leon2_start.S ${rt}/leon2_uart.c ${G_SOURCES}
    DEPENDS ${rt}/leon2_regs.h ${VORN_LEON3_RUNTIME_DIR}/leon3_uart.h
    COMMENT "Linking LEON2 guest ${name}")
endfunction()

set(VORN_LEON2_GUESTS hello.c ../leon3/compute.c errata.c timer.c irq.c
    v8only.c psrcwp.c ioport.c)
if(VORN_SPARC_GCC)
  set(images)
  foreach(source ${VORN_LEON2_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    set(image ${VORN_LEON2_GUEST_DIR}/${name}.elf)
    vorn_leon2_guest(${image} SOURCES ${VORN_LEON2_RUNTIME_DIR}/${source})
    list(APPEND images ${image})
  endforeach()
  # A guest that never ends, for runs that ^C or a time bound ends.
  vorn_leon2_guest(${VORN_LEON2_GUEST_DIR}/forever.elf
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/forever.c)
  list(APPEND images ${VORN_LEON2_GUEST_DIR}/forever.elf)
  add_custom_target(vorn_leon2_guests ALL DEPENDS ${images})
endif()

# The integer loop of bench/leon2_interp.py, for both boards.
if(VORN_SPARC_GCC)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon2/intloop.c)
  vorn_leon2_guest(${VORN_LEON2_GUEST_DIR}/intloop.elf SOURCES ${source})
  vorn_leon3_guest(${VORN_LEON2_GUEST_DIR}/intloop-leon3.elf SOURCES ${source})
  add_custom_target(vorn_leon2_bench_guests ALL DEPENDS
    ${VORN_LEON2_GUEST_DIR}/intloop.elf ${VORN_LEON2_GUEST_DIR}/intloop-leon3.elf)
endif()

# The GDB test's program, unoptimised and flat (the LEON2 runtime has no
# window trap handlers), and the loop the processor runs until GDB loads it,
# near the top of the 8 MiB of RAM.
if(VORN_SPARC_GCC)
  set(image ${VORN_LEON2_GUEST_DIR}/gdbprog.elf)
  vorn_leon2_guest(${image} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/gdbprog.c
                   FLAGS -mflat -O0 -g)
  set(spin ${VORN_LEON2_GUEST_DIR}/spin.elf)
  vorn_sparc_guest(${spin}
    FLAGS -mcpu=leon -fno-pic -no-pie -nostdlib -Wl,--build-id=none
          -Wl,-Ttext=0x40700000
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/ut700/spin.S
    COMMENT "Linking LEON2 guest spin")
  add_custom_target(vorn_leon2_gdb_guests ALL DEPENDS ${image} ${spin})
endif()

# The instruction-set signature guests that use nothing of the LEON3 alone
# (no casa, umac, smac, %asr17, MMU or IRQMP), rebuilt for the LEON2: their
# runtime then writes through UART 1 and keeps its stack in 8 MiB. Each
# result agrees with the LEON3's, so the LEON3 expected files serve.
set(VORN_LEON2_SIGNATURE_ISA
  divide tagged window branch rett traps priv userasi align alignstrict
  fpu fpreg cop cpop oddpair smc)
set(VORN_LEON2_SIGNATURE_IMAGES)
if(VORN_SPARC_GCC)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc)
  set(images)
  foreach(name ${VORN_LEON2_SIGNATURE_ISA})
    set(image ${VORN_LEON2_GUEST_DIR}/isa/${name}.elf)
    vorn_sparc_guest(${image}
      FLAGS -mcpu=leon -DSIG_LEON2 -O2 -fno-math-errno -fno-pic -no-pie
            -nostdlib -gdwarf-4 -Wall -Wextra -I${dir}/sig -I${dir}/isa
            -Wl,--build-id=none
      LINK_SCRIPT ${dir}/sig/sig.ld
      SOURCES ${dir}/sig/sig_start.S ${dir}/sig/sig.c ${dir}/isa/isa.c
              ${dir}/isa/${name}.c
      LIBS -lgcc
      DEPENDS ${dir}/sig/sig.h ${dir}/isa/isa.h ${dir}/isa/fp.h
      COMMENT "Linking LEON2 signature guest isa/${name}.elf")
    list(APPEND images ${image})
    list(APPEND VORN_LEON2_SIGNATURE_IMAGES ${name})
  endforeach()
  add_custom_target(vorn_leon2_signature_guests ALL DEPENDS ${images})
endif()

if(TARGET vorn_leon2_signature_guests)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc)
  foreach(name ${VORN_LEON2_SIGNATURE_IMAGES})
    set(logLines)
    if(EXISTS ${dir}/isa/expected/${name}.log)
      set(logLines ${dir}/isa/expected/${name}.log)
    endif()
    set(expected ${dir}/isa/expected/${name}.out)
    if(EXISTS ${dir}/leon2/expected/isa/${name}.out)
      set(expected ${dir}/leon2/expected/isa/${name}.out)
    endif()
    add_test(NAME leon2.isa.${name}
      COMMAND bash ${dir}/harness/run_signature.sh $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/leon2.vorn
              ${VORN_LEON2_RUNTIME_DIR}/run_signature.vorn
              ${VORN_LEON2_GUEST_DIR}/isa/${name}.elf
              ${expected} ${logLines})
    set_tests_properties(leon2.isa.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# The plug-in as the real vorn loads it: a script builds a LEON2 with the
# errata detector and runs software traps (output compared with the golden
# files in scripts/).
vorn_script_test(leon2.errata ${VORN_LEON2_RUNTIME_DIR}/scripts errata
  --run-commands errata.vs)
