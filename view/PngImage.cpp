// PNG writing and reading through libpng's simplified interface.
#include "view/PngImage.h"

#include <png.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "model/AtomicFile.h"

bool writePng(const std::string& path, const RgbaImage& image, std::string& error) {
    // libpng reads width * height * 4 bytes from the pixels, so an empty image or a vector of any
    // other length is refused before any call.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        error = "no picture to write";
        return false;
    }
    png_image png;
    // The simplified interface expects every field but the version to start at zero.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Made in memory and put in place whole: writing the file in place would leave neither the
    // old picture nor the new one when the disk fills up half-way.
    png_alloc_size_t size = 0;
    // With no buffer given, this only works out how many bytes the encoded file will take; the row
    // stride of 0 means packed rows, top row first.
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) {
        error = png.message[0] ? png.message : "cannot make the picture";
        png_image_free(&png);
        return false;
    }
    std::vector<char> bytes(size);
    // Encodes into a buffer of exactly that size, and `size` is set to the bytes actually written.
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        error = png.message[0] ? png.message : "cannot make the picture";
        png_image_free(&png);
        return false;
    }
    std::string failure;
    if (!writeFileAtomically(path, std::string_view(bytes.data(), size), &failure)) {
        error = failure;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message[0] ? png.message : "cannot read the file";
        png_image_free(&png);
        return false;
    }
    // Set after the header is read, so libpng converts whatever the file holds to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // PNG_IMAGE_SIZE depends on the format just set: a 10 x 5 picture takes 200 bytes.
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = png.message[0] ? png.message : "cannot read the file";
        png_image_free(&png);
        return false;
    }
    return true;
}
