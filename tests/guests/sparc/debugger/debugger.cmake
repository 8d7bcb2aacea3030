# The source-level debugger on the LEON3 board: prog.c, built with its
# debug information and without optimisation in its own directory (so
# the unit is named "prog.c", its directory ".", and its source is found
# from there), is run
# under session.vorn: breakpoints by function and by file and line, the
# hit reports, the source listing and the variables it computed; and
# bad input, with prog-plain.elf as the program without debug information.
if(VORN_SPARC_GCC)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc/debugger)
  set(bindir ${CMAKE_CURRENT_BINARY_DIR}/sparc/debugger)
  set(image ${bindir}/prog.elf)
  # The same program without debug information, and with GCC 12's default
  # DWARF version, which is not read.
  set(plain ${bindir}/prog-plain.elf)
  set(dwarf5 ${bindir}/prog-dwarf5.elf)
  set(debug -g -fdebug-prefix-map=${dir}=.)
  set(flags_prog ${debug} -gdwarf-4)
  set(flags_prog-plain)
  set(flags_prog-dwarf5 ${debug} -gdwarf-5)
  foreach(name prog prog-plain prog-dwarf5)
    vorn_sparc_guest(${bindir}/${name}.elf
      FLAGS -mcpu=leon3 -mflat -O0 ${flags_${name}} -fno-pic -no-pie -nostdlib
      LINK_SCRIPT ../leon3/leon3.ld SOURCES ../leon3/leon3_start.S prog.c
      WORKING_DIRECTORY ${dir}
      COMMENT "Linking the debugger guest ${name}.elf")
  endforeach()
  add_custom_target(vorn_debugger_guest ALL DEPENDS ${image} ${plain} ${dwarf5})
  # The board is built quietly; the session shows the processor's hit reports.
  foreach(session session errors)
    add_test(NAME debugger.${session}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/programs/run_vorn.sh
              $<TARGET_FILE:vorn> ${dir} ${dir}/${session} -- --no-color
              --run-command-string "log-level warning"
              -D image=${image} -D plain=${plain} ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
              ${session}.vorn)
    set_tests_properties(debugger.${session} PROPERTIES TIMEOUT 60)
  endforeach()
  # The same listings with colours on.
  add_test(NAME debugger.colour
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/programs/run_vorn.sh
            $<TARGET_FILE:vorn> ${dir} ${dir}/colour --
            -D image=${image} ${VORN_SHARE_DIR}/sysconfig/leon3.vorn colour.vorn)
  set_tests_properties(debugger.colour PROPERTIES TIMEOUT 60)
  # The DWARF 5 program: one warning names the version, then the commands
  # give their own messages. It runs beside the image, so that the warning
  # names it as given.
  add_test(NAME debugger.dwarf5
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/programs/run_vorn.sh
            $<TARGET_FILE:vorn> ${bindir} ${dir}/dwarf5 -- --no-color
            -D image=prog-dwarf5.elf ${VORN_SHARE_DIR}/sysconfig/leon3.vorn
            ${dir}/dwarf5.vorn)
  set_tests_properties(debugger.dwarf5 PROPERTIES TIMEOUT 60)
endif()
