// A program for the process tests: "exit N", "sleep MS", or "args FILE" (writes its arguments,
// one a line, to FILE).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) {
        return std::atoi(argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
        std::ofstream out(argv[2]);
        for (int i = 3; i < argc; ++i) {
            out << argv[i] << "\n";
        }
        return 0;
    }
    return 99;
}
