# Fails when a public header names a file outside include/.
#
# Every quoted include of a header under ROOT/include must resolve inside
# include/, from include/ itself, the header's own directory or one between;
# a path into lib/ (relative or through lib/ on the include path) would make
# the installed headers depend on the private ones.
#
# Usage: cmake -DROOT=<source dir> -P CheckPublicHeaders.cmake

if(NOT ROOT)
  message(FATAL_ERROR "CheckPublicHeaders: ROOT is not set")
endif()
get_filename_component(include_dir "${ROOT}/include" REALPATH)
file(GLOB_RECURSE headers "${include_dir}/*.h" "${include_dir}/*.def"
     "${include_dir}/*.inc")

set(offences "")
foreach(header ${headers})
  get_filename_component(header_dir "${header}" DIRECTORY)
  file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1"
           path "${line}")
    set(found "")
    # Layers with an include root of their own below include/ (include/Smp2)
    # resolve from any directory between the header's and include/.
    set(bases "${header_dir}")
    set(up "${header_dir}")
    while(NOT up STREQUAL include_dir AND up MATCHES "^${include_dir}/")
      get_filename_component(up "${up}" DIRECTORY)
      list(APPEND bases "${up}")
    endwhile()
    foreach(base ${bases} "${include_dir}")
      if(NOT found AND EXISTS "${base}/${path}")
        get_filename_component(found "${base}/${path}" REALPATH)
      endif()
    endforeach()
    file(RELATIVE_PATH shown "${include_dir}" "${header}")
    if(NOT found)
      list(APPEND offences "${shown}: \"${path}\" is not a public header")
    else()
      string(FIND "${found}" "${include_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND offences "${shown}: \"${path}\" lies outside include/")
      endif()
    endif()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n" text)
  message(FATAL_ERROR "public headers include private files:\n${text}")
endif()
list(LENGTH headers count)
message(STATUS "${count} public headers include public headers only")
