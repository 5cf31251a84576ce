// SPDX-License-Identifier: MIT
#include "files/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/careful_file.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Each sentence a refused input file is told in, whole, for each kind of
// file: "{1}" is the path.
struct InputWords {
    const char* folder;
    const char* cannotRead;  // {2}: the reason
    const char* grown;       // {2}: the limit
    const char* tooLarge;    // {2}: the file's size, {3}: the limit
};

const InputWords& wordsFor(InputKind kind) {
    static const InputWords script{
        N_("{1}: a folder, not a script"),
        N_("{1}: cannot read the script: {2}"),
        N_("{1}: too large for a script (more than {2} bytes)"),
        N_("{1}: too large for a script ({2} bytes; at most {3})"),
    };
    static const InputWords recording{
        N_("{1}: a folder, not a recording"),
        N_("{1}: cannot read the recording: {2}"),
        N_("{1}: too large for a recording (more than {2} bytes)"),
        N_("{1}: too large for a recording ({2} bytes; at most {3})"),
    };
    return kind == InputKind::Script ? script : recording;
}

FileError told(FileError::Kind kind, const std::string& path, const char* sentence, std::vector<std::string> parts,
               int error = 0, mode_t type = 0) {
    parts.insert(parts.begin(), path);
    return FileError(kind, FileError::Told{fill(sentence, parts)}, path, error, type);
}

// A failure of the careful reads of `path`, told in the words of its kind.
FileError inWordsOf(const std::string& path, const InputWords& words, const FileError& failure) {
    switch (failure.kind) {
        case FileError::Kind::NotAFile:
            return told(failure.kind, path, S_ISDIR(failure.type) ? words.folder : N_("{1}: is not a regular file"), {},
                        failure.error, failure.type);
        case FileError::Kind::TooLarge:  // grown past the limit since it was looked at
            return told(failure.kind, path, words.grown, {std::to_string(MAX_INPUT_BYTES)});
        default: return told(failure.kind, path, words.cannotRead, {failure.reason}, failure.error, failure.type);
    }
}

}  // namespace

std::string readInputFile(const std::string& path, InputKind kind) {
    const InputWords& words = wordsFor(kind);
    FileDescriptor file;
    struct stat info {};
    try {
        file = openRegular(path);
        if (file) info = statOf(path, file.get());
    } catch (const FileError& failure) {
        throw inWordsOf(path, words, failure);
    }
    if (!file) throw told(FileError::Kind::System, path, words.cannotRead, {std::strerror(ENOENT)}, ENOENT);
    if (static_cast<uintmax_t>(info.st_size) > MAX_INPUT_BYTES) {
        throw told(FileError::Kind::TooLarge, path, words.tooLarge,
                   {std::to_string(info.st_size), std::to_string(MAX_INPUT_BYTES)});
    }
    try {
        return readAtMost(path, file.get(), MAX_INPUT_BYTES);
    } catch (const FileError& failure) {
        throw inWordsOf(path, words, failure);
    }
}

}  // namespace tumbrill
