// SPDX-License-Identifier: MIT
// A translated message's parts, and where the program finds its catalogues.
// (Which language is spoken is the Translations test's, through the program.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/language.h"
#include "platform/translate.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

TEST(Translate, PartsGoWhereTheMessageSays) {
    struct Case {
        const char* message;
        std::vector<std::string> parts;
        std::string filled;
    };
    const Case cases[] = {
        {"{1} needs {2}", {"--site", "--share-link"}, "--site needs --share-link"},
        {"{2} before {1}", {"a", "b"}, "b before a"},
        {"{1} and {1} again", {"x"}, "x and x again"},
        {"no parts", {}, "no parts"},
        // What is not a part stays as it is: a part the message has not,
        // braces round other things, an open brace at the end.
        {"{3} of two", {"a", "b"}, "{3} of two"},
        {"{0} {x} {} [{1}] {", {"a"}, "{0} {x} {} [a] {"},
        {"{12}", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, "l"},
        // A part's own braces are not read again.
        {"{1}: {2}", {"{2}", "b"}, "{2}: b"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts = c.parts;
        std::string filled;
        switch (parts.size()) {
            case 0: filled = fill(c.message, {}); break;
            case 1: filled = fill(c.message, {parts[0]}); break;
            case 2: filled = fill(c.message, {parts[0], parts[1]}); break;
            default:
                filled = fill(c.message, {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6],
                                          parts[7], parts[8], parts[9], parts[10], parts[11]});
        }
        EXPECT_EQ(filled, c.filled) << c.message;
    }
}

TEST(Translate, TheBuildsCataloguesAreBesideItsProgramElseTheInstalledOnes) {
    test::ScratchFolder dir;
    const std::filesystem::path games = dir / "usr" / "games";
    std::filesystem::create_directories(games);
    const std::string program = (games / "tumbrill").string();
    EXPECT_EQ(localeFolderOf(program, "../share/locale"), (dir / "usr/share/locale").string());
    std::filesystem::create_directories(games / "locale");
    EXPECT_EQ(localeFolderOf(program, "../share/locale"), (games / "locale").string());
}

}  // namespace
}  // namespace tumbrill
