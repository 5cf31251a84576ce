// SPDX-License-Identifier: MIT
// The PC keyboard as the game sees it: every key the back ends know, with
// its set-1 make code and the characters the BIOS puts in the key buffer.
// This is the one table both back ends translate keys through: the SDL back
// end by USB HID usage (SDL's scancode numbers), scripts by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine.h"

namespace tumbrill {

struct KeyInfo {
    std::string_view name;  // as scripts write it
    int hidUsage;           // USB HID usage, the same as SDL_Scancode
    uint8_t makeCode;       // set 1
    bool extended;          // a PC keyboard sends it after the prefix byte 224;
                            // the back ends pass on its make code alone
    uint8_t character;      // key-buffer character without Shift; 0: none
    uint8_t shiftedCharacter;
};

const KeyInfo* findKeyByName(std::string_view name);
const KeyInfo* findKeyByHidUsage(int hidUsage);
// The key that types a character, and whether Shift is needed for it.
const KeyInfo* findKeyForCharacter(uint8_t character, bool* shifted = nullptr);

// What the BIOS puts in the key buffer for a key pressed without modifiers,
// or nothing for keys that give no entry (Shift, Ctrl, Alt and the lock keys).
std::optional<KeyStroke> plainKeyStroke(const KeyInfo& key);
bool isModifier(const KeyInfo& key);
// The keypad's digit keys: digits with Num Lock on, cursor keys without it.
bool typesOnlyWithNumLock(const KeyInfo& key);

}  // namespace tumbrill
