// Stands in for the scan application started for a push scan: takes "-S<path>" (or "-s"), as
// the real one does, appends a line "<argument> <hex of the file>" to capturer.log in the
// folder above the file's (the user's temporary folder), and deletes the file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::string argument = argc > 1 ? argv[1] : "";
    std::filesystem::path file = argument.size() > 2 ? argument.substr(2) : "";
    std::ofstream log(file.parent_path().parent_path() / "capturer.log", std::ios::app);
    std::string hex = "nofile";
    if (argument.size() > 2 && (argument.rfind("-S", 0) == 0 || argument.rfind("-s", 0) == 0)) {
        std::string path = argument.substr(2);
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            hex.clear();
            for (unsigned char c : bytes) {
                char two[3];
                std::snprintf(two, sizeof two, "%02x", c);
                hex += two;
            }
            in.close();
            std::filesystem::remove(path);
        }
    }
    log << argument << " " << hex << "\n";
    return 0;
}
