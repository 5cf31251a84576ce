// SPDX-License-Identifier: MIT
// The files a run is given to read (a script, a recording), read whole
// before the run begins.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace tumbrill {

// What the run was given is refused: a script or a recording that cannot be
// read or is damaged, or options that do not go together. The message names
// the file and the line, or the option; the run ends with status 2 before it
// writes anything.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Far above any file a person writes or a long evening of games records,
// and small enough to hold in memory on any machine the game runs on.
constexpr size_t MAX_INPUT_BYTES = size_t{64} << 20;

// What a file given to read is, as its messages name it.
enum class InputKind { Script, Recording };

// The bytes of the regular file at `path`. Throws FileError with a message
// that names the file as what it is (a script, a recording): a file that is
// not there or cannot be opened or read, a folder, anything else that is not
// a regular file (a FIFO, a device, a socket: refused before a read, so
// nothing waits for a writer that never comes), or a file above
// MAX_INPUT_BYTES.
std::string readInputFile(const std::string& path, InputKind kind);

}  // namespace tumbrill
