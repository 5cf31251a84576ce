// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/headless/script.h"
#include "support/test_support.h"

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
        {2050000, Kind::KeyUp, 28},     {3000000, Kind::Type, 0},   {4250000, Kind::Port, 224},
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
    ASSERT_TRUE(events[4].text);
    EXPECT_EQ(*events[4].text, "Ab");
    ASSERT_TRUE(events[6].text);
    EXPECT_EQ(*events[6].text, "shot.png");
    EXPECT_EQ(events[6].line, 8u);
}

// What a headless run's keyboard shows, poll by poll: each change of the
// port byte and each key taken from the buffer, with its virtual time.
std::vector<std::string> keyboardSeen(const std::string& script, int64_t untilMicros) {
    HeadlessOptions options;
    options.script = parseScript(script, "s");
    HeadlessPlatform machine(std::move(options));
    std::vector<std::string> seen;
    int last = -1;
    while (machine.virtualMicros() < untilMicros) {
        int port = machine.readPort();
        if (port != last) seen.push_back(std::to_string(machine.virtualMicros()) + " port " + std::to_string(port));
        last = port;
        KeyStroke key{};
        while (machine.takeKey(key))
            seen.push_back(std::to_string(machine.virtualMicros()) + " key " + std::to_string(key.character));
    }
    return seen;
}

// A typed text is one event however long, and taps its characters 0.05 s
// apart as they come due: a run sees the same as with one `type` line a
// character, each 0.05 s after the one before, among other events at the
// very same times, before and after them in the script.
TEST(Script, ATypedTextTapsItsCharactersAsOneLineACharacterWould) {
    std::mt19937 random(865);
    const std::string CHARACTERS = "AbZ09 ,.-";
    for (int round = 0; round < 50; ++round) {
        std::string text;
        for (size_t n = 1 + random() % 12; n > 0; --n) text += CHARACTERS[random() % CHARACTERS.size()];
        const int64_t start = 100000 + static_cast<int64_t>(random() % 20) * 10000;
        std::string before, after;
        for (int i = 0; i < 6; ++i) {
            // At the typed keys' own times, or between them.
            int64_t at = start + static_cast<int64_t>(random() % (2 * text.size() + 2)) * 25000;
            std::string line = "at " + std::to_string(at / 1e6) + " port " + std::to_string(random() % 216) + "\n";
            (random() % 2 ? before : after) += line;
        }
        std::string oneLine = "at " + std::to_string(start / 1e6) + " type \"" + text + "\"\n";
        std::string lineByLine;
        for (size_t k = 0; k < text.size(); ++k)
            lineByLine +=
                "at " + std::to_string((start + static_cast<int64_t>(k) * 50000) / 1e6) + " type \"" + text[k] + "\"\n";
        const int64_t until = start + static_cast<int64_t>(text.size() + 3) * 50000;
        EXPECT_EQ(keyboardSeen(before + oneLine + after, until), keyboardSeen(before + lineByLine + after, until))
            << before + oneLine + after;
    }
    EXPECT_EQ(parseScript("at 1 type \"" + std::string(100000, 'x') + "\"\n", "s").size(), 1u);
}

// A long typed text costs a few bytes a character, as the rest of a script
// does: a megabyte of it is one event, and the run keeps only the text.
TEST(Script, ALongTypedTextIsHeldAsItsText) {
    const std::string text(1 << 20, 'q');
    std::vector<ScriptEvent> events = parseScript("at 1 type \"" + text + "\"\nat 1.2 port 5\n", "s");
    ASSERT_EQ(events.size(), 2u);
    ASSERT_TRUE(events[0].text);
    EXPECT_EQ(*events[0].text, text);
    EXPECT_EQ(events[0].kind, Kind::Type);
    EXPECT_EQ(events[1].kind, Kind::Port);
    EXPECT_LE(sizeof(ScriptEvent), 48u);
}

// A run with 8 MiB of typed text takes memory for the text, not for an event
// a character: its peak stays far below the gigabyte that one event per
// key would take.
TEST(Script, ARunTypingEightMebibytesStaysSmall) {
    test::ScratchFolder folder;
    test::writeFile(folder / "typing.txt", "at 0.5 type \"" + std::string(8 << 20, 'a') + "\"\nat 2 close\n");
    test::RunResult r = test::runProgram({"--headless", "--script", "typing.txt"}, folder.path());
    EXPECT_EQ(r.status, 0) << r.err;
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "peak resident size in KiB";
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
