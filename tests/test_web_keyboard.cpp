// SPDX-License-Identifier: MIT
// The page's key events as the game sees them: KeyboardEvent.code through
// the key table to port bytes, KeyboardEvent.key into key-buffer entries in
// the PC's character set, and which keys the page keeps from the browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "backends/web/web_keyboard.h"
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

TEST(WebKeyboard, AKeyThePcLacksStillTypesItsCharacter) {
    WebKeyboard keyboard;
    keyboard.keyDown(plain("IntlRo", "/"));
    std::vector<KeyStroke> entries = takeAll(keyboard);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].character, '/');
    EXPECT_EQ(entries[0].scanCode, 0);
    EXPECT_EQ(keyboard.port(), 0);
}

}  // namespace
}  // namespace tumbrill
