if(ZORAVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# clang stamps a precompiled header with the time it was made, which would turn
# every compile that uses one into a ccache miss.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# The moc step reruns only when a header it already knows changes, so a
# header added since the last build (a new class) would go without its
# meta-object code until the build folder is made anew. When the list of
# headers of a target changes, its moc output and cache are removed, and the
# next build runs it afresh.
function(zoravel_moc_sees_new_headers name sources)
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  string(SHA1 headers_hash "${headers}")
  if(NOT headers_hash STREQUAL "${ZORAVEL_HEADERS_OF_${name}}")
    file(REMOVE_RECURSE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen"
                        "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_autogen.dir/ParseCache.txt")
    set(ZORAVEL_HEADERS_OF_${name} "${headers_hash}" CACHE INTERNAL "the headers moc last saw")
  endif()
endfunction()

option(ZORAVEL_UNITY "Compile each target's sources in batches (unity build)" ON)
set(ZORAVEL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
function(zoravel_unity name)
  if(ZORAVEL_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZORAVEL_UNITY_BATCH})
    # g++ takes every file of a batch but the batch itself for a header, and
    # warns of each type of an anonymous namespace used in a test fixture or
    # a class member; in a batch that is no fault.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# One library target per Sources/ folder. Sources are globbed so that adding a
# class is adding its two files; CONFIGURE_DEPENDS re-runs the glob on build.
# EXCLUDE names subfolders that are libraries of their own.
function(zoravel_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "/CMakeFiles/")
  foreach(folder ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  zoravel_moc_sees_new_headers(${name} "${sources}")
  # A folder that holds only headers so far still links as a library.
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  # A write whose result is dropped is how a failed save goes unnoticed: the
  # record writes are [[nodiscard]], and ignoring one does not build.
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter -Werror=unused-result)
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  # Qt is parsed once for all the libraries: one precompiled header serves
  # them all, made by a target of its own with only what every library has
  # (the Qt modules the kit links and the two definitions above), so that no
  # library waits for another to build it.
  if(NOT TARGET ZoravelSourceHeaders)
    file(WRITE "${PROJECT_BINARY_DIR}/ZoravelSourceHeaders.cpp" "// the libraries' precompiled header\n")
    add_library(ZoravelSourceHeaders OBJECT "${PROJECT_BINARY_DIR}/ZoravelSourceHeaders.cpp")
    target_link_libraries(ZoravelSourceHeaders PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Multimedia)
    target_compile_definitions(ZoravelSourceHeaders PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
    target_compile_options(ZoravelSourceHeaders PRIVATE -Wall -Wextra -Wno-unused-parameter -Werror=unused-result)
    target_precompile_headers(ZoravelSourceHeaders PRIVATE <QString> <QList> <QMap> <QVariant> <QWidget> <QPainter>
                              <memory> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM ZoravelSourceHeaders)
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  zoravel_unity(${name})
endfunction()

# A test binary per Sources/ folder; tests run in a pinned locale and a zone
# with daylight saving, never the machine's own.
# PLATFORM picks the Qt platform the tests run on (offscreen unless given);
# ENVIRONMENT adds variables; LABELS and RESOURCE_LOCK go to every test found
# in the binary.
function(zoravel_test name)
  cmake_parse_arguments(ARG "" "TZ;PLATFORM;RESOURCE_LOCK" "LINKS;DIRS;LABELS;ENVIRONMENT" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  add_executable(${name} ${sources})
  zoravel_moc_sees_new_headers(${name} "${sources}")
  zoravel_unity(${name})
  target_link_libraries(${name} PRIVATE ZoravelTestSupport ${ARG_LINKS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter -Winvalid-pch)
  # Test code runs once per test, while its compile is more than half of the
  # build: -O0 compiles it in three quarters of the CPU time of -O1 (the code
  # under test keeps the build's own level). g++ warns of uninitialised use
  # only when it optimises; clang, which builds the same test code for the
  # sanitizers, warns at -O0, so the check stays in every run of the suite.
  target_compile_options(${name} PRIVATE -O0)
  # gtest, gmock and Qt are parsed once for all the test binaries: one
  # precompiled header serves them all. It is made by a target of its own
  # that has only what every test binary has (its definitions are a subset
  # of each one's: g++ refuses a header made under a definition the user
  # lacks).
  if(NOT TARGET ZoravelTestHeaders)
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/ZoravelTestHeaders.cpp" "// the test binaries' precompiled header\n")
    add_library(ZoravelTestHeaders OBJECT "${CMAKE_CURRENT_BINARY_DIR}/ZoravelTestHeaders.cpp")
    target_link_libraries(ZoravelTestHeaders PRIVATE ZoravelTestSupport)
    target_compile_options(ZoravelTestHeaders PRIVATE -Wall -Wextra -Wno-unused-parameter -Winvalid-pch -O0)
    target_precompile_headers(ZoravelTestHeaders PRIVATE <gtest/gtest.h> <gmock/gmock.h> <QString> <QList> <QMap>
                              <QVariant> <QWidget> <QPainter> <memory> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM ZoravelTestHeaders)
  if(NOT ARG_TZ)
    set(ARG_TZ "Europe/Paris")
  endif()
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM "offscreen")
  endif()
  # One CTest test per suite, listed once the binary is linked
  # (cmake/ListTestSuites.cmake). Listing the tests never needs a display: the
  # test main lists them on the offscreen platform whatever QT_QPA_PLATFORM
  # says.
  # A suite that skipped a case (and failed none) ends with code 77, which
  # CTest shows as skipped; the log names each skipped case and its reason.
  set(environment "TZ=${ARG_TZ}" "LC_ALL=C.UTF-8" "LANG=C.UTF-8" "QT_QPA_PLATFORM=${ARG_PLATFORM}"
      "ZORAVEL_SKIP_EXIT_CODE=77" ${ARG_ENVIRONMENT})
  set(properties "ENVIRONMENT [==[${environment}]==] SKIP_RETURN_CODE 77")
  if(ARG_LABELS)
    string(APPEND properties " LABELS [==[${ARG_LABELS}]==]")
  endif()
  if(ARG_RESOURCE_LOCK)
    string(APPEND properties " RESOURCE_LOCK [==[${ARG_RESOURCE_LOCK}]==]")
  endif()
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suite_properties.cmake")
  file(WRITE "${properties_file}" "set(PROPERTIES [===[${properties}]===])\n")
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DBINARY=$<TARGET_FILE:${name}>" "-DNAME=${name}" "-DOUTPUT=${suites_file}"
            "-DPROPERTIES_FILE=${properties_file}" -P "${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake"
    VERBATIM)
  # CTest reads the list when it runs; a binary not built yet has none.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}" "if(EXISTS [=[${suites_file}]=])\n  include([=[${suites_file}]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# A path the code of one file is built with: on that file alone, compiled
# outside the unity batches. On the command line of a whole target it would
# differ from clone to clone and keep the compiler cache from sharing any
# of the target's compiles.
function(zoravel_path_definition file name value)
  set_property(SOURCE "${file}" APPEND PROPERTY COMPILE_DEFINITIONS "${name}=\"${value}\"")
  set_property(SOURCE "${file}" PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
