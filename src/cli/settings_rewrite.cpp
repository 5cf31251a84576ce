// SPDX-License-Identifier: MIT
#include "cli/settings_rewrite.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace tumbrill {
namespace {

// Byte offset of a 1-based column, counted in characters, on a line.
size_t byteOfColumn(std::string_view line, size_t column) {
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and do not count as a column.
        // After a two-byte letter in column 1, column 2 is therefore byte 2.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (++characters == column) return i;
    }
    // Reached when a value ends at the very end of a line that has no newline.
    return line.size();
}

// The text's lines, each with its end of line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is kept without one, so joining the lines gives back the
        // exact text.
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

}  // namespace

// Replaces values first, while the parser's line numbers still match, then inserts lines under
// existing headers, then appends new tables. The root must be parsed from this very text, as its
// positions are used to cut it.
std::string withChanges(const std::string& text, const toml::table& root, const std::vector<SettingChange>& changes) {
    std::vector<std::string> lines = splitLines(text);
    std::map<std::string, std::string> missing;  // table -> its lines to add
    std::vector<std::string> order;              // the tables in the order of the changes
    for (const SettingChange& change : changes) {
        const toml::table* table = root[change.table].as_table();
        const toml::node* node = table ? table->get(change.key) : nullptr;
        if (!node) {
            // Noted once for each table, because the map alone would put new tables in
            // alphabetical order.
            if (!missing.contains(change.table)) order.push_back(change.table);
            missing[change.table] += change.key + " = " + change.value + "\n";
            continue;
        }
        const auto& where = node->source();
        // A value that spans lines or has no usable position is left alone; onlyChanged can tell,
        // since the old value is still there.
        if (where.begin.line != where.end.line || where.begin.line == 0 || where.begin.line > lines.size()) continue;
        std::string& line = lines[where.begin.line - 1];
        // In volume = 80 the value runs from column 10 up to, not including, column 12, which
        // gives bytes 9 to 11.
        size_t from = byteOfColumn(line, where.begin.column);
        size_t to = byteOfColumn(line, where.end.column);
        line.replace(from, to - from, change.value);
    }
    // Into the tables there are, from the last line up so that the lines
    // of the ones above stay where they are.
    std::vector<std::pair<size_t, std::string>> inserts;
    std::string appended;
    for (const std::string& name : order) {
        const toml::table* table = root[name].as_table();
        size_t header = table ? table->source().begin.line : 0;
        if (table && header >= 1 && header <= lines.size()) {
            // The header's 1-based line number is also the 0-based index of the line after it,
            // where the new keys go.
            inserts.emplace_back(header, missing[name]);
        } else if (!table) {
            appended += "\n[" + name + "]\n" + missing[name];
        }
    }
    std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [header, added] : inserts) {
        // Without this, a header ending the file would run into the first added key.
        if (!lines[header - 1].ends_with('\n')) lines[header - 1] += '\n';
        lines.insert(lines.begin() + static_cast<long>(header), added);
    }
    std::string joined;
    for (const auto& line : lines) joined += line;
    if (!appended.empty()) {
        // The appended text starts with a newline of its own, so this one closes the last line and
        // the other leaves a blank line.
        if (!joined.empty() && joined.back() != '\n') joined += '\n';
        joined += joined.empty() ? appended.substr(1) : appended;
    }
    return joined;
}

// Takes copies because it erases from them. Each change must show its new value in after; then the
// changed keys go from both sides and the rest must be equal. Comments and layout are not
// compared.
bool onlyChanged(toml::table before, toml::table after, const std::vector<SettingChange>& changes) {
    for (const SettingChange& change : changes) {
        toml::table* table = after[change.table].as_table();
        const toml::node* node = table ? table->get(change.key) : nullptr;
        if (!node) return false;
        // Parsed so that values are compared and not their spelling.
        toml::table wanted = toml::parse("v = " + change.value);
        if (toml::node_view<const toml::node>{node} != std::as_const(wanted)["v"]) return false;
    }
    for (const SettingChange& change : changes) {
        for (toml::table* root : {&before, &after}) {
            toml::table* table = (*root)[change.table].as_table();
            if (!table) continue;
            table->erase(change.key);
            // A table made just for the changes is missing from before, so it must vanish from
            // after once emptied.
            if (table->empty()) root->erase(change.table);
        }
    }
    return before == after;
}

}  // namespace tumbrill
