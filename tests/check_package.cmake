# SPDX-License-Identifier: MIT
# Builds the Debian packages with CPack, unpacks them into a scratch root and
# checks them file by file: every file that must be in each, nothing else,
# the binaries stripped, the dependencies taken from the shared libraries
# (FFmpeg's only in tumbrill-video), no maintainer scripts, the packaged
# program opening its window module and needing none of the network's
# libraries (the submitter's module does), and --video telling which package
# to install until tumbrill-video is unpacked beside it.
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
build_package("${scratch}" game video server)

# check_contents(DEB ROOT EXPECTED...): DEB unpacked into ROOT holds the
# EXPECTED files and no others, every binary among them stripped, and no
# maintainer scripts (a private module needs no ldconfig).
function(check_contents deb root)
  set(expected ${ARGN})
  file(MAKE_DIRECTORY "${root}")
  execute_process(COMMAND ${DPKG_DEB} -x ${deb} "${root}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
  endif()
  list(SORT expected)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(SORT found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${deb} holds\n  ${found}\nnot\n  ${expected}")
  endif()
  foreach(binary ${found})
    if(binary MATCHES "^usr/(games|bin)/|\\.so$")
      execute_process(COMMAND ${READELF} --sections "${root}/${binary}" OUTPUT_VARIABLE sections)
      string(FIND "${sections}" ".debug_info" debug)
      string(FIND "${sections}" ".symtab" symbols)
      if(NOT debug EQUAL -1 OR NOT symbols EQUAL -1)
        message(FATAL_ERROR "the packaged ${binary} is not stripped")
      endif()
    endif()
  endforeach()
  execute_process(COMMAND ${DPKG_DEB} -e ${deb} "${root}-control" RESULT_VARIABLE result)
  file(GLOB scripts RELATIVE "${root}-control" "${root}-control/*")
  list(REMOVE_ITEM scripts control md5sums)
  if(NOT result EQUAL 0 OR scripts)
    message(FATAL_ERROR "${deb} has maintainer scripts: ${scripts}")
  endif()
endfunction()

# check_fields(DEB FIELDS HAVE LACK): the control fields of DEB, in FIELDS,
# hold every text of the list HAVE and none of the list LACK.
function(check_fields deb fields have lack)
  execute_process(COMMAND ${DPKG_DEB} -f ${deb} Package Depends Recommends Section OUTPUT_VARIABLE text)
  foreach(field ${${have}})
    string(FIND "${text}" "${field}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the fields of ${deb} lack ${field}:\n${text}")
    endif()
  endforeach()
  foreach(field ${${lack}})
    string(FIND "${text}" "${field}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the fields of ${deb} name ${field}:\n${text}")
    endif()
  endforeach()
  set(${fields} "${text}" PARENT_SCOPE)
endfunction()

set(game_files
  usr/games/tumbrill
  usr/${MODULE_DIR}/tumbrill-sdl.so
  usr/${MODULE_DIR}/tumbrill-submit.so
  usr/share/applications/${APP_ID}.desktop
  usr/share/doc/tumbrill/changelog.gz
  usr/share/doc/tumbrill/copyright
  usr/share/mime/packages/tumbrill-recording.xml
  usr/share/doc/tumbrill/examples/tumbrill.toml
  usr/share/man/man6/tumbrill.6.gz
  usr/share/metainfo/${APP_ID}.metainfo.xml)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND game_files usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(language de es fr)
  list(APPEND game_files usr/share/locale/${language}/LC_MESSAGES/tumbrill.mo
       usr/share/man/${language}/man6/tumbrill.6.gz)
endforeach()
set(video_files usr/${MODULE_DIR}/tumbrill-video.so usr/share/doc/tumbrill-video/changelog.gz
    usr/share/doc/tumbrill-video/copyright)
check_contents(${game} "${scratch}/game" ${game_files})
check_contents(${video} "${scratch}/video" ${video_files})
set(server_files usr/bin/tumbrill-server usr/share/man/man1/tumbrill-server.1.gz
    usr/lib/systemd/system/tumbrill-server.service usr/share/doc/tumbrill-server/changelog.gz
    usr/share/doc/tumbrill-server/copyright)
check_contents(${server} "${scratch}/server" ${server_files})

set(game_has "Package: tumbrill\n" "libsdl2-2.0-0" "libpng16-16" "libtomlplusplus3" "Section: games"
    "Recommends: zenity, tumbrill-video")
set(game_lacks libavcodec libavformat libswscale libavutil)
check_fields(${game} game_fields game_has game_lacks)
execute_process(COMMAND ${DPKG_DEB} -f ${game} Version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(video_has "Package: tumbrill-video" "tumbrill (= ${version})" "libavcodec" "libavformat" "libswscale"
    "libavutil" "Section: games")
set(video_lacks libsdl2 libtomlplusplus3 Recommends)
check_fields(${video} video_fields video_has video_lacks)
set(server_has "Package: tumbrill-server" "libsqlite3" "libpqxx" "Section: net")
set(server_lacks libsdl2 libavcodec Recommends)
check_fields(${server} server_fields server_has server_lacks)

# The packaged program, in /usr/games, finds its module in /usr/lib/games.
include(${CMAKE_CURRENT_LIST_DIR}/check_module_found.cmake)
set(program "${scratch}/game/usr/games/tumbrill")
check_module_found("${program}" "the packaged program")
include(${CMAKE_CURRENT_LIST_DIR}/check_links.cmake)
check_links("${program}" "${scratch}/game/usr/${MODULE_DIR}/tumbrill-submit.so" "the package")

# --video without tumbrill-video names the package, and writes nothing;
# with it unpacked into the same root, the video is written.
file(WRITE "${scratch}/close.txt" "at 1 close\n")
function(film name status text)
  execute_process(COMMAND ${program} --headless --script close.txt --score-file v.hi --video ${name}
                  WORKING_DIRECTORY "${scratch}" TIMEOUT 20 RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  string(FIND "${err}" "${text}" at)
  if(NOT result EQUAL status OR at EQUAL -1)
    message(FATAL_ERROR "--video ${name} ended with ${result}, not ${status} with '${text}':\n${err}")
  endif()
endfunction()
film(without.gif 1 "--video needs the tumbrill-video package (apt-get install tumbrill-video)")
if(EXISTS "${scratch}/without.gif")
  message(FATAL_ERROR "--video without the video module left without.gif")
endif()
execute_process(COMMAND ${DPKG_DEB} -x ${video} "${scratch}/game" RESULT_VARIABLE result)
film(with.gif 0 "")
file(SIZE "${scratch}/with.gif" gif)
if(NOT gif GREATER 0)
  message(FATAL_ERROR "--video with tumbrill-video wrote an empty with.gif")
endif()

file(SIZE ${game} game_bytes)
file(SIZE ${video} video_bytes)
file(SIZE "${program}" binary)
message(STATUS "package ${game}: ${game_bytes} bytes, the binary ${binary} bytes\n${game_fields}"
               "package ${video}: ${video_bytes} bytes\n${video_fields}")
file(REMOVE_RECURSE "${scratch}")
