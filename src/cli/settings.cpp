// SPDX-License-Identifier: MIT
#include "cli/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <tuple>

#include "backends/sdl/window_module.h"
#include "cli/settings_keys.h"
#include "cli/toml_depth.h"
#include "cli/user_folders.h"
#include "cli/window_rewrite.h"
#include "files/careful_file.h"

namespace tumbrill {
namespace {

// The bindings the [keys] and [gamepad] tables make, with what was wrong in them.
void bind(SettingsFile& file) {
    Settings& s = file.settings;
    for (auto [device, table, name] :
         {std::tuple{Device::Keyboard, &s.keyTable, "keys"}, std::tuple{Device::Gamepad, &s.buttonTable, "gamepad"}}) {
        std::vector<BindingProblem> problems;
        try {
            problems = s.bindings.apply(device, *table);
        } catch (const WindowModuleMissing& missing) {  // SDL's names for keys and buttons are the module's
            problems.push_back({table->front().line, std::string("not bound: ") + missing.what()});
        }
        for (const BindingProblem& problem : problems)
            file.problems.push_back(file.path + ":" + std::to_string(problem.line) + ": " + name + ": " +
                                    problem.message);
    }
}

// A settings file is a few hundred bytes; anything this large is not one.
constexpr size_t LARGEST_FILE = 1 << 20;

// What a settings file that cannot be read has, in the settings' words.
std::string problemOf(const FileError& error) {
    switch (error.kind) {
        case FileError::Kind::NotAFile:
            return S_ISDIR(error.type) ? "is a folder, not a settings file" : "is not a regular file";
        case FileError::Kind::TooLarge: return "is larger than 1 MiB, too large for a settings file";
        default: return error.reason;
    }
}

// The whole file, or why it cannot be read. Only a regular file is read,
// and never waited for: a FIFO or a device is refused before any read.
bool readWhole(const std::string& path, std::string& text, std::string& problem, bool& missing) {
    missing = false;
    try {
        FileDescriptor file = openRegular(path);
        if (!file) {
            missing = errno == ENOENT;
            problem = std::strerror(errno);
            return false;
        }
        text = readAtMost(path, file.get(), LARGEST_FILE);
        return true;
    } catch (const FileError& error) {
        problem = problemOf(error);
        return false;
    }
}

// The problems in the order of their lines in the file. The tables are read
// in the order of their names, so the problems come out of line order; each
// starts "PATH:LINE: ", and the path is known.
void sortByLine(SettingsFile& file) {
    auto lineOf = [prefix = file.path + ":"](const std::string& problem) {
        if (problem.compare(0, prefix.size(), prefix) != 0) return 0L;
        return std::strtol(problem.c_str() + prefix.size(), nullptr, 10);
    };
    std::stable_sort(file.problems.begin(), file.problems.end(),
                     [&](const std::string& a, const std::string& b) { return lineOf(a) < lineOf(b); });
}

toml::table parse(const std::string& text, const std::string& path) {
    if (size_t line = lineOfTooDeepKey(text)) {
        throw toml::parse_error(("keys nested more than " + std::to_string(DEEPEST_KEY) + " deep").c_str(),
                                toml::source_position{static_cast<toml::source_index>(line), 1},
                                std::make_shared<const std::string>(path));
    }
    return toml::parse(std::string_view(text), std::string_view(path));
}

// Writes `text` as the whole of the file `real` (the file `path` stands
// for), with the score file's care; a folder of `path` that is not there
// yet is made.
std::string replaceFile(const std::string& path, const std::string& real, const std::string& text) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) return folder.string() + ": " + error.message();
    try {
        FileDescriptor existing = openRegular(real);
        writeWhole(real, existing.get(), text, 0644);
        return {};
    } catch (const FileError& failure) {
        return failure.what();
    }
}

}  // namespace

std::string defaultSettingsPath() {
    std::string config = configHome();
    return config.empty() ? std::string() : config + "/tumbrill/tumbrill.toml";
}

SettingsFile loadSettings(const std::string& path) {
    SettingsFile file;
    file.path = path;
    std::string text, problem;
    bool missing = false;
    if (!readWhole(path, text, problem, missing)) {
        file.editable = missing;
        if (!missing) file.problems.push_back(path + ": " + problem + "; using the defaults");
        return file;
    }
    try {
        toml::table root = parse(text, path);
        readKeys(root, file);
        bind(file);
        sortByLine(file);
        file.editable = true;
    } catch (const toml::parse_error& error) {
        file.problems.push_back(lineIn(path, error.source()) + ": " + std::string(error.description()) +
                                "; using the defaults");
    }
    return file;
}

std::string rememberWindow(const std::string& path, const RememberedWindow& window) {
    // The file as it stands now: it may have been edited while the game ran.
    // Through a symbolic link, the file it points at is the one written,
    // even where it is not there yet.
    std::string real;
    try {
        real = realFile(path);
    } catch (const FileError& failure) {
        return failure.what();
    }
    std::string text, problem;
    bool missing = false;
    if (!readWhole(real, text, problem, missing) && !missing) return path + ": " + problem;
    try {
        toml::table before = parse(text, path);
        std::string changed = withRemembered(text, before, window);
        if (!onlyWindowChanged(before, parse(changed, path), window))
            return path + ": the window's size could not be written in without changing other settings";
        if (changed == text) return {};
        return replaceFile(path, real, changed);
    } catch (const toml::parse_error& parseError) {
        return lineIn(path, parseError.source()) + ": " + std::string(parseError.description());
    }
}

}  // namespace tumbrill
