# SPDX-License-Identifier: MIT
# check_module_found(PROGRAM WHAT): the installed PROGRAM finds its window
# module: without a display it then says to run --headless, as it does in
# the build folder, instead of naming a module it cannot find. WHAT names
# the program in the failure.
function(check_module_found program what)
  get_filename_component(folder "${program}" DIRECTORY)
  execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "${program}"
                          --score-file "${folder}/scores.hi"
                  RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  string(FIND "${err}" "--headless" at)
  if(NOT result EQUAL 1 OR at EQUAL -1)
    message(FATAL_ERROR "${what}, without a display, ended with ${result}:\n${err}")
  endif()
endfunction()
