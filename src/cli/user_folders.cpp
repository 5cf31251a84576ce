// SPDX-License-Identifier: MIT
#include "cli/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "files/careful_file.h"

namespace tumbrill {
namespace {

// An absolute path from the environment; empty for unset, empty or relative.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // The null test has to come first, since getenv returns null for an unset variable. An empty
    // value fails the slash test on its terminating zero.
    if (!value || value[0] != '/') return {};
    return value;
}

// An absolute value in the variable is used whole, without the fallback appended. Otherwise a home
// of /home/u and ".config" give /home/u/.config; with no home the result is empty, not a path at
// the file system's root.
std::string underHome(const std::string& variable, const char* fallback) {
    std::string value = absoluteVariable(variable.c_str());
    if (!value.empty()) return value;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// What user-dirs.dirs holds; nothing when it cannot be read or is not a
// regular file (a FIFO there is never waited for: the window's session
// looks at it before the game starts).
std::string userDirsText(const std::string& path) {
    constexpr size_t LARGEST = 1 << 20;  // a few lines of folders
    try {
        FileDescriptor file = openRegular(path);
        return file ? readAtMost(path, file.get(), LARGEST) : std::string();
    } catch (const FileError&) {
        return {};
    }
}

// The value of one line of user-dirs.dirs, XDG_PICTURES_DIR="$HOME/Pictures":
// a quoted path that is absolute or starts with $HOME.
std::string userDirsValue(const std::string& line, const char* name) {
    std::string prefix = std::string(name) + "=\"";
    // The name must open the line, so an indented or commented-out entry yields empty.
    if (line.rfind(prefix, 0) != 0) return {};
    size_t end = line.find('"', prefix.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(prefix.size(), end - prefix.size());
    if (value.rfind("$HOME", 0) == 0) {
        std::string home = homeFolder();
        // Without this test "$HOME/Pictures" would shrink to "/Pictures" and pass as absolute
        // below.
        if (home.empty()) return {};
        value = home + value.substr(5);
    }
    return value.starts_with('/') ? value : std::string();
}

}  // namespace

std::string homeFolder() {
    std::string home = absoluteVariable("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also returns 0, but leaves found null. The returned string copies
    // pw_dir before the buffer it points into goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string configHome() { return underHome("XDG_CONFIG_HOME", ".config"); }

std::string dataHome() { return underHome("XDG_DATA_HOME", ".local/share"); }

std::string picturesFolder() {
    std::string value = absoluteVariable("XDG_PICTURES_DIR");
    if (!value.empty()) return value;
    std::string config = configHome();
    if (!config.empty()) {
        std::istringstream dirs(userDirsText(config + "/user-dirs.dirs"));
        std::string line;
        while (std::getline(dirs, line)) {
            value = userDirsValue(line, "XDG_PICTURES_DIR");
            if (!value.empty()) return value;
        }
    }
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/Pictures";
}

}  // namespace tumbrill
