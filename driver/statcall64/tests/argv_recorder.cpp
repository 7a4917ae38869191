// Stands in for the device monitor: writes the arguments it was started with, one per line,
// to the file STATCALL_RECORD names (written aside and renamed, so a reader sees all or none).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* target = std::getenv("STATCALL_RECORD");
    if (!target)
        return 1;
    const std::string aside = std::string(target) + ".part";
    FILE* f = std::fopen(aside.c_str(), "w");
    if (!f)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return std::rename(aside.c_str(), target) == 0 ? 0 : 1;
}
