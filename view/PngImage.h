// PNG files of pictures (8-bit RGBA, rows from the top) through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4, first row at the top
};

// Writes `image` to `path` through the atomic writer: `path` holds the old picture or the
// whole new one, never a part. On failure returns false and says why in `error`.
bool writePng(const std::string& path, const RgbaImage& image, std::string& error);
// Reads any PNG as 8-bit RGBA; on failure returns false and says why in `error`.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);
