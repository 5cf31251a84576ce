# SPDX-License-Identifier: MIT
# check_links(PROGRAM MODULE WHAT): the game's binary PROGRAM needs none of
# the network's libraries (cpp-httplib, OpenSSL, Brotli), which every player
# would pay for at start-up; the submitter's MODULE, which only --submit
# opens, needs them all. Both as the dynamic loader finds them (ldd), so that
# a library pulled in by another counts. WHAT names them in the failure.
# Run as a script: cmake -DPROGRAM=... -DMODULE=... -P this.
set(NETWORK_LIBRARIES libcpp-httplib libssl libcrypto libbrotlidec libbrotlicommon)

function(check_links program module what)
  foreach(binary program module)
    execute_process(COMMAND ldd "${${binary}}" OUTPUT_VARIABLE needs_${binary} RESULT_VARIABLE result TIMEOUT 20)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "ldd ${${binary}} failed (${result}):\n${needs_${binary}}")
    endif()
  endforeach()
  foreach(library ${NETWORK_LIBRARIES})
    string(FIND "${needs_program}" "${library}." in_program)
    string(FIND "${needs_module}" "${library}." in_module)
    if(NOT in_program EQUAL -1)
      message(FATAL_ERROR "${what}'s program ${program} needs ${library}, which only --submit's module may:\n"
                          "${needs_program}")
    endif()
    if(in_module EQUAL -1)
      message(FATAL_ERROR "${what}'s submitter ${module} does not need ${library}: is it the leaderboard's client?\n"
                          "${needs_module}")
    endif()
  endforeach()
endfunction()

if(DEFINED PROGRAM)
  check_links("${PROGRAM}" "${MODULE}" "the build")
  message(STATUS "${PROGRAM} needs none of ${NETWORK_LIBRARIES}; ${MODULE} needs them all")
endif()
