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

# Each CTest name is a suite's name, so no two binaries may hold one suite
# name: `ctest -R '^Suite$'` would run both, and the properties set last would
# hold for both. The lists of the other binaries lie beside this one's.
get_filename_component(list_folder "${OUTPUT}" DIRECTORY)
file(GLOB other_lists "${list_folder}/*_suites.cmake")
foreach(other IN LISTS other_lists)
  if(other STREQUAL OUTPUT)
    continue()
  endif()
  file(STRINGS "${other}" other_tests REGEX "^add_test\\(")
  foreach(line IN LISTS other_tests)
    if(line MATCHES "^add_test\\(\\[=\\[([^]]*)\\]=\\]")
      if(CMAKE_MATCH_1 IN_LIST suites)
        message(FATAL_ERROR "${NAME} has a test suite named ${CMAKE_MATCH_1}, as ${other} does: rename one")
      endif()
    endif()
  endforeach()
endforeach()

set(content "# Written by ListTestSuites.cmake from ${NAME}'s listing.\n")
foreach(suite IN LISTS suites)
  # Each case has a limit of its own, watched by the test main, which names
  # a case that runs past it and goes on with the rest: 300 s, a kill test
  # 900 s for all its rounds. CTest's limit for the whole suite stays above
  # the sum, as a last resort.
  if(suite MATCHES "CrashTest$")
    set(case_limit 900)
  else()
    set(case_limit 300)
  endif()
  math(EXPR timeout "60 + (${case_limit} + 10) * ${count_${suite}}")
  # The longest suites first (CTest starts the costliest first while it has
  # no times of its own yet): on two cores one started last ran on alone.
  if(suite MATCHES "CrashTest$|RoundTrip")
    math(EXPR cost "20 * ${count_${suite}}")
  else()
    set(cost ${count_${suite}})
  endif()
  string(APPEND content
    "add_test([=[${suite}]=] [=[${BINARY}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES ${PROPERTIES} TIMEOUT ${timeout} COST ${cost}"
    " ENVIRONMENT_MODIFICATION [==[ZORAVEL_CASE_TIMEOUT=set:${case_limit}]==])\n")
endforeach()

# Written only when it changes, so that CTest's own files stay as they are.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
