// SPDX-License-Identifier: MIT
#include "support/expected_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/png_image.h"

namespace tumbrill::test {
namespace {

// Turns a stored PNG into a layer of pixels to compare a screen with. With regeneration switched
// on in the environment, the given screen is first written over the stored file. Either way the
// result is read back from disk, so a fresh picture passes the same checks as an old one.
std::filesystem::path pathOf(const std::string& name) {
    return std::filesystem::path(TUMBRILL_SOURCE_DIR) / "tests" / "expected" / (name + ".png");
}

}  // namespace

bool regeneratingExpectedFiles() {
    const char* value = std::getenv("TUMBRILL_REGENERATE_EXPECTED");
    // Only the exact text "1" counts: unset, empty or "0" leaves the stored files alone.
    return value && std::string(value) == "1";
}

Picture storedPicture(const std::string& name) {
    const std::filesystem::path path = pathOf(name);
    if (!std::filesystem::exists(path))
        throw std::runtime_error(path.string() + " is missing: tools/sh/regenerate-expected-pictures writes it");
    const PngPicture png = readPng(path);
    if (png.width != SCREEN_WIDTH || png.height != SCREEN_HEIGHT)
        throw std::runtime_error(path.string() + " is not a picture of the whole screen");
    Picture picture;
    // The size check above makes both arrays equally long, so no pixel stays UNKNOWN.
    for (size_t i = 0; i < png.indices.size(); ++i) picture.pixels[i] = png.indices[i];
    return picture;
}

Picture expectedPicture(const std::string& name, const VideoMemory& shown) {
    if (regeneratingExpectedFiles()) {
        std::string error;
        if (!writeScreenPng(pathOf(name).string(), shown, error)) throw std::runtime_error(error);
        std::printf("regenerated %s\n", pathOf(name).c_str());
    }
    return storedPicture(name);
}

}  // namespace tumbrill::test
