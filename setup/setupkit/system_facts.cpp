// The system facts the script chooses by: version and service pack, WOW64, the country and the
// English variant of the user. A native build never runs under WOW64, so the redirection
// switches do nothing and say so.
#include "setup/setupkit/system_facts.h"
#include "platform/base/language_id.h"
#include "platform/base/locale.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvia::setupkit {

// Answers the script's questions from two sources: the locale calls and the facts that library()
// keeps. The two rules at the top take plain values, and the exports fetch the country code or
// language id and hand it to them. The exports run their bodies inside guarded(), and those that
// fill the caller's text buffers do it through copyOut.
bool metricCountry(int code) {
    return !(code == 0 || code == 1 || code == 2 || (code >= 50 && code <= 59) ||
             (code >= 500 && code <= 599));
}

const char* englishVariant(LANGID language) {
    constexpr WORD kEnglish = 0x09;
    // A language id holds the primary language in its low ten bits and the sublanguage above them:
    // 0x0809 splits into 0x09 and 2, which gives the UK name, while 0x0C09 has sublanguage 3 and
    // falls to "NULL".
    if (PRIMARYLANGID(language) != kEnglish) {
        return "NULL";
    }
    switch (SUBLANGID(language)) {
    case 1:
        return "SUBLANG_ENGLISH_US";
    case 2:
        return "SUBLANG_ENGLISH_UK";
    case 4:
        return "SUBLANG_ENGLISH_CAN";
    default:
        return "NULL";
    }
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

namespace {

// No size is passed, so a caller's buffer must hold MAX_PATH bytes; longer text is cut there and
// still ends with a null.
void copyOut(char* out, const std::string& text) {
    std::snprintf(out, MAX_PATH, "%s", text.c_str());
}

} // namespace

extern "C" {

int Orv_GetServicePackInfo(char* text, int* number) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetServicePackInfo() start.", 0);
        if (!text) {
            return 0;
        }
        const std::string& pack = library().servicePack;
        copyOut(text, pack);
        // Other text, an empty one included, still counts as success, but the number is left
        // untouched.
        if (pack.find("Service Pack") == std::string::npos) {
            return 1;
        }
        // For "Service Pack 2" the first digit is at index 13, and atoi reads 2 from there.
        size_t digit = pack.find_first_of("0123456789");
        if (digit == std::string::npos) {
            return 0;
        }
        if (number) {
            *number = std::atoi(pack.c_str() + digit);
        }
        return 1;
    });
}

int Orv_GetSystemInfo(char* major, char* minor, char* build, char* environment, char* servicePack) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetSystemInfo() start.", 0);
        const LibraryFacts& facts = library();
        if (major) {
            copyOut(major, std::to_string(facts.majorVersion));
        }
        if (minor) {
            copyOut(minor, std::to_string(facts.minorVersion));
        }
        if (build) {
            copyOut(build, std::to_string(facts.buildNumber));
        }
        if (environment) {
            copyOut(environment, facts.environment);
        }
        if (servicePack) {
            copyOut(servicePack, facts.servicePack);
        }
        return 1;
    });
}

int Orv_MyIsWow64Process() {
    return guarded([&]() -> int { return library().wow64 ? 1 : 0; });
}

int Orv_Wow64DisableWow64FsRedirection() {
    return guarded([&]() -> int { return 0; });
}

int Orv_Wow64RevertWow64FsRedirection() {
    return guarded([&]() -> int { return 0; });
}

int Orv_GetCountryCode() {
    return guarded([&]() -> int {
        char code[16] = {};
        if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, code, sizeof code) == 0) {
            return 0;
        }
        return std::atoi(code);
    });
}

int Orv_IsMetricCountry() {
    // A failed lookup gives 0, which the rule counts as not metric; 49 gives 1.
    return guarded([&]() -> int { return metricCountry(Orv_GetCountryCode()) ? 1 : 0; });
}

const char* Orv_GetSubLang() {
    return guarded([&]() -> const char* { return englishVariant(GetUserDefaultLangID()); });
}

} // extern "C"
