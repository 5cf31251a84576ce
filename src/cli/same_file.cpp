// SPDX-License-Identifier: MIT
#include "cli/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "cli/options.h"
#include "files/careful_file.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// A file by its device and inode; one that does not exist yet by those of
// the folder it would be made in and its name there (a folder seen through
// a bind mount is the same folder), or by its resolved path where even the
// folder is not there.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // in the folder, or the whole resolved path

    bool operator==(const Identity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode && name == other.name;
    }
};

// Nothing for a file that is not compared: a device, a pipe, a folder.
std::optional<Identity> identify(const std::string& path) {
    struct stat info {};
    Identity id;
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return std::nullopt;
        id.exists = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
        return id;
    }
    // A link that leads nowhere yet names the file it would make.
    std::filesystem::path made = path;
    try {
        made = realFile(path);
    } catch (const FileError&) {}
    std::filesystem::path folder = made.parent_path().empty() ? "." : made.parent_path();
    if (::stat(folder.c_str(), &info) == 0) {
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.name = made.filename().string();
        return id;
    }
    std::error_code error;
    id.name = std::filesystem::weakly_canonical(std::filesystem::absolute(made, error), error).string();
    if (error) id.name = made.lexically_normal().string();
    return id;
}

}  // namespace

void refuseSharedFiles(const std::vector<RunFile>& files) {
    std::vector<std::optional<Identity>> ids;
    for (const RunFile& file : files) ids.push_back(identify(file.path));
    for (size_t a = 0; a < files.size(); ++a) {
        for (size_t b = a + 1; b < files.size(); ++b) {
            const RunFile& first = files[a];
            const RunFile& second = files[b];
            if (!first.output && !second.output) continue;
            if (first.mayShare == second.role || second.mayShare == first.role) continue;
            if (!first.group.empty() && first.group == second.group) continue;
            if (!ids[a] || !ids[b] || !(*ids[a] == *ids[b])) continue;
            throw UsageError(fill("{1} and {2} name the same file ('{3}', '{4}')",
                                  {first.role, second.role, first.path, second.path}));
        }
    }
}

}  // namespace tumbrill
