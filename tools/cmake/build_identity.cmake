# SPDX-License-Identifier: MIT
# Writes OUTPUT, a header holding TUMBRILL_BUILD_IDENTITY: a SHA-256 of every
# source file of the game and of the compiler and flags (FLAVOUR) it is built
# with. The program and its window module are built with the same identity,
# so that the program can tell a module of its own build from any other
# (another version, another layout of the structures they share).
#   cmake -DSOURCE_DIR=src -DOUTPUT=build_identity.h -DFLAVOUR=... -P build_identity.cmake
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
set(hashes "${FLAVOUR}")
foreach(source ${sources})
  file(SHA256 "${SOURCE_DIR}/${source}" hash)
  string(APPEND hashes "\n${source} ${hash}")
endforeach()
string(SHA256 identity "${hashes}")
set(text "// Written by tools/cmake/build_identity.cmake at build time.\n#pragma once\n#define TUMBRILL_BUILD_IDENTITY \"${identity}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
