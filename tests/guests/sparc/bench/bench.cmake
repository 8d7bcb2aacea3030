# The benchmark guests: compute programs of the CoreMark and Dhrystone kind
# that run on the LEON3 board with register windows and traps on (the trap
# table and output of the signature guests), the FPU enabled. Each is a
# kernel of rounds in <name>.c (bench.h); mixed runs a round of several
# kernels in turn.
# Each is linked with its data on pages apart from its code (bench.ld) as
# <name>, and with its data right after its code without alignment
# (beside.ld), as bare-metal images often place them, as <name>beside; busy
# is a busy loop whose counter is all its data.
# Each of those is linked three times: <name>.elf with the benchmark's
# iteration count (about 600 million instructions) for
# bench/sparc_guest_bench.py, <name>-short.elf with a few iterations for
# the correctness test, and <name>-profile.elf with ten times as many,
# which the benchmark runs under callgrind against the short one, so that
# start-up and first-touch costs cancel out.
# Included from the tests and from bench/, built once.
include_guard(GLOBAL)

# name:benchmark iterations:test iterations[:kernel+kernel...], the kernels
# linked in by default <name> alone
set(VORN_BENCH_GUESTS
  list:14000:20 matrix:7500:10 state:90000:100 crc:14500:20
  string:60000:100 dhry:300000:500 calls:22000:40 busy:100000:20
  format:31000:30 qsort:5400:20
  mixed:1900:4:mixed+list+matrix+state+crc+format+qsort)
set(VORN_BENCH_SOURCE_DIR ${VORN_GUEST_SOURCE_DIR}/sparc/bench)
set(VORN_BENCH_GUEST_DIR ${CMAKE_BINARY_DIR}/bench/guests/sparc)

# vorn_bench_guest_fields(<entry>): sets name, long, short, kernels and
# sources (the kernels' files) in the caller from a VORN_BENCH_GUESTS entry.
function(vorn_bench_guest_fields entry)
  string(REPLACE ":" ";" guest ${entry})
  list(GET guest 0 name)
  list(GET guest 1 long)
  list(GET guest 2 short)
  set(kernels ${name})
  list(LENGTH guest fields)
  if(fields GREATER 3)
    list(GET guest 3 kernels)
    string(REPLACE "+" ";" kernels ${kernels})
  endif()
  set(sources)
  foreach(kernel ${kernels})
    list(APPEND sources ${VORN_BENCH_SOURCE_DIR}/${kernel}.c)
  endforeach()
  foreach(field name long short kernels sources)
    set(${field} ${${field}} PARENT_SCOPE)
  endforeach()
endfunction()
set(VORN_BENCH_SHORT_GUESTS)
if(VORN_SPARC_GCC)
  set(dir ${VORN_BENCH_SOURCE_DIR})
  set(sig ${VORN_GUEST_SOURCE_DIR}/sparc/sig)
  set(images)
  foreach(guest ${VORN_BENCH_GUESTS})
    vorn_bench_guest_fields(${guest})
    math(EXPR profile "${short} * 10")
    foreach(layout ${name}:bench ${name}beside:beside)
      string(REPLACE ":" ";" layout ${layout})
      list(GET layout 0 image)
      list(GET layout 1 script)
      foreach(variant ${image}:${long} ${image}-short:${short}
                      ${image}-profile:${profile})
        string(REPLACE ":" ";" variant ${variant})
        list(GET variant 0 file)
        list(GET variant 1 iterations)
        vorn_sparc_guest(${VORN_BENCH_GUEST_DIR}/${file}.elf
          FLAGS -mcpu=leon3 -O2 -fno-pic -no-pie -nostdlib -gdwarf-4 -Wall
                -Wextra -fno-tree-loop-distribute-patterns
                -DITERATIONS=${iterations} -DBENCH_KERNEL=${name}Kernel
                -I${sig} -I${dir} -Wl,--build-id=none
          LINK_SCRIPT ${dir}/${script}.ld
          SOURCES ${sig}/sig_start.S ${sig}/sig.c ${dir}/bench.c ${sources}
          LIBS -lgcc
          DEPENDS ${sig}/sig.h ${dir}/bench.h
          COMMENT "Linking benchmark guest ${file}.elf")
        list(APPEND images ${VORN_BENCH_GUEST_DIR}/${file}.elf)
      endforeach()
      list(APPEND VORN_BENCH_SHORT_GUESTS ${image})
    endforeach()
  endforeach()
  # The short images are the tests'; the others only the benchmarks run,
  # and the target benchmarks builds them.
  set(shortImages ${images})
  list(FILTER shortImages INCLUDE REGEX "-short\\.elf$")
  add_custom_target(vorn_bench_short_guests ALL DEPENDS ${shortImages})
  add_custom_target(vorn_bench_guests DEPENDS ${images})
endif()

# The GR740 benchmark's guest: the compute kernels on one and on four
# LEON4 processors at once (bench/gr740_smp.py), with the LEON4 guests'
# start code and UART helpers. Rounds enough that a translated run of one
# processor lasts some 0.4 s: the run's report gives hundredths of a second.
if(VORN_SPARC_GCC)
  set(leon4 ${VORN_GUEST_SOURCE_DIR}/sparc/leon4)
  set(images)
  foreach(processors 1 4)
    set(image ${VORN_BENCH_GUEST_DIR}/smpcompute${processors}.elf)
    vorn_sparc_guest(${image}
      FLAGS -mcpu=leon3 -mflat -O2 -fno-pic -no-pie -nostdlib -gdwarf-4
            -Wall -Wextra -DPROCESSORS=${processors} -DROUNDS=4000
            -Wl,--build-id=none -I ${VORN_LEON3_RUNTIME_DIR}
      LINK_SCRIPT ${leon4}/leon4.ld
      SOURCES ${leon4}/leon4_start.S ${leon4}/leon4_uart.c
              ${VORN_BENCH_SOURCE_DIR}/smpcompute.c
      DEPENDS ${VORN_LEON3_RUNTIME_DIR}/leon3_uart.h
      COMMENT "Linking benchmark guest smpcompute${processors}.elf")
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_bench_smp_guests DEPENDS ${images})
endif()

# The guest that keeps rewriting its own code, with twenty times the
# rounds of its test, for bench/sparc_rewrite_bench.py.
if(VORN_SPARC_GCC)
  set(image ${VORN_BENCH_GUEST_DIR}/rewrite.elf)
  vorn_leon3_guest(${image} SOURCES ${VORN_LEON3_RUNTIME_DIR}/rewrite.c
                   FLAGS -mflat -O2 -DROUNDS=400000)
  add_custom_target(vorn_bench_rewrite_guest DEPENDS ${image})
endif()
