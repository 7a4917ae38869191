// Fuzz targets of readers that take a file get each input as a file: one private folder per
// process (made once, mode 0700, removed at exit), the file rewritten for every input.
#pragma once

#include "platform/base/sysroot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvia::testing {

inline const std::filesystem::path& fuzzInputFolder() {
    // Never destroyed: a static path would be destroyed before the exit handler that removes
    // the folder runs (the handler is registered while the path is still being made), and the
    // folder would stay behind.
    static const std::filesystem::path* const folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/fuzz-XXXXXX";
        auto* made = new std::filesystem::path(::mkdtemp(pattern.data()) ? pattern : std::string());
        std::atexit([] {
            std::error_code ignored;
            if (!fuzzInputFolder().empty())
                std::filesystem::remove_all(fuzzInputFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// Writes the input to the file `name` of the process's folder and returns its path.
inline std::string writeFuzzInput(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = (fuzzInputFolder() / name).string();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// The process's folder as the platform layer's sysroot, for targets whose readers reach its
// files, mailslots, mappings or registry: no input touches the user's.
inline const std::filesystem::path& useFuzzSysroot() {
    static const bool set = [] {
        ::setenv("ORVIA_SYSROOT", fuzzInputFolder().c_str(), 1);
        orvia::base::setSysroot(fuzzInputFolder());
        return true;
    }();
    (void)set;
    return fuzzInputFolder();
}

} // namespace orvia::testing
