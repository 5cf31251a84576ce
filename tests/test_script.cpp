// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/headless/script.h"

namespace tumbrill {
namespace {

using Kind = ScriptEvent::Kind;

TEST(Script, ActionsBecomeTimedEventsInFiringOrder) {
    auto events = parseScript(
        "# a comment line\n"
        "at 2.0 tap Enter        # down, and up 0.05 s later\n"
        "\n"
        "at 1 down Left\n"
        "at 1.4 up Left\r\n"
        "at 3.0 type \"Ab\"\n"
        "at 4.25 port 224\n"
        "at 5 screenshot shot.png\n"
        "at 5 state s.json\n"
        "at 9.000001 close\n",
        "s");
    struct Expected {
        int64_t micros;
        Kind kind;
        int code;
    };
    std::vector<Expected> expected = {
        {1000000, Kind::KeyDown, 75},   {1400000, Kind::KeyUp, 75}, {2000000, Kind::KeyDown, 28},
        {2050000, Kind::KeyUp, 28},     {3000000, Kind::Type, 30},  {3050000, Kind::KeyUp, 30},
        {3050000, Kind::Type, 48},      {3100000, Kind::KeyUp, 48}, {4250000, Kind::Port, 224},
        {5000000, Kind::Screenshot, 0}, {5000000, Kind::State, 0},  {9000001, Kind::Close, 0},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].micros, expected[i].micros) << i;
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        if (expected[i].code) {
            EXPECT_EQ(events[i].makeCode, expected[i].code) << i;
        }
    }
    EXPECT_EQ(events[4].character, 'A');
    EXPECT_EQ(events[6].character, 'b');
    ASSERT_TRUE(events[9].path);
    EXPECT_EQ(*events[9].path, "shot.png");
}

TEST(Script, KeyNamesCoverLettersDigitsPunctuationAndFunctionKeys) {
    struct Case {
        const char* name;
        int code;
    };
    for (Case c : {Case{"A", 30},     Case{"a", 30},         Case{"M", 50},   Case{"0", 11},   Case{"9", 10},
                   Case{"F1", 59},    Case{"F10", 68},       Case{"F11", 87}, Case{"F12", 88}, Case{"Space", 57},
                   Case{"Escape", 1}, Case{"Backspace", 14}, Case{"Tab", 15}, Case{"Up", 72},  Case{"Down", 80},
                   Case{"Right", 77}, Case{"-", 12},         Case{"/", 53},   Case{",", 51},   Case{";", 39}}) {
        auto events = parseScript(std::string("at 0 down ") + c.name + "\n", "s");
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].makeCode, c.code) << c.name;
    }
}

TEST(Script, AMalformedLineIsNamedWithWhatIsWrong) {
    struct Case {
        const char* line;
        const char* message;
    };
    for (Case c : {
             Case{"tap Enter", "s:2: expected 'at TIME ACTION'"},
             Case{"at", "s:2: missing time"},
             Case{"at soon tap Enter", "s:2: bad time 'soon'"},
             Case{"at -1 tap Enter", "s:2: bad time '-1'"},
             Case{"at 1.0", "s:2: missing action"},
             Case{"at 1.0 jump", "s:2: unknown action 'jump'"},
             Case{"at 1.0 tap", "s:2: missing key name"},
             Case{"at 1.0 tap Hyper", "s:2: unknown key 'Hyper'"},
             Case{"at 1.0 tap Enter Enter", "s:2: unexpected 'Enter'"},
             Case{"at 1.0 type ANNA", "s:2: 'type' needs a quoted text"},
             Case{"at 1.0 type \"ANNA", "s:2: the text after 'type' has no closing quote"},
             Case{"at 1.0 type \"\xc3\xa9\"", "s:2: 'type' cannot type the character"},
             Case{"at 1.0 port 256", "s:2: 'port' needs a byte value 0 to 255"},
             Case{"at 1.0 screenshot", "s:2: 'screenshot' needs a file name"},
             Case{"at 1.0 close now", "s:2: unexpected 'now'"},
             Case{"at 1.0 tap \x1b[2J", "s:2: a key name is printable text, not '\\x1B[2J'"},
             Case{"at 1.0 tap \xc3\xa9", "s:2: a key name is printable text, not '\\xC3\\xA9'"},
             Case{"at 1\x07 tap Enter", "s:2: bad time '1\\x07'"},
             Case{"at 1.0 jump\x08\x08", "s:2: unknown action 'jump\\x08\\x08'"},
             Case{"at 1.0 close \\now", "s:2: unexpected '\\\\now'"},
         }) {
        try {
            parseScript(std::string("at 0 tap Enter\n") + c.line + "\nat 5 close\n", "s");
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// A message shows a line's text as printable characters, cut short, and no
// byte that is not printable text names a key.
TEST(Script, MessagesShowTheLineAsShortPrintableText) {
    auto messageOf = [](const std::string& line) {
        try {
            parseScript(line + "\n", "s");
        } catch (const ScriptError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(messageOf(std::string("at 1.0 tap \0", 12)), "s:1: a key name is printable text, not '\\x00'");
    EXPECT_EQ(messageOf(std::string("at 1.0 type \"\0\"", 15)), "s:1: 'type' cannot type the character '\\x00'");

    std::string huge = messageOf("at 1.0 tap " + std::string(10 << 20, 'K'));
    EXPECT_EQ(huge, "s:1: unknown key '" + std::string(80, 'K') + "...'");
    std::string controls = messageOf("at 1.0 jump " + std::string(200, '\x1b'));
    EXPECT_LT(controls.size(), 80u * 4 + 40);
    EXPECT_EQ(controls.find('\x1b'), std::string::npos) << controls;
}

TEST(Script, SecondsAreDecimalNumbers) {
    int64_t micros = 0;
    EXPECT_TRUE(parseSeconds("2.05", micros));
    EXPECT_EQ(micros, 2050000);
    EXPECT_TRUE(parseSeconds(".5", micros));
    EXPECT_EQ(micros, 500000);
    EXPECT_TRUE(parseSeconds("7", micros));
    EXPECT_EQ(micros, 7000000);
    for (const char* bad : {"", ".", "1e3", "1.2.3", "+1", "12s", "999999999999"})
        EXPECT_FALSE(parseSeconds(bad, micros)) << bad;
}

}  // namespace
}  // namespace tumbrill
