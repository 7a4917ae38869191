// What devmodefix takes from the system when it makes devmodes: whether the country measures in
// inches or millimetres, and whether the system is the first Windows 9x release (only the ICM
// intent 4 depends on that).
#pragma once

#include <optional>

namespace orvia::devmode {

struct Environment {
    bool metric{false};
    bool windows95{false};
};

// Codes 1, 2, 50 to 59 and 500 to 599 measure in inches; every other code is metric; a country
// that cannot be read counts as an inch country.
bool isMetricCountry(std::optional<int> countryCode);

// The country code of the system's default locale (LOCALE_ICOUNTRY), when it can be read.
std::optional<int> systemCountryCode();

Environment currentEnvironment();

} // namespace orvia::devmode
