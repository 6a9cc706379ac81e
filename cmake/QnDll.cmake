include(${CMAKE_CURRENT_LIST_DIR}/QnVersion.cmake)

# The version the simulated maker's libraries and driver report of themselves.
set(QN_STANDIN_VERSION 2.4.0.0)
set(QN_SIM_DRIVER_VERSION 5.1.2.0)

# Every program, library and test program the build must leave behind; the
# build writes their paths to build/expected-files.txt, which scripts/test
# checks before it runs anything.
function(qn_expect_file target)
  set_property(GLOBAL APPEND PROPERTY QN_EXPECTED_TARGETS ${target})
endfunction()

# The names listed by an entry-point file of sdk/ ("XX_FN(type, Name, (...))").
function(qn_entry_points inc out)
  file(STRINGS ${inc} lines REGEX "^[A-Z0-9]+_FN\\(")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Z0-9]+_FN\\([^,]+, *([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${inc} lists no entry points")
  endif()
  set(${out} ${names} PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inc})
endfunction()

# qn_add_dll(<target> <file name> sources... [EXPORTS names...])
# A stand-in library keeps the exact file name the program looks for
# (QnWLAPI.dll, ...) and exports only the maker's entry points, those that
# sdk/<name>Functions.inc lists (or EXPORTS names), and QnAbsentExports, with
# which the module loader learns the entry points a scenario leaves out. A
# linker version script hides everything else, the C++ runtime's inline
# functions too.
function(qn_add_dll target filename)
  cmake_parse_arguments(D "" "" "EXPORTS" ${ARGN})
  add_library(${target} SHARED ${D_UNPARSED_ARGUMENTS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${filename}" SUFFIX ""
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  qn_add_version(${target} "${filename}" "${QN_STANDIN_VERSION}")

  set(names ${D_EXPORTS})
  if(NOT names)
    string(REGEX REPLACE "\\.dll$" "" base "${filename}")
    set(inc ${PROJECT_SOURCE_DIR}/sdk/${base}Functions.inc)
    if(NOT EXISTS ${inc})
      message(FATAL_ERROR "qn_add_dll(${target}): ${filename} exports what sdk/${base}Functions.inc lists; "
                          "there is no such file (or give EXPORTS)")
    endif()
    qn_entry_points(${inc} names)
  endif()
  list(APPEND names QnAbsentExports)
  list(JOIN names ";\n    " globals)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${globals};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  qn_expect_file(${target})
  # The program's stand-ins, which scripts/run builds; a test's own library is not one.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/tests/" in_tests)
  if(NOT in_tests EQUAL 0)
    set_property(GLOBAL APPEND PROPERTY QN_STANDIN_TARGETS ${target})
  endif()
endfunction()
