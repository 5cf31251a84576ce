// SPDX-License-Identifier: MIT
// A translated message's parts, where the program finds its catalogues, and
// the advice for a fatal error found in the player's language. (Which
// language is spoken is the Translations test's, through the program.)
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/fatal_advice.h"
#include "cli/language.h"
#include "cli/settings.h"
#include "cli/settings_rewrite.h"
#include "files/careful_file.h"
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

// The advice of a score file's fatal error in each language: the game's
// own words ("Disk full") are the same in every language, the system's (a
// file that may not be read) are the C library's in the player's language,
// and each is found.
TEST(Translate, AFatalErrorsAdviceIsFoundInEveryLanguage) {
    struct Case {
        const char* what;
        int error;           // the system's reason; none: 0, the game's "Disk full"
        const char* advice;  // none: ""
    };
    const Case cases[] = {
        {"a file that may not be read", EACCES,
         "Make the file readable and writable for you, or name another with --score-file."},
        {"a full disk", 0, "Make room on the disk, or make the folder writable, and leave the game again."},
        {"another failure", EIO, ""},
    };
    const std::string locale = (std::filesystem::path(TUMBRILL_BINARY).parent_path() / "locale").string();
    for (const char* language : {"de", "fr", "es"}) {
        setenv("LANGUAGE", language, 1);
        chooseLanguage(locale);
        for (const Case& c : cases) {
            // Made under the language, as the game makes it.
            const FileError error = c.error ? FileError(FileError::Kind::System, "hiscore.hi", std::strerror(c.error))
                                            : FileError(FileError::Kind::DiskFull, "hiscore.hi", "Disk full");
            const std::string advice = fatalAdvice(error.what());
            EXPECT_EQ(advice, *c.advice ? _(c.advice) : "") << language << ", " << c.what << ": " << error.what();
            EXPECT_TRUE(!*c.advice || advice != c.advice) << language << ", " << c.what << ": not translated";
        }
    }
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
}

// The settings file's rewrite (the options screen's Save, the window's size
// remembered) says in the player's language why it left the file alone: a
// setting written over several lines cannot be changed in place.
TEST(Translate, TheSettingsRewritesRefusalIsInThePlayersLanguage) {
    test::ScratchFolder dir;
    const std::string path = (dir / "settings.toml").string();
    const std::string original = "[keys]\nleft = [\n  \"Left\",\n]\n";
    const std::string locale = (std::filesystem::path(TUMBRILL_BINARY).parent_path() / "locale").string();
    for (const char* language : {"C", "de", "fr", "es"}) {
        setenv("LANGUAGE", language, 1);
        chooseLanguage(locale);
        test::writeFile(path, original);
        try {
            rememberSettings(path, {{"keys", "left", "[\"A\"]"}});
            ADD_FAILURE() << language << ": a setting over several lines was written over";
        } catch (const FileError& error) {
            const std::string english = path + ": the settings could not be written in without changing others";
            const bool inEnglish = std::string(language) == "C";
            EXPECT_EQ(error.what(), inEnglish ? english
                                              : fill("{1}: {2}", {path, _("the settings could not be written in "
                                                                          "without changing others")}))
                << language;
            EXPECT_TRUE(inEnglish || error.what() != english) << language << ": not translated";
        }
        EXPECT_EQ(test::readFile(path), original) << language;
    }
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
}

}  // namespace
}  // namespace tumbrill
