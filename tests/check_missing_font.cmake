# SPDX-License-Identifier: MIT
# Configures the project with a font file that is not there: configure must
# fail at once, naming the file and the package that has it.
# Run as: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P this
cmake_minimum_required(VERSION 3.20)
set(scratch "${BUILD_DIR}/missing-font-check")
file(REMOVE_RECURSE "${scratch}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${scratch}" -DTUMBRILL_TESTS=OFF
                        -DTUMBRILL_FONT_CP865=/nonexistent/cp865-8x8.psf.gz
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${scratch}")
if(result EQUAL 0)
  message(FATAL_ERROR "configure succeeded without the font")
endif()
string(REPLACE "\n" " " output "${output}")
string(REGEX REPLACE " +" " " output "${output}")
foreach(part "/nonexistent/cp865-8x8.psf.gz" "console-data")
  string(FIND "${output}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "configure's message does not name ${part}: ${output}")
  endif()
endforeach()
