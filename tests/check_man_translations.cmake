# SPDX-License-Identifier: MIT
# The man page's translations (po/man/LANG.po) against the English page as it
# is now: no paragraph untranslated or fuzzy (each one named), the page
# written whole by po4a, rendered by man without a warning (as lintian runs
# it), and every text in double quotes of the English page (the game's own
# words on its screens, the settings' values) still there, in English or as
# the program's messages (po/LANG.po) translate it.
# And each option's value is named as --help in that language names it
# (--look MOT, --config DATEI).
# Run as: cmake -DSOURCE_DIR=... -DSCRATCH=... -DBINARY=tumbrill -DLANGUAGES="de;es;fr" -P this
cmake_minimum_required(VERSION 3.20)
foreach(tool po4a-updatepo po4a-translate msgattrib man)
  string(MAKE_C_IDENTIFIER "${tool}" name)
  find_program(${name} ${tool} REQUIRED)
endforeach()
set(page "${SOURCE_DIR}/desktop/tumbrill.6")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} ended with ${result}:\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# The page's text without font changes, joined into one line.
function(plain_text file variable)
  file(READ "${file}" text)
  string(REGEX REPLACE "\\\\f[BIRP]" "" text "${text}")
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The quoted texts of the English page's text lines (a request's arguments
# are quoted for troff alone), without the words in italics, which stand
# for what the user puts there and are translated.
file(READ "${page}" english)
string(REPLACE ";" "," english "\n${english}")
string(REGEX REPLACE "\n\\.[^\n]*" "" english "${english}")
string(REGEX REPLACE "\\\\fI[^\\]*\\\\f[RP]" "" english "${english}")
string(REGEX REPLACE "\\\\f[BIRP]" "" english "${english}")
string(REPLACE "\"\"" "" english "${english}")
string(REGEX MATCHALL "\"[^\"]+\"" quoted "${english}")
list(REMOVE_DUPLICATES quoted)
set(problems "")
foreach(language ${LANGUAGES})
  set(po "${SOURCE_DIR}/po/man/${language}.po")
  # The translation merged with the page as it is now, as `po4a` would.
  file(COPY_FILE "${po}" "${SCRATCH}/${language}.po")
  run(${po4a_updatepo} -f man -M UTF-8 -m "${page}" -p "${SCRATCH}/${language}.po")
  foreach(kind untranslated only-fuzzy)
    run(${msgattrib} --${kind} --no-obsolete --no-wrap "${SCRATCH}/${language}.po")
    # One entry a line (--no-wrap), the header's empty one left out.
    string(REPLACE ";" "\\;" out "${out}")
    string(REGEX MATCHALL "\nmsgid \"[^\n]+" entries "${out}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\nmsgid " "" entry "${entry}")
      if(NOT entry STREQUAL "\"\"")
        string(APPEND problems "\n${po}: ${kind} (po4a --no-translations po/man/po4a.cfg merges the page): ${entry}")
      endif()
    endforeach()
  endforeach()
  set(translated "${SCRATCH}/${language}.6")
  # With the lines po/man/po4a.cfg adds to every translated page.
  run(${po4a_translate} -f man -M UTF-8 -L UTF-8 -k 100 -m "${page}" -p "${po}" -l "${translated}"
      -a "${SOURCE_DIR}/po/man/no-hyphenation.add")
  if(NOT EXISTS "${translated}")
    string(APPEND problems "\n${po}: po4a wrote no page: ${out}${err}")
    continue()
  endif()
  set(ENV{MANROFFSEQ} "")
  set(ENV{MANWIDTH} 80)
  set(ENV{LC_ALL} C.UTF-8)
  run(${man} --warnings -E UTF-8 -l -Tutf8 -Z "${translated}")
  if(NOT err STREQUAL "")
    string(APPEND problems "\n${po}: man warns about the page:\n${err}")
  endif()
  # As a reader sees it: a line may end in a hyphen only where the word has
  # one (PC-Lautsprecher), never inside a word by English rules
  # (enreg-istrement).
  run(${man} -E UTF-8 -l "${translated}")
  string(REPLACE ";" " " out "${out}")
  file(READ "${translated}" source)
  string(REPLACE "\\-" "-" source "${source}")
  string(REGEX REPLACE "\\\\f[BIRP]" "" source "${source}")
  string(REGEX MATCHALL "[^][ \n‐(/]*‐\n *[^][ \n‐,.:)]*" breaks "${out}")
  foreach(break IN LISTS breaks)
    string(REGEX REPLACE "‐\n *" "-" word "${break}")
    string(FIND "${source}" "${word}" at)
    if(at EQUAL -1)
      string(REGEX REPLACE "‐\n *" "‐" shown "${break}")
      string(APPEND problems "\n${po}: a word broken at a line's end by man: ${shown}")
    endif()
  endforeach()
  # The options that take a value, "--look MOT", as --help in the language
  # lists them and as the page's entries (after .TP) name them.
  set(ENV{LANGUAGE} "${language}")
  execute_process(COMMAND "${BINARY}" --help TIMEOUT 5 RESULT_VARIABLE result OUTPUT_VARIABLE help)
  unset(ENV{LANGUAGE})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "LANGUAGE=${language} ${BINARY} --help ended with ${result}")
  endif()
  string(REGEX MATCHALL "\n      --[a-z][a-z0-9-]* [^ \n]+" help_values "${help}")
  list(TRANSFORM help_values REPLACE "^\n +" "")
  string(REGEX MATCHALL "\n\\.TP *\n--[^\n]*" page_values "\n${source}")
  list(TRANSFORM page_values REPLACE "^\n\\.TP *\n" "")
  foreach(value IN LISTS help_values)
    if(NOT value IN_LIST page_values)
      string(APPEND problems "\n${po}: --help says ${value}, the page's entry does not")
    endif()
  endforeach()
  plain_text("${translated}" text)
  file(READ "${SOURCE_DIR}/po/${language}.po" messages)
  foreach(words IN LISTS quoted)
    # As the screen shows it: in English, or as the program's messages in
    # this language have it where they translate it.
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" bare "${words}")
    string(REGEX MATCH "\nmsgid \"${bare}\"\nmsgstr (\"[^\n]*\")\n" own "${messages}")
    string(FIND "${text}" "${words}" at)
    if(at EQUAL -1 AND own)
      string(FIND "${text}" "${CMAKE_MATCH_1}" at)
    endif()
    if(at EQUAL -1)
      string(APPEND problems "\n${po}: the page lacks ${words} (or the program's own translation of it)")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "The man page's translations:${problems}")
endif()
