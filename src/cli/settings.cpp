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
#include "cli/settings_rewrite.h"
#include "cli/toml_depth.h"
#include "cli/user_folders.h"
#include "files/careful_file.h"
#include "platform/translate.h"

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
            problems.push_back({table->front().line, fill("not bound: {1}", {missing.what()})});
        }
        for (const BindingProblem& problem : problems)
            file.problems.push_back(file.path + ":" + std::to_string(problem.line) + ": " + name + ": " +
                                    problem.message);
    }
}

// A settings file is a few hundred bytes; anything this large is not one.
constexpr size_t LARGEST_FILE = 1 << 20;

// A settings file that cannot be read, told as `path` in the settings' words.
FileError inSettingsWords(const std::string& path, const FileError& error) {
    switch (error.kind) {
        case FileError::Kind::NotAFile:
            return FileError(error.kind,
                             FileError::Told{fill(S_ISDIR(error.type) ? N_("{1}: is a folder, not a settings file")
                                                                      : N_("{1}: is not a regular file"),
                                                  {path})},
                             path, error.error, error.type);
        case FileError::Kind::TooLarge:
            return FileError(error.kind,
                             FileError::Told{fill("{1}: is larger than 1 MiB, too large for a settings file", {path})},
                             path);
        default: return FileError(error.kind, path, error.reason, error.error, error.type);
    }
}

// The whole file at `real`, told as `path`; none when there is no file.
// Only a regular file is read, and never waited for: a FIFO or a device is
// refused before any read.
std::optional<std::string> readSettingsText(const std::string& path, const std::string& real) {
    try {
        FileDescriptor file = openRegular(real);
        if (!file) return std::nullopt;
        return readAtMost(real, file.get(), LARGEST_FILE);
    } catch (const FileError& error) {
        throw inSettingsWords(path, error);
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
        throw toml::parse_error(fill("keys nested more than {1} deep", {std::to_string(DEEPEST_KEY)}).c_str(),
                                toml::source_position{static_cast<toml::source_index>(line), 1},
                                std::make_shared<const std::string>(path));
    }
    return toml::parse(std::string_view(text), std::string_view(path));
}

// Writes `text` as the whole of the file `real` (the file `path` stands
// for), with the score file's care; a folder of `path` that is not there
// yet is made.
void replaceFile(const std::string& path, const std::string& real, const std::string& text) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) throw FileError(FileError::Kind::System, folder.string(), error.message(), error.value());
    FileDescriptor existing = openRegular(real);
    writeWhole(real, existing.get(), text, 0644);
}

}  // namespace

std::string defaultSettingsPath() {
    std::string config = configHome();
    return config.empty() ? std::string() : config + "/tumbrill/tumbrill.toml";
}

SettingsFile loadSettings(const std::string& path) {
    SettingsFile file;
    file.path = path;
    std::optional<std::string> text;
    try {
        text = readSettingsText(path, path);
    } catch (const FileError& error) {
        file.problems.push_back(fill("{1}; using the defaults", {error.what()}));
        return file;
    }
    if (!text) {
        file.editable = true;  // it may be made
        return file;
    }
    try {
        toml::table root = parse(*text, path);
        readKeys(root, file);
        bind(file);
        sortByLine(file);
        file.editable = true;
    } catch (const toml::parse_error& error) {
        file.problems.push_back(lineIn(path, error.source()) + ": " +
                                fill("{1}; using the defaults", {std::string(error.description())}));
    }
    return file;
}

void rememberSettings(const std::string& path, const std::vector<SettingChange>& changes) {
    // The file as it stands now: it may have been edited while the game ran.
    // Through a symbolic link, the file it points at is the one written,
    // even where it is not there yet.
    const std::string real = realFile(path);
    const std::string text = readSettingsText(path, real).value_or("");
    try {
        toml::table before = parse(text, path);
        std::string changed = withChanges(text, before, changes);
        if (!onlyChanged(before, parse(changed, path), changes))
            throw FileError(FileError::Kind::Contents, path,
                            _("the settings could not be written in without changing others"));
        if (changed != text) replaceFile(path, real, changed);
    } catch (const toml::parse_error& parseError) {
        throw FileError(FileError::Kind::Contents, lineIn(path, parseError.source()),
                        std::string(parseError.description()));
    }
}

void rememberWindow(const std::string& path, const RememberedWindow& window) {
    rememberSettings(path, {{"window", "fullscreen", window.fullscreen ? "true" : "false"},
                            {"window", "width", std::to_string(window.width)},
                            {"window", "height", std::to_string(window.height)}});
}

}  // namespace tumbrill
