# Helpers shared by every directory of the tree.

# A program: lives in bin/ and finds the libraries in ../lib.
function(vorn_add_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  target_link_libraries(${name} PRIVATE VORNSupport)
endfunction()

# A plug-in: a shared object in lib/ that links only the support library.
function(vorn_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "lib" INSTALL_RPATH "$ORIGIN")
  target_link_libraries(${name} PRIVATE VORNSupport)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  vorn_library_precompiled_headers(${name})
  # The simulator's own plug-ins (not the tests' fakes) are part of what
  # the target "simulator" builds.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/lib/" under)
  if(under EQUAL 0)
    set_property(GLOBAL APPEND PROPERTY VORN_PLUGIN_TARGETS ${name})
  endif()
endfunction()

# A unit-test executable of one area, registered with CTest test by test;
# TEST_PREFIX, when given, goes before each test's name.
function(vorn_add_unittest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    INSTALL_RPATH "$ORIGIN/../lib")
  target_link_libraries(${name} PRIVATE VORNSupport VornTestMain GTest::gtest GTest::gmock)
  # Unit tests may reach the private headers of the code they test.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/lib)
  vorn_test_compile_options(${name})
  vorn_test_precompiled_headers(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${arg_TEST_PREFIX}"
    PROPERTIES ENVIRONMENT "VORN_TEST_TMP=${CMAKE_BINARY_DIR}/tests/tmp")
endfunction()

# Test code that several test executables link, compiled once as they
# compile their own: position independent as an executable is, with the
# tests' options and precompiled headers. Executables take it as
# $<TARGET_OBJECTS:name>.
function(vorn_add_test_objects name)
  add_library(${name} OBJECT ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  target_link_libraries(${name} PRIVATE VORNSupport GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/lib)
  vorn_test_compile_options(${name})
  vorn_test_precompiled_headers(${name})
endfunction()

# A SPARC variant plug-in, VORN<name> (load name <name>): the variant's
# SOURCES, its plug-in ENTRY (the file with vorn_pluginInit), the objects of
# its MEMORY_PATHS ("Mmu" or "PassThrough"), any further OBJECTS and the
# shared SPARC library. An INTERPRETER source, the one that instantiates
# the interpreter, is compiled with the interpreter's headers precompiled.
# The variant's objects without the entry are also kept, as
# VORN_<NAME>_OBJECTS, for unit tests that link the variant as its plug-in
# does. The plug-in binds its copy of the shared code to itself
# (-Bsymbolic), so two SPARC plug-ins loaded together never call into each
# other.
function(vorn_add_sparc_variant name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENTRY;MEMORY_PATHS;INTERPRETER"
    "SOURCES;OBJECTS")
  if(NOT arg_ENTRY OR NOT arg_MEMORY_PATHS OR NOT arg_SOURCES)
    message(FATAL_ERROR "vorn_add_sparc_variant(${name}): ENTRY, MEMORY_PATHS and SOURCES are required")
  endif()
  add_library(VORN${name}Variant OBJECT ${arg_SOURCES})
  vorn_library_precompiled_headers(VORN${name}Variant)
  target_link_libraries(VORN${name}Variant PUBLIC VORNTargetCommon)
  string(TOUPPER ${name} upper)
  set(objects $<TARGET_OBJECTS:VORN${name}Variant>
    $<TARGET_OBJECTS:VORNSparc${arg_MEMORY_PATHS}> ${arg_OBJECTS})
  if(arg_INTERPRETER)
    add_library(VORN${name}Interpreter OBJECT ${arg_INTERPRETER})
    target_link_libraries(VORN${name}Interpreter PUBLIC VORNTargetCommon)
    if(TARGET VornSparcInterpreterPch)
      target_precompile_headers(VORN${name}Interpreter
        REUSE_FROM VornSparcInterpreterPch)
    endif()
    list(APPEND objects $<TARGET_OBJECTS:VORN${name}Interpreter>)
  endif()
  set(VORN_${upper}_OBJECTS ${objects}
    CACHE INTERNAL "Objects of the ${name} besides its plug-in entry")
  vorn_add_sparc_plugin(VORN${name} ${arg_ENTRY} ${objects})
endfunction()

# A plug-in over the shared SPARC library.
function(vorn_add_sparc_plugin name)
  vorn_add_plugin(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE VORNSparc)
endfunction()

# Test code is compiled far more often than it runs: it builds without
# optimisation and with line tables only, while the code under test keeps
# the build type's flags. A Debug build keeps its own.
function(vorn_test_compile_options name)
  target_compile_options(${name} PRIVATE
    $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)
endfunction()

# A test executable whose sources share no file-local names: they are
# compiled in batches of sixteen to one object.
function(vorn_test_unity_build name)
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# A library whose sources share no file-local names and spell none of
# another's: compiled in batches of sixteen to one object.
function(vorn_library_unity_build name)
  if(VORN_LIBRARY_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# The headers nearly every test includes, precompiled once by VornTestPch
# (tests/CMakeLists.txt) and reused by every test executable; a compiler
# that cannot use it falls back to reading the headers.
function(vorn_test_precompiled_headers name)
  if(TARGET VornTestPch AND NOT name STREQUAL "VornTestPch")
    target_precompile_headers(${name} REUSE_FROM VornTestPch)
  endif()
endfunction()

# The standard headers most library sources include, precompiled once by
# VornLibPch (lib/CMakeLists.txt) and reused by the simulator's libraries
# and plug-ins, which share its options; the tests' own fakes and the
# programs are compiled without it. WITH_ASMJIT takes VornLibAsmjitPch,
# which holds asmjit's headers too, for a library of the binary translator.
function(vorn_library_precompiled_headers name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WITH_ASMJIT" "" "")
  set(pch VornLibPch)
  if(arg_WITH_ASMJIT)
    set(pch VornLibAsmjitPch)
  endif()
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/lib/" under)
  if(TARGET ${pch} AND under EQUAL 0)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
endfunction()
