// SPDX-License-Identifier: MIT
#include "platform/key_port.h"

namespace tumbrill {
namespace {

bool isMakeCode(uint8_t byte) { return byte < 128; }

}  // namespace

void KeyPort::put(uint8_t byte) {
    if (holding_ && unread_ && isMakeCode(port_)) {
        // A repeat of the key that waits to be read adds nothing.
        if (waiting_.empty() && byte == port_) return;
        if (waiting_.size() == MAX_WAITING) waiting_.pop_front();
        waiting_.push_back(byte);
        return;
    }
    port_ = byte;
    unread_ = true;
}

void KeyPort::useControls(Controls controls) {
    controls_ = controls;
    holding_ = holdTaps_ && (controls == Controls::Menu || controls == Controls::Play || controls == Controls::Demo);
    if (!waiting_.empty()) port_ = waiting_.back();
    waiting_.clear();
    unread_ = false;
}

uint8_t KeyPort::read() {
    uint8_t shown = port_;
    unread_ = false;
    // The bytes that waited behind it follow; a release needs no read of its
    // own, so the next make code after it comes forward at once.
    while (!waiting_.empty()) {
        port_ = waiting_.front();
        waiting_.pop_front();
        unread_ = true;
        if (isMakeCode(port_)) break;
    }
    return shown;
}

void KeyPort::type(KeyStroke key) {
    if (buffer_.size() < KEY_BUFFER_SIZE) buffer_.push_back(key);
}

bool KeyPort::take(KeyStroke& key) {
    if (buffer_.empty()) return false;
    key = buffer_.front();
    buffer_.pop_front();
    return true;
}

}  // namespace tumbrill
