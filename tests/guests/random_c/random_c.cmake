# The generator of random C programs (random_c.py) that the SPARC and
# PowerPC guests' tests share, and the signatures their fixed seeds print
# on the host (expected/[float-][kernels-]SEED.out, each written by
# "random_c.py expect [--float] [--kernels] SEED FILE"): a program is well
# defined and machine-independent, so a seed's signature is the same on
# every processor.
set(VORN_RANDOM_C_GENERATOR ${CMAKE_CURRENT_SOURCE_DIR}/random_c/random_c.py)
set(VORN_RANDOM_C_EXPECTED_DIR ${CMAKE_CURRENT_SOURCE_DIR}/random_c/expected)

# vorn_random_c_program(<seed> <directory> <source> <expected> [FLOAT]
#                       [KERNELS]): the rule that writes the program of
# <seed>, with the generator's options FLOAT and KERNELS, into <directory>
# at build time as random-[float-][kernels-]<seed>.c (once, however many
# images are built from it); sets <source> to its path and <expected> to
# that of its committed signature.
function(vorn_random_c_program seed dir sourceVariable expectedVariable)
  cmake_parse_arguments(R "FLOAT;KERNELS" "" "" ${ARGN})
  set(name)
  set(options)
  if(R_FLOAT)
    string(APPEND name float-)
    list(APPEND options --float)
  endif()
  if(R_KERNELS)
    string(APPEND name kernels-)
    list(APPEND options --kernels)
  endif()
  set(expected ${VORN_RANDOM_C_EXPECTED_DIR}/${name}${seed}.out)
  if(NOT EXISTS ${expected})
    message(FATAL_ERROR "the random C program ${name}${seed} has no ${expected}")
  endif()
  set(source ${dir}/random-${name}${seed}.c)
  set(${sourceVariable} ${source} PARENT_SCOPE)
  set(${expectedVariable} ${expected} PARENT_SCOPE)
  get_property(written GLOBAL PROPERTY VORN_RANDOM_C_SOURCES)
  if(source IN_LIST written)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VORN_RANDOM_C_SOURCES ${source})
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${Python3_EXECUTABLE} ${VORN_RANDOM_C_GENERATOR} write ${options}
            ${seed} ${source}
    DEPENDS ${VORN_RANDOM_C_GENERATOR}
    COMMENT "Writing the random C program random-${name}${seed}.c"
    VERBATIM)
endfunction()

# vorn_random_c_spec(<spec> <seed> <options>): a program named in a list as
# SEED or OPTION[+OPTION...]:SEED (FLOAT:4000, FLOAT+KERNELS:4001), split
# into its seed and the options of vorn_random_c_program.
function(vorn_random_c_spec spec seedVariable optionsVariable)
  set(options)
  set(seed ${spec})
  if(spec MATCHES "^([A-Z+]+):([0-9]+)$")
    string(REPLACE "+" ";" options ${CMAKE_MATCH_1})
    set(seed ${CMAKE_MATCH_2})
  endif()
  set(${seedVariable} ${seed} PARENT_SCOPE)
  set(${optionsVariable} ${options} PARENT_SCOPE)
endfunction()
