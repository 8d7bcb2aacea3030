# The signature guests: small programs with a trap table of their own that
# collect a signature in RAM and write it to the APBUART when they end.
# isa/ tests instruction behaviour case by case, compiled/ runs compiled C
# (windows, 64-bit division, hard floating point, atomics, MAC). Each
# image's expected console output is <suite>/expected/<name>.out;
# "make_expected.sh signature" made those that QEMU can show,
# expected/HAND.md explains the others.
set(VORN_SIGNATURE_ISA
  divide tagged window branch rett traps priv userasi align alignstrict
  atomic asi fpu fpreg cop cpop oddpair mac mmu smc irq)
set(VORN_SIGNATURE_COMPILED
  intarith recursion div64 hardfp atomics mac)
set(VORN_SIGNATURE_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/signature)
set(VORN_SIGNATURE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sparc)
set(VORN_SIGNATURE_IMAGES)
if(VORN_SPARC_GCC)
  set(dir ${VORN_SIGNATURE_SOURCE_DIR})
  set(runtime ${dir}/sig/sig_start.S ${dir}/sig/sig.c)
  set(headers ${dir}/sig/sig.h ${dir}/isa/isa.h ${dir}/isa/fp.h
              ${dir}/sig/sig.ld)
  set(images)
  foreach(suite isa compiled)
    string(TOUPPER ${suite} upper)
    if(suite STREQUAL "isa")
      set(extra ${dir}/isa/isa.c)
    else()
      set(extra ${dir}/compiled/divdi3.c)
    endif()
    foreach(name ${VORN_SIGNATURE_${upper}})
      set(image ${VORN_SIGNATURE_GUEST_DIR}/${suite}/${name}.elf)
      vorn_sparc_guest(${image}
        FLAGS -mcpu=leon3 -O2 -fno-math-errno -fno-pic -no-pie -nostdlib
              -gdwarf-4 -Wall -Wextra -I${dir}/sig -I${dir}/isa
              -Wl,--build-id=none
        LINK_SCRIPT ${dir}/sig/sig.ld
        SOURCES ${runtime} ${extra} ${dir}/${suite}/${name}.c LIBS -lgcc
        DEPENDS ${headers}
        COMMENT "Linking signature guest ${suite}/${name}.elf")
      list(APPEND images ${image})
      list(APPEND VORN_SIGNATURE_IMAGES ${suite}/${name})
    endforeach()
  endforeach()
  add_custom_target(vorn_signature_guests ALL DEPENDS ${images})
endif()

# Each guest boots on the LEON3 board script; harness/run_signature.sh
# runs it with the console writing to a file and compares that file with
# the expected signature; where <suite>/expected/<name>.log exists, each of
# its lines must also appear in the simulator's log. The harness skips
# (77), saying why, when the LEON3 plug-in is not built.
if(TARGET vorn_signature_guests)
  set(harness ${VORN_SIGNATURE_SOURCE_DIR}/harness)
  foreach(guest ${VORN_SIGNATURE_IMAGES})
    get_filename_component(suite ${guest} DIRECTORY)
    get_filename_component(name ${guest} NAME)
    set(expected ${VORN_SIGNATURE_SOURCE_DIR}/${suite}/expected/${name}.out)
    if(NOT EXISTS ${expected})
      message(FATAL_ERROR "signature guest ${guest} has no ${expected}")
    endif()
    set(logLines)
    if(EXISTS ${VORN_SIGNATURE_SOURCE_DIR}/${suite}/expected/${name}.log)
      set(logLines ${VORN_SIGNATURE_SOURCE_DIR}/${suite}/expected/${name}.log)
    endif()
    add_test(NAME guest.${suite}.${name}
      COMMAND bash ${harness}/run_signature.sh $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
              ${harness}/run_signature.vorn
              ${VORN_SIGNATURE_GUEST_DIR}/${guest}.elf ${expected} ${logLines})
    set_tests_properties(guest.${suite}.${name} PROPERTIES TIMEOUT 120
                         SKIP_RETURN_CODE 77)
    # The same guest with hot code translated and in the interpreter alone:
    # the same output, and the same final step count and pc.
    add_test(NAME guest.${suite}.${name}.translated
      COMMAND bash ${harness}/run_translated.sh $<TARGET_FILE:vorn>
              ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
              ${harness}/run_signature.vorn
              ${VORN_SIGNATURE_GUEST_DIR}/${guest}.elf)
    set_tests_properties(guest.${suite}.${name}.translated PROPERTIES
                         TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
endif()
