// SPDX-License-Identifier: MIT
#include "files/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/careful_file.h"

namespace tumbrill {

std::optional<std::string> readInputFile(const std::string& path, const std::string& what, std::string& error) {
    try {
        FileDescriptor file = openRegular(path);
        if (!file) {
            error = path + ": cannot read the " + what + ": " + std::strerror(errno);
            return std::nullopt;
        }
        const struct stat info = statOf(path, file.get());
        if (static_cast<uintmax_t>(info.st_size) > MAX_INPUT_BYTES) {
            error = path + ": too large for a " + what + " (" + std::to_string(info.st_size) + " bytes; at most " +
                    std::to_string(MAX_INPUT_BYTES) + ")";
            return std::nullopt;
        }
        return readAtMost(path, file.get(), MAX_INPUT_BYTES);
    } catch (const FileError& failure) {
        switch (failure.kind) {
            case FileError::Kind::NotAFile:
                error = S_ISDIR(failure.type) ? path + ": a folder, not a " + what : path + ": is not a regular file";
                break;
            case FileError::Kind::TooLarge:
                // grown past the limit since it was looked at
                error =
                    path + ": too large for a " + what + " (more than " + std::to_string(MAX_INPUT_BYTES) + " bytes)";
                break;
            default: error = path + ": cannot read the " + what + ": " + failure.reason;
        }
    }
    return std::nullopt;
}

}  // namespace tumbrill
