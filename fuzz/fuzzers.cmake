# SPDX-License-Identifier: MIT
# The libFuzzer targets, for a build of the game's code under AddressSanitizer
# and UndefinedBehaviorSanitizer (fuzz/CMakeLists.txt, or the `fuzzing`
# preset). The game's code gets the fuzzer's coverage feedback; the targets'
# own checks need none, only the fuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()
target_compile_options(tumbrill_core PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(tumbrill_headless PRIVATE -fsanitize=fuzzer-no-link)
set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(input high_scores script recording)
  add_executable(fuzz_${input} ${CMAKE_CURRENT_LIST_DIR}/fuzz_${input}.cpp)
  target_compile_options(fuzz_${input} PRIVATE -Wall -Wextra -Wpedantic ${SANITIZE_FLAGS})
  target_link_options(fuzz_${input} PRIVATE -fsanitize=fuzzer ${SANITIZE_FLAGS})
  target_link_libraries(fuzz_${input} PRIVATE tumbrill_headless)
endforeach()
# The leaderboard's submission path, with the server's libraries.
target_compile_options(tumbrill_server PRIVATE -fsanitize=fuzzer-no-link)
add_executable(fuzz_submission ${CMAKE_CURRENT_LIST_DIR}/fuzz_submission.cpp)
target_compile_options(fuzz_submission PRIVATE -Wall -Wextra -Wpedantic ${SANITIZE_FLAGS})
target_link_options(fuzz_submission PRIVATE -fsanitize=fuzzer ${SANITIZE_FLAGS})
target_link_libraries(fuzz_submission PRIVATE tumbrill_server)
