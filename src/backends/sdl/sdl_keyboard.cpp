// SPDX-License-Identifier: MIT
#include "backends/sdl/sdl_keyboard.h"

#include "platform/scan_codes.h"
#include "platform/utf8_to_cp437.h"

namespace tumbrill {

const KeyInfo* SdlKeyboard::pcKey(const SDL_Keysym& sym) {
    if (sym.sym >= SDLK_a && sym.sym <= SDLK_z) {
        const char letter[2] = {static_cast<char>(sym.sym - SDLK_a + 'A'), 0};
        return findKeyByName(letter);
    }
    return findKeyByHidUsage(sym.scancode);
}

std::vector<const KeyInfo*> SdlKeyboard::boundKeys(const SDL_Keysym& sym, const KeyInfo* itself) const {
    std::vector<const KeyInfo*> keys;
    for (const GameKey* command : bindings_.forKey(sym.sym, controls_)) keys.push_back(command->key);
    // Bound to its own command only: the key as it is, modifiers and all.
    if (keys.size() == 1 && keys[0] == itself) keys.clear();
    return keys;
}

void SdlKeyboard::hold(SDL_Scancode scancode, uint8_t makeCode) {
    port_.put(makeCode);
    if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) held_[scancode] = makeCode;
}

WindowKey SdlKeyboard::keyDown(const SDL_Keysym& sym, bool repeat) {
    const KeyInfo* key = pcKey(sym);
    std::vector<const KeyInfo*> bound = boundKeys(sym, key);
    if (!key && bound.empty()) {
        // A key the PC keyboard lacks: whatever it types still counts.
        textExpected_ = true;
        textScanCode_ = 0;
        return WindowKey::None;
    }
    if (key && isModifier(*key) && bound.empty()) {
        hold(sym.scancode, key->makeCode);
        return WindowKey::None;
    }
    textExpected_ = false;
    if (key && key->makeCode == SCAN_ENTER && (sym.mod & KMOD_ALT)) {
        enterForWindow_ = true;
        return repeat ? WindowKey::None : WindowKey::ToggleFullscreen;
    }
    if (key && key->makeCode == SCAN_F12) {
        hold(sym.scancode, static_cast<uint8_t>(SCAN_F12));
        return repeat ? WindowKey::None : WindowKey::Screenshot;
    }
    if (!bound.empty()) {
        // What the commands' own keys give, so that the game cannot tell
        // them apart: every command types its entry, and the last one's
        // code stands on the port (an answer comes before a command of play).
        for (const KeyInfo* command : bound)
            if (auto stroke = plainKeyStroke(*command)) port_.type(*stroke);
        hold(sym.scancode, bound.back()->makeCode);
        return WindowKey::None;
    }
    hold(sym.scancode, key->makeCode);

    if (sym.mod & KMOD_CTRL) {
        if (key->character >= 'a' && key->character <= 'z')
            port_.type({static_cast<uint8_t>(key->character - 'a' + 1), key->makeCode});
        else if (key->character < ' ') port_.type({key->character, key->makeCode});
        return WindowKey::None;
    }
    if (typesOnlyWithNumLock(*key) && !(sym.mod & KMOD_NUM)) {
        port_.type({0, key->makeCode});
    } else if (key->character >= ' ') {
        textExpected_ = true;
        textScanCode_ = key->makeCode;
    } else {
        port_.type({key->character, key->makeCode});
    }
    return WindowKey::None;
}

void SdlKeyboard::keyUp(const SDL_Keysym& sym) {
    bool known = sym.scancode > SDL_SCANCODE_UNKNOWN && sym.scancode < SDL_NUM_SCANCODES;
    uint8_t code = known ? held_[sym.scancode] : 0;
    if (known) held_[sym.scancode] = 0;
    if (code == 0) {
        // A key that went down before the window had the keyboard.
        const KeyInfo* key = pcKey(sym);
        if (!key) return;
        code = key->makeCode;
    }
    if (code == SCAN_ENTER && enterForWindow_) {
        enterForWindow_ = false;
        return;
    }
    port_.put(static_cast<uint8_t>(code + 128));
}

void SdlKeyboard::releaseAll() {
    for (uint8_t& code : held_) {
        if (code == 0) continue;
        port_.put(static_cast<uint8_t>(code + 128));
        code = 0;
    }
}

void SdlKeyboard::textInput(const char* utf8) {
    if (!textExpected_) return;
    for (char c : utf8ToCp437(utf8)) port_.type({static_cast<uint8_t>(c), textScanCode_});
}

}  // namespace tumbrill
