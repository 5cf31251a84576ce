# SPDX-License-Identifier: MIT
# Fails when a file under SOURCE_DIR includes a module that its folder may not
# include. Run as: cmake -DSOURCE_DIR=src -P check_includes.cmake
#
# Each file belongs to one layer; a layer includes its own files and those of
# the layers it names below. Each back end is a layer of its own, and the
# headers of SDL, emscripten and FFmpeg are each one back end's alone.
# docs/architecture.md's "Include direction" tells the same in words.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Give -DSOURCE_DIR=<the src folder>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The shared state and what the game writes as it plays (the trace, the
# recording, the state): the floor every subsystem stands on.
set(FLOOR_FILES engine/game.h engine/game_state.h engine/game_state.cpp engine/piece_random.h engine/piece_random.cpp
                engine/trace.h engine/trace.cpp engine/recording.h engine/recording.cpp engine/state_json.h
                engine/state_json.cpp)
# Start-up, the main loop and shutdown: the engine's, but above the front end,
# since the main loop runs the menu, the game-over sequence and the score table.
set(PROGRAM_FILES engine/program.h engine/program.cpp)

# The program around the game (platform/host.h, and platform/back_end.h that
# is both seams): the engine, the display and the input see the machine
# alone, never the host.
set(HOST_FILES platform/host.h platform/host.cpp platform/back_end.h)

# The program's own messages in the player's language (gettext): under
# everything, the careful files too, which tell their failures in them.
set(WORDS_FILES platform/translate.h platform/translate.cpp)

# Careful file handling stands under everything; the seam and the pieces
# every back end shares stand on it.
set(MAY_INCLUDE_files    files)
set(MAY_INCLUDE_host     host platform files)
set(MAY_INCLUDE_platform platform host files)
set(MAY_INCLUDE_floor    floor platform files)
set(MAY_INCLUDE_data     data floor platform files)
set(MAY_INCLUDE_input    input floor platform files)
set(MAY_INCLUDE_display  display input floor platform files)
set(MAY_INCLUDE_engine   engine display input data floor platform files)
set(MAY_INCLUDE_frontend frontend host engine display input data floor platform files)
set(MAY_INCLUDE_program  program host frontend engine display input data floor platform files)
# Each back end is a room of its own: the seam, the shared pieces and the
# careful files, never another back end. The two that are modules carry the
# build's identity for the module check.
set(MAY_INCLUDE_headless headless host platform files)
set(MAY_INCLUDE_sdl      sdl modules host platform files)
set(MAY_INCLUDE_video    video modules host platform files)
set(MAY_INCLUDE_submit   submit modules host platform files)
set(MAY_INCLUDE_web      web host platform files)
# The module loader opens the window's, the video writer's and the
# submitter's modules by the tables their headers name.
set(MAY_INCLUDE_modules  modules sdl video submit host platform files)
# The command line chooses the back end.
set(MAY_INCLUDE_cli      cli program frontend engine display input data floor host platform files headless sdl video
                         submit)
set(MAY_INCLUDE_main     cli)
# The leaderboard's server judges recordings with the front end's verifier
# and makes the command line's share links; no back end of the game.
set(MAY_INCLUDE_server   server cli frontend engine display input data floor host platform files)
# The browser's program entry: no command line, so it starts the game itself
# and gives the page a look at the state and the score file.
set(MAY_INCLUDE_web_main web program frontend engine display input data floor host platform files)
# Every layer may tell the player in the player's words.
get_cmake_property(variables VARIABLES)
list(FILTER variables INCLUDE REGEX "^MAY_INCLUDE_")
foreach(variable ${variables})
  list(APPEND ${variable} words)
endforeach()
set(MAY_INCLUDE_words words)

# The libraries of one back end, by the start of their headers' names: only
# the layers named may include them.
set(SYSTEM_HEADERS SDL emscripten libav libsw httplib sqlite3 pqxx)
set(SYSTEM_HEADER_SDL        sdl)
set(SYSTEM_HEADER_emscripten web web_main)
set(SYSTEM_HEADER_libav      video)
set(SYSTEM_HEADER_libsw      video)
# The submitter's module is a client of the server's HTTP library.
set(SYSTEM_HEADER_httplib    server submit)
set(SYSTEM_HEADER_sqlite3    server)
set(SYSTEM_HEADER_pqxx       server)

function(layer_of path result)
  if(path IN_LIST FLOOR_FILES)
    set(${result} floor PARENT_SCOPE)
  elseif(path IN_LIST PROGRAM_FILES)
    set(${result} program PARENT_SCOPE)
  elseif(path IN_LIST WORDS_FILES)
    set(${result} words PARENT_SCOPE)
  elseif(path IN_LIST HOST_FILES)
    set(${result} host PARENT_SCOPE)
  elseif(path STREQUAL "main.cpp")
    set(${result} main PARENT_SCOPE)
  elseif(path STREQUAL "web_main.cpp")
    set(${result} web_main PARENT_SCOPE)
  elseif(path MATCHES "^backends/([^/]+)/")
    set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    string(REGEX MATCH "^[^/]+" folder "${path}")
    set(${result} "${folder}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(wrong "")
foreach(file ${files})
  layer_of("${file}" from)
  if(NOT DEFINED MAY_INCLUDE_${from})
    string(APPEND wrong "\n  ${file}: a folder with no place in the direction (add it to check_includes.cmake)")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" system_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${system_lines})
    string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" included "${line}")
    foreach(library ${SYSTEM_HEADERS})
      if(included MATCHES "^${library}" AND NOT from IN_LIST SYSTEM_HEADER_${library})
        list(JOIN SYSTEM_HEADER_${library} ", " owners)
        string(APPEND wrong "\n  ${file} (${from}) includes <${included}>, which only ${owners} may include")
      endif()
    endforeach()
  endforeach()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
    layer_of("${included}" to)
    if(to IN_LIST MAY_INCLUDE_${from})
      continue()
    endif()
    string(APPEND wrong "\n  ${file} (${from}) includes ${included} (${to})")
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Includes against the direction between the folders:${wrong}")
endif()
list(LENGTH files count)
message(STATUS "Includes follow the direction in ${count} files")
