# SPDX-License-Identifier: MIT
# build_package(SCRATCH DEB): builds the Debian package of BUILD_DIR with
# CPack into the emptied folder SCRATCH and sets DEB to its file.
function(build_package scratch deb)
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${scratch}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${output}")
  endif()
  file(GLOB packages "${scratch}/*.deb")
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
  endif()
  set(${deb} "${packages}" PARENT_SCOPE)
endfunction()
