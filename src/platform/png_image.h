// SPDX-License-Identifier: MIT
// The screen as an 8-bit indexed PNG, through the palette as it is set.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace tumbrill {

// 6-bit colour register value to 8 bits, as the window shows it.
constexpr uint8_t expandColour(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Writes the picture; on failure returns false and sets `error`.
bool writeScreenPng(const std::string& path, const VideoMemory& video, std::string& error);

// Writes the picture into a new file: NameTaken when anything has that
// name already (a symbolic link included); no half-written file is left.
enum class NewPng { Written, NameTaken, Failed };
NewPng writeNewScreenPng(const std::string& path, const VideoMemory& video, std::string& error);
// The same for a picture of `width` x `height` pixels of 8-bit red, green, blue.
NewPng writeNewRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                      std::string& error);

}  // namespace tumbrill
