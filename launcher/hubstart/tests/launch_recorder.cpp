// Writes each argument on a line of its own to $LAUNCH_RECORD, the written file renamed into
// place so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("LAUNCH_RECORD");
    if (record == nullptr) {
        return 2;
    }
    std::string part = std::string(record) + ".part";
    FILE* f = std::fopen(part.c_str(), "w");
    if (f == nullptr) {
        return 3;
    }
    for (int i = 1; i < argc; ++i) {
        std::fprintf(f, "%s\n", argv[i]);
    }
    std::fclose(f);
    return std::rename(part.c_str(), record) == 0 ? 0 : 4;
}
