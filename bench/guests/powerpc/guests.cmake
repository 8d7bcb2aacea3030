# The compute guests of bench/guests/sparc built for the PowerPC boards:
# the same C sources with the start-up and output buffer of the e500 and
# 750 guests (tests/guests/e500, tests/guests/ppc750), sig.h here in
# place of the LEON3 signature runtime and their link scripts here with the
# data on pages apart from the code, as bench/guests/sparc/bench.ld has it. Each is linked for the e500
# (e500-<name>.elf) and the 750 (ppc750-<name>.elf), with the benchmark's
# iteration count for bench/ppc_guest_bench.py and as <name>-short with
# the test's count. busybeside is left out: its point is the LEON3 link
# script's data beside the code.
# Included from the tests and from bench/, built once.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/bench/guests/sparc/guests.cmake)

set(VORN_PPC_BENCH_GUEST_DIR ${CMAKE_BINARY_DIR}/bench/guests/powerpc)
set(VORN_PPC_BENCH_SHORT_GUESTS)
if(VORN_PPC_GCC)
  set(sources ${CMAKE_SOURCE_DIR}/bench/guests/sparc)
  set(here ${CMAKE_SOURCE_DIR}/bench/guests/powerpc)
  set(images)
  foreach(guest ${VORN_BENCH_GUESTS})
    string(REPLACE ":" ";" guest ${guest})
    list(LENGTH guest fields)
    if(fields GREATER 3)
      continue()
    endif()
    list(GET guest 0 name)
    list(GET guest 1 long)
    list(GET guest 2 short)
    foreach(variant ${name}:${long} ${name}-short:${short})
      string(REPLACE ":" ";" variant ${variant})
      list(GET variant 0 file)
      list(GET variant 1 iterations)
      set(flags -DITERATIONS=${iterations} -I${here} -I${sources}
                -fno-tree-loop-distribute-patterns)
      set(common SOURCES ${sources}/bench.c ${sources}/${name}.c
                 FLAGS ${flags}
                 DEPENDS ${here}/sig.h ${sources}/bench.h)
      vorn_e500_guest(${VORN_PPC_BENCH_GUEST_DIR}/e500-${file}.elf ${common}
                      LINK_SCRIPT ${here}/e500.ld)
      vorn_ppc750_guest(${VORN_PPC_BENCH_GUEST_DIR}/ppc750-${file}.elf
                        ${common} LINK_SCRIPT ${here}/ppc750.ld)
      list(APPEND images ${VORN_PPC_BENCH_GUEST_DIR}/e500-${file}.elf
                         ${VORN_PPC_BENCH_GUEST_DIR}/ppc750-${file}.elf)
    endforeach()
    list(APPEND VORN_PPC_BENCH_SHORT_GUESTS ${name})
  endforeach()
  add_custom_target(vorn_ppc_bench_guests ALL DEPENDS ${images})
endif()
