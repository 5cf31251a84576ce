# SPDX-License-Identifier: MIT
# Fails when a C++ file under one of FOLDERS (of SOURCE_DIR) is not as
# clang-format and the tree's .clang-format would leave it; names each file
# and the command that mends it. The files are those git knows (tracked, or
# new and not ignored) or, outside a git checkout, every .h and .cpp there.
# Where clang-format is missing, says so and does nothing (the test skips).
# Run as: cmake -DSOURCE_DIR=<the top folder> -DFOLDERS=src,tests -P check_format.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT FOLDERS)
  message(FATAL_ERROR "Give -DSOURCE_DIR=<the top folder> -DFOLDERS=<folders under it, separated by commas>")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

find_program(CLANG_FORMAT clang-format)
if(NOT CLANG_FORMAT)
  message(STATUS "Skipped: clang-format is not installed (./test installs it: the Debian package clang-format)")
  return()
endif()

set(files "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  set(patterns "")
  foreach(folder ${FOLDERS})
    list(APPEND patterns "${folder}/*.h" "${folder}/*.cpp")
  endforeach()
  execute_process(COMMAND ${GIT} ls-files --cached --others --exclude-standard -- ${patterns}
                  WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  foreach(file ${listed})
    # A tracked file deleted in the checkout is not there to format.
    if(EXISTS "${SOURCE_DIR}/${file}")
      list(APPEND files "${file}")
    endif()
  endforeach()
else()
  foreach(folder ${FOLDERS})
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND files ${found})
  endforeach()
endif()
list(REMOVE_DUPLICATES files)
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "No C++ files under ${FOLDERS} in ${SOURCE_DIR}: the check would check nothing")
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # clang-format names each place as "file:line:column: error: ..."
  string(REGEX MATCHALL "(^|\n)[^\n:]+:[0-9]+:[0-9]+: error:" places "${report}")
  set(drifting "")
  foreach(place ${places})
    string(REGEX REPLACE "^\n?([^\n:]+):.*$" "\\1" file "${place}")
    list(APPEND drifting "${file}")
  endforeach()
  list(REMOVE_DUPLICATES drifting)
  if(NOT drifting)
    message(FATAL_ERROR "clang-format failed:\n${report}")
  endif()
  list(JOIN drifting "\n  " named)
  list(JOIN drifting " " arguments)
  message(FATAL_ERROR "Files not formatted as .clang-format says:\n  ${named}\n"
                      "Mend them with: clang-format -i ${arguments}\n\nWhat clang-format would change:\n${report}")
endif()
list(JOIN FOLDERS ", " folders)
message(STATUS "The ${count} C++ files under ${folders} are formatted as .clang-format says")
