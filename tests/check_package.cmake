# SPDX-License-Identifier: MIT
# Builds the Debian package with CPack, unpacks it into a scratch root and
# checks it file by file: every file that must be there, nothing else, the
# binary stripped, the dependencies taken from the shared libraries.
# Run as: cmake -DBUILD_DIR=... -P this. Exit 77 (skipped) without dpkg.
cmake_minimum_required(VERSION 3.20)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(READELF readelf)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS OR NOT READELF)
  message(STATUS "dpkg-deb, dpkg-shlibdeps or readelf is missing: no Debian package here")
  cmake_language(EXIT 77)
endif()

set(scratch "${BUILD_DIR}/package-check")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}/root")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${scratch}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
file(GLOB packages "${scratch}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
endif()
execute_process(COMMAND ${DPKG_DEB} -x ${packages} "${scratch}/root" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()

set(expected
  usr/bin/tumbrill
  usr/${MODULE_DIR}/tumbrill-sdl.so
  usr/share/applications/tumbrill.desktop
  usr/share/doc/tumbrill/LICENSE
  usr/share/doc/tumbrill/examples/tumbrill.toml
  usr/share/man/man6/tumbrill.6
  usr/share/metainfo/tumbrill.metainfo.xml)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/tumbrill.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${scratch}/root" "${scratch}/root/*")
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${found}\nnot\n  ${expected}")
endif()

foreach(binary usr/bin/tumbrill usr/${MODULE_DIR}/tumbrill-sdl.so)
  execute_process(COMMAND ${READELF} --sections "${scratch}/root/${binary}" OUTPUT_VARIABLE sections)
  string(FIND "${sections}" ".debug_info" debug)
  string(FIND "${sections}" ".symtab" symbols)
  if(NOT debug EQUAL -1 OR NOT symbols EQUAL -1)
    message(FATAL_ERROR "the packaged ${binary} is not stripped")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -f ${packages} Package Depends Recommends Section OUTPUT_VARIABLE fields)
foreach(field "Package: tumbrill" "libsdl2-2.0-0" "libpng16-16" "libtomlplusplus3" "Section: games" "Recommends: zenity")
  string(FIND "${fields}" "${field}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's fields lack ${field}:\n${fields}")
  endif()
endforeach()
file(SIZE ${packages} bytes)
file(SIZE "${scratch}/root/usr/bin/tumbrill" binary)
message(STATUS "package ${packages}: ${bytes} bytes, the binary ${binary} bytes\n  ${found}\n${fields}")
file(REMOVE_RECURSE "${scratch}")
