// SPDX-License-Identifier: MIT
#include "cli/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "cli/options.h"

namespace tumbrill {
namespace {

struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;  // of a file that does not exist yet

    bool operator==(const Identity& other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : resolved == other.resolved;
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
    std::error_code error;
    id.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error).string();
    if (error) id.resolved = std::filesystem::path(path).lexically_normal().string();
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
            throw UsageError(first.role + " and " + second.role + " name the same file ('" + first.path + "', '" +
                             second.path + "')");
        }
    }
}

}  // namespace tumbrill
