# SPDX-License-Identifier: MIT
# Fails when a test set of CMakePresets.json would pass on selecting no test
# (a pattern that matches nothing says "No tests were found!!!" and, without
# noTestsAction, exits 0), or when a loop the docs give selects a suite that
# no test file holds.
# Run as: cmake -DSOURCE_DIR=<the top folder> -P check_presets.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Give -DSOURCE_DIR=<the top folder>")
endif()
set(wrong "")

file(READ "${SOURCE_DIR}/CMakePresets.json" presets)
string(JSON count LENGTH "${presets}" testPresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" testPresets ${index} name)
  string(JSON action ERROR_VARIABLE missing GET "${presets}" testPresets ${index} execution noTestsAction)
  if(NOT action STREQUAL "error")
    string(APPEND wrong "\n  CMakePresets.json: the test preset ${name} passes when it selects no test"
                        " (it needs \"execution\": {\"noTestsAction\": \"error\"})")
  endif()
endforeach()

file(GLOB test_files "${SOURCE_DIR}/tests/*.cpp")
set(suites "")
foreach(test_file ${test_files})
  file(STRINGS "${test_file}" lines REGEX "^TEST(_F|_P)?\\(")
  foreach(line ${lines})
    string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*$" "\\2" suite "${line}")
    list(APPEND suites "${suite}")
  endforeach()
endforeach()
foreach(doc CONTRIBUTING.md docs/testing.md)
  file(STRINGS "${SOURCE_DIR}/${doc}" lines REGEX "ctest .*-R '\\^[A-Za-z0-9_]+\\\\\\.'")
  foreach(line ${lines})
    string(REGEX REPLACE "^.*-R '\\^([A-Za-z0-9_]+)\\\\\\.'.*$" "\\1" suite "${line}")
    if(NOT suite IN_LIST suites)
      string(APPEND wrong "\n  ${doc}: -R '^${suite}\\.' selects no test (no suite ${suite} in tests/)")
    endif()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Test selections that select nothing:${wrong}")
endif()
message(STATUS "The ${count} test presets refuse an empty selection; the documented loops select tests")
