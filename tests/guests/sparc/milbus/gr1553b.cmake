# The GR1553B guests of the two-board run, linked like the LEON3
# guests; their expected console output is in expected/ (see the note
# there).
set(VORN_GR1553B_GUESTS gr1553b_bc gr1553b_rt)
set(VORN_GR1553B_GUEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/sparc/milbus)
if(VORN_SPARC_GCC)
  set(images)
  foreach(name ${VORN_GR1553B_GUESTS})
    set(image ${VORN_GR1553B_GUEST_DIR}/${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus/${name}.c
              ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus/gr1553b_guest.c
      FLAGS -mflat -O2 -I ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus)
    list(APPEND images ${image})
  endforeach()
  # The benchmark's traffic, its idle twin and its terminal.
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus)
  set(bench stream gr1553b_stream "" stream_idle gr1553b_stream -DIDLE
      sink gr1553b_sink "")
  foreach(index 0 3 6)
    math(EXPR next "${index} + 1")
    math(EXPR last "${index} + 2")
    list(GET bench ${index} name)
    list(GET bench ${next} source)
    list(GET bench ${last} define)
    set(image ${VORN_GR1553B_GUEST_DIR}/gr1553b_${name}.elf)
    vorn_leon3_guest(${image}
      SOURCES ${dir}/${source}.c ${dir}/gr1553b_guest.c
      FLAGS -mflat -O2 -I ${dir} ${define})
    list(APPEND images ${image})
  endforeach()
  add_custom_target(vorn_gr1553b_guests ALL DEPENDS ${images})
endif()

if(VORN_SPARC_GCC)
  add_test(NAME guests.gr1553b_pair
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus/gr1553b_pair.sh
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
            ${VORN_GR1553B_GUEST_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus
            ${CMAKE_BINARY_DIR}/tests/plugins)
  set_tests_properties(guests.gr1553b_pair PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()

# The same run with the bus logger in each format.
if(VORN_SPARC_GCC)
  add_test(NAME guests.gr1553b_logger
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus/gr1553b_logger.sh
            $<TARGET_FILE:vorn> ${VORN_SHARE_DIR}/sysconfig/leon3-pair.vorn
            ${VORN_GR1553B_GUEST_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/sparc/milbus
            ${CMAKE_BINARY_DIR}/tests/plugins)
  set_tests_properties(guests.gr1553b_logger PROPERTIES TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endif()
