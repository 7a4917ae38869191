// Locale names to LANGIDs: the language code picks the primary language, the territory the
// sublanguage (1, the language's home territory, when the territory is not listed).
#include "platform/base/language_id.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace orvia::base {
namespace {

// Turns a locale name into a LANGID in two table steps, and picks that name from the environment.
// The name is cut into language and territory; the first table must know the language, while the
// second only refines the sublanguage. GetUserDefaultLangID feeds the conversion and replaces its
// 0 with US English, so its callers never receive 0.
struct Language {
    const char* code;
    WORD primary;
};
constexpr Language kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
};

struct Sublanguage {
    const char* language;
    const char* territory;
    WORD sub;
};
// Numbers count within one language, so CH is 4 under fr but 2 under de; both fields must match.
constexpr Sublanguage kSublanguages[] = {
    {"zh", "TW", 1},  {"zh", "CN", 2}, {"zh", "HK", 3},  {"zh", "SG", 4}, {"zh", "MO", 5},
    {"en", "US", 1},  {"en", "GB", 2}, {"en", "AU", 3},  {"en", "CA", 4}, {"en", "NZ", 5},
    {"en", "IE", 6},  {"en", "ZA", 7}, {"es", "ES", 1},  {"es", "MX", 2}, {"es", "GT", 4},
    {"es", "AR", 11}, {"es", "CO", 9}, {"es", "CL", 13}, {"fr", "FR", 1}, {"fr", "BE", 2},
    {"fr", "CA", 3},  {"fr", "CH", 4}, {"fr", "LU", 5},  {"pt", "BR", 1}, {"pt", "PT", 2},
    {"de", "DE", 1},  {"de", "CH", 2}, {"de", "AT", 3},  {"de", "LU", 4}, {"it", "IT", 1},
    {"it", "CH", 2},  {"nl", "NL", 1}, {"nl", "BE", 2},  {"sv", "SE", 1}, {"sv", "FI", 2},
};

} // namespace

LANGID windowsLangIdOfLocale(const char* name) {
    if (name == nullptr)
        return 0;
    std::string s(name);
    // Drops codeset and modifier: fr_CA.UTF-8 becomes fr_CA, then fr and CA, giving (3 << 10) |
    // 0x0C = 0x0C0C.
    s = s.substr(0, s.find_first_of(".@"));
    std::string language = s.substr(0, s.find('_'));
    std::string territory = s.find('_') == std::string::npos ? "" : s.substr(s.find('_') + 1);
    for (const auto& l : kLanguages) {
        if (language != l.code)
            continue;
        // Stays 1 for a bare pt, the same number as pt_BR.
        WORD sub = 1;
        for (const auto& t : kSublanguages) {
            if (language == t.language && territory == t.territory)
                sub = t.sub;
        }
        return MAKELANGID(l.primary, sub);
    }
    return 0;
}

} // namespace orvia::base

LANGID GetUserDefaultLangID() {
    // The first variable that is set and not empty decides alone: LC_ALL=C gives US English even
    // when LANG is de_DE.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0) {
            LANGID id = orvia::base::windowsLangIdOfLocale(value);
            return id != 0 ? id : MAKELANGID(0x09, 1);
        }
    }
    return MAKELANGID(0x09, 1);
}
