// SPDX-License-Identifier: MIT
#include "backends/web/web_keyboard.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "platform/keys.h"
#include "platform/scan_codes.h"
#include "platform/utf8_to_cp437.h"

namespace tumbrill {
namespace {

// The function keys: F1 to F10 in a row, F11 and F12 apart.
constexpr uint8_t SCAN_F1 = 59, SCAN_F10 = 68, SCAN_F11 = 87;

struct CodeUsage {
    std::string_view code;
    int hidUsage;
};

// KeyboardEvent.code names the key's place on a US keyboard; the HID usage
// is the same place, and the key table's own way to count keys.
// clang-format off
constexpr CodeUsage CODES[] = {
    {"Escape", 41}, {"Minus", 45}, {"Equal", 46}, {"Backspace", 42}, {"Tab", 43},
    {"BracketLeft", 47}, {"BracketRight", 48}, {"Enter", 40}, {"ControlLeft", 224},
    {"Semicolon", 51}, {"Quote", 52}, {"Backquote", 53}, {"ShiftLeft", 225}, {"Backslash", 49},
    {"Comma", 54}, {"Period", 55}, {"Slash", 56}, {"ShiftRight", 229}, {"NumpadMultiply", 85},
    {"AltLeft", 226}, {"Space", 44}, {"CapsLock", 57}, {"NumpadSubtract", 86}, {"NumpadAdd", 87},
    {"NumLock", 83}, {"ScrollLock", 71},
    {"Numpad1", 89}, {"Numpad2", 90}, {"Numpad3", 91}, {"Numpad4", 92}, {"Numpad5", 93},
    {"Numpad6", 94}, {"Numpad7", 95}, {"Numpad8", 96}, {"Numpad9", 97}, {"Numpad0", 98},
    {"NumpadDecimal", 99}, {"IntlBackslash", 100}, {"NumpadEnter", 88}, {"NumpadDivide", 84},
    {"ControlRight", 228}, {"AltRight", 230},
    {"Home", 74}, {"ArrowUp", 82}, {"PageUp", 75}, {"ArrowLeft", 80}, {"ArrowRight", 79},
    {"End", 77}, {"ArrowDown", 81}, {"PageDown", 78}, {"Insert", 73}, {"Delete", 76},
};
// clang-format on

}  // namespace

int hidUsageOfCode(std::string_view code) {
    // Letters, digits and function keys run in order in both.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') return 4 + (code[3] - 'A');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? 39 : 30 + (code[5] - '1');
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12 ? 58 + n - 1 : 0;
    }
    auto it = std::find_if(std::begin(CODES), std::end(CODES), [&](const CodeUsage& c) { return c.code == code; });
    return it == std::end(CODES) ? 0 : it->hidUsage;
}

std::optional<ReplayKey> replayKeyOfCode(std::string_view code) {
    constexpr std::pair<std::string_view, ReplayKey> KEYS[] = {
        {"Space", ReplayKey::Pause},     {"KeyP", ReplayKey::Pause},       {"ArrowRight", ReplayKey::Step},
        {"ArrowUp", ReplayKey::Faster},  {"ArrowDown", ReplayKey::Slower}, {"PageDown", ReplayKey::Next},
        {"PageUp", ReplayKey::Previous}, {"Home", ReplayKey::Restart},     {"Escape", ReplayKey::Stop},
    };
    for (auto [name, key] : KEYS)
        if (name == code) return key;
    return std::nullopt;
}

bool isModifierCode(std::string_view code) {
    constexpr std::string_view MODIFIERS[] = {"ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight",
                                              "AltLeft",   "AltRight",   "MetaLeft",    "MetaRight"};
    return std::find(std::begin(MODIFIERS), std::end(MODIFIERS), code) != std::end(MODIFIERS);
}

bool WebKeyboard::type(std::string_view key, uint8_t scanCode) {
    // KeyboardEvent.key is the character typed, or a name ("Enter",
    // "ArrowUp", "Dead") for keys that type none: a name has more than one
    // character.
    if (key.empty()) return false;
    auto lead = static_cast<unsigned char>(key[0]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (key.size() != length) return false;
    for (char c : utf8ToCp437(key)) put({static_cast<uint8_t>(c), scanCode});
    return true;
}

WebKeyOutcome WebKeyboard::keyDown(const WebKeyEvent& event) {
    WebKeyOutcome outcome;
    const KeyInfo* key = findKeyByHidUsage(hidUsageOfCode(event.code));
    bool shortcut = event.ctrl || event.meta;
    if (!key) {
        // A key the PC keyboard lacks: whatever it types still counts.
        if (!shortcut && !event.alt) type(event.key, 0);
        return outcome;
    }
    // The function keys stay the browser's (help, reload, fullscreen, its
    // tools); so do Ctrl and the system key with any key. The game's own
    // keys never reach the page.
    bool functionKey = (key->makeCode >= SCAN_F1 && key->makeCode <= SCAN_F10) || key->makeCode == SCAN_F11 ||
                       key->makeCode == SCAN_F12;
    outcome.browserKeepsKey = shortcut || functionKey;
    if (key->makeCode == SCAN_ENTER && event.alt) {
        enterForPage_ = true;
        outcome.toggleFullscreen = !event.repeat;
        outcome.browserKeepsKey = false;
        return outcome;
    }
    port_.put(key->makeCode);
    if (isModifier(*key)) return outcome;
    if (event.ctrl) {
        if (key->character >= 'a' && key->character <= 'z')
            put({static_cast<uint8_t>(key->character - 'a' + 1), key->makeCode});
        else if (key->character < ' ') put({key->character, key->makeCode});
        return outcome;
    }
    if (type(event.key, key->makeCode)) return outcome;
    // No text: the keypad without Num Lock, Enter, Backspace, Tab, Escape,
    // the arrows and the function keys give what the BIOS gives for them.
    if (key->character < ' ' || typesOnlyWithNumLock(*key))
        put({key->character < ' ' ? key->character : uint8_t{0}, key->makeCode});
    return outcome;
}

bool WebKeyboard::keyUp(const WebKeyEvent& event) {
    const KeyInfo* key = findKeyByHidUsage(hidUsageOfCode(event.code));
    if (!key) return false;
    if (key->makeCode == SCAN_ENTER && enterForPage_) {
        enterForPage_ = false;
        return true;
    }
    port_.put(static_cast<uint8_t>(key->makeCode + 128));
    return !isModifier(*key);
}

void WebKeyboard::holdTaps(bool on) {
    port_.holdTaps(on);
    port_.useControls(controls_);
}

void WebKeyboard::useControls(Controls controls) {
    controls_ = controls;
    port_.useControls(controls);
}

bool WebKeyboard::take(KeyStroke& key) {
    if (port_.take(key)) return true;
    waitedForKey_ = true;
    return false;
}

void WebKeyboard::put(KeyStroke key) {
    waitedForKey_ = false;
    port_.type(key);
}

}  // namespace tumbrill
