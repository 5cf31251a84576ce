// SPDX-License-Identifier: MIT
#include "cli/window_rewrite.h"

#include <string_view>
#include <utility>
#include <vector>

namespace tumbrill {
namespace {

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

}  // namespace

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

}  // namespace tumbrill
