// SPDX-License-Identifier: MIT
#include "platform/keys.h"

#include <algorithm>
#include <iterator>

namespace tumbrill {
namespace {

// Describes the keyboard in one constant table and answers questions about it. The lookups scan
// the table from the top and return a pointer to the first match, or null; the pointers stay valid
// for the whole run, as the table is never copied or changed. The remaining functions judge a key
// by its make code and its extended flag, which have to be read together, because a separate
// cursor key shares its code with a keypad key.
constexpr int HID_A = 4;
// HID numbers the digits from 1 to 9 with 0 last, so the key `0` is 30 + 9 = 39. Letters go by the
// alphabet and not by their place on the keyboard: Q is 4 + 16 = 20.
constexpr int HID_1 = 30;
constexpr int HID_F1 = 58;

// clang-format off
constexpr KeyInfo KEYS[] = {
    {"Escape", 41, 1, false, 27, 27},
    {"1", HID_1 + 0, 2, false, '1', '!'}, {"2", HID_1 + 1, 3, false, '2', '@'},
    {"3", HID_1 + 2, 4, false, '3', '#'}, {"4", HID_1 + 3, 5, false, '4', '$'},
    {"5", HID_1 + 4, 6, false, '5', '%'}, {"6", HID_1 + 5, 7, false, '6', '^'},
    {"7", HID_1 + 6, 8, false, '7', '&'}, {"8", HID_1 + 7, 9, false, '8', '*'},
    {"9", HID_1 + 8, 10, false, '9', '('}, {"0", HID_1 + 9, 11, false, '0', ')'},
    {"-", 45, 12, false, '-', '_'}, {"=", 46, 13, false, '=', '+'},
    {"Backspace", 42, 14, false, 8, 8}, {"Tab", 43, 15, false, 9, 9},
    {"Q", HID_A + 16, 16, false, 'q', 'Q'}, {"W", HID_A + 22, 17, false, 'w', 'W'},
    {"E", HID_A + 4, 18, false, 'e', 'E'}, {"R", HID_A + 17, 19, false, 'r', 'R'},
    {"T", HID_A + 19, 20, false, 't', 'T'}, {"Y", HID_A + 24, 21, false, 'y', 'Y'},
    {"U", HID_A + 20, 22, false, 'u', 'U'}, {"I", HID_A + 8, 23, false, 'i', 'I'},
    {"O", HID_A + 14, 24, false, 'o', 'O'}, {"P", HID_A + 15, 25, false, 'p', 'P'},
    {"[", 47, 26, false, '[', '{'}, {"]", 48, 27, false, ']', '}'},
    {"Enter", 40, 28, false, 13, 13}, {"Ctrl", 224, 29, false, 0, 0},
    {"A", HID_A + 0, 30, false, 'a', 'A'}, {"S", HID_A + 18, 31, false, 's', 'S'},
    {"D", HID_A + 3, 32, false, 'd', 'D'}, {"F", HID_A + 5, 33, false, 'f', 'F'},
    {"G", HID_A + 6, 34, false, 'g', 'G'}, {"H", HID_A + 7, 35, false, 'h', 'H'},
    {"J", HID_A + 9, 36, false, 'j', 'J'}, {"K", HID_A + 10, 37, false, 'k', 'K'},
    {"L", HID_A + 11, 38, false, 'l', 'L'},
    {";", 51, 39, false, ';', ':'}, {"'", 52, 40, false, '\'', '"'}, {"`", 53, 41, false, '`', '~'},
    {"Shift", 225, 42, false, 0, 0}, {"\\", 49, 43, false, '\\', '|'},
    {"Z", HID_A + 25, 44, false, 'z', 'Z'}, {"X", HID_A + 23, 45, false, 'x', 'X'},
    {"C", HID_A + 2, 46, false, 'c', 'C'}, {"V", HID_A + 21, 47, false, 'v', 'V'},
    {"B", HID_A + 1, 48, false, 'b', 'B'}, {"N", HID_A + 13, 49, false, 'n', 'N'},
    {"M", HID_A + 12, 50, false, 'm', 'M'},
    {",", 54, 51, false, ',', '<'}, {".", 55, 52, false, '.', '>'}, {"/", 56, 53, false, '/', '?'},
    {"RightShift", 229, 54, false, 0, 0}, {"Keypad*", 85, 55, false, '*', '*'},
    {"Alt", 226, 56, false, 0, 0}, {"Space", 44, 57, false, ' ', ' '}, {"CapsLock", 57, 58, false, 0, 0},
    {"F1", HID_F1 + 0, 59, false, 0, 0}, {"F2", HID_F1 + 1, 60, false, 0, 0},
    {"F3", HID_F1 + 2, 61, false, 0, 0}, {"F4", HID_F1 + 3, 62, false, 0, 0},
    {"F5", HID_F1 + 4, 63, false, 0, 0}, {"F6", HID_F1 + 5, 64, false, 0, 0},
    {"F7", HID_F1 + 6, 65, false, 0, 0}, {"F8", HID_F1 + 7, 66, false, 0, 0},
    {"F9", HID_F1 + 8, 67, false, 0, 0}, {"F10", HID_F1 + 9, 68, false, 0, 0},
    {"Keypad-", 86, 74, false, '-', '-'}, {"Keypad+", 87, 78, false, '+', '+'},
    {"NumLock", 83, 69, false, 0, 0}, {"ScrollLock", 71, 70, false, 0, 0},
    // The keypad's digit keys type their digits with Num Lock on and act as
    // cursor keys without it.
    {"Keypad7", 95, 71, false, '7', '7'}, {"Keypad8", 96, 72, false, '8', '8'},
    {"Keypad9", 97, 73, false, '9', '9'}, {"Keypad4", 92, 75, false, '4', '4'},
    {"Keypad5", 93, 76, false, '5', '5'}, {"Keypad6", 94, 77, false, '6', '6'},
    {"Keypad1", 89, 79, false, '1', '1'}, {"Keypad2", 90, 80, false, '2', '2'},
    {"Keypad3", 91, 81, false, '3', '3'}, {"Keypad0", 98, 82, false, '0', '0'},
    {"Keypad.", 99, 83, false, '.', '.'},
    {"Key102", 100, 86, false, '\\', '|'},  // between left Shift and Z on ISO keyboards
    {"F11", HID_F1 + 10, 87, false, 0, 0}, {"F12", HID_F1 + 11, 88, false, 0, 0},
    // The separate cursor and editing keys: their keypad twins' codes after
    // the 224 prefix, so that they act as the keypad's keys do.
    {"Home", 74, 71, true, 0, 0}, {"Up", 82, 72, true, 0, 0}, {"PageUp", 75, 73, true, 0, 0},
    {"Left", 80, 75, true, 0, 0}, {"Right", 79, 77, true, 0, 0}, {"End", 77, 79, true, 0, 0},
    {"Down", 81, 80, true, 0, 0}, {"PageDown", 78, 81, true, 0, 0}, {"Insert", 73, 82, true, 0, 0},
    {"Delete", 76, 83, true, 0, 0}, {"KeypadEnter", 88, 28, true, 13, 13},
    {"RightCtrl", 228, 29, true, 0, 0}, {"RightAlt", 230, 56, true, 0, 0},
    {"Keypad/", 84, 53, true, '/', '/'},
};
// clang-format on

}  // namespace

// The match is exact, case included: `Enter` is found and `enter` is not.
const KeyInfo* findKeyByName(std::string_view name) {
    auto it = std::find_if(std::begin(KEYS), std::end(KEYS), [&](const KeyInfo& k) { return k.name == name; });
    return it == std::end(KEYS) ? nullptr : &*it;
}

const KeyInfo* findKeyByHidUsage(int hidUsage) {
    auto it = std::find_if(std::begin(KEYS), std::end(KEYS), [&](const KeyInfo& k) { return k.hidUsage == hidUsage; });
    return it == std::end(KEYS) ? nullptr : &*it;
}

// Finds the key that types a character, with or without Shift. `shifted` may be null, and is left
// untouched when no key is found.
const KeyInfo* findKeyForCharacter(uint8_t character, bool* shifted) {
    // Without this test a 0 would match Ctrl, the first key in the table whose character is 0.
    if (character == 0) return nullptr;  // the keys without a character
    for (const KeyInfo& key : KEYS) {
        // Passing over the keypad and the extended keys ties each character to the main block
        // whatever the table's order: `7` gives make code 8, not the keypad's 71.
        if (key.extended || key.name.starts_with("Keypad")) continue;
        // Two keys type the backslash, and the earlier entry wins, so the result is make code 43
        // and not 86.
        if (key.character == character || key.shiftedCharacter == character) {
            // A key with the same character in both states, such as Space, counts as unshifted;
            // `A` matches only the shifted character of its key and sets true.
            if (shifted) *shifted = key.character != character;
            return &key;
        }
    }
    return nullptr;
}

// The extended flag is not looked at, so codes 29 and 56 cover the right Ctrl and Alt as well as
// the left ones. The lock keys count as modifiers too.
bool isModifier(const KeyInfo& key) {
    return key.makeCode == 29 || key.makeCode == 42 || key.makeCode == 54 || key.makeCode == 56 || key.makeCode == 58 ||
           key.makeCode == 69 || key.makeCode == 70;
}

// Codes 71 to 83 are the keypad's digits and point, apart from 74 and 78, its minus and plus. The
// flag separates the twins: Keypad7 and Home both have code 71, but only Keypad7 gives true.
bool typesOnlyWithNumLock(const KeyInfo& key) {
    return !key.extended && key.makeCode >= 71 && key.makeCode <= 83 && key.makeCode != 74 && key.makeCode != 78;
}

// The stroke carries the unshifted character, so the key `A` gives `a` with code 30. A key that
// types nothing but is no modifier still makes a stroke: F1 gives character 0 with code 59.
// Modifiers give none.
std::optional<KeyStroke> plainKeyStroke(const KeyInfo& key) {
    if (isModifier(key)) return std::nullopt;
    return KeyStroke{key.character, key.makeCode};
}

}  // namespace tumbrill
