// SPDX-License-Identifier: MIT
// The port as the back ends fill it: the newest byte, or with taps held, a
// make code kept until the game has read it once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_port.h"

namespace tumbrill {
namespace {

// A sequence of bytes put ("p75") and reads ("r"); the reads' results.
std::vector<int> play(KeyPort& port, const std::vector<std::string>& steps) {
    std::vector<int> reads;
    for (const std::string& step : steps) {
        if (step == "r") reads.push_back(port.read());
        else port.put(static_cast<uint8_t>(std::stoi(step.substr(1))));
    }
    return reads;
}

struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<int> plain;  // what the reads see without holding taps
    std::vector<int> held;   // and with
};

const Case CASES[] = {
    {"a tap between two reads", {"r", "p75", "p203", "r", "r"}, {0, 203, 203}, {0, 75, 203}},
    {"a held key", {"p80", "r", "p80", "r", "p208", "r"}, {80, 80, 208}, {80, 80, 208}},
    {"auto-repeat of an unread key", {"p80", "p80", "p80", "r", "r"}, {80, 80}, {80, 80}},
    {"two taps between two reads", {"p75", "p203", "p77", "p205", "r", "r", "r"}, {205, 205, 205}, {75, 77, 205}},
    {"a release after a read", {"p72", "r", "p200", "r"}, {72, 200}, {72, 200}},
    {"a new key while one is held", {"p75", "r", "p77", "p203", "r", "r"}, {75, 203, 203}, {75, 77, 203}},
    {"a prefix byte behind an unread key", {"p72", "p224", "r", "r"}, {224, 224}, {72, 224}},
};

TEST(KeyPort, HeldTapsCountOnceAndNothingElseChanges) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        KeyPort plain;
        EXPECT_EQ(play(plain, c.steps), c.plain);
        KeyPort held;
        held.holdTaps(true);
        EXPECT_EQ(play(held, c.steps), c.held);
    }
}

// Taps are held only on screens that read the port, and never from one
// screen into the next.
TEST(KeyPort, HeldTapsStayOnTheirScreen) {
    KeyPort port;
    port.holdTaps(true);
    port.useControls(Controls::Play);
    port.put(16);  // Q tapped in a game, not read
    port.put(144);
    port.useControls(Controls::NameEntry);
    EXPECT_EQ(port.read(), 144);
    port.put(21);  // Y typed for a name
    port.put(149);
    EXPECT_EQ(port.read(), 149);
    port.put(80);  // Down tapped twice
    port.put(208);
    port.put(80);
    port.put(208);
    port.useControls(Controls::Play);
    EXPECT_EQ(port.read(), 208);
    port.put(75);  // and in the new game, held again
    port.put(203);
    EXPECT_EQ(port.read(), 75);
    EXPECT_EQ(port.read(), 203);
}

// Bytes put in a game and not read when the screen changes: the port then
// shows the newest of them, as it does without held taps, and nothing that
// waited behind a make code comes forward later (Q and Down tapped in a
// game must not move the menu that Q's quit leads to).
TEST(KeyPort, AScreenChangeDropsEveryByteThatWaitedAndShowsTheNewest) {
    struct Change {
        const char* what;
        std::vector<std::string> putInAGame;
        Controls next;
        std::vector<int> reads;  // on the next screen
    };
    const Change changes[] = {
        {"Q and Down tapped, then the menu", {"p16", "p144", "p80", "p208"}, Controls::Menu, {208, 208, 208}},
        {"Q, then Down tapped twice, then the menu",
         {"p16", "p144", "p80", "p208", "p80", "p208"},
         Controls::Menu,
         {208, 208, 208}},
        {"Q tapped and Down still held, then the menu", {"p16", "p144", "p80"}, Controls::Menu, {80, 80}},
        {"Q and Right tapped, then a name", {"p16", "p144", "p77", "p205"}, Controls::NameEntry, {205, 205}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        KeyPort port;
        port.holdTaps(true);
        port.useControls(Controls::Play);
        play(port, c.putInAGame);
        port.useControls(c.next);
        std::vector<std::string> reads(c.reads.size(), "r");
        EXPECT_EQ(play(port, reads), c.reads);
        EXPECT_FALSE(port.holdsMore());
    }
}

TEST(KeyPort, PeekingIsNoRead) {
    KeyPort port;
    port.holdTaps(true);
    port.put(75);
    port.put(203);
    EXPECT_EQ(port.peek(), 75);
    EXPECT_EQ(port.peek(), 75);
    EXPECT_EQ(port.read(), 75);
    EXPECT_EQ(port.peek(), 203);
}

TEST(KeyPort, AFloodOfTapsKeepsTheNewest) {
    KeyPort port;
    port.holdTaps(true);
    port.put(2);
    for (int i = 0; i < 100; ++i) {
        port.put(static_cast<uint8_t>(3 + i % 2));
        port.put(static_cast<uint8_t>(3 + i % 2 + 128));
    }
    std::vector<int> reads;
    for (int i = 0; i < 200; ++i) reads.push_back(port.read());
    EXPECT_EQ(reads.front(), 2);
    EXPECT_EQ(reads.back(), 4 + 128);  // the last byte put stands
}

}  // namespace
}  // namespace tumbrill
