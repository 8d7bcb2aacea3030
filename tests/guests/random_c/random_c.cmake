# The generator of random C programs (random_c.py) that the SPARC and
# PowerPC guests' tests share, and the signatures their fixed seeds print
# on the host (expected/SEED.out, expected/float-SEED.out for a program
# with floating point, each written by "random_c.py expect [--float] SEED
# FILE"): a program is well defined and machine-independent, so a seed's
# signature is the same on every processor.
set(VORN_RANDOM_C_GENERATOR ${CMAKE_CURRENT_SOURCE_DIR}/random_c/random_c.py)
set(VORN_RANDOM_C_EXPECTED_DIR ${CMAKE_CURRENT_SOURCE_DIR}/random_c/expected)

# vorn_random_c_source(<seed> <directory> <variable> [FLOAT]): the rule
# that writes the program of <seed> into <directory> at build time (once,
# however many images are built from it); sets <variable> to its path.
function(vorn_random_c_source seed dir variable)
  cmake_parse_arguments(R "FLOAT" "" "" ${ARGN})
  set(name random-${seed})
  set(option)
  if(R_FLOAT)
    set(name random-float-${seed})
    set(option --float)
  endif()
  set(source ${dir}/${name}.c)
  set(${variable} ${source} PARENT_SCOPE)
  get_property(written GLOBAL PROPERTY VORN_RANDOM_C_SOURCES)
  if(source IN_LIST written)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VORN_RANDOM_C_SOURCES ${source})
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${Python3_EXECUTABLE} ${VORN_RANDOM_C_GENERATOR} write ${option}
            ${seed} ${source}
    DEPENDS ${VORN_RANDOM_C_GENERATOR}
    COMMENT "Writing the random C program ${name}.c"
    VERBATIM)
endfunction()

# vorn_random_c_expected(<seed> <variable> [FLOAT]): the path of the
# seed's committed signature.
function(vorn_random_c_expected seed variable)
  cmake_parse_arguments(R "FLOAT" "" "" ${ARGN})
  set(file ${VORN_RANDOM_C_EXPECTED_DIR}/${seed}.out)
  if(R_FLOAT)
    set(file ${VORN_RANDOM_C_EXPECTED_DIR}/float-${seed}.out)
  endif()
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the random C program of seed ${seed} has no ${file}")
  endif()
  set(${variable} ${file} PARENT_SCOPE)
endfunction()
