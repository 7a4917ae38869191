// A program for the process tests: "exit N", "sleep MS", "args FILE" (writes its arguments,
// one a line, to FILE), "streams FILE" (writes what its standard streams are, one a line), or
// "registry N" (writes N values under HKCU\Software\Child).
#include "platform/base/registry.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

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
    if (argc >= 3 && std::strcmp(argv[1], "streams") == 0) {
        std::ofstream out(argv[2]);
        for (int fd = 0; fd < 3; ++fd) {
            char target[256] = {};
            std::string link = "/proc/self/fd/" + std::to_string(fd);
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            out << (n > 0 ? target : "closed") << "\n";
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "registry") == 0) {
        HKEY key{};
        if (RegCreateKey(HKEY_CURRENT_USER, "Software\\Child", &key) != 0) {
            return 1;
        }
        for (int i = 0; i < std::atoi(argv[2]); ++i) {
            std::string name = "v" + std::to_string(i);
            RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                          DWORD(name.size() + 1));
        }
        RegCloseKey(key);
        return 0;
    }
    return 99;
}
