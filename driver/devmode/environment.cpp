// The country of the system locale and the Windows version. The platform layer has no locale
// API yet, so the locale is read from the standard locale variables (LC_ALL, LC_PAPER, LANG),
// the place where this system keeps the user's paper and measurement choice.
#include "environment.h"

#include "platform/base/system.h"

#include <string>

namespace orvia::devmode {
namespace {

struct Territory {
    const char* code;
    int country;
};

// Territories of the inch countries and a few common metric ones; any other territory is
// metric and reported with the code 0 ("known, not an inch country").
constexpr Territory kTerritories[] = {
    {"US", 1},   {"CA", 2},   {"PR", 1},   {"PE", 51},  {"MX", 52},  {"CU", 53},  {"AR", 54},
    {"BR", 55},  {"CL", 56},  {"CO", 57},  {"VE", 58},  {"BZ", 501}, {"GT", 502}, {"SV", 503},
    {"HN", 504}, {"NI", 505}, {"CR", 506}, {"PA", 507}, {"BO", 591}, {"EC", 593}, {"PY", 595},
    {"UY", 598}, {"GB", 44},  {"DE", 49},  {"FR", 33},  {"JP", 81},  {"CN", 86},  {"IT", 39},
    {"ES", 34},  {"NL", 31},  {"AU", 61},  {"KR", 82},
};

std::optional<int> countryOfLocale(const std::string& locale) {
    // language[_TERRITORY][.codeset][@modifier]
    size_t underscore = locale.find('_');
    if (underscore == std::string::npos || underscore + 3 > locale.size())
        return std::nullopt;
    std::string territory = locale.substr(underscore + 1, 2);
    for (const Territory& t : kTerritories)
        if (territory == t.code)
            return t.country;
    return 0;
}

} // namespace

bool isMetricCountry(std::optional<int> code) {
    if (!code)
        return false;
    int c = *code;
    return !(c == 1 || c == 2 || (c >= 50 && c <= 59) || (c >= 500 && c <= 599));
}

std::optional<int> systemCountryCode() {
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
        char value[256];
        DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        if (length > 0 && length < sizeof value)
            return countryOfLocale(value);
    }
    return std::nullopt;
}

Environment currentEnvironment() {
    Environment env;
    env.metric = isMetricCountry(systemCountryCode());
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    env.windows95 = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
                    version.dwMajorVersion == 4 && version.dwMinorVersion == 0;
    return env;
}

} // namespace orvia::devmode
