// SPDX-License-Identifier: MIT
// Every key stroke waiting in a key buffer (a back end's, or a keyboard's
// own), taken out in the order typed.
#pragma once

#include <vector>

#include "platform/machine.h"

namespace tumbrill::test {

template <typename Buffer>
std::vector<KeyStroke> takeAll(Buffer& buffer) {
    std::vector<KeyStroke> strokes;
    KeyStroke key;
    auto take = [&] {
        if constexpr (requires { buffer.takeKey(key); }) return buffer.takeKey(key);
        else return buffer.take(key);
    };
    while (take()) strokes.push_back(key);
    return strokes;
}

}  // namespace tumbrill::test
