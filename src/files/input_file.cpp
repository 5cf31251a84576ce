// SPDX-License-Identifier: MIT
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/careful_file.h"

namespace tumbrill {

std::optional<std::string> readInputFile(const std::string& path, const std::string& what, std::string& error) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        error = path + ": cannot read the " + what + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        error = path + ": cannot read the " + what + ": " + std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = path + ": a folder, not a " + what;
    } else if (S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) > MAX_INPUT_BYTES) {
        error = path + ": too large for a " + what + " (" + std::to_string(info.st_size) + " bytes; at most " +
                std::to_string(MAX_INPUT_BYTES) + ")";
    } else {
        try {
            return readAtMost(path, file.get(), MAX_INPUT_BYTES);
        } catch (const FileError& failure) {
            error =
                failure.kind == FileError::Kind::TooLarge
                    ? path + ": too large for a " + what + " (more than " + std::to_string(MAX_INPUT_BYTES) + " bytes)"
                    : path + ": cannot read the " + what + ": " + failure.reason;
        }
    }
    return std::nullopt;
}

}  // namespace tumbrill
