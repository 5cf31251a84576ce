// SPDX-License-Identifier: MIT
#include "platform/png_image.h"
#include "platform/translate.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tumbrill {
namespace {

// Turns pixels in memory into a PNG file through libpng, either as indexes with a palette or as
// plain RGB. Each public function wraps its caller's buffer in a PngRows, and writeTo does the
// encoding for them all. They differ in how the file is opened: writeScreenPng overwrites what is
// there, while the other two go through writeNew, which creates the file itself and removes it
// again when a later step fails.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The picture's rows and how they are coded: 8-bit indexes into `palette`,
// or 8-bit red, green and blue when there is none.
struct PngRows {
    int width, height;
    // Borrowed, not copied: rows lie top to bottom without padding and must outlive the write.
    const uint8_t* pixels;
    const std::vector<png_color>* palette;
};

bool writeTo(FILE* file, const std::string& path, const PngRows& rows, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = fill("{1}: out of memory", {path});
        return false;
    }
    // Cleared so that a value found after a jump comes from this write; if it is still 0, the
    // message falls back to general words.
    errno = 0;
    // libpng tells an error by jumping back here from the calls below, so this one branch frees
    // both structs for all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = fill("{1}: {2}", {path, errno ? std::strerror(errno) : _("could not write the picture")});
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, rows.width, rows.height, 8, rows.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.palette) png_set_PLTE(png, info, rows.palette->data(), static_cast<int>(rows.palette->size()));
    png_write_info(png, info);
    // One byte a pixel with a palette, three without: a row 320 pixels wide takes 320 or 960
    // bytes.
    const size_t rowBytes = static_cast<size_t>(rows.width) * (rows.palette ? 1 : 3);
    for (int y = 0; y < rows.height; ++y) png_write_row(png, const_cast<png_bytep>(rows.pixels + y * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last bytes may still sit in the stdio buffer, so a full disk can show up only here.
    if (std::fflush(file) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<png_color> paletteOf(const VideoMemory& video) {
    std::vector<png_color> colours(PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        // 63 becomes 252 | 3 = 255 and 0 stays 0, so the full range is kept.
        colours[i].red = expandColour(video.palette[i].red);
        colours[i].green = expandColour(video.palette[i].green);
        colours[i].blue = expandColour(video.palette[i].blue);
    }
    return colours;
}

// Writes into a new file: never an existing file, and never through a
// symbolic link, not even one that points nowhere (O_EXCL); no half-written
// file is left.
NewPng writeNew(const std::string& path, const PngRows& rows, std::string& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A taken name is an answer of its own, and `error` stays as it was.
        if (errno == EEXIST) return NewPng::NameTaken;
        error = path + ": " + std::strerror(errno);
        return NewPng::Failed;
    }
    std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "wb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        // No FILE owns the descriptor yet, so it is closed by hand and the empty file just created
        // is removed.
        close(fd);
        unlink(path.c_str());
        return NewPng::Failed;
    }
    bool written = writeTo(file.get(), path, rows, error);
    // release() keeps the deleter from closing the file a second time. The close comes first in
    // the condition so that it happens even after a failed write, whose earlier message is then
    // kept.
    if (std::fclose(file.release()) != 0 && written) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (!written) unlink(path.c_str());
    return written ? NewPng::Written : NewPng::Failed;
}

}  // namespace

bool writeScreenPng(const std::string& path, const VideoMemory& video, std::string& error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<png_color> palette = paletteOf(video);
    return writeTo(file.get(), path, PngRows{SCREEN_WIDTH, SCREEN_HEIGHT, video.pixels.data(), &palette}, error);
}

NewPng writeNewScreenPng(const std::string& path, const VideoMemory& video, std::string& error) {
    std::vector<png_color> palette = paletteOf(video);
    return writeNew(path, PngRows{SCREEN_WIDTH, SCREEN_HEIGHT, video.pixels.data(), &palette}, error);
}

NewPng writeNewRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                      std::string& error) {
    return writeNew(path, PngRows{width, height, rgb.data(), nullptr}, error);
}

}  // namespace tumbrill
