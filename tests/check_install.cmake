# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks that every file lands
# where desktops and man look for it. Run as: cmake -DBUILD_DIR=... -P this
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected games/tumbrill ${MODULE_DIR}/tumbrill-sdl.so ${MODULE_DIR}/tumbrill-video.so ${MODULE_DIR}/tumbrill-submit.so
    share/applications/${APP_ID}.desktop share/mime/packages/tumbrill-recording.xml
    share/man/man6/tumbrill.6.gz share/doc/tumbrill/examples/tumbrill.toml share/doc/tumbrill/copyright
    share/doc/tumbrill/changelog.gz share/metainfo/${APP_ID}.metainfo.xml)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(language de es fr)
  list(APPEND expected share/locale/${language}/LC_MESSAGES/tumbrill.mo share/man/${language}/man6/tumbrill.6.gz)
endforeach()
foreach(path ${expected})
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${prefix}/share/applications/${APP_ID}.desktop" entry)
foreach(line "Exec=tumbrill" "Icon=${APP_ID}" "Type=Application" "Comment[de]=" "Comment[es]=" "Comment[fr]=")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/check_module_found.cmake)
check_module_found("${prefix}/games/tumbrill" "the installed program")
include(${CMAKE_CURRENT_LIST_DIR}/check_links.cmake)
check_links("${prefix}/games/tumbrill" "${prefix}/${MODULE_DIR}/tumbrill-submit.so" "the installation")
# The installed program finds its messages in share/locale.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LANG --unset=LC_ALL --unset=LC_MESSAGES LANGUAGE=de
                        "${prefix}/games/tumbrill" --help
                OUTPUT_VARIABLE help RESULT_VARIABLE result TIMEOUT 10)
string(FIND "${help}" "Aufruf: tumbrill" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the installed program's --help under LANGUAGE=de is not German (${result}):\n${help}")
endif()
# The recordings' type, as the desktop's MIME database reads it, where the
# database's tool is installed.
find_program(UPDATE_MIME_DATABASE update-mime-database)
if(UPDATE_MIME_DATABASE)
  execute_process(COMMAND ${UPDATE_MIME_DATABASE} "${prefix}/share/mime" RESULT_VARIABLE result ERROR_VARIABLE err)
  file(READ "${prefix}/share/mime/globs2" globs)
  file(STRINGS "${prefix}/share/mime/magic" magic REGEX "tumbrill-recording ")
  string(FIND "${globs}" "application/x-tumbrill-recording:*.tumbrill-rec" glob)
  if(NOT result EQUAL 0 OR glob EQUAL -1 OR NOT magic)
    message(FATAL_ERROR "the recordings' MIME type is not read (${result}): ${err}\n${globs}")
  endif()
endif()
# And its video module.
file(WRITE "${prefix}/close.txt" "at 0.5 close\n")
execute_process(COMMAND "${prefix}/games/tumbrill" --headless --script "${prefix}/close.txt" --video "${prefix}/v.gif"
                WORKING_DIRECTORY "${prefix}" RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS "${prefix}/v.gif")
  message(FATAL_ERROR "the installed program wrote no video (${result}):\n${err}")
endif()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "installed: ${expected}")
