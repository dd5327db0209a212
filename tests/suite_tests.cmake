# One CTest entry per GoogleTest suite of a test program ("drivers_gles2/
# GLES2CanvasTest" runs every case of GLES2CanvasTest in one process), for
# programs whose cases cost more to start than to run: a GL test spends most
# of a second making its context and driver before its first check.
#
# Included by tests/CMakeLists.txt, this file gives
#   varlo_add_suite_tests(<target> <prefix> [PROPERTIES <name> <value>...])
# Like gtest_discover_tests(... DISCOVERY_MODE PRE_TEST), the suites are
# listed when ctest runs (the program's --gtest_list_tests, kept until the
# program is rebuilt); ctest then includes this same file again, with
# VARLO_SUITE_EXE set, to declare them.

if(NOT DEFINED VARLO_SUITE_EXE)
  set(VARLO_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  function(varlo_add_suite_tests target prefix)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt")
    # Names and values alternate; a value cannot itself be a list.
    set(props "${arg_PROPERTIES}")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VARLO_SUITE_EXE [==[$<TARGET_FILE:${target}>]==])
set(VARLO_SUITE_PREFIX [==[${prefix}]==])
set(VARLO_SUITE_LIST [==[${list_file}]==])
set(VARLO_SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VARLO_SUITE_PROPERTIES [==[${props}]==])
include([==[${VARLO_SUITE_TESTS_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  endfunction()
  return()
endif()

# ---- ctest time: declare one test per suite of VARLO_SUITE_EXE ----
if(NOT EXISTS "${VARLO_SUITE_EXE}")
  # The same sign gtest_discover_tests gives: a test that cannot run.
  get_filename_component(varlo_suite_name "${VARLO_SUITE_EXE}" NAME)
  add_test(${varlo_suite_name}_NOT_BUILT ${varlo_suite_name}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${VARLO_SUITE_LIST}" OR
   NOT "${VARLO_SUITE_LIST}" IS_NEWER_THAN "${VARLO_SUITE_EXE}")
  execute_process(COMMAND "${VARLO_SUITE_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VARLO_SUITE_DIR}"
                  OUTPUT_VARIABLE varlo_suite_out ERROR_VARIABLE varlo_suite_err
                  RESULT_VARIABLE varlo_suite_rc TIMEOUT 120)
  if(NOT varlo_suite_rc EQUAL 0)
    message(FATAL_ERROR "cannot list the tests of ${VARLO_SUITE_EXE} (${varlo_suite_rc}):\n"
                        "${varlo_suite_out}${varlo_suite_err}")
  endif()
  file(WRITE "${VARLO_SUITE_LIST}" "${varlo_suite_out}")
endif()

# Suite lines start in the first column ("Suite.", "Prefix/Suite.",
# "Suite/0.  # TypeParam = ..."); the case lines under them are indented.
file(STRINGS "${VARLO_SUITE_LIST}" varlo_suite_lines REGEX "^[A-Za-z_]")
foreach(varlo_suite_line IN LISTS varlo_suite_lines)
  string(REGEX REPLACE "[ \t].*$" "" varlo_suite "${varlo_suite_line}")
  string(REGEX REPLACE "\\.$" "" varlo_suite "${varlo_suite}")
  set(varlo_suite_test "${VARLO_SUITE_PREFIX}${varlo_suite}")
  add_test("${varlo_suite_test}" "${VARLO_SUITE_EXE}"
           "--gtest_filter=${varlo_suite}.*" --gtest_also_run_disabled_tests)
  set_tests_properties("${varlo_suite_test}" PROPERTIES
                       WORKING_DIRECTORY "${VARLO_SUITE_DIR}" ${VARLO_SUITE_PROPERTIES})
endforeach()

# tests/CMakeLists.txt gives the method walk's suites two processors, for
# the two children the walk and its mended rows run at a time; the probe
# runs one child at a time, so it leaves the other core to another entry.
set_tests_properties(tools_method_walk/MethodWalkProbeTest PROPERTIES PROCESSORS 1)

# The longer entries' costs (those of this program and of any declared
# before it), so that ctest starts them first even in a fresh build folder.
include("${CMAKE_CURRENT_LIST_DIR}/ctest_costs.cmake")
