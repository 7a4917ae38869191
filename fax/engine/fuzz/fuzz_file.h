// Fuzz inputs of the file readers are written to one file per process, rewritten per input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace orvia::faxengine::fuzz {

inline std::string writeInput(const std::uint8_t* data, std::size_t size, const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/faxengine-fuzz-" +
                       std::to_string(::getpid()) + "-" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace orvia::faxengine::fuzz
