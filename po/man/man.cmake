# SPDX-License-Identifier: MIT
# The man page in the languages of po/man/po4a.cfg: po4a puts the English
# page's paragraphs through po/man/LANG.po and writes
# build/man/LANG/tumbrill.6, which is compressed and installed as
# share/man/LANG/man6/tumbrill.6.gz. A page whose translation is not whole
# (an entry untranslated or fuzzy, or the English page changed since) is not
# written, and the build stops. `po4a --no-translations po/man/po4a.cfg` in
# the sources merges the files again after the English page changed (without
# --no-translations it writes the pages into man/ there too). Included from
# the top CMakeLists.txt.
find_program(PO4A po4a REQUIRED)
set(MAN_LANGUAGES de es fr)
set(MAN_PAGES "")
set(MAN_PO_FILES "")
foreach(language ${MAN_LANGUAGES})
  list(APPEND MAN_PAGES ${CMAKE_BINARY_DIR}/man/${language}/tumbrill.6.gz)
  list(APPEND MAN_PO_FILES ${PROJECT_SOURCE_DIR}/po/man/${language}.po)
endforeach()
set(gzip_pages "")
foreach(language ${MAN_LANGUAGES})
  # -n: no name or time stamp inside, so that a build is like the next.
  list(APPEND gzip_pages COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${language}/tumbrill.6)
endforeach()
add_custom_command(
  OUTPUT ${MAN_PAGES}
  COMMAND ${PO4A} --no-update --srcdir ${PROJECT_SOURCE_DIR} --destdir ${CMAKE_BINARY_DIR}
          ${PROJECT_SOURCE_DIR}/po/man/po4a.cfg
  ${gzip_pages}
  DEPENDS ${PROJECT_SOURCE_DIR}/po/man/po4a.cfg ${PROJECT_SOURCE_DIR}/po/man/no-hyphenation.add ${PROJECT_SOURCE_DIR}/desktop/tumbrill.6 ${MAN_PO_FILES}
  COMMENT "Translating the man page"
  VERBATIM)
add_custom_target(man-pages ALL DEPENDS ${MAN_PAGES})
foreach(language ${MAN_LANGUAGES})
  install(FILES ${CMAKE_BINARY_DIR}/man/${language}/tumbrill.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man6)
endforeach()
