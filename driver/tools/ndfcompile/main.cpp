// ndfcompile: turns a readable model description into the driver data file.
// Usage: ndfcompile <description> <data file>
#include "ndf_compiler.h"

#include "platform/base/usage.h"
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {
constexpr const char* kUsage =
    "usage: ndfcompile MODEL-DESCRIPTION DRIVER-DATA-FILE\n"
    "Compiles a model description into the printer driver's data file.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    if (argc != 3) {
        std::cerr << "usage: ndfcompile <model description> <driver data file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "ndfcompile: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto result = orvia::driver::compileNdf(text.str());
    if (!result.ok) {
        std::cerr << argv[1] << ": " << result.error << "\n";
        return 1;
    }
    // Write beside the target and rename, so a failed run leaves no half file behind.
    std::string temp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(result.image.data()),
                  static_cast<std::streamsize>(result.image.size()));
        if (!out) {
            std::cerr << "ndfcompile: cannot write " << temp << "\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) {
        std::cerr << "ndfcompile: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
