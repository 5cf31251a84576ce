# SPDX-License-Identifier: MIT
# build_package(SCRATCH GAME VIDEO): builds the Debian packages of BUILD_DIR
# with CPack into the emptied folder SCRATCH and sets GAME and VIDEO to the
# files of tumbrill and tumbrill-video.
function(build_package scratch game video server)
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${scratch}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${output}")
  endif()
  file(GLOB packages "${scratch}/*.deb")
  file(GLOB game_package "${scratch}/tumbrill_*.deb")
  file(GLOB video_package "${scratch}/tumbrill-video_*.deb")
  file(GLOB server_package "${scratch}/tumbrill-server_*.deb")
  list(LENGTH packages count)
  if(NOT count EQUAL 3 OR NOT game_package OR NOT video_package OR NOT server_package)
    message(FATAL_ERROR "cpack made ${count} packages, not tumbrill, tumbrill-video and tumbrill-server: ${packages}")
  endif()
  set(${game} "${game_package}" PARENT_SCOPE)
  set(${video} "${video_package}" PARENT_SCOPE)
  set(${server} "${server_package}" PARENT_SCOPE)
endfunction()
