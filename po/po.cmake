# SPDX-License-Identifier: MIT
# The program's messages in other languages: po/LANG.po for each language
# of po/LINGUAS, compiled into build/locale/LANG/LC_MESSAGES/tumbrill.mo
# (where the program in the build folder finds them) and installed in
# share/locale. The desktop entry and the metainfo get their translations
# from the same files. Included from the top CMakeLists.txt.
find_program(MSGFMT msgfmt REQUIRED)
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGMERGE msgmerge REQUIRED)
file(STRINGS ${PROJECT_SOURCE_DIR}/po/LINGUAS TUMBRILL_LANGUAGES REGEX "^[^#]")
file(STRINGS ${PROJECT_SOURCE_DIR}/po/POTFILES TUMBRILL_POTFILES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS po/LINGUAS po/POTFILES)

set(MO_FILES "")
foreach(language ${TUMBRILL_LANGUAGES})
  set(mo ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/tumbrill.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES
    COMMAND ${MSGFMT} --check -o ${mo} ${PROJECT_SOURCE_DIR}/po/${language}.po
    DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
    COMMENT "Compiling the ${language} messages")
  list(APPEND MO_FILES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
# The desktop entry and the metainfo with every language's lines in them.
set(DESKTOP_ENTRY ${DESKTOP_FILES}/${TUMBRILL_APP_ID}.desktop)
set(METAINFO ${DESKTOP_FILES}/${TUMBRILL_APP_ID}.metainfo.xml)
set(PO_FILES "")
foreach(language ${TUMBRILL_LANGUAGES})
  list(APPEND PO_FILES ${PROJECT_SOURCE_DIR}/po/${language}.po)
endforeach()
add_custom_command(
  OUTPUT ${DESKTOP_ENTRY}
  COMMAND ${MSGFMT} --desktop --template=${PROJECT_SOURCE_DIR}/desktop/${TUMBRILL_APP_ID}.desktop
          -d ${PROJECT_SOURCE_DIR}/po -o ${DESKTOP_ENTRY}
  DEPENDS ${PROJECT_SOURCE_DIR}/desktop/${TUMBRILL_APP_ID}.desktop ${PO_FILES} ${PROJECT_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the desktop entry")
add_custom_command(
  OUTPUT ${METAINFO}
  COMMAND ${MSGFMT} --xml --template=${DESKTOP_FILES}/untranslated/${TUMBRILL_APP_ID}.metainfo.xml
          -d ${PROJECT_SOURCE_DIR}/po -o ${METAINFO}
  DEPENDS ${DESKTOP_FILES}/untranslated/${TUMBRILL_APP_ID}.metainfo.xml ${PO_FILES} ${PROJECT_SOURCE_DIR}/po/LINGUAS
  COMMENT "Translating the metainfo")
add_custom_target(translations ALL DEPENDS ${MO_FILES} ${DESKTOP_ENTRY} ${METAINFO})
# The program in the build folder speaks them too (./run builds only it).
add_dependencies(tumbrill translations)

# `cmake --build build --target update-po`: po/tumbrill.pot written again
# from the sources, and every language's file merged with it (new messages
# come in untranslated, which the translation check then names).
string(REPLACE ";" " " languages "${TUMBRILL_LANGUAGES}")
add_custom_target(update-po
  COMMAND ${XGETTEXT} --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=fill --add-comments=TRANSLATORS:
          --package-name=tumbrill --package-version=${PROJECT_VERSION} --msgid-bugs-address=${TUMBRILL_HOMEPAGE}/issues
          --sort-by-file -o po/tumbrill.pot ${TUMBRILL_POTFILES}
  COMMAND sh -c "for language in ${languages}; do ${MSGMERGE} --quiet --update --backup=none --no-fuzzy-matching po/$language.po po/tumbrill.pot; done"
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Extracting the messages into po/tumbrill.pot and merging the languages"
  VERBATIM)
