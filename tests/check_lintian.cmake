# SPDX-License-Identifier: MIT
# Builds the Debian packages and runs lintian on all three at its default level:
# any error or warning fails, and the test prints them as lintian says them.
# Run as: cmake -DBUILD_DIR=... -P this. Exit 77 (skipped) without lintian.
cmake_minimum_required(VERSION 3.20)
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(STATUS "lintian is missing (apt-get install lintian): the package is not checked")
  cmake_language(EXIT 77)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/build_package.cmake)
set(scratch "${BUILD_DIR}/package-lintian")
build_package("${scratch}" game video server)
# --fail-on error,warning: lintian's own status then says whether it found any.
execute_process(COMMAND ${LINTIAN} --fail-on error,warning "${game}" "${video}" "${server}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${scratch}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian on the packages (status ${result}):\n${output}${errors}")
endif()
message(STATUS "lintian finds nothing in any package\n${output}")
