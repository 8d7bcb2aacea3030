# The compute guests of sparc/bench built for the PowerPC boards: the same
# kernels with the start-up and output buffer of the e500 and 750 guests
# (powerpc/e500, powerpc/ppc750), sig.h here in place of the LEON3
# signature runtime and their link scripts here with the data on pages
# apart from the code, as sparc/bench/bench.ld has it. Each is
# linked for the e500 (e500-<name>.elf) and the 750 (ppc750-<name>.elf),
# with the benchmark's iteration count for bench/ppc_guest_bench.py and as
# <name>-short with the test's count; the guests that format doubles
# (format, mixed) for the 750 alone. The text each short image leaves in
# its output buffer must be the one QEMU leaves for the same image
# (expected/, made by make_expected.py).
# Included from the tests and from bench/, built once.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/tests/guests/sparc/bench/bench.cmake)

set(VORN_PPC_BENCH_GUEST_DIR ${CMAKE_BINARY_DIR}/bench/guests/powerpc)
set(VORN_PPC_BENCH_SHORT_GUESTS_e500)
set(VORN_PPC_BENCH_SHORT_GUESTS_ppc750)
if(VORN_PPC_GCC)
  set(here ${VORN_GUEST_SOURCE_DIR}/powerpc/bench)
  set(images)
  foreach(guest ${VORN_BENCH_GUESTS})
    vorn_bench_guest_fields(${guest})
    # The formatter's doubles: the 750's FPU; the e500 has none, and the
    # cross compiler's libgcc no soft binary64 to link instead.
    set(doubles)
    if(format IN_LIST kernels)
      set(doubles FPU_ON)
    endif()
    foreach(variant ${name}:${long} ${name}-short:${short})
      string(REPLACE ":" ";" variant ${variant})
      list(GET variant 0 file)
      list(GET variant 1 iterations)
      set(flags -DITERATIONS=${iterations} -DBENCH_KERNEL=${name}Kernel
                -I${here} -I${VORN_BENCH_SOURCE_DIR}
                -fno-tree-loop-distribute-patterns)
      if(NOT doubles)
        vorn_e500_guest(${VORN_PPC_BENCH_GUEST_DIR}/e500-${file}.elf
                        SOURCES ${VORN_BENCH_SOURCE_DIR}/bench.c ${sources}
                        FLAGS ${flags}
                        DEPENDS ${here}/sig.h ${VORN_BENCH_SOURCE_DIR}/bench.h
                        LINK_SCRIPT ${here}/e500.ld)
        list(APPEND images ${VORN_PPC_BENCH_GUEST_DIR}/e500-${file}.elf)
      endif()
      vorn_ppc750_guest(${VORN_PPC_BENCH_GUEST_DIR}/ppc750-${file}.elf
                        SOURCES ${VORN_BENCH_SOURCE_DIR}/bench.c ${sources}
                        FLAGS ${flags}
                        DEPENDS ${here}/sig.h ${VORN_BENCH_SOURCE_DIR}/bench.h
                        LINK_SCRIPT ${here}/ppc750.ld ${doubles})
      list(APPEND images ${VORN_PPC_BENCH_GUEST_DIR}/ppc750-${file}.elf)
    endforeach()
    if(NOT doubles)
      list(APPEND VORN_PPC_BENCH_SHORT_GUESTS_e500 ${name})
    endif()
    list(APPEND VORN_PPC_BENCH_SHORT_GUESTS_ppc750 ${name})
  endforeach()
  # The short images are the tests'; the others only the benchmarks run,
  # and the target benchmarks builds them.
  set(shortImages ${images})
  list(FILTER shortImages INCLUDE REGEX "-short\\.elf$")
  add_custom_target(vorn_ppc_bench_short_guests ALL DEPENDS ${shortImages})
  add_custom_target(vorn_ppc_bench_guests DEPENDS ${images})
endif()

if(TARGET vorn_ppc_bench_guests AND Python3_Interpreter_FOUND AND TARGET vorn)
  foreach(cpu e500 ppc750)
    string(TOUPPER VORN${cpu} plugin)
    foreach(name ${VORN_PPC_BENCH_SHORT_GUESTS_${cpu}})
      add_test(NAME bench.guest_${name}.${cpu}
        COMMAND ${Python3_EXECUTABLE}
                ${VORN_GUEST_SOURCE_DIR}/powerpc/run_guest.py ${plugin}
                $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/${cpu}.vorn
                ${VORN_GUEST_SOURCE_DIR}/powerpc/run_guest.vorn
                ${VORN_PPC_BENCH_GUEST_DIR}/${cpu}-${name}-short.elf
                ${VORN_GUEST_SOURCE_DIR}/powerpc/bench/expected/${cpu}-${name}.out)
      set_tests_properties(bench.guest_${name}.${cpu} PROPERTIES TIMEOUT 120
                           SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endif()
