# Run after a test binary is linked: lists its tests and writes a CTest file
# that adds one test per suite (--gtest_filter=Suite.*), with the binary's
# properties. A process per suite instead of per test: starting the
# application once for each of two thousand tests cost more than most tests
# themselves, twice again under the sanitizers.
#
# -DBINARY=<test binary> -DNAME=<its target> -DOUTPUT=<file to write>
# -DPROPERTIES_FILE=<a file setting PROPERTIES: the set_tests_properties
# arguments every suite of the binary takes>
cmake_minimum_required(VERSION 3.25)
include("${PROPERTIES_FILE}")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${BINARY}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${result}):\n${errors}\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(current "${CMAKE_MATCH_1}")
    list(APPEND suites "${current}")
    set(count_${current} 0)
  elseif(line MATCHES "^  [^ ]" AND NOT current STREQUAL "")
    math(EXPR count_${current} "${count_${current}} + 1")
  endif()
endforeach()

set(content "# Written by ListTestSuites.cmake from ${NAME}'s listing.\n")
foreach(suite IN LISTS suites)
  # A hang is still caught: each test of the suite gets the limit a test had
  # alone (a kill test more, as each of its rounds starts and kills a
  # process).
  if(suite MATCHES "CrashTest$")
    math(EXPR timeout "900 * ${count_${suite}}")
  else()
    math(EXPR timeout "60 + 300 * ${count_${suite}}")
  endif()
  # The longest suites first (CTest starts the costliest first while it has
  # no times of its own yet): on two cores one started last ran on alone.
  if(suite MATCHES "CrashTest$|RoundTrip")
    math(EXPR cost "20 * ${count_${suite}}")
  else()
    set(cost ${count_${suite}})
  endif()
  string(APPEND content
    "add_test([=[${suite}]=] [=[${BINARY}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES ${PROPERTIES} TIMEOUT ${timeout} COST ${cost})\n")
endforeach()

# Written only when it changes, so that CTest's own files stay as they are.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
