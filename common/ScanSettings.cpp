// COrvCfgInfo, scan settings per destination and device model: seven REG_DWORD values per
// destination key, with defaults from the defaults INI or the built-in table, limited by the
// country's paper size and the model's colour support.
#include "common/CfgValues.h"
#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "common/ProductKey.h"
#include "common/Revision.h"
#include "platform/base/locale.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace cfg = orvia::common::cfg;
using orvia::common::kDeviceListKey;
using orvia::common::kSettingsKey;

namespace {

// Keeps the seven scan settings of a destination in HKEY_CURRENT_USER, under a key made from the
// printer's driver name and the destination. GetScanSettings starts each value from
// GetDefaultScanSettingData, which takes the defaults INI or kBuiltIn and passes the number
// through CheckLimitation; a stored value then replaces it. The tables are indexed by
// TYPE_PAGESEND and SCANSETTINGS_VALTYPE numbers, so their order must follow those enumerations.
constexpr const char* kDestinationKeys[] = {"Viewer", "File", "E-mail", "OCR", "Custom"};
// The custom application takes the viewer's INI keys.
constexpr const char* kDestinationIni[] = {"VIEWER", "FILE", "EMAIL", "OCR", "VIEWER"};

// Rows of kValues are not in record order, so kBuiltIn and fieldOf must be indexed by recordIndex:
// Resolution is row 2 but record position 4, which gives 300 for the viewer.
struct ValueInfo {
    const char* registryName;
    const char* iniPart;
    int recordIndex; // position in tagSCANSETTINGS
};
// In SCANSETTINGS_VALTYPE order.
constexpr ValueInfo kValues[] = {
    {"ScanMode", "TYPE", 1},     {"PaperSize", "SIZE", 2},     {"Resolution", "RESO", 4},
    {"Brightness", "BRIGHT", 5}, {"Contrast", "CONTRASRT", 6}, {"FileType", "FILE", 3},
    {"ShowTwainUI", "TWAIN", 0},
};

// Built-in defaults in record order, per destination.
constexpr int kBuiltIn[5][7] = {
    {0, 3, 0, 2, 300, 3, 3}, // viewer
    {0, 3, 0, 2, 300, 3, 3}, // file
    {0, 3, 0, 1, 200, 3, 3}, // e-mail
    {0, 0, 0, 0, 300, 3, 3}, // OCR
    {0, 3, 0, 2, 300, 3, 3}, // custom application
};

// The pointers stand in the column order of kBuiltIn, so one index finds both a default and its
// member. It is not checked and must be 0 to 6.
int& fieldOf(tagSCANSETTINGS& s, int recordIndex) {
    int* fields[] = {&s.ShowTwainUI, &s.ScanMode,   &s.PaperSize, &s.FileType,
                     &s.Resolution,  &s.Brightness, &s.Contrast};
    return *fields[recordIndex];
}

bool validDestination(TYPE_PAGESEND d) {
    return d >= PAGESEND_VIEWER && d <= PAGESEND_CUSTOM;
}

} // namespace

CString COrvCfgInfo::GetTabRegKey(TYPE_PAGESEND destination, const char* driverName) {
    CString key = CString(kSettingsKey) + "\\ScanPcSettings";
    // A destination out of range has no entry in kDestinationKeys and gets the parent key, without
    // driver or destination.
    if (!validDestination(destination)) {
        return key;
    }
    return key + "\\" + (driverName ? driverName : "") + "\\" + kDestinationKeys[destination];
}

BOOL COrvCfgInfo::IsMetricCountry() {
    // Without a buffer the call returns the size needed, final zero included. A failure counts as
    // a letter country.
    int size = GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
    if (size <= 0) {
        return FALSE;
    }
    std::vector<char> text(size_t(size), '\0');
    if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text.data(), size) == 0) {
        return FALSE;
    }
    int country = std::atoi(text.data());
    // For example, country code 52 returns FALSE and 49 returns TRUE.
    bool letter = country == 1 || country == 2 || (country >= 50 && country <= 59) ||
                  (country >= 500 && country <= 599);
    return letter ? FALSE : TRUE;
}

BOOL COrvCfgInfo::IsColorSupport(const char* printerName) {
    if (printerName == nullptr) {
        return TRUE;
    }
    COrvInfo info;
    std::string key = std::string(kDeviceListKey) + "\\" +
                      static_cast<const char*>(info.GetDriverName(printerName)) +
                      "\\ScanSettingsSupport";
    int color = 1;
    // Only a stored 0 denies colour; a model without the value counts as a colour model.
    if (cfg::readDword(HKEY_LOCAL_MACHINE, key.c_str(), "SCANTYPE_COLOR", &color) && color == 0) {
        return FALSE;
    }
    return TRUE;
}

void COrvCfgInfo::CheckLimitation(SCANSETTINGS_VALTYPE value, int* number,
                                  const char* printerName) {
    if (number == nullptr) {
        return;
    }
    switch (value) {
    // The country alone decides the paper size: whatever the INI or the table gave is replaced by
    // 0 (metric) or 1 (letter).
    case VALTYPE_PAPERSIZE:
        *number = IsMetricCountry() ? 0 : 1;
        break;
    // Without colour support mode 3 becomes 2, and file type 2 below becomes 0. The registry
    // lookup stands last in the condition, so other numbers do not cause it.
    case VALTYPE_SCANMODE:
        if (!orvia::common::kOlderRevision && printerName != nullptr && *number == 3 &&
            !IsColorSupport(printerName)) {
            *number = 2;
        }
        break;
    case VALTYPE_FILETYPE:
        if (!orvia::common::kOlderRevision && printerName != nullptr && *number == 2 &&
            !IsColorSupport(printerName)) {
            *number = 0;
        }
        break;
    default:
        break;
    }
}

int COrvCfgInfo::GetDefaultScanSettingData(TYPE_PAGESEND destination, SCANSETTINGS_VALTYPE value,
                                           const char* printerName) {
    if (!validDestination(destination) || value < VALTYPE_SCANMODE || value > VALTYPE_SHOWTWAINUI) {
        return 0;
    }
    const ValueInfo& v = kValues[value];
    std::string iniKey =
        std::string("INITVAL_SCAN") + kDestinationIni[destination] + "_" + v.iniPart;
    // The file destination's scan mode, for example, is read from INITVAL_SCANFILE_TYPE. Empty
    // text selects the built-in number; text that is not a number becomes 0.
    CString text = GetIniData(iniKey.c_str());
    int number = text.IsEmpty() ? kBuiltIn[destination][v.recordIndex] : std::atoi(text);
    CheckLimitation(value, &number, printerName);
    return number;
}

tagSCANSETTINGS COrvCfgInfo::GetScanSettings(TYPE_PAGESEND destination, const char* printerName) {
    tagSCANSETTINGS settings{};
    std::string key;
    if (printerName != nullptr) {
        COrvInfo info;
        key = static_cast<const char*>(GetTabRegKey(destination, info.GetDriverName(printerName)));
    }
    for (int i = VALTYPE_SCANMODE; i <= VALTYPE_SHOWTWAINUI; ++i) {
        auto value = SCANSETTINGS_VALTYPE(i);
        bool limitByModel = value == VALTYPE_SCANMODE || value == VALTYPE_FILETYPE;
        int number =
            GetDefaultScanSettingData(destination, value, limitByModel ? printerName : nullptr);
        // Without a printer name the registry is neither read nor written, and the defaults are
        // returned.
        if (!key.empty()) {
            const char* name = kValues[i].registryName;
            // A value that exists but cannot be read keeps its default in the result and is not
            // overwritten.
            if (cfg::valueSize(HKEY_CURRENT_USER, key.c_str(), name) != 0) {
                int stored = 0;
                if (cfg::readDword(HKEY_CURRENT_USER, key.c_str(), name, &stored)) {
                    number = stored; // stored values are never limited
                }
            } else {
                // The first read stores the default, so a later change to the INI no longer
                // reaches this value.
                cfg::writeDword(HKEY_CURRENT_USER, key.c_str(), name, number);
            }
        }
        fieldOf(settings, kValues[i].recordIndex) = number;
    }
    return settings;
}

BOOL COrvCfgInfo::SetScanSettings(tagSCANSETTINGS settings, TYPE_PAGESEND destination,
                                  const char* printerName) {
    if (printerName == nullptr) {
        return FALSE;
    }
    COrvInfo info;
    std::string key =
        static_cast<const char*>(GetTabRegKey(destination, info.GetDriverName(printerName)));
    // The numbers are stored as given, without CheckLimitation.
    for (int i = VALTYPE_SCANMODE; i <= VALTYPE_SHOWTWAINUI; ++i) {
        cfg::writeDword(HKEY_CURRENT_USER, key.c_str(), kValues[i].registryName,
                        fieldOf(settings, kValues[i].recordIndex));
    }
    return TRUE;
}
