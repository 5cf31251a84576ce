// SPDX-License-Identifier: MIT
#include "files/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/careful_file.h"

namespace tumbrill {
namespace {

// A failure of the careful reads of `path`, told in the words of a `what`.
FileError inWordsOf(const std::string& path, const std::string& what, const FileError& failure) {
    switch (failure.kind) {
        case FileError::Kind::NotAFile:
            return FileError(failure.kind, path,
                             S_ISDIR(failure.type) ? "a folder, not a " + what : "is not a regular file", failure.error,
                             failure.type);
        case FileError::Kind::TooLarge:  // grown past the limit since it was looked at
            return FileError(failure.kind, path,
                             "too large for a " + what + " (more than " + std::to_string(MAX_INPUT_BYTES) + " bytes)");
        default:
            return FileError(failure.kind, path, "cannot read the " + what + ": " + failure.reason, failure.error,
                             failure.type);
    }
}

}  // namespace

std::string readInputFile(const std::string& path, const std::string& what) {
    FileDescriptor file;
    struct stat info {};
    try {
        file = openRegular(path);
        if (file) info = statOf(path, file.get());
    } catch (const FileError& failure) {
        throw inWordsOf(path, what, failure);
    }
    if (!file)
        throw FileError(FileError::Kind::System, path, "cannot read the " + what + ": " + std::strerror(ENOENT),
                        ENOENT);
    if (static_cast<uintmax_t>(info.st_size) > MAX_INPUT_BYTES) {
        throw FileError(FileError::Kind::TooLarge, path,
                        "too large for a " + what + " (" + std::to_string(info.st_size) + " bytes; at most " +
                            std::to_string(MAX_INPUT_BYTES) + ")");
    }
    try {
        return readAtMost(path, file.get(), MAX_INPUT_BYTES);
    } catch (const FileError& failure) {
        throw inWordsOf(path, what, failure);
    }
}

}  // namespace tumbrill
