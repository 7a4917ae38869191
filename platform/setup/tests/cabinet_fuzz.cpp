// Feeds arbitrary bytes to the cabinet reader as a file: lists it and extracts everything into a
// fresh folder, which must stay the only place written, also through the link "sub" it holds
// to a folder beside it.
#include "platform/setup/cabinet.h"
#include "platform/testing/fuzz_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = orvia::testing::writeFuzzInput(data, size, "fuzz.cab");
    namespace fs = std::filesystem;
    const fs::path out = fs::path(file).parent_path() / "fuzz-out";
    const fs::path outside = fs::path(file).parent_path() / "fuzz-outside";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::remove_all(outside, ec);
    fs::create_directories(out, ec);
    fs::create_directories(outside, ec);
    fs::create_directory_symlink(outside, out / "sub", ec);
    if (orvia::setupapi::listCabinet(file)) {
        std::vector<fs::path> written;
        orvia::setupapi::extractAll(file, out, &written);
        for (const auto& p : written) {
            auto [a, b] = std::mismatch(out.begin(), out.end(), p.begin(), p.end());
            if (a != out.end()) {
                std::abort();
            }
        }
        if (!fs::is_empty(outside, ec)) {
            std::abort();
        }
    }
    fs::remove_all(out, ec);
    fs::remove_all(outside, ec);
    return 0;
}
