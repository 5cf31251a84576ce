# SPDX-License-Identifier: MIT
# Builds the Debian package with CPack, unpacks it into a scratch root and
# checks it file by file: every file that must be there, nothing else, the
# binary stripped, the dependencies taken from the shared libraries, no
# maintainer scripts, and the packaged program opening its window module.
# Run as: cmake -DBUILD_DIR=... -P this. Exit 77 (skipped) without dpkg.
cmake_minimum_required(VERSION 3.20)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(READELF readelf)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS OR NOT READELF)
  message(STATUS "dpkg-deb, dpkg-shlibdeps or readelf is missing: no Debian package here")
  cmake_language(EXIT 77)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/build_package.cmake)
set(scratch "${BUILD_DIR}/package-check")
build_package("${scratch}" packages)
file(MAKE_DIRECTORY "${scratch}/root")
execute_process(COMMAND ${DPKG_DEB} -x ${packages} "${scratch}/root" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()

set(expected
  usr/games/tumbrill
  usr/${MODULE_DIR}/tumbrill-sdl.so
  usr/${MODULE_DIR}/tumbrill-video.so
  usr/share/applications/${APP_ID}.desktop
  usr/share/doc/tumbrill/changelog.gz
  usr/share/doc/tumbrill/copyright
  usr/share/mime/packages/tumbrill-recording.xml
  usr/share/doc/tumbrill/examples/tumbrill.toml
  usr/share/man/man6/tumbrill.6.gz
  usr/share/metainfo/${APP_ID}.metainfo.xml)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${scratch}/root" "${scratch}/root/*")
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${found}\nnot\n  ${expected}")
endif()

foreach(binary usr/games/tumbrill usr/${MODULE_DIR}/tumbrill-sdl.so usr/${MODULE_DIR}/tumbrill-video.so)
  execute_process(COMMAND ${READELF} --sections "${scratch}/root/${binary}" OUTPUT_VARIABLE sections)
  string(FIND "${sections}" ".debug_info" debug)
  string(FIND "${sections}" ".symtab" symbols)
  if(NOT debug EQUAL -1 OR NOT symbols EQUAL -1)
    message(FATAL_ERROR "the packaged ${binary} is not stripped")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -f ${packages} Package Depends Recommends Section OUTPUT_VARIABLE fields)
foreach(field "Package: tumbrill" "libsdl2-2.0-0" "libpng16-16" "libtomlplusplus3" "libavcodec" "Section: games" "Recommends: zenity")
  string(FIND "${fields}" "${field}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's fields lack ${field}:\n${fields}")
  endif()
endforeach()
# A private module needs no ldconfig: the package has no maintainer scripts.
execute_process(COMMAND ${DPKG_DEB} -e ${packages} "${scratch}/control" RESULT_VARIABLE result)
file(GLOB scripts RELATIVE "${scratch}/control" "${scratch}/control/*")
list(REMOVE_ITEM scripts control md5sums)
if(NOT result EQUAL 0 OR scripts)
  message(FATAL_ERROR "the package has maintainer scripts: ${scripts}")
endif()
# The packaged program, in /usr/games, finds its module in /usr/lib/games.
include(${CMAKE_CURRENT_LIST_DIR}/check_module_found.cmake)
check_module_found("${scratch}/root/usr/games/tumbrill" "the packaged program")
file(SIZE ${packages} bytes)
file(SIZE "${scratch}/root/usr/games/tumbrill" binary)
message(STATUS "package ${packages}: ${bytes} bytes, the binary ${binary} bytes\n  ${found}\n${fields}")
file(REMOVE_RECURSE "${scratch}")
