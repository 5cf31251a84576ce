/*
 * Turns SDL's key and text events into the byte the port shows and a bounded queue of keystrokes.
 * A key that types a printable character is not queued by keyDown(), which only notes its scan
 * code; textInput() then queues the text with it, so a key down must be handled before its text.
 * Other keystrokes are queued at once, and Alt+Enter reaches neither port nor queue.
 */
#include "platform/sdl/sdl_keyboard.h"

#include "platform/keys.h"
#include "platform/scan_codes.h"
#include "platform/sdl/utf8_to_cp437.h"

namespace tumbrill {

WindowKey SdlKeyboard::keyDown(const SDL_Keysym& sym, bool repeat) {
    const KeyInfo* key = findKeyByHidUsage(sym.scancode);
    if (!key) {
        // A key the PC keyboard lacks: whatever it types still counts.
        textExpected_ = true;
        textScanCode_ = 0;
        return WindowKey::None;
    }
    if (isModifier(*key)) {
        port_ = key->makeCode;
        return WindowKey::None;
    }
    textExpected_ = false;
    if (key->makeCode == SCAN_ENTER && (sym.mod & KMOD_ALT)) {
        enterForWindow_ = true;
        return repeat ? WindowKey::None : WindowKey::ToggleFullscreen;
    }
    port_ = key->makeCode;
    if (key->makeCode == SCAN_F12) return repeat ? WindowKey::None : WindowKey::Screenshot;

    // Ctrl with a letter gives its place in the alphabet: Ctrl+C queues 3. Printable characters
    // other than letters queue nothing.
    if (sym.mod & KMOD_CTRL) {
        if (key->character >= 'a' && key->character <= 'z')
            put({static_cast<uint8_t>(key->character - 'a' + 1), key->makeCode});
        else if (key->character < ' ')
            put({key->character, key->makeCode});
        return WindowKey::None;
    }
    if (typesOnlyWithNumLock(*key) && !(sym.mod & KMOD_NUM)) {
        put({0, key->makeCode});
    } else if (key->character >= ' ') {
        textExpected_ = true;
        textScanCode_ = key->makeCode;
    } else {
        put({key->character, key->makeCode});
    }
    return WindowKey::None;
}

void SdlKeyboard::keyUp(const SDL_Keysym& sym) {
    const KeyInfo* key = findKeyByHidUsage(sym.scancode);
    if (!key) return;
    // Holds even when Alt was let go before Enter.
    if (key->makeCode == SCAN_ENTER && enterForWindow_) {
        enterForWindow_ = false;
        return;
    }
    port_ = static_cast<uint8_t>(key->makeCode + 128);
}

void SdlKeyboard::textInput(const char* utf8) {
    if (!textExpected_) return;
    for (char c : utf8ToCp437(utf8)) put({static_cast<uint8_t>(c), textScanCode_});
}

bool SdlKeyboard::take(KeyStroke& key) {
    if (buffer_.empty()) return false;
    key = buffer_.front();
    buffer_.pop_front();
    return true;
}

void SdlKeyboard::put(KeyStroke key) {
    // When the buffer is full the new stroke is lost and the older ones stay.
    if (buffer_.size() < KEY_BUFFER_SIZE) buffer_.push_back(key);
}

}  // namespace tumbrill
