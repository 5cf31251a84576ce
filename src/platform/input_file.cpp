// SPDX-License-Identifier: MIT
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tumbrill {

// Reads a whole file into memory, up to MAX_INPUT_BYTES, and returns its bytes, or nothing with
// `error` set. The checks are made on the open descriptor, not on the path, so they describe the
// very file that is then read. Once the open has succeeded, every outcome runs down to the one
// close at the end.
std::optional<std::string> readInputFile(const std::string& path, const std::string& what, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot read the " + what + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) != 0) {
        error = path + ": cannot read the " + what + ": " + std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = path + ": a folder, not a " + what;
    } else if (S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) > MAX_INPUT_BYTES) {
        error = path + ": too large for a " + what + " (" + std::to_string(info.st_size) + " bytes; at most " +
                std::to_string(MAX_INPUT_BYTES) + ")";
    } else {
        text.emplace();
        if (S_ISREG(info.st_mode)) text->reserve(static_cast<size_t>(info.st_size));
        char buffer[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = path + ": cannot read the " + what + ": " + std::strerror(errno);
                text.reset();
                break;
            }
            if (n == 0) break;
            // The size from fstat is checked for regular files alone, and such a file may still
            // grow, so the limit is tested again before each append. A pipe that gives one byte
            // too many yields nothing, not a cut text.
            if (text->size() + static_cast<size_t>(n) > MAX_INPUT_BYTES) {
                error =
                    path + ": too large for a " + what + " (more than " + std::to_string(MAX_INPUT_BYTES) + " bytes)";
                text.reset();
                break;
            }
            text->append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

}  // namespace tumbrill
