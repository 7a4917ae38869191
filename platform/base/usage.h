// What every program answers before it starts anything: "--help" prints its usage on standard
// output and ends it with 0; an option of the long form ("--name") that it does not take prints
// the usage on standard error and ends it with 2. Windows-style switches ("-drv", "/p") stay
// the program's own, so its old command lines keep working.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace orvia::base {

// -1 when the program goes on, else its exit status. `takes` lists the long options the
// program knows besides "--help".
inline int answerUsage(int argc, char** argv, const char* usage,
                       std::initializer_list<const char*> takes = {}) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) != 0) {
            continue;
        }
        bool known = false;
        for (const char* option : takes) {
            known = known || std::strcmp(argv[i], option) == 0;
        }
        if (!known) {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::fputs(usage, stderr);
            return 2;
        }
    }
    return -1;
}

} // namespace orvia::base
