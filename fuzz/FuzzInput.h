// Fuzz targets hand their bytes to the readers through a temporary file, since the readers
// take a path as the viewer gives them one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size, const char* ending) {
        path_ = "/tmp/quilleron-fuzz-" + std::to_string(getpid()) + ending;
        if (std::FILE* f = std::fopen(path_.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    ~FuzzInput() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
