// SPDX-License-Identifier: MIT
// The scan that finds keys nested too deep before a settings file is parsed:
// the line it names, and what it skips (strings, comments, escapes).
#include <gtest/gtest.h>

#include <string>

#include "cli/toml_depth.h"

namespace tumbrill {
namespace {

std::string repeated(const std::string& part, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += part;
    return all;
}

// A dotted key of that many parts.
std::string dotted(size_t parts) { return "a" + repeated(".a", parts - 1); }

// A value of inline tables, the innermost key that deep below `x`.
std::string inlineTables(size_t depth) {
    return "x = " + repeated("{a = ", depth - 1) + "1" + repeated("}", depth - 1);
}

TEST(TomlDepth, NamesTheFirstLineDeeperThanSixtyFour) {
    const struct {
        const char* what;
        std::string text;
        size_t line;  // 0: nothing too deep
    } cases[] = {
        {"an empty file", "", 0},
        {"a dotted key at the bound", dotted(64) + " = 1\n", 0},
        {"a dotted key past it", dotted(65) + " = 1\n", 1},
        {"a header at the bound", "[" + dotted(64) + "]\n", 0},
        {"a header past it", "b = 1\n[" + dotted(65) + "]\n", 2},
        {"an array of tables past it", "[[" + dotted(65) + "]]\n", 1},
        {"a key below a header", "[" + dotted(32) + "]\n" + dotted(32) + " = 1\n", 0},
        {"a key below a header, past it", "[" + dotted(32) + "]\n\n" + dotted(33) + " = 1\n", 3},
        {"a header after a deep table counts from the top", "[" + dotted(60) + "]\n[" + dotted(64) + "]\n", 0},
        {"inline tables at the bound", inlineTables(64) + "\n", 0},
        {"inline tables past it", "\n" + inlineTables(65) + "\n", 2},
        {"a key after an inline table closes", "x = {" + dotted(62) + " = 1}\n" + dotted(64) + " = 1\n", 0},
        {"lists at the bound", "x = " + repeated("[", 64) + repeated("]", 64) + "\n", 0},
        {"lists past it", "x = " + repeated("[", 65) + repeated("]", 65) + "\n", 1},
        {"brackets in a basic string", "x = \"" + repeated("[{", 100) + "\"\n", 0},
        {"brackets in a literal string", "x = '" + repeated("[{", 100) + "'\n", 0},
        {"an escaped quote keeps the string open", "x = \"\\\"" + repeated("[", 100) + "\"\n", 0},
        {"a backslash ends a literal string", "x = '\\'\n" + dotted(65) + " = 1\n", 2},
        {"brackets in a comment", "x = 1 # " + repeated("[{", 100) + "\n", 0},
        {"the lines of a long string are counted", "x = \"\"\"\n\n" + dotted(65) + "\n\"\"\"\n" + dotted(65) + " = 1\n",
         5},
        {"a string left open ends at its line", "x = \"" + repeated("[", 100) + "\n" + dotted(65) + " = 1\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lineOfTooDeepKey(c.text), c.line) << c.text.substr(0, 200);
    }
}

}  // namespace
}  // namespace tumbrill
