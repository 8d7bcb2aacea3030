# The ERC32 guests, built for SPARC V7 with the start-up code, trap table,
# window handlers and UART A console of erc32_start.S and erc32_uart.c,
# linked for RAM at 0x02000000, with V7 forms of the compiler's integer
# helpers (../compiled/divdi3.c): the packaged 32-bit libgcc is V8+ code.
# Each image is checked to hold V7 code alone (../check_v8.cmake in its
# V7 mode); the assembler takes V7 alone, so that neither the code nor its
# alignment padding holds another word. compute is the LEON3 guest's
# source, whose output QEMU gave (../leon3/expected/compute.out); the expected
# output of the others, worked out by hand, is in expected/ (see
# expected/README.md: QEMU has no ERC32).
set(VORN_ERC32_RUNTIME_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sparc/erc32)
set(VORN_ERC32_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/erc32)
find_program(VORN_SPARC_OBJDUMP sparc64-linux-gnu-objdump)

# The check that fails the build of a V7 image holding another word.
set(VORN_ERC32_CHECK)
if(VORN_SPARC_READELF AND VORN_SPARC_OBJDUMP)
  set(VORN_ERC32_CHECK ${CMAKE_COMMAND} -DREADELF=${VORN_SPARC_READELF}
      -DOBJDUMP=${VORN_SPARC_OBJDUMP} -DMODE=v7)
endif()

# vorn_erc32_guest(<output.elf> SOURCES <file>... [FLAGS <flag>...])
# Optimised, with register windows, unless FLAGS gives the code-generation
# flags.
function(vorn_erc32_guest image)
  cmake_parse_arguments(G "" "" "SOURCES;FLAGS" ${ARGN})
  if(NOT G_FLAGS)
    set(G_FLAGS -O2)
  endif()
  set(rt ${VORN_ERC32_RUNTIME_DIR})
  get_filename_component(name ${image} NAME)
  set(check)
  if(VORN_ERC32_CHECK)
    set(check THEN ${VORN_ERC32_CHECK} -DIMAGE=${image}
              -P ${VORN_SPARC_IMAGE_CHECK})
  endif()
  vorn_sparc_guest(${image}
    FLAGS -mcpu=v7 -Wa,-Av7 ${G_FLAGS} -fno-pic -no-pie -nostdlib -gdwarf-4
          -Wall -Wextra -Wl,--build-id=none -I ${rt}
          -I ${VORN_LEON3_RUNTIME_DIR}
    LINK_SCRIPT ${rt}/erc32.ld
    SOURCES ${rt}/erc32_start.S ${rt}/erc32_uart.c
            ${VORN_GUEST_SOURCE_DIR}/sparc/compiled/divdi3.c ${G_SOURCES}
    ${check}
    DEPENDS ${rt}/erc32_regs.h ${VORN_LEON3_RUNTIME_DIR}/leon3_uart.h
    COMMENT "Linking ERC32 guest ${name}")
endfunction()

set(VORN_ERC32_GUESTS hello.c ../leon3/compute.c v7traps.c timer.c)
if(VORN_SPARC_GCC)
  set(images)
  foreach(source ${VORN_ERC32_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    set(image ${VORN_ERC32_GUEST_DIR}/${name}.elf)
    vorn_erc32_guest(${image} SOURCES ${VORN_ERC32_RUNTIME_DIR}/${source})
    list(APPEND images ${image})
  endforeach()
  # The integer loop of bench/erc32_interp.py.
  vorn_erc32_guest(${VORN_ERC32_GUEST_DIR}/intloop.elf
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon2/intloop.c)
  list(APPEND images ${VORN_ERC32_GUEST_DIR}/intloop.elf)
  # A guest that never ends, for runs that ^C or a time bound ends.
  vorn_erc32_guest(${VORN_ERC32_GUEST_DIR}/forever.elf
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/forever.c)
  list(APPEND images ${VORN_ERC32_GUEST_DIR}/forever.elf)
  add_custom_target(vorn_erc32_guests ALL DEPENDS ${images})
endif()

# Each guest on the board script; compute's output is QEMU's for the
# LEON3.
if(TARGET vorn_erc32_guests)
  set(run
      ${CMAKE_SOURCE_DIR}/tests/Models/Components/run_guest.sh)
  foreach(source ${VORN_ERC32_GUESTS})
    get_filename_component(name ${source} NAME_WE)
    set(expected ${VORN_ERC32_RUNTIME_DIR}/expected/${name}.out)
    if(name STREQUAL "compute")
      set(expected ${CMAKE_CURRENT_SOURCE_DIR}/sparc/leon3/expected/compute.out)
    endif()
    add_test(NAME erc32.guest_${name}
      COMMAND bash ${run} $<TARGET_FILE:vorn> ${expected}
              -D elf=${VORN_ERC32_GUEST_DIR}/${name}.elf
              ${VORN_SHARE_DIR}/sysconfig/erc32.vorn)
    set_tests_properties(erc32.guest_${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# The signature guests that use V7 alone, rebuilt for the ERC32: of the
# instruction-set suite not divide, atomic, smc, mac, mmu and irq, which
# need V8 words, the LEON's MMU or its interrupt controller, nor asi, whose
# MMU bypass space the ERC32 lacks; of the compiled-C suite not atomics and
# mac. Their runtime then writes through UART A and keeps its stack in the
# 4 MiB of RAM, and the compiler's V7 helpers come from divdi3.c. Their
# sources name the quad FPops, which the assembler knows for V8 only, so
# they are assembled for V8 and the image check keeps them to V7 words.
# Where the V7 result differs from the LEON3's,
# expected/<suite>/<name>.out holds it; else the LEON3 expected file
# serves (each of these agrees).
set(VORN_ERC32_SIGNATURE_ISA
  tagged window branch rett traps priv userasi align alignstrict fpu fpreg
  cop cpop oddpair)
set(VORN_ERC32_SIGNATURE_COMPILED intarith recursion div64 hardfp)
set(VORN_ERC32_SIGNATURE_IMAGES)
if(VORN_SPARC_GCC)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc)
  set(images)
  foreach(suite isa compiled)
    string(TOUPPER ${suite} upper)
    set(extra)
    if(suite STREQUAL "isa")
      set(extra ${dir}/isa/isa.c)
    endif()
    foreach(name ${VORN_ERC32_SIGNATURE_${upper}})
      set(image ${VORN_ERC32_GUEST_DIR}/${suite}/${name}.elf)
      set(check)
      if(VORN_ERC32_CHECK)
        set(check THEN ${VORN_ERC32_CHECK} -DIMAGE=${image}
                  -P ${VORN_SPARC_IMAGE_CHECK})
      endif()
      vorn_sparc_guest(${image}
        FLAGS -mcpu=v7 -Wa,-Av8 -DSIG_ERC32 -O2 -fno-math-errno -fno-pic
              -no-pie -nostdlib -gdwarf-4 -Wall -Wextra -I${dir}/sig
              -I${dir}/isa -Wl,--build-id=none
        LINK_SCRIPT ${VORN_ERC32_RUNTIME_DIR}/erc32.ld
        SOURCES ${dir}/sig/sig_start.S ${dir}/sig/sig.c
                ${dir}/compiled/divdi3.c ${extra} ${dir}/${suite}/${name}.c
        ${check}
        DEPENDS ${dir}/sig/sig.h ${dir}/isa/isa.h ${dir}/isa/fp.h
        COMMENT "Linking ERC32 signature guest ${suite}/${name}.elf")
      list(APPEND images ${image})
      list(APPEND VORN_ERC32_SIGNATURE_IMAGES ${suite}/${name})
    endforeach()
  endforeach()
  add_custom_target(vorn_erc32_signature_guests ALL DEPENDS ${images})
endif()

if(TARGET vorn_erc32_signature_guests)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc)
  foreach(guest ${VORN_ERC32_SIGNATURE_IMAGES})
    get_filename_component(suite ${guest} DIRECTORY)
    get_filename_component(name ${guest} NAME)
    set(logLines)
    if(EXISTS ${dir}/${suite}/expected/${name}.log)
      set(logLines ${dir}/${suite}/expected/${name}.log)
    endif()
    set(expected ${dir}/${suite}/expected/${name}.out)
    if(EXISTS ${VORN_ERC32_RUNTIME_DIR}/expected/${guest}.out)
      set(expected ${VORN_ERC32_RUNTIME_DIR}/expected/${guest}.out)
    endif()
    add_test(NAME erc32.${suite}.${name}
      COMMAND ${CMAKE_COMMAND} -E env SIGNATURE_CPU_PLUGIN=Erc32
              bash ${dir}/harness/run_signature.sh $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/erc32.vorn
              ${VORN_ERC32_RUNTIME_DIR}/run_signature.vorn
              ${VORN_ERC32_GUEST_DIR}/${guest}.elf ${expected} ${logLines})
    set_tests_properties(erc32.${suite}.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
  endforeach()
endif()

# The image check in its V7 mode refuses the LEON3 build of compute, whose
# code multiplies with smul and umul, and the V8+ program (marked SPARC32+
# for its V9 word); it runs on a copy, since it removes what it refuses.
if(VORN_ERC32_CHECK AND TARGET vorn_leon3_guests)
  set(check ${VORN_SPARC_IMAGE_CHECK})
  # CMake wraps the message where the build directory's length puts it.
  set(s "[ \n]+")
  set(refused_compute "V7${s}code:${s}[0-9]+${s}words${s}V7${s}lacks.*\tsmul ")
  set(refused_v8plus
      "not${s}a${s}SPARC${s}V8${s}image${s}\\(Machine:${s}Sparc${s}v8\\+\\)")
  foreach(name compute v8plus)
    set(copy ${VORN_ERC32_GUEST_DIR}/refused-${name}.elf)
    add_test(NAME erc32.v7_check_refuses_${name}
      COMMAND sh -c "cp \"$1\" \"$2\" && shift 2 && exec \"$@\"" sh
              ${VORN_LEON3_GUEST_DIR}/${name}.elf ${copy} ${VORN_ERC32_CHECK}
              -DIMAGE=${copy} -P ${check})
    set_tests_properties(erc32.v7_check_refuses_${name} PROPERTIES
      TIMEOUT 60 PASS_REGULAR_EXPRESSION "${refused_${name}}")
  endforeach()
endif()

# The plug-in as the real vorn loads it: a script builds an ERC32, uses its
# assembler and runs a word V7 lacks (output compared with the golden files
# in scripts/).
vorn_script_test(erc32.v7 ${VORN_ERC32_RUNTIME_DIR}/scripts v7
  --run-commands v7.vs)
