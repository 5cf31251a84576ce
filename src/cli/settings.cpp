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
#include "cli/user_folders.h"
#include "files/careful_file.h"

namespace tumbrill {
namespace {

// Reads one value into the settings; returns what is wrong with it, empty
// when it was taken.
using Reader = std::function<std::string(std::string_view key, const toml::node& value, Settings& settings)>;

struct Key {
    std::string_view table;
    std::string_view name;  // "*": any key of the table
    Reader read;
};

std::string describe(const toml::node& node) {
    if (auto number = node.value_exact<int64_t>()) return std::to_string(*number);
    switch (node.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::floating_point: return "a fraction";
        case toml::node_type::boolean: return node.value_exact<bool>().value_or(false) ? "true" : "false";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "a list";
        default: return "a date or time";
    }
}

template <class Field>
Reader flag(Field field) {
    return [field](std::string_view, const toml::node& node, Settings& settings) -> std::string {
        auto value = node.value_exact<bool>();
        if (!value) return "wants true or false, not " + describe(node);
        field(settings) = *value;
        return {};
    };
}

template <class Field>
Reader wholeNumber(int64_t lowest, int64_t highest, Field field) {
    return [=](std::string_view, const toml::node& node, Settings& settings) -> std::string {
        auto value = node.value_exact<int64_t>();
        if (!value || *value < lowest || *value > highest)
            return "wants a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not " +
                   describe(node);
        field(settings) = static_cast<int>(*value);
        return {};
    };
}

// One of two words in quotes, the second meaning true.
template <class Field>
Reader eitherWord(std::string_view no, std::string_view yes, Field field) {
    return [=](std::string_view, const toml::node& node, Settings& settings) -> std::string {
        auto value = node.value_exact<std::string>();
        if (!value || (*value != no && *value != yes))
            return "wants \"" + std::string(no) + "\" or \"" + std::string(yes) + "\", not " +
                   (value ? "\"" + *value + "\"" : describe(node));
        field(settings) = *value == yes;
        return {};
    };
}

// The most names one command may be bound to: a few keys a command is
// plenty, and the clash check compares every binding with every other.
constexpr size_t MOST_NAMES = 16;

// A command's list of key or button names, kept for the bindings to check
// once the whole table is read.
Reader bindingList(std::vector<BindingEntry> Settings::*table) {
    return [table](std::string_view command, const toml::node& node, Settings& settings) -> std::string {
        const toml::array* list = node.as_array();
        if (list && list->size() > MOST_NAMES)
            return "lists " + std::to_string(list->size()) + " names, more than the " + std::to_string(MOST_NAMES) +
                   " a command may have";
        BindingEntry entry{std::string(command), {}, static_cast<int>(node.source().begin.line)};
        bool names = list != nullptr;
        if (list) {
            for (const toml::node& item : *list) {
                auto name = item.value_exact<std::string>();
                if (!name) names = false;
                else entry.names.push_back(*name);
            }
        }
        if (!names) return "wants a list of names in quotes, such as [\"Left\", \"A\"], not " + describe(node);
        (settings.*table).push_back(std::move(entry));
        return {};
    };
}

constexpr int64_t LARGEST_WINDOW = 16384;

// Every key the file may hold.
const Key KEYS[] = {
    {"window", "scale",
     wholeNumber(
         1, 16, [](Settings& s) -> auto& { return s.window.scale; })},
    {"window", "fullscreen", flag([](Settings& s) -> auto& { return s.window.fullscreen; })},
    {"window", "square_pixels", flag([](Settings& s) -> auto& { return s.window.squarePixels; })},
    {"window", "width",
     wholeNumber(
         320, LARGEST_WINDOW, [](Settings& s) -> auto& { return s.window.width; })},
    {"window", "height",
     wholeNumber(
         200, LARGEST_WINDOW, [](Settings& s) -> auto& { return s.window.height; })},
    {"sound", "mute", flag([](Settings& s) -> auto& { return s.sound.mute; })},
    {"sound", "volume",
     wholeNumber(
         0, 100, [](Settings& s) -> auto& { return s.sound.volume; })},
    {"window", "fullscreen_scaling",
     eitherWord(
         "fit", "integer", [](Settings& s) -> auto& { return s.window.integerScaling; })},
    {"window", "screenshot",
     eitherWord(
         "native", "4:3", [](Settings& s) -> auto& { return s.window.screenshot4x3; })},
    {"window", "pause_on_focus_loss", flag([](Settings& s) -> auto& { return s.window.pauseOnFocusLoss; })},
    {"controls", "responsive", flag([](Settings& s) -> auto& { return s.controls.responsive; })},
    {"keys", "*", bindingList(&Settings::keyTable)},
    {"gamepad", "*", bindingList(&Settings::buttonTable)},
};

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

std::string at(const std::string& path, const toml::source_region& where) {
    return path + ":" + std::to_string(where.begin.line);
}

const Key* findKey(std::string_view table, std::string_view name) {
    for (const Key& key : KEYS)
        if (key.table == table && (key.name == name || key.name == "*")) return &key;
    return nullptr;
}

bool knownTable(std::string_view table) {
    for (const Key& key : KEYS)
        if (key.table == table) return true;
    return false;
}

void readTables(const toml::table& root, SettingsFile& file) {
    for (auto&& [tableName, tableNode] : root) {
        std::string name(tableName.str());
        if (!knownTable(name)) {
            file.problems.push_back(at(file.path, tableName.source()) + ": " + name + ": unknown " +
                                    (tableNode.is_table() ? "table" : "key") + "; ignored");
            continue;
        }
        const toml::table* table = tableNode.as_table();
        if (!table) {
            file.problems.push_back(at(file.path, tableName.source()) + ": " + name + ": wants a table ([" + name +
                                    "]), not " + describe(tableNode) + "; using the defaults");
            continue;
        }
        for (auto&& [keyName, value] : *table) {
            std::string full = name + "." + std::string(keyName.str());
            const Key* key = findKey(name, keyName.str());
            if (!key) {
                file.problems.push_back(at(file.path, keyName.source()) + ": " + full + ": unknown key; ignored");
                continue;
            }
            std::string wrong = key->read(keyName.str(), value, file.settings);
            if (!wrong.empty())
                file.problems.push_back(at(file.path, value.source()) + ": " + full + ": " + wrong +
                                        "; using the default");
        }
    }
}

// How deep the settings' keys may nest: the file's own go two deep. The
// TOML library walks nested tables by recursion, so a file of keys nested
// thousands deep would end the program; such a file is refused unread.
constexpr size_t DEEPEST_KEY = 64;

// The first line with a key, table or value deeper than DEEPEST_KEY; 0 when
// there is none. Every kind of nesting counts one: each part of a table
// header or of a dotted name, each key of an inline table (a part below the
// table) and each item of a list (one below the list). Strings and comments
// are skipped.
size_t lineOfTooDeepKey(std::string_view text) {
    struct Open {
        char bracket;
        size_t depth;  // of the list or inline table itself
    };
    std::vector<Open> open;  // the [ and { of the value being read
    size_t line = 1, tableDepth = 0, keyBase = 0, keyDots = 0, valueDepth = 0;
    bool inKey = true, inHeader = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '#') {
            // How deep the header part, key part or value starting here is;
            // brackets and commas only mark where one starts or ends.
            size_t depth = 0;
            if (inHeader) depth = c == '[' || c == ']' ? 0 : keyDots + 1;
            else if (inKey) depth = c == '[' || c == '{' || c == ',' || c == '}' ? 0 : keyBase + keyDots + 1;
            else depth = c == ']' || c == '}' || c == ',' ? 0 : valueDepth;
            if (depth > DEEPEST_KEY) return line;
        }
        if (c == '"' || c == '\'') {
            const size_t quotes = text.substr(i, 3) == std::string(3, c) ? 3 : 1;
            const std::string_view end = text.substr(i, quotes);
            for (i += quotes; i < text.size() && text.substr(i, quotes) != end; ++i) {
                if (text[i] == '\n' && quotes == 1) break;
                if (text[i] == '\n') ++line;
                // An escape: the next character is part of the string, unless
                // it ends the line (a long string's line may end in \).
                if (c == '"' && text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
            }
            i += quotes - 1;
        } else if (c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '\n') {
            ++line;
            if (open.empty()) inKey = true, inHeader = false, keyBase = tableDepth, keyDots = 0;
        } else if (inHeader) {
            if (c == '.') ++keyDots;
            if (c == ']') inHeader = false, inKey = false, tableDepth = keyDots + 1;
        } else if (c == '[' && inKey && open.empty()) {
            inHeader = true, keyDots = 0;
        } else if (c == '.' && inKey) {
            ++keyDots;
        } else if (c == '=' && inKey) {
            inKey = false, valueDepth = keyBase + keyDots + 1;
        } else if ((c == '[' || c == '{') && !inKey) {
            open.push_back({c, valueDepth});
            if (c == '{') inKey = true, keyBase = valueDepth, keyDots = 0;
            ++valueDepth;
        } else if ((c == ']' || c == '}') && !open.empty()) {
            valueDepth = open.back().depth;
            open.pop_back();
            inKey = false;
        } else if (c == ',' && !open.empty()) {
            valueDepth = open.back().depth + 1;
            if (open.back().bracket == '{') inKey = true, keyBase = open.back().depth, keyDots = 0;
        }
    }
    return 0;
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

// Byte offset of a 1-based column, counted in characters, on a line.
size_t byteOfColumn(std::string_view line, size_t column) {
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (++characters == column) return i;
    }
    return line.size();
}

// The text's lines, each with its end of line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The text with window.fullscreen, width and height set: values that are
// there are replaced where they stand, missing ones go at the top of the
// [window] table (made at the end when there is none).
std::string withRemembered(const std::string& text, const toml::table& root, const RememberedWindow& window) {
    std::vector<std::string> lines = splitLines(text);
    std::vector<std::pair<std::string, std::string>> missing;
    auto set = [&](const char* name, std::string value) {
        const toml::table* table = root["window"].as_table();
        const toml::node* node = table ? table->get(name) : nullptr;
        if (!node) {
            missing.emplace_back(name, value);
            return;
        }
        const auto& where = node->source();
        if (where.begin.line != where.end.line || where.begin.line == 0 || where.begin.line > lines.size()) return;
        std::string& line = lines[where.begin.line - 1];
        size_t from = byteOfColumn(line, where.begin.column);
        size_t to = byteOfColumn(line, where.end.column);
        line.replace(from, to - from, value);
    };
    set("fullscreen", window.fullscreen ? "true" : "false");
    set("width", std::to_string(window.width));
    set("height", std::to_string(window.height));
    std::string added;
    for (const auto& [name, value] : missing) added += name + " = " + value + "\n";
    const toml::table* table = root["window"].as_table();
    if (table && !added.empty()) {
        size_t header = table->source().begin.line;
        if (header >= 1 && header <= lines.size()) {
            if (!lines[header - 1].ends_with('\n')) lines[header - 1] += '\n';
            lines.insert(lines.begin() + static_cast<long>(header), added);
        }
    }
    std::string joined;
    for (const auto& line : lines) joined += line;
    if (!table && !added.empty()) {
        if (!joined.empty() && joined.back() != '\n') joined += '\n';
        if (!joined.empty()) joined += '\n';
        joined += "[window]\n" + added;
    }
    return joined;
}

// Whether `after` is `before` with the remembered window and nothing else changed.
bool onlyWindowChanged(toml::table before, toml::table after, const RememberedWindow& window) {
    toml::table* w = after["window"].as_table();
    if (!w || w->get("fullscreen") == nullptr || (*w)["fullscreen"].value_exact<bool>() != window.fullscreen ||
        (*w)["width"].value_exact<int64_t>() != window.width || (*w)["height"].value_exact<int64_t>() != window.height)
        return false;
    for (toml::table* table : {before["window"].as_table(), w}) {
        if (!table) continue;
        table->erase("fullscreen");
        table->erase("width");
        table->erase("height");
    }
    if (toml::table* empty = before["window"].as_table(); empty && empty->empty()) before.erase("window");
    if (w->empty()) after.erase("window");
    return before == after;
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
        readTables(root, file);
        bind(file);
        sortByLine(file);
        file.editable = true;
    } catch (const toml::parse_error& error) {
        file.problems.push_back(at(path, error.source()) + ": " + std::string(error.description()) +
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
        return at(path, parseError.source()) + ": " + std::string(parseError.description());
    }
}

}  // namespace tumbrill
