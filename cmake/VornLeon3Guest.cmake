# vorn_leon3_guest(<output.elf> SOURCES <file>... [FLAGS <flag>...])
# Links a bare-metal LEON3 program for RAM at 0x40000000, with the start-up
# code and UART helpers of the guests in tests/guests/sparc; optimised, in
# the flat register model, unless FLAGS gives the code-generation flags. Does nothing without the SPARC cross compiler; callers
# test VORN_SPARC_GCC.
find_program(VORN_SPARC_GCC sparc64-linux-gnu-gcc)
set(VORN_LEON3_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/tests/guests/sparc)

function(vorn_leon3_guest image)
  cmake_parse_arguments(G "" "" "SOURCES;FLAGS" ${ARGN})
  if(NOT G_FLAGS)
    set(G_FLAGS -mflat -O2)
  endif()
  if(NOT VORN_SPARC_GCC)
    return()
  endif()
  set(rt ${VORN_LEON3_RUNTIME_DIR})
  set(common ${rt}/leon3_start.S ${rt}/leon3_uart.c)
  get_filename_component(name ${image} NAME)
  get_filename_component(dir ${image} DIRECTORY)
  add_custom_command(OUTPUT ${image}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${VORN_SPARC_GCC} -m32 -mcpu=leon3 ${G_FLAGS} -fno-pic -no-pie
            -nostdlib -gdwarf-4 -I ${rt} -T ${rt}/leon3.ld ${common}
            ${G_SOURCES} -o ${image}
    DEPENDS ${common} ${G_SOURCES} ${rt}/leon3.ld ${rt}/leon3_uart.h
    COMMENT "Linking LEON3 guest ${name}"
    VERBATIM)
endfunction()
