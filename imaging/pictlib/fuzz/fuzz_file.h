// Fuzz targets of the image readers get their input as a file, since the readers read files:
// one file per process in the temporary folder, rewritten for each input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace orvia::pictlib::fuzz {

inline std::string writeInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/pictlib-fuzz-" +
                       std::to_string(::getpid()) + extension;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace orvia::pictlib::fuzz
