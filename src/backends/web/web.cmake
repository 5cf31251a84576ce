# SPDX-License-Identifier: MIT
# The game in a web browser, built with emscripten (emcmake cmake ...): the
# game's own code, the shared parts of the platform and the browser back
# end, linked into tumbrill.js and tumbrill.wasm beside index.html in the
# folder site/ of the build.
#
# The font table comes from the desktop build's generator, which runs on
# the build machine: pass its path as TUMBRILL_PSF_TO_TABLE.
set(TUMBRILL_PSF_TO_TABLE "" CACHE FILEPATH "psf_to_table built for the build machine")
# emscripten's optimiser runs on node and needs Debian's acorn: the folder of
# Debian's node modules (tools/sh/build-web.sh finds it).
set(TUMBRILL_NODE_PATH "/usr/share/nodejs" CACHE PATH "Folder of the node modules emscripten's optimiser needs")
set(TUMBRILL_FONT_CP865 "/usr/share/consolefonts/cp865-8x8.psf.gz" CACHE FILEPATH "PSF1 8x8 font in code page 865 order")
set(TUMBRILL_FONT_CP850 "/usr/share/consolefonts/cp850-8x8.psf.gz" CACHE FILEPATH "PSF1 8x8 font in code page 850 order")
option(TUMBRILL_WEB_ASSERTIONS "Build the web version with emscripten's run-time checks" OFF)
if(NOT EXISTS "${TUMBRILL_PSF_TO_TABLE}")
  message(FATAL_ERROR "TUMBRILL_PSF_TO_TABLE must name the font table generator of a desktop build")
endif()

set(FONT_TABLE_CPP ${CMAKE_BINARY_DIR}/generated/font_table.cpp)
add_custom_command(
  OUTPUT ${FONT_TABLE_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${TUMBRILL_PSF_TO_TABLE} ${TUMBRILL_FONT_CP865} ${TUMBRILL_FONT_CP850} ${FONT_TABLE_CPP}
  DEPENDS ${TUMBRILL_PSF_TO_TABLE} ${TUMBRILL_FONT_CP865} ${TUMBRILL_FONT_CP850}
  COMMENT "Building the 8x8 font table from ${TUMBRILL_FONT_CP865} and ${TUMBRILL_FONT_CP850}")

# The game's code once, for the page and for the measurement of what
# Asyncify costs (bench/web/).
add_library(web_game OBJECT ${GAME_SOURCES} src/files/file_system_web.cpp ${FONT_TABLE_CPP})
target_include_directories(web_game PUBLIC src)
target_compile_definitions(web_game PUBLIC TUMBRILL_VERSION="${PROJECT_VERSION}")
target_compile_options(web_game PUBLIC -O2 -fexceptions)

add_executable(tumbrill
  src/frontend/verify.cpp
  src/backends/web/score_store.cpp
  src/backends/web/web_keyboard.cpp
  src/web_main.cpp
  src/backends/web/web_page.cpp
  src/backends/web/web_platform.cpp
  src/backends/web/web_sound.cpp)
target_link_libraries(tumbrill PRIVATE web_game)

# Asyncify lets the game's waiting loops hand the browser its turn at every
# poll that rests; the page's own script drives the canvas, the sound and
# the buttons. The game plays in its first 16 MiB; the memory grows only
# for a large recording watched (its games held while they play), up to
# what the largest recording the page takes needs (docs/web.md), and a
# browser that gives less refuses the recording with a message.
set(WEB_PAGE_SCRIPT ${PROJECT_SOURCE_DIR}/src/backends/web/page.js)
target_link_options(tumbrill PRIVATE
  -O2
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=16777216
  -sMAXIMUM_MEMORY=536870912
  -sENVIRONMENT=web
  -fexceptions
  -sEXPORTED_FUNCTIONS=_main
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,FS
  -lidbfs.js
  --pre-js ${WEB_PAGE_SCRIPT})
if(TUMBRILL_WEB_ASSERTIONS)
  target_link_options(tumbrill PRIVATE -sASSERTIONS=1)
endif()
# The page's folder holds its static files and nothing else.
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set_target_properties(tumbrill PROPERTIES SUFFIX ".js" LINK_DEPENDS ${WEB_PAGE_SCRIPT}
                      RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE}
                      CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TUMBRILL_NODE_PATH}")
set(WEB_STATIC_FILES src/backends/web/index.html src/backends/web/page.css src/backends/web/voice_worklet.js
                     src/backends/web/manifest.webmanifest)
set(WEB_SITE_FILES tumbrill.js tumbrill.wasm)
foreach(file ${WEB_STATIC_FILES})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${WEB_SITE}/${name} COPYONLY)
  list(APPEND WEB_SITE_FILES ${name})
endforeach()
# The page's words and the verifier's reasons in the languages of po/,
# written when the catalogues or the words change (at configure time, as the
# static files are copied).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(STRINGS ${PROJECT_SOURCE_DIR}/po/LINGUAS page_languages REGEX "^[^#]")
set(page_catalogues ${PROJECT_SOURCE_DIR}/po/LINGUAS ${PROJECT_SOURCE_DIR}/src/backends/web/page_words.js
                    ${PROJECT_SOURCE_DIR}/src/frontend/verify.cpp)
foreach(language ${page_languages})
  list(APPEND page_catalogues ${PROJECT_SOURCE_DIR}/po/${language}.po)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_catalogues})
set(page_messages ${CMAKE_BINARY_DIR}/generated/messages.js)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/page_messages.py ${PROJECT_SOURCE_DIR}
                        ${page_messages} COMMAND_ERROR_IS_FATAL ANY)
# The page's own scripts, which run before the game's, joined in the order
# they run into one file: one fetch and one run on the way to the title.
set(page_scripts ${page_messages})
foreach(name page_words keyboard_focus announcer settings_panel touch_pad gamepads watch leaderboard replay_buttons)
  list(APPEND page_scripts ${PROJECT_SOURCE_DIR}/src/backends/web/${name}.js)
endforeach()
set(joined "")
foreach(script ${page_scripts})
  file(READ ${script} text)
  string(APPEND joined "${text}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/generated/page_scripts.js "${joined}")
configure_file(${CMAKE_BINARY_DIR}/generated/page_scripts.js ${WEB_SITE}/page_scripts.js COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_scripts})
list(APPEND WEB_SITE_FILES page_scripts.js)
# The desktop's icons, drawn by the desktop build (TUMBRILL_ICONS, its folder
# icons/), for the manifest and the favicon.
set(TUMBRILL_ICONS "" CACHE PATH "The icons/ folder of a desktop build")
if(NOT EXISTS "${TUMBRILL_ICONS}/tumbrill-maskable-512.png")
  message(FATAL_ERROR "TUMBRILL_ICONS must name the icons/ folder of a desktop build")
endif()
foreach(name 16 32 48 64 128 256 512 maskable-512)
  configure_file(${TUMBRILL_ICONS}/tumbrill-${name}.png ${WEB_SITE}/icons/tumbrill-${name}.png COPYONLY)
  list(APPEND WEB_SITE_FILES icons/tumbrill-${name}.png)
endforeach()
# The service worker names its cache by the digest of the files it keeps,
# written anew at every build.
string(REPLACE ";" ":" WEB_SITE_FILE_LIST "${WEB_SITE_FILES}")
add_custom_target(service_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${WEB_SITE} -DFILES=${WEB_SITE_FILE_LIST}
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/src/backends/web/service_worker.js
          -P ${PROJECT_SOURCE_DIR}/src/backends/web/service_worker.cmake
  DEPENDS tumbrill
  COMMENT "Writing the service worker")

include(GNUInstallDirs)
install(DIRECTORY ${WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tumbrill/web)

option(TUMBRILL_WEB_BENCH "Build the measurement of what Asyncify costs, with and without it" OFF)
if(TUMBRILL_WEB_BENCH)
  foreach(variant with without)
    add_executable(asyncify_cost_${variant} bench/web/asyncify_cost.cpp)
    target_link_libraries(asyncify_cost_${variant} PRIVATE web_game)
    target_link_options(asyncify_cost_${variant} PRIVATE -O2 -fexceptions -sENVIRONMENT=node -sINITIAL_MEMORY=16777216)
    set_target_properties(asyncify_cost_${variant} PROPERTIES SUFFIX ".js"
                          CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TUMBRILL_NODE_PATH}")
  endforeach()
  target_compile_definitions(asyncify_cost_with PRIVATE WITH_ASYNCIFY)
  target_link_options(asyncify_cost_with PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
endif()
