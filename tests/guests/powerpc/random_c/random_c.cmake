# Random C programs written by ../../random_c/random_c.py at build time
# from fixed seeds, compiled at -O0, -O1 and -O2 with the start code and
# output buffer of the e500 and 750 guests (the signature calls over it:
# ../bench/sig.h) and run on each processor's board by run_random_c.py:
# the text each leaves must be its committed signature, made on the host,
# and a run in short slices and one with the plain handlers must end with
# the same text and state (step count, pc, time, registers). The programs
# with the kernels' loops (../../random_c/random_c.cmake names the
# options) run the interpreter's round handlers. The 750's floating-point
# programs run on its FPU (main entered with it on: vorn_ppc750_guest's
# FPU_ON); the e500's embedded floating point is not IEEE in its
# denormals, and its programs are integer ones.
set(VORN_RANDOM_C_e500_PROGRAMS 5000 KERNELS:5001)
set(VORN_RANDOM_C_ppc750_PROGRAMS 5000 FLOAT:5001 FLOAT+KERNELS:5002)
# The stack the start code gives them: the recursions' frames, FPRs
# saved, overflow the guests' usual 16 KiB (random_c.py's POWERPC_STACK).
set(VORN_RANDOM_C_PPC_STACK 65536)
set(VORN_RANDOM_C_PPC_DIR ${CMAKE_CURRENT_SOURCE_DIR}/powerpc/random_c)
set(VORN_RANDOM_C_PPC_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/powerpc/random_c)
if(VORN_PPC_GCC AND Python3_Interpreter_FOUND AND TARGET vorn)
  set(bench ${CMAKE_CURRENT_SOURCE_DIR}/powerpc/bench)
  set(images)
  foreach(cpu e500 ppc750)
    string(TOUPPER VORN${cpu} plugin)
    foreach(spec ${VORN_RANDOM_C_${cpu}_PROGRAMS})
      vorn_random_c_spec(${spec} seed options)
      set(fpu)
      if(FLOAT IN_LIST options)
        set(fpu FPU_ON)
      endif()
      vorn_random_c_program(${seed} ${VORN_RANDOM_C_PPC_GUEST_DIR} source
                            expected ${options})
      get_filename_component(program ${source} NAME_WE)
      foreach(level 0 1 2)
        set(name ${cpu}-${program}-O${level})
        set(image ${VORN_RANDOM_C_PPC_GUEST_DIR}/${name}.elf)
        set(build ${image} SOURCES ${source}
          FLAGS -O${level} -ffp-contract=off -w -I${bench}
                -DGUEST_STACK_SIZE=${VORN_RANDOM_C_PPC_STACK}
          DEPENDS ${bench}/sig.h)
        if(cpu STREQUAL e500)
          vorn_e500_guest(${build})
        else()
          vorn_ppc750_guest(${build} ${fpu})
        endif()
        list(APPEND images ${image})
        add_test(NAME guest.random_c.${name}
          COMMAND ${Python3_EXECUTABLE} ${VORN_RANDOM_C_PPC_DIR}/run_random_c.py
                  ${plugin} $<TARGET_FILE:vorn>
                  ${VORN_SHARE_DIR}/sysconfig/${cpu}.vorn ${image} ${expected})
        set_tests_properties(guest.random_c.${name} PROPERTIES TIMEOUT 120
                             SKIP_RETURN_CODE 77)
      endforeach()
    endforeach()
  endforeach()
  add_custom_target(vorn_random_c_powerpc_guests ALL DEPENDS ${images})
endif()
