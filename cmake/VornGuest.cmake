# The one rule that builds guest programs with a cross compiler, and the
# SPARC and LEON3 forms of it that the tests and examples use.
find_program(VORN_SPARC_GCC sparc64-linux-gnu-gcc)
# The one tree of guest programs, by architecture and board.
set(VORN_GUEST_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/guests)
set(VORN_LEON3_RUNTIME_DIR ${VORN_GUEST_SOURCE_DIR}/sparc/leon3)
# The macros the start files of the SPARC guests share: the window trap
# handlers and the flat register model's entry.
set(VORN_SPARC_START_HEADERS ${VORN_GUEST_SOURCE_DIR}/sparc/windows.h
    ${VORN_GUEST_SOURCE_DIR}/sparc/flat_entry.h)
# The check that fails the build of a SPARC image that is not plain V8 (and,
# with -DMODE=v7 and OBJDUMP, of one holding a word V7 lacks).
find_program(VORN_SPARC_READELF sparc64-linux-gnu-readelf)
set(VORN_SPARC_IMAGE_CHECK ${VORN_GUEST_SOURCE_DIR}/sparc/check_v8.cmake)
# LEON3 programs in assembly alone, each with its own link script.
set(VORN_LEON3_ASM_FLAGS -mcpu=leon3 -Wa,-Aleon -fno-pic -no-pie -nostdlib
    -gdwarf-4 -Wl,--build-id=none)

# vorn_guest(<image> COMPILER <gcc> [<flag>...] SOURCES <file>...
#            [FLAGS <flag>...] [LINK_SCRIPT <file>] [LIBS <lib>...]
#            [DEPENDS <file>...] [WORKING_DIRECTORY <dir>] [COMMENT <text>]
#            [THEN <command>...])
# Builds <image> as "<gcc> FLAGS [-T LINK_SCRIPT] SOURCES -o <image> LIBS"
# in WORKING_DIRECTORY (relative sources and script are found there), making the
# image's directory first; THEN is a command run on the image afterwards
# (a check). Rebuilt when a source, the link script or DEPENDS change.
function(vorn_guest image)
  cmake_parse_arguments(G "" "LINK_SCRIPT;WORKING_DIRECTORY;COMMENT"
                        "COMPILER;SOURCES;FLAGS;LIBS;DEPENDS;THEN" ${ARGN})
  get_filename_component(name ${image} NAME)
  get_filename_component(dir ${image} DIRECTORY)
  set(script)
  if(G_LINK_SCRIPT)
    set(script -T ${G_LINK_SCRIPT})
  endif()
  if(NOT G_COMMENT)
    set(G_COMMENT "Linking guest ${name}")
  endif()
  if(NOT G_WORKING_DIRECTORY)
    set(G_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(inputs)
  foreach(source ${G_SOURCES} ${G_LINK_SCRIPT})
    get_filename_component(source ${source} ABSOLUTE
                           BASE_DIR ${G_WORKING_DIRECTORY})
    list(APPEND inputs ${source})
  endforeach()
  set(then)
  if(G_THEN)
    set(then COMMAND ${G_THEN})
  endif()
  add_custom_command(OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${G_COMPILER} ${G_FLAGS} ${script} ${G_SOURCES} -o ${image}
            ${G_LIBS}
    ${then}
    WORKING_DIRECTORY ${G_WORKING_DIRECTORY}
    DEPENDS ${inputs} ${G_DEPENDS}
    COMMENT "${G_COMMENT}"
    VERBATIM)
endfunction()

# vorn_sparc_guest(<image> ...): vorn_guest with the SPARC cross compiler in
# 32-bit mode, position dependent; does nothing without the compiler
# (callers test VORN_SPARC_GCC). The compiler defaults to PIE and then runs
# the assembler with -K PIC, which turns "set sym, %reg" into GOT
# relocations that a -no-pie link resolves to the symbol's GOT offset, not
# its address; -fno-pic keeps them %hi/%lo of the address. Each image
# depends on the start files' shared macros, and is checked to be plain V8
# code (VORN_SPARC_IMAGE_CHECK) unless the caller gives a check of its own
# (THEN) or marks it V8PLUS, an image made to hold V9 words.
function(vorn_sparc_guest image)
  if(NOT VORN_SPARC_GCC)
    return()
  endif()
  cmake_parse_arguments(S "V8PLUS" "" "" ${ARGN})
  set(check)
  list(FIND S_UNPARSED_ARGUMENTS THEN then)
  if(then EQUAL -1 AND NOT S_V8PLUS AND VORN_SPARC_READELF)
    set(check THEN ${CMAKE_COMMAND} -DREADELF=${VORN_SPARC_READELF}
              -DIMAGE=${image} -P ${VORN_SPARC_IMAGE_CHECK})
  endif()
  vorn_guest(${image} COMPILER ${VORN_SPARC_GCC} -m32 -fno-pic
             ${S_UNPARSED_ARGUMENTS} ${check}
             DEPENDS ${VORN_SPARC_START_HEADERS} ${VORN_SPARC_IMAGE_CHECK})
endfunction()

# vorn_leon3_guest(<output.elf> SOURCES <file>... [FLAGS <flag>...])
# Links a bare-metal LEON3 program for RAM at 0x40000000, with the start-up
# code and UART helpers of the guests in tests/guests/sparc/leon3; optimised, in
# the flat register model, unless FLAGS gives the code-generation flags.
function(vorn_leon3_guest image)
  cmake_parse_arguments(G "" "" "SOURCES;FLAGS" ${ARGN})
  if(NOT G_FLAGS)
    set(G_FLAGS -mflat -O2)
  endif()
  set(rt ${VORN_LEON3_RUNTIME_DIR})
  get_filename_component(name ${image} NAME)
  vorn_sparc_guest(${image}
    FLAGS -mcpu=leon3 ${G_FLAGS} -fno-pic -no-pie -nostdlib -gdwarf-4 -I ${rt}
    LINK_SCRIPT ${rt}/leon3.ld
    SOURCES ${rt}/leon3_start.S ${rt}/leon3_uart.c ${G_SOURCES}
    DEPENDS ${rt}/leon3_uart.h
    COMMENT "Linking LEON3 guest ${name}")
endfunction()

# The e500 (PowerPC e500v2) form: bare-metal programs for RAM at 0x00100000
# with the start-up code, interrupt vectors and output buffer of the guests
# in tests/guests/powerpc/e500; does nothing without the cross compiler.
find_program(VORN_PPC_GCC powerpc-linux-gnu-gcc)
set(VORN_E500_RUNTIME_DIR ${VORN_GUEST_SOURCE_DIR}/powerpc/e500)
# The start-up macros of the e500 and 750 start files.
set(VORN_PPC_START_H ${VORN_GUEST_SOURCE_DIR}/powerpc/guest_start.h)

# vorn_e500_guest(<output.elf> SOURCES <file>... [FLAGS <flag>...]
#                 [DEPENDS <file>...] [LINK_SCRIPT <file>]): FLAGS are added
# to the compiler's; LINK_SCRIPT replaces e500.ld.
function(vorn_e500_guest image)
  cmake_parse_arguments(G "" "LINK_SCRIPT" "SOURCES;FLAGS;DEPENDS" ${ARGN})
  if(NOT VORN_PPC_GCC)
    return()
  endif()
  set(rt ${VORN_E500_RUNTIME_DIR})
  if(NOT G_LINK_SCRIPT)
    set(G_LINK_SCRIPT ${rt}/e500.ld)
  endif()
  get_filename_component(name ${image} NAME)
  vorn_guest(${image} COMPILER ${VORN_PPC_GCC}
    FLAGS -mcpu=8548 -msoft-float -ffreestanding -nostdlib -static -O2
          -gdwarf-4 -Wall -Wextra -fno-pic -no-pie
          -fno-asynchronous-unwind-tables -I ${rt} -Wl,--build-id=none
          -Wl,--no-warn-rwx-segments ${G_FLAGS}
    LINK_SCRIPT ${G_LINK_SCRIPT}
    SOURCES ${rt}/start.S ${rt}/out.c ${rt}/out_format.c ${rt}/show.c
            ${G_SOURCES}
    LIBS -lgcc
    DEPENDS ${rt}/out.h ${rt}/ops.h ${rt}/spr.h ${VORN_PPC_START_H}
            ${G_DEPENDS}
    COMMENT "Linking e500 guest ${name}")
endfunction()

# The SPE form of the e500 guests: clang for the SPE target (GCC has no
# SPE), linked by the PowerPC ld, entered at spe_start, which sets MSR[SPE]
# before the common start-up; does nothing without clang or the linker.
find_program(VORN_SPE_CLANG clang)
find_program(VORN_PPC_LD powerpc-linux-gnu-ld)

# vorn_e500_spe_guest(<output.elf> SOURCES <file>...)
function(vorn_e500_spe_guest image)
  cmake_parse_arguments(G "" "" "SOURCES" ${ARGN})
  if(NOT VORN_SPE_CLANG OR NOT VORN_PPC_LD)
    return()
  endif()
  set(rt ${VORN_E500_RUNTIME_DIR})
  get_filename_component(name ${image} NAME)
  vorn_guest(${image} COMPILER ${VORN_SPE_CLANG}
    FLAGS --target=powerpc-unknown-linux-gnuspe -mcpu=8548 -ffp-contract=off
          -O2 -ffreestanding -nostdlib -static -fno-pic -gdwarf-4 -Wall
          -Wextra -I ${rt} --ld-path=${VORN_PPC_LD} -Wl,--build-id=none
          -Wl,--no-warn-rwx-segments -Wl,-e,spe_start
    LINK_SCRIPT ${rt}/e500.ld
    SOURCES ${rt}/spe_start.S ${rt}/start.S ${rt}/out.c ${rt}/out_format.c
            ${rt}/spe_show.c ${G_SOURCES}
    DEPENDS ${rt}/out.h ${rt}/spe.h ${VORN_PPC_START_H}
    COMMENT "Linking e500 SPE guest ${name}")
endfunction()

# vorn_ppc750_guest(<output.elf> [HARD_FLOAT] [FPU_ON] SOURCES <file>...
#                   [FLAGS <flag>...] [DEPENDS <file>...]
#                   [LINK_SCRIPT <file>]): a 750 guest with the start-up of
# tests/guests/powerpc/ppc750 and the text output of the e500 guests;
# HARD_FLOAT compiles for the 750's floating-point unit, FPU_ON also
# enters main with the unit on (fpu_main.c), FLAGS are added to the
# compiler's, LINK_SCRIPT replaces ppc750.ld.
set(VORN_PPC750_RUNTIME_DIR ${VORN_GUEST_SOURCE_DIR}/powerpc/ppc750)
function(vorn_ppc750_guest image)
  cmake_parse_arguments(G "HARD_FLOAT;FPU_ON" "LINK_SCRIPT"
                        "SOURCES;FLAGS;DEPENDS" ${ARGN})
  if(NOT VORN_PPC_GCC)
    return()
  endif()
  set(rt ${VORN_PPC750_RUNTIME_DIR})
  set(float -msoft-float)
  if(G_HARD_FLOAT OR G_FPU_ON)
    set(float -mhard-float)
  endif()
  if(G_FPU_ON)
    list(APPEND float -Wl,--wrap=main)
    list(APPEND G_SOURCES ${rt}/fpu_main.c)
  endif()
  if(NOT G_LINK_SCRIPT)
    set(G_LINK_SCRIPT ${rt}/ppc750.ld)
  endif()
  get_filename_component(name ${image} NAME)
  vorn_guest(${image} COMPILER ${VORN_PPC_GCC}
    FLAGS -mcpu=750 ${float} -ffreestanding -nostdlib -static -O2
          -gdwarf-4 -Wall -Wextra -fno-pic -no-pie
          -fno-asynchronous-unwind-tables -I ${VORN_E500_RUNTIME_DIR}
          -Wl,--build-id=none -Wl,--no-warn-rwx-segments ${G_FLAGS}
    LINK_SCRIPT ${G_LINK_SCRIPT}
    SOURCES ${rt}/start.S ${VORN_E500_RUNTIME_DIR}/out.c
            ${VORN_E500_RUNTIME_DIR}/out_format.c ${G_SOURCES}
    LIBS -lgcc
    DEPENDS ${VORN_E500_RUNTIME_DIR}/out.h ${VORN_PPC_START_H} ${G_DEPENDS}
    COMMENT "Linking 750 guest ${name}")
endfunction()
