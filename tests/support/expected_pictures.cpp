// SPDX-License-Identifier: MIT
#include "support/expected_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "platform/png_image.h"

namespace tumbrill::test {
namespace {

// Names the stored picture in the source tree, not the build's, so what expectedPicture
// regenerates lands on the committed files themselves.
std::filesystem::path pathOf(const std::string& name) {
    return std::filesystem::path(TUMBRILL_SOURCE_DIR) / "tests" / "expected" / (name + ".png");
}

// Where a failed picture is kept: named after the test, so that the next
// failure of another test does not overwrite it.
std::filesystem::path failedPicturePath(const std::string& what) {
    const std::filesystem::path folder = std::filesystem::path(TUMBRILL_FAILED_PICTURES_DIR);
    std::filesystem::create_directories(folder);
    std::string name = "picture";
    // Outside a running test there is no test info, and the name stays "picture".
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests carry slashes in their names, which the path would take for folders that
    // do not exist: "Sizes/Draw.Fits/3" becomes "Sizes_Draw.Fits_3".
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return folder / (name + "-" + what);
}

// The index as a number, since a uint8_t would be streamed as a character, followed by its red,
// green and blue if the palette reaches that far: "4 (170, 0, 0)", or just "4".
std::string colourOf(const PngPicture& picture, uint8_t index) {
    std::ostringstream text;
    text << static_cast<int>(index);
    if (index < picture.palette.size()) {
        const auto& rgb = picture.palette[index];
        text << " (" << static_cast<int>(rgb[0]) << ", " << static_cast<int>(rgb[1]) << ", " << static_cast<int>(rgb[2])
             << ")";
    }
    return text.str();
}

// How the actual picture differs from the expected one; empty when not.
std::string differenceOf(const PngPicture& expected, const PngPicture& actual) {
    std::ostringstream failure;
    // Sizes come first because the loops below read both pictures at the expected one's
    // coordinates.
    if (actual.width != expected.width || actual.height != expected.height) {
        failure << "the picture is " << actual.width << " x " << actual.height << ", not " << expected.width << " x "
                << expected.height;
        return failure.str();
    }
    int count = 0, firstX = 0, firstY = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // The count goes up only where the pixels differ, and it is still 0 only at the first
            // such pixel, counted row by row from the top.
            if (actual.at(x, y) != expected.at(x, y) && count++ == 0) firstX = x, firstY = y;
        }
    }
    if (count > 0) {
        failure << count << " pixels differ; the first, (" << firstX << ", " << firstY << "), is "
                << colourOf(actual, actual.at(firstX, firstY)) << " and should be "
                << colourOf(expected, expected.at(firstX, firstY));
        return failure.str();
    }
    if (actual.palette == expected.palette) return "";
    size_t index = 0;
    // Stops at the first colour that differs or at the end of the shorter palette. With 16 colours
    // against 256 and the first 16 alike, index ends at 16 and the message gives the lengths
    // instead of a colour.
    while (index < actual.palette.size() && index < expected.palette.size() &&
           actual.palette[index] == expected.palette[index])
        ++index;
    failure << "the pixels are the same but the palettes differ";
    if (index < actual.palette.size() && index < expected.palette.size()) {
        failure << " from colour " << colourOf(actual, static_cast<uint8_t>(index)) << ", which should be "
                << colourOf(expected, static_cast<uint8_t>(index));
    } else {
        failure << " in length (" << actual.palette.size() << " colours, not " << expected.palette.size() << ")";
    }
    return failure.str();
}

}  // namespace

::testing::AssertionResult samePictureFile(const std::filesystem::path& expected, const std::filesystem::path& actual) {
    const std::string difference = differenceOf(readPng(expected), readPng(actual));
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.filename().string() << ": " << difference
                                         << "; the actual picture is kept in " << keepFailedPicture(actual).string();
}

std::filesystem::path keepFailedPicture(const std::filesystem::path& actual) {
    const std::filesystem::path kept = failedPicturePath(actual.filename().string());
    // A second failure of the same test replaces the picture from the first; without the option
    // copy_file would fail on the existing file.
    std::filesystem::copy_file(actual, kept, std::filesystem::copy_options::overwrite_existing);
    return kept;
}

std::filesystem::path keepFailedScreen(const VideoMemory& shown) {
    const std::filesystem::path kept = failedPicturePath("screen.png");
    std::string error;
    // The result only goes into a failure's message, so an error takes the place of the path
    // instead of throwing: "kept in nowhere: ...".
    if (!writeScreenPng(kept.string(), shown, error)) return "nowhere: " + error;
    return kept;
}

bool regeneratingExpectedFiles() {
    const char* value = std::getenv("TUMBRILL_REGENERATE_EXPECTED");
    return value && std::string(value) == "1";
}

Picture storedPicture(const std::string& name) {
    const std::filesystem::path path = pathOf(name);
    if (!std::filesystem::exists(path))
        throw std::runtime_error(path.string() + " is missing: tools/sh/regenerate-expected-pictures writes it");
    const PngPicture png = readPng(path);
    // The loop below writes one element for each index into a vector of exactly the screen's size,
    // so any other size must be turned away here.
    if (png.width != SCREEN_WIDTH || png.height != SCREEN_HEIGHT)
        throw std::runtime_error(path.string() + " is not a picture of the whole screen");
    Picture picture;
    // Only the indices are kept, not the palette. They run from 0 to 255, so none equals UNKNOWN
    // and the whole picture takes part in the comparison.
    for (size_t i = 0; i < png.indices.size(); ++i) picture.pixels[i] = png.indices[i];
    return picture;
}

Picture expectedPicture(const std::string& name, const VideoMemory& shown) {
    if (regeneratingExpectedFiles()) {
        std::string error;
        if (!writeScreenPng(pathOf(name).string(), shown, error)) throw std::runtime_error(error);
        std::printf("regenerated %s\n", pathOf(name).c_str());
    }
    // Read back from the file even just after writing it, so the caller compares with what was
    // really stored.
    return storedPicture(name);
}

}  // namespace tumbrill::test
