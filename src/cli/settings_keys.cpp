// SPDX-License-Identifier: MIT
#include "cli/settings_keys.h"

#include <functional>
#include <string_view>

#include "platform/translate.h"

namespace tumbrill {
namespace {

// Reads one value into the settings; returns what is wrong with it, empty
// when it was taken.
using Reader = std::function<std::string(std::string_view key, const toml::node& value, Settings& settings)>;

// One row of KEYS. Table and name are views, so they must point at text that outlives the row, as
// the string literals in KEYS do.
struct Key {
    std::string_view table;
    std::string_view name;  // "*": any key of the table
    Reader read;
};

// Names a refused value inside a problem message: whole numbers and booleans by their value,
// everything else by its kind. The integer test comes before the switch, so an integer never falls
// to the default branch, which is left for dates and times. A string is not quoted back here;
// eitherWord does that itself.
std::string describe(const toml::node& node) {
    if (auto number = node.value_exact<int64_t>()) return std::to_string(*number);
    switch (node.type()) {
        case toml::node_type::string: return _("a string");
        case toml::node_type::floating_point: return _("a fraction");
        case toml::node_type::boolean: return node.value_exact<bool>().value_or(false) ? "true" : "false";
        case toml::node_type::table: return _("a table");
        case toml::node_type::array: return _("a list");
        default: return _("a date or time");
    }
}

// Makes the reader of a true/false key. The field is a callable that maps a Settings to a
// reference to one of its optionals; it is captured by value because the reader is stored in KEYS,
// long after this call has returned.
template <class Field>
Reader flag(Field field) {
    return [field](std::string_view, const toml::node& node, Settings& settings) -> std::string {
        // Exact means no conversion: 1 or "true" in quotes is refused, not read as true.
        auto value = node.value_exact<bool>();
        if (!value) return fill("wants true or false, not {1}", {describe(node)});
        field(settings) = *value;
        return {};
    };
}

// Makes the reader of an integer key; both ends of the range are accepted. The bounds must fit an
// int, because the value is narrowed to one once it has passed the check.
template <class Field>
Reader wholeNumber(int64_t lowest, int64_t highest, Field field) {
    return [=](std::string_view, const toml::node& node, Settings& settings) -> std::string {
        auto value = node.value_exact<int64_t>();
        // The empty optional is tested first, since a string or a fraction leaves nothing to
        // compare. With the range 0 to 100, 150 is answered with "not 150", while 80.0 is answered
        // with "not a fraction" although its amount would fit.
        if (!value || *value < lowest || *value > highest)
            return fill("wants a whole number from {1} to {2}, not {3}",
                        {std::to_string(lowest), std::to_string(highest), describe(node)});
        field(settings) = static_cast<int>(*value);
        return {};
    };
}

// One of two words in quotes, the second meaning true.
template <class Field>
Reader eitherWord(std::string_view no, std::string_view yes, Field field) {
    // The two words are captured as views, not copies, so callers must pass string literals or
    // other text that lives as long as the reader.
    return [=](std::string_view, const toml::node& node, Settings& settings) -> std::string {
        auto value = node.value_exact<std::string>();
        // The comparison is exact, case included: "CRT" is refused where "crt" is wanted.
        if (!value || (*value != no && *value != yes))
            return fill("wants \"{1}\" or \"{2}\", not {3}",
                        {std::string(no), std::string(yes), value ? "\"" + *value + "\"" : describe(node)});
        // The first word stores false and does not leave the field empty, so a choice the player
        // wrote out stays distinct from a missing key.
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
    // The pointer to member picks which list the entry joins, so the same reader serves both
    // [keys] and [gamepad].
    return [table](std::string_view command, const toml::node& node, Settings& settings) -> std::string {
        const toml::array* list = node.as_array();
        // Checked before any name is copied; 16 names pass and 17 are refused. A value that is not
        // a list skips this and fails at the names test below.
        if (list && list->size() > MOST_NAMES)
            return fill("lists {1} names, more than the {2} a command may have",
                        {std::to_string(list->size()), std::to_string(MOST_NAMES)});
        // The line is kept with the entry because the names themselves are not judged here, and
        // the parsed node is not stored.
        BindingEntry entry{std::string(command), {}, static_cast<int>(node.source().begin.line)};
        // Goes false for a value that is no list and for any item that is not a string.
        bool names = list != nullptr;
        if (list) {
            for (const toml::node& item : *list) {
                auto name = item.value_exact<std::string>();
                if (!name) names = false;
                else entry.names.push_back(*name);
            }
        }
        // One bad item refuses the whole list, so no half-read entry is stored. An empty list
        // passes and is stored as a command with no names.
        if (!names)
            return fill("wants a list of names in quotes, such as [\"Left\", \"A\"], not {1}", {describe(node)});
        (settings.*table).push_back(std::move(entry));
        return {};
    };
}

// The upper limit of both window.width and window.height; 16384 itself is accepted.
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
    {"display", "look",
     eitherWord(
         "sharp", "crt", [](Settings& s) -> auto& { return s.display.crtLook; })},
    {"display", "pieces",
     eitherWord(
         "colour", "marked", [](Settings& s) -> auto& { return s.display.markedPieces; })},
    {"display", "reduce_flashing", flag([](Settings& s) -> auto& { return s.display.reduceFlashing; })},
    {"keys", "*", bindingList(&Settings::keyTable)},
    {"gamepad", "*", bindingList(&Settings::buttonTable)},
};

// Returns the first matching row, or null. A "*" row matches every name, so within one table it
// would hide any row placed after it; a named row must come before it.
const Key* findKey(std::string_view table, std::string_view name) {
    for (const Key& key : KEYS)
        if (key.table == table && (key.name == name || key.name == "*")) return &key;
    return nullptr;
}

// A table is known only through its rows in KEYS, so a new table needs at least one row before the
// file may hold it.
bool knownTable(std::string_view table) {
    for (const Key& key : KEYS)
        if (key.table == table) return true;
    return false;
}

}  // namespace

// Walks the parsed file two levels deep and hands each value to the reader of its row. A problem
// skips only the table or key it concerns, and the walk goes on. The library keeps tables sorted
// by key, so problems come in name order, not in line order.
void readKeys(const toml::table& root, SettingsFile& file) {
    for (auto&& [tableName, tableNode] : root) {
        std::string name(tableName.str());
        // Tested before the kind of the node, so that a stray top-level value such as speed = 3 is
        // called an unknown key and not a malformed table.
        if (!knownTable(name)) {
            file.problems.push_back(
                lineIn(file.path, tableName.source()) + ": " + name + ": " +
                _(tableNode.is_table() ? N_("unknown table; ignored") : N_("unknown key; ignored")));
            continue;
        }
        const toml::table* table = tableNode.as_table();
        // The name is a known table but holds something else, as in window = 3.
        if (!table) {
            file.problems.push_back(
                lineIn(file.path, tableName.source()) + ": " + name + ": " +
                fill("wants a table ([{1}]), not {2}; using the defaults", {name, describe(tableNode)}));
            continue;
        }
        for (auto&& [keyName, value] : *table) {
            std::string full = name + "." + std::string(keyName.str());
            const Key* key = findKey(name, keyName.str());
            if (!key) {
                file.problems.push_back(lineIn(file.path, keyName.source()) + ": " + full + ": " +
                                        _("unknown key; ignored"));
                continue;
            }
            // The key is passed as the player wrote it, because a "*" row has no name of its own
            // and bindingList needs the command. The readers store nothing unless they return an
            // empty string, so a refused value leaves the field as it was.
            std::string wrong = key->read(keyName.str(), value, file.settings);
            if (!wrong.empty())
                file.problems.push_back(lineIn(file.path, value.source()) + ": " + full + ": " +
                                        fill("{1}; using the default", {wrong}));
        }
    }
}

std::string lineIn(const std::string& path, const toml::source_region& where) {
    return path + ":" + std::to_string(where.begin.line);
}

}  // namespace tumbrill
