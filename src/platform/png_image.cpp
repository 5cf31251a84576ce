// SPDX-License-Identifier: MIT
#include "platform/png_image.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tumbrill {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool writeTo(FILE* file, const std::string& path, const VideoMemory& video, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = path + ": out of memory";
        return false;
    }
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = path + ": " + (errno ? std::strerror(errno) : "could not write the picture");
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[PALETTE_SIZE];
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        colours[i].red = expandColour(video.palette[i].red);
        colours[i].green = expandColour(video.palette[i].green);
        colours[i].blue = expandColour(video.palette[i].blue);
    }
    png_set_PLTE(png, info, colours, PALETTE_SIZE);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        png_write_row(png, const_cast<png_bytep>(&video.pixels[y * SCREEN_WIDTH]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool writeScreenPng(const std::string& path, const VideoMemory& video, std::string& error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return writeTo(file.get(), path, video, error);
}

NewPng writeNewScreenPng(const std::string& path, const VideoMemory& video, std::string& error) {
    // O_EXCL: never an existing file, and never through a symbolic link,
    // not even one that points nowhere.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return NewPng::NameTaken;
        error = path + ": " + std::strerror(errno);
        return NewPng::Failed;
    }
    std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "wb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        unlink(path.c_str());
        return NewPng::Failed;
    }
    bool written = writeTo(file.get(), path, video, error);
    if (std::fclose(file.release()) != 0 && written) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (!written) unlink(path.c_str());
    return written ? NewPng::Written : NewPng::Failed;
}

}  // namespace tumbrill
