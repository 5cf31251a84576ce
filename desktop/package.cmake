# SPDX-License-Identifier: MIT
# What a desktop installs besides the program, and the Debian package of it
# all. Included from the top CMakeLists.txt.

# The game's AppStream id, after the public home of its code,
# github.com/tumbrill/tumbrill: the desktop entry, the metainfo and the icon
# are named by it; the program stays `tumbrill`.
set(TUMBRILL_APP_ID io.github.tumbrill.tumbrill)
set(TUMBRILL_HOMEPAGE https://github.com/tumbrill/tumbrill)
# The pictures a software centre shows, as the release's tag has them in docs/.
set(TUMBRILL_SCREENSHOTS https://raw.githubusercontent.com/tumbrill/tumbrill/v${PROJECT_VERSION}/docs)
# The day of this version, for the metainfo's release and the package's changelog.
set(TUMBRILL_RELEASE_DATE 2026-12-21)
set(TUMBRILL_MAINTAINER "The Tumbrill developers <tumbrill@users.noreply.github.com>"
    CACHE STRING "Name and e-mail address for the package's Maintainer field")

# The desktop icon, drawn at build time by the game's own drawing code.
set(ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(draw_icon tools/draw_icon.cpp)
target_link_libraries(draw_icon PRIVATE tumbrill_headless)
# The web app's maskable icon is drawn with them; the desktop does not install it.
set(ICON_FILES ${CMAKE_BINARY_DIR}/icons/tumbrill-maskable-512.png)
foreach(size ${ICON_SIZES})
  list(APPEND ICON_FILES ${CMAKE_BINARY_DIR}/icons/tumbrill-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND draw_icon ${CMAKE_BINARY_DIR}/icons
  DEPENDS draw_icon
  COMMENT "Drawing the desktop icon")
add_custom_target(icons ALL DEPENDS ${ICON_FILES})

# The files made from the sources at configure time: the metainfo with this
# version, the man page compressed, the Debian changelog and copyright.
set(DESKTOP_FILES ${CMAKE_BINARY_DIR}/desktop)
# The metainfo and the desktop entry get their translations in po/po.cmake.
configure_file(desktop/${TUMBRILL_APP_ID}.metainfo.xml.in ${DESKTOP_FILES}/untranslated/${TUMBRILL_APP_ID}.metainfo.xml
               @ONLY)
configure_file(desktop/tumbrill.6 ${DESKTOP_FILES}/tumbrill.6 COPYONLY)
configure_file(desktop/tumbrill-server.1 ${DESKTOP_FILES}/tumbrill-server.1 COPYONLY)
execute_process(COMMAND date -u -R -d ${TUMBRILL_RELEASE_DATE} OUTPUT_VARIABLE release_day
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${DESKTOP_FILES}/changelog
     "tumbrill (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${PROJECT_VERSION}; CHANGELOG.md in the sources tells what changed.\n\n"
     " -- ${TUMBRILL_MAINTAINER}  ${release_day}\n")
foreach(file tumbrill.6 tumbrill-server.1 changelog)
  # -n: no name or time stamp inside, so that a build is like the next.
  execute_process(COMMAND gzip -9nf ${DESKTOP_FILES}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# The licence in the machine-readable copyright format, its text indented
# by one space and its blank lines as " .".
file(STRINGS LICENSE licence_lines)
list(POP_FRONT licence_lines licence_name)
set(licence_text "")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND licence_text " .\n")
  else()
    string(APPEND licence_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" licence_text "${licence_text}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence_text}")
# The program carries the glyphs of the fonts it was built from (console-data's,
# under the GPL version 2), which the header says.
get_filename_component(font_a "${TUMBRILL_FONT_CP865}" NAME)
get_filename_component(font_b "${TUMBRILL_FONT_CP850}" NAME)
file(WRITE ${DESKTOP_FILES}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: tumbrill\n"
     "Source: ${TUMBRILL_HOMEPAGE}\n"
     "Comment: The program's 8 x 8 glyphs are compiled in at build time from the\n"
     " console fonts ${font_a} and ${font_b} (Debian's console-data), which\n"
     " console-data's copyright file puts under the GNU General Public License,\n"
     " version 2: /usr/share/common-licenses/GPL-2.\n\n"
     "Files: *\n"
     "Copyright: ${CMAKE_MATCH_1}\n"
     "License: Expat\n"
     "${licence_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)

# Three packages: the game (component `game`), with the submitter's module
# for --submit (small, so no package of its own: its network libraries are
# loaded only by --submit, though the package depends on them); the video
# module, which alone needs FFmpeg's libraries, in tumbrill-video (component
# `video`); and the leaderboard's server (component `server`).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
install(TARGETS tumbrill RUNTIME DESTINATION ${TUMBRILL_GAMES_DIR})
install(TARGETS tumbrill-sdl tumbrill-submit LIBRARY DESTINATION ${TUMBRILL_MODULE_DIR})
install(TARGETS tumbrill-video LIBRARY DESTINATION ${TUMBRILL_MODULE_DIR} COMPONENT video)
install(FILES ${DESKTOP_FILES}/copyright ${DESKTOP_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tumbrill-video COMPONENT video)
install(TARGETS tumbrill-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${DESKTOP_FILES}/tumbrill-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
install(FILES desktop/tumbrill-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${DESKTOP_FILES}/copyright ${DESKTOP_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tumbrill-server COMPONENT server)
install(FILES ${DESKTOP_FILES}/${TUMBRILL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/tumbrill-recording.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${DESKTOP_FILES}/${TUMBRILL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${DESKTOP_FILES}/tumbrill.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${DESKTOP_FILES}/copyright ${DESKTOP_FILES}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES desktop/tumbrill.toml DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
foreach(size ${ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/tumbrill-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TUMBRILL_APP_ID}.png)
endforeach()

# The Debian packages of what is installed, one for each component. Their
# dependencies come from the shared libraries each links to.
set(CPACK_PACKAGE_NAME tumbrill)
set(CPACK_PACKAGE_VENDOR "The Tumbrill developers")
set(CPACK_PACKAGE_CONTACT "${TUMBRILL_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game video server)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME tumbrill)
# SDL shows the message box of a fatal error through zenity; --video needs
# the video module.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "zenity, tumbrill-video")
# Each description's first line is its package's synopsis (CPack puts a
# summary of its own before it only when CPACK_PACKAGE_DESCRIPTION_SUMMARY
# is set, which is why it is not).
set(CPACK_DEBIAN_GAME_DESCRIPTION "falling-block puzzle game in 320 x 200 with 256 colours and a PC speaker
Pieces of four cells fall into a well ten cells wide and fourteen deep;
fill whole rows to clear them. A game from the days of DOS, VGA and the PC
speaker, with its picture, pace, tunes and score table, in a sharply scaled
desktop window.")
set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME tumbrill-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_DEPENDS "tumbrill (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_VIDEO_DESCRIPTION "videos of Tumbrill games (MP4, WebM, GIF)
The video module of the falling-block puzzle game Tumbrill: with it,
tumbrill --video writes a recorded or scripted game as an MP4 (H.264 and
AAC), WebM (VP9 and Opus) or GIF file, with the PC speaker's sound, through
FFmpeg's libraries. The game plays without it.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tumbrill-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "verified leaderboard server for Tumbrill
The leaderboard of the falling-block puzzle game Tumbrill: every game
submitted is replayed with the game's own rules before it is kept, in
SQLite or a PostgreSQL that several servers share. The table is served as
a page, whose every entry replays its game in the web build, and as JSON.
Verified means the game could have been played so, not that a person
played it at speed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# `cmake --build build --target deb` (or ./run --package): builds what the
# packages hold, then the packages, build/tumbrill_VERSION_ARCH.deb and
# build/tumbrill-video_VERSION_ARCH.deb.
add_custom_target(deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian package"
  VERBATIM)
add_dependencies(deb tumbrill tumbrill-sdl tumbrill-submit tumbrill-video tumbrill-server icons translations man-pages)
