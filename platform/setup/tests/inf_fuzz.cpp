// Feeds arbitrary bytes to the INF reader as a file: opens it in either style, then walks every
// section it can name from its own lines, reading each field as text, number and list.
#include "platform/setup/inf.h"
#include "platform/testing/fuzz_input.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = orvia::testing::writeFuzzInput(data, size, "fuzz.inf");
    HINF inf = SetupOpenInfFile(file.c_str(), nullptr, INF_STYLE_WIN4 | INF_STYLE_OLDNT, nullptr);
    if (inf == INVALID_HANDLE_VALUE_HINF) {
        return 0;
    }
    // Section names to try: the usual ones and every field text met on the way.
    std::vector<std::string> sections{"Version", "Manufacturer", "Strings", "DestinationDirs"};
    for (std::size_t s = 0; s < sections.size() && s < 64; ++s) {
        INFCONTEXT c{};
        for (bool more = SetupFindFirstLine(inf, sections[s].c_str(), nullptr, &c); more;
             more = SetupFindNextLine(&c, &c)) {
            DWORD fields = SetupGetFieldCount(&c);
            for (DWORD i = 0; i <= fields + 1; ++i) {
                char text[64];
                DWORD need = 0;
                if (SetupGetStringField(&c, i, text, sizeof text, &need) && *text) {
                    sections.emplace_back(text);
                }
                INT value = 0;
                SetupGetIntField(&c, i, &value);
                char list[128];
                SetupGetMultiSzField(&c, i, list, sizeof list, &need);
            }
        }
        SetupGetLineCount(inf, sections[s].c_str());
    }
    SetupCloseInfFile(inf);
    return 0;
}
