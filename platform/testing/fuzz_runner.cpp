// Feeds every file named on the command line (folders are walked) to the fuzz target once:
// the seed corpus of each fuzz target runs as an ordinary test where libFuzzer is not built.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
int runFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path arg(argv[i]);
        if (fs::is_directory(arg)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    count += runFile(entry.path());
                }
            }
        } else if (fs::exists(arg)) {
            count += runFile(arg);
        }
    }
    // An empty input is always worth a run: readers must cope with it.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("ran %d inputs\n", count + 1);
    return 0;
}
