// The country of the system locale and the Windows version, as devmodefix asks the system for
// them.
#include "driver/devmode/environment.h"

#include "platform/base/locale.h"
#include "platform/base/system.h"

#include <charconv>
#include <string>

namespace orvia::devmode {

bool isMetricCountry(std::optional<int> code) {
    if (!code)
        return false;
    int c = *code;
    return !(c == 1 || c == 2 || (c >= 50 && c <= 59) || (c >= 500 && c <= 599));
}

std::optional<int> systemCountryCode() {
    // Size first, then the text, as the decimal number Windows answers.
    int size = GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::string text(std::size_t(size), '\0');
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text.data(), size) == 0)
        return std::nullopt;
    int code = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return code;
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
