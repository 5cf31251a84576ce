// SPDX-License-Identifier: MIT
// The window's keys as the game sees them: port bytes, key-buffer entries
// and the typed characters in the PC's character set.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "backends/sdl/sdl_keyboard.h"
#include "platform/key_port.h"
#include "platform/keys.h"
#include "platform/utf8_to_cp437.h"
#include "support/key_strokes.h"

namespace tumbrill {
namespace {

using test::takeAll;

// The keycode a key has on a US layout.
SDL_Keycode usKeycode(int hidUsage) {
    // SDL numbers the scancodes of A to Z in one run, as ASCII does the letters, so the distance
    // from A carries over: C is 2 past A, and SDLK_a + 2 is 'c'.
    if (hidUsage >= SDL_SCANCODE_A && hidUsage <= SDL_SCANCODE_Z) return SDLK_a + (hidUsage - SDL_SCANCODE_A);
    if (hidUsage >= SDL_SCANCODE_1 && hidUsage <= SDL_SCANCODE_9) return SDLK_1 + (hidUsage - SDL_SCANCODE_1);
    // Zero needs a case of its own: its scancode comes after that of 9, while the character '0'
    // comes before '1', so the sum used for 1 to 9 would not reach it.
    switch (hidUsage) {
        case SDL_SCANCODE_0: return SDLK_0;
        case SDL_SCANCODE_RETURN: return SDLK_RETURN;
        case SDL_SCANCODE_ESCAPE: return SDLK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return SDLK_BACKSPACE;
        case SDL_SCANCODE_TAB: return SDLK_TAB;
        case SDL_SCANCODE_SPACE: return SDLK_SPACE;
        // Keys with no character, such as arrows, function keys and Shift, have as keycode their
        // scancode with a marker bit set, which keeps them apart from character keycodes.
        // Punctuation keys land here too and get no character, so a test that needs one passes its
        // label to keysym().
        default: return SDL_SCANCODE_TO_KEYCODE(hidUsage);
    }
}

// A label of 0 means the US one. The scancode says where the key sits and the label what the
// layout calls it, so passing both lets a test put the two at odds, as the SdlKeysByLabel tests
// do.
SDL_Keysym keysym(int hidUsage, Uint16 mod = KMOD_NONE, SDL_Keycode label = 0) {
    SDL_Keysym key{};
    key.scancode = static_cast<SDL_Scancode>(hidUsage);
    key.sym = label ? label : usKeycode(hidUsage);
    key.mod = mod;
    return key;
}

// The keyboard with its port and key buffer.
struct TestKeyboard {
    // The port and the bindings must stay declared above the keyboard: members are initialised in
    // the order they are declared, and the keyboard is built from both.
    KeyPort keyPort;
    Bindings bindings;
    SdlKeyboard keys{keyPort, bindings};

    WindowKey keyDown(const SDL_Keysym& key, bool repeat) { return keys.keyDown(key, repeat); }
    void keyUp(const SDL_Keysym& key) { keys.keyUp(key); }
    void textInput(const char* utf8) { keys.textInput(utf8); }
    uint8_t port() const { return keyPort.peek(); }
    bool take(KeyStroke& key) { return keyPort.take(key); }
};

// One key press and what must come of it. The make code is the byte on the port while the key is
// down, and the same plus 128 is its release. An entry of nullopt means that the key reaches the
// port but puts nothing in the key buffer.
struct KeyCase {
    const char* name;
    int hidUsage;
    Uint16 mod;
    const char* text;  // what SDL sends after the key down, if anything
    int makeCode;
    bool extended;
    std::optional<KeyStroke> entry;
};

// Where a row has text, the character of its entry is that text; where it has none, as for Enter
// or the arrows, the entry must come from the key down alone. Make codes are not unique: Up and
// Keypad 8 both give 72, and only the extended flag tells them apart. F11 is 87 and does not
// follow on from the 68 of F10. The defaults test further down runs this same table, so a new row
// is checked there too.
const KeyCase KEY_CASES[] = {
    {"A", SDL_SCANCODE_A, KMOD_NONE, "a", 30, false, KeyStroke{'a', 30}},
    {"Shift+A", SDL_SCANCODE_A, KMOD_LSHIFT, "A", 30, false, KeyStroke{'A', 30}},
    {"Q", SDL_SCANCODE_Q, KMOD_NONE, "q", 16, false, KeyStroke{'q', 16}},
    {"P", SDL_SCANCODE_P, KMOD_NONE, "p", 25, false, KeyStroke{'p', 25}},
    {"L", SDL_SCANCODE_L, KMOD_NONE, "l", 38, false, KeyStroke{'l', 38}},
    {"Z", SDL_SCANCODE_Z, KMOD_NONE, "z", 44, false, KeyStroke{'z', 44}},
    {"M", SDL_SCANCODE_M, KMOD_NONE, "m", 50, false, KeyStroke{'m', 50}},
    {"1", SDL_SCANCODE_1, KMOD_NONE, "1", 2, false, KeyStroke{'1', 2}},
    {"9", SDL_SCANCODE_9, KMOD_NONE, "9", 10, false, KeyStroke{'9', 10}},
    {"0", SDL_SCANCODE_0, KMOD_NONE, "0", 11, false, KeyStroke{'0', 11}},
    {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, nullptr, 28, false, KeyStroke{13, 28}},
    {"Escape", SDL_SCANCODE_ESCAPE, KMOD_NONE, nullptr, 1, false, KeyStroke{27, 1}},
    {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, nullptr, 14, false, KeyStroke{8, 14}},
    {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, nullptr, 15, false, KeyStroke{9, 15}},
    {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, " ", 57, false, KeyStroke{' ', 57}},
    {"Up", SDL_SCANCODE_UP, KMOD_NONE, nullptr, 72, true, KeyStroke{0, 72}},
    {"Down", SDL_SCANCODE_DOWN, KMOD_NONE, nullptr, 80, true, KeyStroke{0, 80}},
    {"Left", SDL_SCANCODE_LEFT, KMOD_NONE, nullptr, 75, true, KeyStroke{0, 75}},
    {"Right", SDL_SCANCODE_RIGHT, KMOD_NONE, nullptr, 77, true, KeyStroke{0, 77}},
    {"Home", SDL_SCANCODE_HOME, KMOD_NONE, nullptr, 71, true, KeyStroke{0, 71}},
    {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, nullptr, 83, true, KeyStroke{0, 83}},
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, nullptr, 59, false, KeyStroke{0, 59}},
    {"F2", SDL_SCANCODE_F2, KMOD_NONE, nullptr, 60, false, KeyStroke{0, 60}},
    {"F3", SDL_SCANCODE_F3, KMOD_NONE, nullptr, 61, false, KeyStroke{0, 61}},
    {"F4", SDL_SCANCODE_F4, KMOD_NONE, nullptr, 62, false, KeyStroke{0, 62}},
    {"F5", SDL_SCANCODE_F5, KMOD_NONE, nullptr, 63, false, KeyStroke{0, 63}},
    {"F6", SDL_SCANCODE_F6, KMOD_NONE, nullptr, 64, false, KeyStroke{0, 64}},
    {"F7", SDL_SCANCODE_F7, KMOD_NONE, nullptr, 65, false, KeyStroke{0, 65}},
    {"F8", SDL_SCANCODE_F8, KMOD_NONE, nullptr, 66, false, KeyStroke{0, 66}},
    {"F9", SDL_SCANCODE_F9, KMOD_NONE, nullptr, 67, false, KeyStroke{0, 67}},
    {"F10", SDL_SCANCODE_F10, KMOD_NONE, nullptr, 68, false, KeyStroke{0, 68}},
    {"F11", SDL_SCANCODE_F11, KMOD_NONE, nullptr, 87, false, KeyStroke{0, 87}},
    {"F12 (screenshot)", SDL_SCANCODE_F12, KMOD_NONE, nullptr, 88, false, std::nullopt},
    {"Keypad 8, Num Lock on", SDL_SCANCODE_KP_8, KMOD_NUM, "8", 72, false, KeyStroke{'8', 72}},
    {"Keypad 8, Num Lock off", SDL_SCANCODE_KP_8, KMOD_NONE, nullptr, 72, false, KeyStroke{0, 72}},
    {"Keypad 7", SDL_SCANCODE_KP_7, KMOD_NUM, "7", 71, false, KeyStroke{'7', 71}},
    {"Keypad 3", SDL_SCANCODE_KP_3, KMOD_NUM, "3", 81, false, KeyStroke{'3', 81}},
    {"Keypad 0, Num Lock off", SDL_SCANCODE_KP_0, KMOD_NONE, nullptr, 82, false, KeyStroke{0, 82}},
    {"Keypad .", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, ".", 83, false, KeyStroke{'.', 83}},
    {"Keypad -", SDL_SCANCODE_KP_MINUS, KMOD_NONE, "-", 74, false, KeyStroke{'-', 74}},
    {"Keypad +", SDL_SCANCODE_KP_PLUS, KMOD_NONE, "+", 78, false, KeyStroke{'+', 78}},
    {"Keypad *", SDL_SCANCODE_KP_MULTIPLY, KMOD_NONE, "*", 55, false, KeyStroke{'*', 55}},
    {"Keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, nullptr, 28, true, KeyStroke{13, 28}},
    {"Left Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, nullptr, 42, false, std::nullopt},
    {"Left Ctrl alone", SDL_SCANCODE_LCTRL, KMOD_LCTRL, nullptr, 29, false, std::nullopt},
    {"Caps Lock alone", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, nullptr, 58, false, std::nullopt},
};

TEST(SdlKeys, EveryKeyGivesItsMakeCodeReleaseCodeAndBufferEntry) {
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(c.name);
        const KeyInfo* info = findKeyByHidUsage(c.hidUsage);
        // An assertion and not an expectation, because the next lines read through the pointer. A
        // missing key therefore ends the test, and the rows after it are not run.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->makeCode, c.makeCode);
        EXPECT_EQ(info->extended, c.extended);

        // A new keyboard for each row, so that no held key, port byte or buffer entry is carried
        // over from the row before.
        TestKeyboard keyboard;
        keyboard.keyDown(keysym(c.hidUsage, c.mod), false);
        if (c.text) keyboard.textInput(c.text);
        EXPECT_EQ(keyboard.port(), c.makeCode);
        std::vector<KeyStroke> entries = takeAll(keyboard);
        if (c.entry) {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].character, c.entry->character);
            EXPECT_EQ(entries[0].scanCode, c.entry->scanCode);
        } else {
            EXPECT_TRUE(entries.empty());
        }
        // The release carries no modifiers even where the press did. Shift+A goes down as 30 and
        // must still come up as 158, and no release may add an entry to the buffer.
        keyboard.keyUp(keysym(c.hidUsage));
        EXPECT_EQ(keyboard.port(), c.makeCode + 128);
        EXPECT_TRUE(takeAll(keyboard).empty());
    }
}

// The control code is the letter's place in the alphabet: A is 1, C is 3, Z is 26. Ctrl+M gives
// 13, the same character as Enter, so only the scan code, 50 against 28, tells the two apart.
TEST(SdlKeys, CtrlWithALetterGivesItsControlCodeAndNoText) {
    struct {
        int hidUsage;
        uint8_t character, scanCode;
    } cases[] = {{SDL_SCANCODE_A, 1, 30}, {SDL_SCANCODE_C, 3, 46}, {SDL_SCANCODE_M, 13, 50}, {SDL_SCANCODE_Z, 26, 44}};
    for (const auto& c : cases) {
        TestKeyboard keyboard;
        keyboard.keyDown(keysym(c.hidUsage, KMOD_LCTRL), false);
        keyboard.textInput("x");  // text that follows does not count
        std::vector<KeyStroke> entries = takeAll(keyboard);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].character, c.character);
        EXPECT_EQ(entries[0].scanCode, c.scanCode);
    }
    // A digit has no control code, so Ctrl+1 leaves the buffer empty even though text follows it.
    // The port still shows the key, with make code 2.
    TestKeyboard keyboard;
    keyboard.keyDown(keysym(SDL_SCANCODE_1, KMOD_RCTRL), false);
    keyboard.textInput("1");
    EXPECT_TRUE(takeAll(keyboard).empty());
    EXPECT_EQ(keyboard.port(), 2);
}

TEST(SdlKeys, RepeatsTypeAgainAndKeepTheMakeCodeOnThePort) {
    TestKeyboard keyboard;
    keyboard.keyDown(keysym(SDL_SCANCODE_DOWN), false);
    // Shift goes down while Down is held and puts its own 42 on the port. When the port reads 80
    // again below, that can only be the work of the repeat.
    keyboard.keyDown(keysym(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), false);
    EXPECT_EQ(keyboard.port(), 42);
    keyboard.keyDown(keysym(SDL_SCANCODE_DOWN, KMOD_LSHIFT), true);
    EXPECT_EQ(keyboard.port(), 80);
    keyboard.keyDown(keysym(SDL_SCANCODE_DOWN, KMOD_LSHIFT), true);
    // Three entries are the first press of Down and its two repeats; Shift adds none.
    EXPECT_EQ(takeAll(keyboard).size(), 3u);
}

// Text is taken only when the key down before it is one that waits for text. Of the three texts
// here two are dropped, which leaves the arrow's own entry, {0, 72}, and the one for E.
TEST(SdlKeys, TextGoesInOnlyAfterAKeyThatTypes) {
    TestKeyboard keyboard;
    keyboard.textInput("a");  // no key down before it
    keyboard.keyDown(keysym(SDL_SCANCODE_UP), false);
    keyboard.textInput("b");  // an arrow types nothing
    keyboard.keyDown(keysym(SDL_SCANCODE_E), false);
    keyboard.textInput("\xC3\xA9");  // é, from a dead key or a layout
    std::vector<KeyStroke> entries = takeAll(keyboard);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].character, 0);
    EXPECT_EQ(entries[0].scanCode, 72);
    // The two UTF-8 bytes become the single character 130, which is é in the PC's set, while the
    // scan code stays that of the E key pressed.
    EXPECT_EQ(entries[1].character, 130);
    EXPECT_EQ(entries[1].scanCode, 18);
}

TEST(SdlKeys, TheBufferKeepsFifteenEntriesAndTheNewestCodeStaysOnThePort) {
    TestKeyboard keyboard;
    // Twenty rounds of Enter and x make 40 strokes for 15 places. Nothing is taken in between, so
    // the buffer is full during the eighth round.
    for (int i = 0; i < 20; ++i) {
        keyboard.keyDown(keysym(SDL_SCANCODE_RETURN), i > 0);
        keyboard.keyDown(keysym(SDL_SCANCODE_X), false);
        keyboard.textInput("x");
    }
    // The port does not depend on room in the buffer: it shows 45, the X pressed last, although
    // that stroke found no place.
    EXPECT_EQ(keyboard.port(), 45);
    std::vector<KeyStroke> entries = takeAll(keyboard);
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries[0].character, 13);
    EXPECT_EQ(entries[1].character, 'x');
    // Enter sits at the even places and x at the odd ones, so an Enter at 14 shows that the oldest
    // strokes are kept and later ones dropped. Had the buffer pushed out old entries instead, it
    // would begin and end with x.
    EXPECT_EQ(entries[14].character, 13);
    keyboard.keyDown(keysym(SDL_SCANCODE_TAB), false);
    EXPECT_EQ(takeAll(keyboard).size(), 1u);  // room again once taken
}

TEST(SdlKeys, AltEnterAndF12AreTheWindowsOwn) {
    TestKeyboard keyboard;
    keyboard.keyDown(keysym(SDL_SCANCODE_LALT, KMOD_LALT), false);
    EXPECT_EQ(keyboard.keyDown(keysym(SDL_SCANCODE_RETURN, KMOD_LALT), false), WindowKey::ToggleFullscreen);
    // Holding the keys must not flip the window back and forth, so the repeat asks for nothing.
    EXPECT_EQ(keyboard.keyDown(keysym(SDL_SCANCODE_RETURN, KMOD_LALT), true), WindowKey::None);
    // Alt is let go first, so Enter comes up with no modifier to mark it. Its release must be held
    // back all the same: the port stays at 184, Alt's release, and does not go to 156, the release
    // of a key the game never saw pressed.
    keyboard.keyUp(keysym(SDL_SCANCODE_LALT));
    keyboard.keyUp(keysym(SDL_SCANCODE_RETURN));
    EXPECT_EQ(keyboard.port(), 56 + 128);  // Enter never reached the port
    EXPECT_TRUE(takeAll(keyboard).empty());

    keyboard.keyDown(keysym(SDL_SCANCODE_RETURN), false);  // plain Enter again belongs to the game
    EXPECT_EQ(keyboard.port(), 28);
    keyboard.keyUp(keysym(SDL_SCANCODE_RETURN));
    EXPECT_EQ(keyboard.port(), 156);

    // Unlike Alt+Enter, F12 does both: it asks the window for a screenshot and still puts 88 on
    // the port, then 216 on release. It leaves no entry in the buffer.
    EXPECT_EQ(keyboard.keyDown(keysym(SDL_SCANCODE_F12), false), WindowKey::Screenshot);
    EXPECT_EQ(keyboard.keyDown(keysym(SDL_SCANCODE_F12), true), WindowKey::None);
    EXPECT_EQ(keyboard.port(), 88);
    keyboard.keyUp(keysym(SDL_SCANCODE_F12));
    EXPECT_EQ(keyboard.port(), 216);
    EXPECT_EQ(takeAll(keyboard).size(), 1u);  // only the plain Enter
}

TEST(Utf8ToCp437, KeepsCharactersOfThePcCharacterSetAndDropsTheRest) {
    // One row splits its literal before the b because a hex escape takes in every hex digit that
    // follows, so \xAC and b written together would be read as one number too large for a char. In
    // the Latin-1 row, E9 would begin a three-byte sequence, yet the t after it must survive.
    struct {
        const char* utf8;
        std::string cp437;
    } cases[] = {
        {"Tumbrill 2.4!", "Tumbrill 2.4!"},
        {"~ {|}", "~ {|}"},
        {"\xC3\xA9", "\x82"},                                   // é
        {"\xC2\xA3", "\x9C"},                                   // £
        {"\xE2\x82\xAC", ""},                                   // € has no code
        {"\xC3\x9F\xC3\xB1\xC3\x87", "\xE1\xA4\x80"},           // ß ñ Ç
        {"\xE2\x96\x88\xC2\xA0", "\xDB\xFF"},                   // full block, no-break space
        {"\xE2\x99\xA5\xE2\x8C\x82", std::string("\x03\x7F")},  // ♥ and ⌂, the graphic forms
        {"a\xE2\x82\xAC"
         "b",
         "ab"},
        {"\xF0\x9F\x98\x80", ""},  // outside the basic plane
        {"\xE9t\xE9", "t"},        // Latin-1 bytes are not UTF-8
        {"\xC0\xAF", ""},          // overlong form of '/'
        {"\xC3", ""},              // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToCp437(c.utf8), c.cp437);
    }
}

}  // namespace
}  // namespace tumbrill

namespace tumbrill {
namespace {

// Keys by their labels: on a French layout the key in the US place of A is
// labelled Q, and the one in the place of Q is labelled A.
TEST(SdlKeysByLabel, LetterKeysGiveTheCodeOfTheirLabel) {
    // A letter on the label decides the code, wherever the key sits: Q on the US place of A gives
    // 16 and not 30. With any other label the place decides, so a comma on the US M keeps 50 and é
    // on the key of 2 keeps 3.
    struct {
        const char* what;
        int hidUsage;
        SDL_Keycode label;
        const char* text;
        int makeCode;
    } cases[] = {
        {"Q labelled on the US A", SDL_SCANCODE_A, SDLK_q, "q", 16},
        {"A labelled on the US Q", SDL_SCANCODE_Q, SDLK_a, "a", 30},
        {"P where it always is", SDL_SCANCODE_P, SDLK_p, "p", 25},
        {"Y labelled on the US Z (German)", SDL_SCANCODE_Z, SDLK_y, "y", 21},
        {"M labelled on the US semicolon", SDL_SCANCODE_SEMICOLON, SDLK_m, "m", 50},
        {"a comma on the US M: the key's place", SDL_SCANCODE_M, SDLK_COMMA, ",", 50},
        {"a digit row key typing a letter-less sign", SDL_SCANCODE_2, 0xE9, "\xC3\xA9", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestKeyboard keyboard;
        keyboard.keyDown(keysym(c.hidUsage, KMOD_NONE, c.label), false);
        keyboard.textInput(c.text);
        EXPECT_EQ(keyboard.port(), c.makeCode);
        std::vector<KeyStroke> entries = takeAll(keyboard);
        ASSERT_EQ(entries.size(), 1u);
        // The buffer entry must carry the same code as the port, so both have to follow the label.
        EXPECT_EQ(entries[0].scanCode, c.makeCode);
        keyboard.keyUp(keysym(c.hidUsage, KMOD_NONE, c.label));
        EXPECT_EQ(keyboard.port(), c.makeCode + 128);
    }
}

TEST(SdlKeysByLabel, AKeyComesUpWithTheCodeItWentDownWith) {
    TestKeyboard keyboard;
    keyboard.keyDown(keysym(SDL_SCANCODE_A, KMOD_NONE, SDLK_q), false);
    EXPECT_EQ(keyboard.port(), 16);
    // The layout changed while the key was held.
    keyboard.keyUp(keysym(SDL_SCANCODE_A, KMOD_NONE, SDLK_a));
    // The release is 144, matching the 16 of the press. Working it out afresh from the new label
    // would give 158, and the game would go on seeing 16 as held.
    EXPECT_EQ(keyboard.port(), 16 + 128);
}

TEST(SdlKeysByLabel, KeysStillHeldAreLetGoAtOnce) {
    TestKeyboard keyboard;
    keyboard.keyDown(keysym(SDL_SCANCODE_DOWN), false);
    keyboard.keyDown(keysym(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), false);
    // Shift is already up when everything is let go, so Down alone is still held and the port must
    // end on its release, 208, and not on Shift's, 170.
    keyboard.keyUp(keysym(SDL_SCANCODE_LSHIFT));
    keyboard.keys.releaseAll();
    EXPECT_EQ(keyboard.port(), 80 + 128);
    keyboard.keyUp(keysym(SDL_SCANCODE_DOWN));  // the real release comes later
    EXPECT_EQ(keyboard.port(), 80 + 128);
}

Bindings bindingsOf(const std::vector<BindingEntry>& keys) {
    Bindings bindings;
    // An expectation, since the ASSERT macros return without a value and cannot be used in a
    // function that returns one. An empty result from apply() means that it had no complaint.
    EXPECT_TRUE(bindings.apply(Device::Keyboard, keys).empty());
    return bindings;
}

// A bound key gives what the command's own key gives, where the command
// means something, and is itself everywhere else.
TEST(SdlKeysBound, ABoundKeyIsTheCommandsKeyWhereTheCommandActs) {
    // Space and Return each serve two commands on purpose, so the controls in force must pick one.
    // Space gives P's 25 in play, Enter's 28 in the menu and its own 57 in a name; Return gives
    // Y's 21 at a yes or no question.
    Bindings bindings = bindingsOf({{"left", {"Left", "A"}, 1},
                                    {"rotate", {"Up", "W"}, 2},
                                    {"pause", {"P", "Space"}, 3},
                                    {"select", {"Return", "Space"}, 4},
                                    {"yes", {"Return"}, 5}});
    struct {
        const char* what;
        Controls controls;
        int hidUsage;
        const char* text;
        int makeCode;
        KeyStroke entry;
    } cases[] = {
        {"A moves left in play", Controls::Play, SDL_SCANCODE_A, "a", 75, {0, 75}},
        {"A is left in the menu too", Controls::Menu, SDL_SCANCODE_A, "a", 75, {0, 75}},
        {"A types a in a name", Controls::NameEntry, SDL_SCANCODE_A, "a", 30, {'a', 30}},
        {"W rotates in play", Controls::Play, SDL_SCANCODE_W, "w", 72, {0, 72}},
        {"W is W in the menu", Controls::Menu, SDL_SCANCODE_W, "w", 17, {'w', 17}},
        {"Space pauses in play, and types the P that ends the pause",
         Controls::Play,
         SDL_SCANCODE_SPACE,
         " ",
         25,
         {'p', 25}},
        {"Space selects in the menu", Controls::Menu, SDL_SCANCODE_SPACE, " ", 28, {13, 28}},
        {"Space is a space in a name", Controls::NameEntry, SDL_SCANCODE_SPACE, " ", 57, {' ', 57}},
        {"Enter answers Y to Play Again", Controls::YesNo, SDL_SCANCODE_RETURN, nullptr, 21, {'y', 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyPort port;
        SdlKeyboard keyboard(port, bindings);
        // The controls are set before the key goes down because the same key gives different codes
        // under different controls.
        keyboard.useControls(c.controls);
        keyboard.keyDown(keysym(c.hidUsage), false);
        keyboard.textInput(c.text);
        EXPECT_EQ(port.peek(), c.makeCode);
        KeyStroke entry{};
        ASSERT_TRUE(port.take(entry));
        EXPECT_EQ(entry.character, c.entry.character);
        EXPECT_EQ(entry.scanCode, c.entry.scanCode);
        // A second take must find nothing: the text SDL sends after a bound key may not add an
        // entry. A in play leaves only {0, 75}, with no 'a' behind it.
        EXPECT_FALSE(port.take(entry));
        keyboard.keyUp(keysym(c.hidUsage));
        // A bound key also comes up as the command's key: A in play ends with 203, which is 75 +
        // 128, and not with its own 158.
        EXPECT_EQ(port.peek(), c.makeCode + 128);
    }
}

// With the defaults every key is what it always was, modifiers and all.
TEST(SdlKeysBound, TheDefaultsChangeNothing) {
    const Controls everywhere[] = {Controls::Menu,      Controls::Play,  Controls::Demo,
                                   Controls::NameEntry, Controls::YesNo, Controls::AnyKey};
    for (Controls controls : everywhere) {
        for (const KeyCase& c : KEY_CASES) {
            SCOPED_TRACE(c.name);
            KeyPort port;
            // Bindings built with no arguments are the defaults, and nothing is applied to them
            // here.
            Bindings bindings;
            SdlKeyboard keyboard(port, bindings);
            keyboard.useControls(controls);
            keyboard.keyDown(keysym(c.hidUsage, c.mod), false);
            if (c.text) keyboard.textInput(c.text);
            EXPECT_EQ(port.peek(), c.makeCode);
            KeyStroke entry{};
            // One take serves both kinds of row: it must succeed where the table has an entry and
            // fail where it has none, as for Shift alone or F12.
            EXPECT_EQ(port.take(entry), c.entry.has_value());
            if (c.entry) {
                EXPECT_EQ(entry.character, c.entry->character);
                EXPECT_EQ(entry.scanCode, c.entry->scanCode);
            }
        }
    }
}

}  // namespace
}  // namespace tumbrill
