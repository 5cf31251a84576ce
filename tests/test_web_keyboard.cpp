// SPDX-License-Identifier: MIT
// The page's key events as the game sees them: KeyboardEvent.code through
// the key table to port bytes, KeyboardEvent.key into key-buffer entries in
// the PC's character set, and which keys the page keeps from the browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "backends/web/web_keyboard.h"
#include "platform/key_port.h"
#include "platform/keys.h"
#include "support/key_strokes.h"

namespace tumbrill {
namespace {

using test::takeAll;

struct KeyCase {
    WebKeyEvent event;
    int makeCode;                    // on the port after the key down
    std::optional<KeyStroke> entry;  // in the key buffer
    bool browserKeepsKey;
};

WebKeyEvent plain(const char* code, const char* key) { return WebKeyEvent{code, key}; }
WebKeyEvent shifted(const char* code, const char* key) { return WebKeyEvent{code, key, true}; }
WebKeyEvent ctrl(const char* code, const char* key) { return WebKeyEvent{code, key, false, true}; }

const KeyCase KEY_CASES[] = {
    {plain("KeyA", "a"), 30, KeyStroke{'a', 30}, false},
    {shifted("KeyA", "A"), 30, KeyStroke{'A', 30}, false},
    {plain("KeyP", "p"), 25, KeyStroke{'p', 25}, false},
    {plain("KeyQ", "q"), 16, KeyStroke{'q', 16}, false},
    {plain("KeyZ", "z"), 44, KeyStroke{'z', 44}, false},
    // A French keyboard: the key in Q's place types "a", and the game sees
    // what was typed with the place's scan code, as the BIOS would.
    {plain("KeyQ", "a"), 16, KeyStroke{'a', 16}, false},
    {plain("Digit1", "1"), 2, KeyStroke{'1', 2}, false},
    {plain("Digit0", "0"), 11, KeyStroke{'0', 11}, false},
    {shifted("Digit1", "!"), 2, KeyStroke{'!', 2}, false},
    {plain("Space", " "), 57, KeyStroke{' ', 57}, false},
    {plain("Enter", "Enter"), 28, KeyStroke{13, 28}, false},
    {plain("NumpadEnter", "Enter"), 28, KeyStroke{13, 28}, false},
    {plain("Escape", "Escape"), 1, KeyStroke{27, 1}, false},
    {plain("Backspace", "Backspace"), 14, KeyStroke{8, 14}, false},
    {plain("Tab", "Tab"), 15, KeyStroke{9, 15}, false},
    {plain("ArrowUp", "ArrowUp"), 72, KeyStroke{0, 72}, false},
    {plain("ArrowDown", "ArrowDown"), 80, KeyStroke{0, 80}, false},
    {plain("ArrowLeft", "ArrowLeft"), 75, KeyStroke{0, 75}, false},
    {plain("ArrowRight", "ArrowRight"), 77, KeyStroke{0, 77}, false},
    {plain("PageDown", "PageDown"), 81, KeyStroke{0, 81}, false},
    // The keypad types digits with Num Lock on and is a cursor pad without.
    {plain("Numpad8", "8"), 72, KeyStroke{'8', 72}, false},
    {plain("Numpad8", "ArrowUp"), 72, KeyStroke{0, 72}, false},
    {plain("NumpadAdd", "+"), 78, KeyStroke{'+', 78}, false},
    // Code page 437 for what has a code there; nothing for what has none.
    {plain("Semicolon", "\xC3\xB6"), 39, KeyStroke{0x94, 39}, false},  // ö
    {plain("Semicolon", "\xE2\x82\xAC"), 39, std::nullopt, false},     // €
    {plain("BracketLeft", "Dead"), 26, std::nullopt, false},
    // Ctrl+letter gives the control character; Ctrl combinations stay the
    // browser's, and so do the function keys.
    {ctrl("KeyC", "c"), 46, KeyStroke{3, 46}, true},
    {ctrl("KeyR", "r"), 19, KeyStroke{18, 19}, true},
    {plain("F1", "F1"), 59, KeyStroke{0, 59}, true},
    {plain("F5", "F5"), 63, KeyStroke{0, 63}, true},
    {plain("F12", "F12"), 88, KeyStroke{0, 88}, true},
    // Modifiers reach the port only.
    {plain("ShiftLeft", "Shift"), 42, std::nullopt, false},
    {ctrl("ControlLeft", "Control"), 29, std::nullopt, true},
};

TEST(WebKeyboard, KeyDownGivesThePortByteTheEntryAndWhetherTheBrowserKeepsIt) {
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(std::string(c.event.code) + " " + std::string(c.event.key));
        WebKeyboard keyboard;
        WebKeyOutcome outcome = keyboard.keyDown(c.event);
        EXPECT_EQ(keyboard.port(), c.makeCode);
        EXPECT_EQ(outcome.browserKeepsKey, c.browserKeepsKey);
        EXPECT_FALSE(outcome.toggleFullscreen);
        std::vector<KeyStroke> entries = takeAll(keyboard);
        ASSERT_EQ(entries.size(), c.entry ? 1u : 0u);
        if (c.entry) {
            EXPECT_EQ(entries[0].character, c.entry->character);
            EXPECT_EQ(entries[0].scanCode, c.entry->scanCode);
        }
        keyboard.keyUp(c.event);
        EXPECT_EQ(keyboard.port(), c.makeCode + 128);
    }
}

TEST(WebKeyboard, EveryKeyOfTheTableHasACode) {
    // Each key the game knows can be reached from the page: the codes of
    // the keys, turned back into HID usages, cover the whole key table.
    const char* codes[] = {"Escape",        "Minus",         "Equal",          "Backspace",
                           "Tab",           "BracketLeft",   "BracketRight",   "Enter",
                           "ControlLeft",   "Semicolon",     "Quote",          "Backquote",
                           "ShiftLeft",     "Backslash",     "Comma",          "Period",
                           "Slash",         "ShiftRight",    "NumpadMultiply", "AltLeft",
                           "Space",         "CapsLock",      "NumpadSubtract", "NumpadAdd",
                           "NumLock",       "ScrollLock",    "Numpad0",        "Numpad1",
                           "Numpad2",       "Numpad3",       "Numpad4",        "Numpad5",
                           "Numpad6",       "Numpad7",       "Numpad8",        "Numpad9",
                           "NumpadDecimal", "IntlBackslash", "NumpadEnter",    "NumpadDivide",
                           "ControlRight",  "AltRight",      "Home",           "ArrowUp",
                           "PageUp",        "ArrowLeft",     "ArrowRight",     "End",
                           "ArrowDown",     "PageDown",      "Insert",         "Delete"};
    std::vector<int> usages;
    for (const char* code : codes) usages.push_back(hidUsageOfCode(code));
    for (char c = 'A'; c <= 'Z'; ++c) usages.push_back(hidUsageOfCode(std::string("Key") + c));
    for (char c = '0'; c <= '9'; ++c) usages.push_back(hidUsageOfCode(std::string("Digit") + c));
    for (int n = 1; n <= 12; ++n) usages.push_back(hidUsageOfCode("F" + std::to_string(n)));
    for (int usage = 0; usage < 256; ++usage) {
        if (const KeyInfo* key = findKeyByHidUsage(usage)) {
            EXPECT_NE(std::find(usages.begin(), usages.end(), usage), usages.end()) << key->name;
        }
    }
    for (const char* unknown : {"", "Key", "KeyAB", "Digit", "F0", "F13", "F1x", "MediaPlayPause", "Fn"})
        EXPECT_EQ(hidUsageOfCode(unknown), 0) << unknown;
}

TEST(WebKeyboard, AltEnterTogglesFullscreenAndStaysAwayFromTheGame) {
    WebKeyboard keyboard;
    keyboard.keyDown(plain("AltLeft", "Alt"));
    WebKeyEvent altEnter{"Enter", "Enter", false, false, true};
    WebKeyOutcome outcome = keyboard.keyDown(altEnter);
    EXPECT_TRUE(outcome.toggleFullscreen);
    EXPECT_FALSE(outcome.browserKeepsKey);
    EXPECT_EQ(keyboard.port(), 56);  // Alt's make code: Enter never reached the port
    altEnter.repeat = true;
    EXPECT_FALSE(keyboard.keyDown(altEnter).toggleFullscreen);
    EXPECT_TRUE(keyboard.keyUp(altEnter));
    EXPECT_EQ(keyboard.port(), 56);
    EXPECT_TRUE(takeAll(keyboard).empty());
    // The next Enter is the game's again.
    keyboard.keyDown(plain("Enter", "Enter"));
    EXPECT_EQ(keyboard.port(), 28);
}

TEST(WebKeyboard, AReplaysControlsAreTheWindowsKeysAndPPausesToo) {
    const std::pair<std::string_view, std::optional<ReplayKey>> cases[] = {
        {"Space", ReplayKey::Pause},     {"KeyP", ReplayKey::Pause},       {"ArrowRight", ReplayKey::Step},
        {"ArrowUp", ReplayKey::Faster},  {"ArrowDown", ReplayKey::Slower}, {"PageDown", ReplayKey::Next},
        {"PageUp", ReplayKey::Previous}, {"Home", ReplayKey::Restart},     {"Escape", ReplayKey::Stop},
        {"ArrowLeft", std::nullopt},     {"Enter", std::nullopt},          {"KeyQ", std::nullopt},
    };
    for (const auto& [code, key] : cases) EXPECT_EQ(replayKeyOfCode(code), key) << code;
}

TEST(WebKeyboard, TheBufferHoldsFifteenEntriesAndDropsTheRest) {
    WebKeyboard keyboard;
    for (int i = 0; i < KEY_BUFFER_SIZE + 5; ++i) keyboard.keyDown(plain("KeyA", "a"));
    EXPECT_EQ(takeAll(keyboard).size(), static_cast<size_t>(KEY_BUFFER_SIZE));
}

// The touch pad's name field hands the game a word's characters one by one,
// each once the game has looked for a key and found none.
TEST(WebKeyboard, TheGameHasWaitedForAKeyOnceItFoundNone) {
    WebKeyboard keyboard;
    KeyStroke key;
    EXPECT_FALSE(keyboard.waitedForKey());
    EXPECT_FALSE(keyboard.take(key));
    EXPECT_TRUE(keyboard.waitedForKey());
    keyboard.keyDown(plain("KeyA", "a"));
    EXPECT_FALSE(keyboard.waitedForKey()) << "a key typed is still waiting";
    EXPECT_TRUE(keyboard.take(key));
    EXPECT_FALSE(keyboard.waitedForKey()) << "the game found a key";
    EXPECT_FALSE(keyboard.take(key));
    EXPECT_TRUE(keyboard.waitedForKey());
}

TEST(WebKeyboard, AKeyThePcLacksStillTypesItsCharacter) {
    WebKeyboard keyboard;
    keyboard.keyDown(plain("IntlRo", "/"));
    std::vector<KeyStroke> entries = takeAll(keyboard);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].character, '/');
    EXPECT_EQ(entries[0].scanCode, 0);
    EXPECT_EQ(keyboard.port(), 0);
}

// The page's responsive keys are the desktop's: random runs of key downs
// (repeats too), key ups, the game's reads and its turns to other screens,
// given to the page's keyboard as KeyboardEvent codes and to the desktop's
// key port as the make codes the window's keyboard puts there, read alike
// at every step, in both modes. The first run that differs is printed.
struct PortCase {
    const char* code;
    const char* key;
    uint8_t makeCode;
};

const PortCase PORT_KEYS[] = {
    {"ArrowLeft", "ArrowLeft", 75},
    {"ArrowRight", "ArrowRight", 77},
    {"ArrowUp", "ArrowUp", 72},
    {"ArrowDown", "ArrowDown", 80},
    {"KeyP", "p", 25},
    {"KeyQ", "q", 16},
    {"Enter", "Enter", 28},
    {"ShiftLeft", "Shift", 42},
    {"Space", " ", 57},
};
const Controls CONTROLS[] = {Controls::Menu,      Controls::Play,  Controls::Demo,
                             Controls::NameEntry, Controls::YesNo, Controls::AnyKey};

TEST(WebKeyboard, ResponsiveKeysHoldTapsAsTheDesktopsKeyPortDoes) {
    std::mt19937 random(20270104);
    for (int run = 0; run < 400; ++run) {
        bool responsive = run % 4 != 0;
        WebKeyboard page;
        KeyPort desktop;
        page.holdTaps(responsive);
        desktop.holdTaps(responsive);
        std::string steps = responsive ? "responsive:" : "default:";
        bool same = true;
        for (int step = 0; step < 60 && same; ++step) {
            int what = static_cast<int>(random() % 10);
            const PortCase& key = PORT_KEYS[random() % std::size(PORT_KEYS)];
            if (what < 3) {
                bool repeat = what == 2;
                page.keyDown(WebKeyEvent{key.code, key.key, false, false, false, false, repeat});
                desktop.put(key.makeCode);
                steps += std::string(repeat ? " repeat " : " down ") + key.code;
            } else if (what < 5) {
                page.keyUp(WebKeyEvent{key.code, key.key});
                desktop.put(static_cast<uint8_t>(key.makeCode + 128));
                steps += std::string(" up ") + key.code;
            } else if (what < 9) {
                uint8_t read = page.read(), expected = desktop.read();
                steps += " read=" + std::to_string(read);
                same = read == expected;
            } else {
                Controls controls = CONTROLS[random() % std::size(CONTROLS)];
                page.useControls(controls);
                desktop.useControls(controls);
                steps += " controls" + std::to_string(static_cast<int>(controls));
            }
            same = same && page.port() == desktop.peek() && page.holdsMore() == desktop.holdsMore();
        }
        ASSERT_TRUE(same) << "the page's port differs from the desktop's after:" << steps;
    }
}

// A tap whose press and release both come before the game looks: the
// default keys show only its release, the responsive ones its press first;
// switching while a tap waits shows the newest byte, as a new screen does.
TEST(WebKeyboard, ResponsiveKeysKeepATapUntilTheGameReadsIt) {
    for (bool responsive : {false, true}) {
        SCOPED_TRACE(responsive ? "responsive" : "default");
        WebKeyboard keyboard;
        keyboard.holdTaps(responsive);
        keyboard.useControls(Controls::Play);
        keyboard.keyDown(plain("ArrowLeft", "ArrowLeft"));
        keyboard.keyUp(plain("ArrowLeft", "ArrowLeft"));
        EXPECT_EQ(keyboard.read(), responsive ? 75 : 75 + 128);
        EXPECT_EQ(keyboard.read(), 75 + 128);
    }
    WebKeyboard keyboard;
    keyboard.holdTaps(true);
    keyboard.useControls(Controls::Play);
    keyboard.keyDown(plain("ArrowLeft", "ArrowLeft"));
    keyboard.keyUp(plain("ArrowLeft", "ArrowLeft"));
    keyboard.holdTaps(false);
    EXPECT_EQ(keyboard.read(), 75 + 128);
    // Typed keys' screens take no held taps.
    keyboard.holdTaps(true);
    keyboard.useControls(Controls::NameEntry);
    keyboard.keyDown(plain("KeyA", "a"));
    keyboard.keyUp(plain("KeyA", "a"));
    EXPECT_EQ(keyboard.read(), 30 + 128);
}

}  // namespace
}  // namespace tumbrill
