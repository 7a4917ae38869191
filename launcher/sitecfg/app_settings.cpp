// Reading and writing sitecfg's settings. Stored values are used as read; the 1-60 s and
// 255-address limits are the settings dialog's.
#include "launcher/sitecfg/app_settings.h"

#include "platform/base/errors.h"
#include "platform/base/file_associations.h"
#include "platform/base/memory.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/window/message_ids.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace orvia::launcher::sitecfg {

namespace {

// Owns one registry key under HKEY_CURRENT_USER for the length of a scope. If the key could not be
// opened, m_key stays null: reads then give their fallback and writes do nothing, so callers need
// no check of their own.
class SettingsKey {
public:
    SettingsKey(const std::string& path, bool create) {
        if (create) {
            RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &m_key, nullptr);
        } else {
            // Reading opens with query access and does not create the key, so a first run leaves
            // the registry as it was.
            RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &m_key);
        }
    }
    ~SettingsKey() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    std::string text(const char* name, const char* fallback) const {
        char buffer[256] = {};
        // One byte is held back because a REG_SZ value may be stored without its terminating zero;
        // the zeroed buffer then still ends the text. A value over 255 bytes fails the query and
        // gives the fallback.
        DWORD size = sizeof buffer - 1, type = 0;
        if (!m_key ||
            RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ) {
            return fallback;
        }
        return buffer;
    }
    DWORD number(const char* name, DWORD fallback) const {
        DWORD value = 0, size = sizeof value, type = 0;
        // A value of another type, or one too big for a DWORD, counts as missing.
        if (!m_key ||
            RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD) {
            return fallback;
        }
        return value;
    }
    void setText(const char* name, const std::string& v) const {
        if (m_key) {
            RegSetValueEx(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                          DWORD(v.size() + 1));
        }
    }
    void setNumber(const char* name, DWORD v) const {
        if (m_key) {
            RegSetValueEx(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        }
    }

private:
    HKEY m_key = nullptr;
};

std::string dotted(const BYTE a[4]) {
    // Four numbers of three digits and three dots make 15 characters, plus the terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

bool nonEmptyFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && std::filesystem::file_size(p, ec) > 0;
}

// Reads from the [Main] section. A missing file or key gives an empty text, and a value longer
// than 259 characters is cut.
std::string profileText(const std::string& ini, const char* key) {
    char value[260] = {};
    GetPrivateProfileString("Main", key, "", value, sizeof value, ini.c_str());
    return value;
}

} // namespace

AppSettings::~AppSettings() {
    // This object owns the address list, whether ReadSearchSettings allocated it or TakeSettings
    // received it.
    if (settings.entries) {
        GlobalFree(settings.entries);
    }
}

// Missing parts stay 0: "7.8" gives 7, 8, 0, 0, and a null or empty text gives four zeros. Parts
// are not range-checked; the cast keeps the low 8 bits, so 300 becomes 300 - 256 = 44.
void ParseAddress(const char* text, BYTE out[4]) {
    std::memset(out, 0, 4);
    const char* p = text;
    for (int i = 0; i < 4 && p && *p; ++i) {
        // atoi stops at the dot by itself; strchr then finds that dot to reach the next part.
        out[i] = static_cast<BYTE>(std::atoi(p));
        p = std::strchr(p, '.');
        if (p) {
            ++p;
        }
    }
}

void AppSettings::ReadSearchSettings() {
    const SettingsKey key(appKey(), false);
    // The comparison is exact: "true" in small letters counts as FALSE.
    settings.useAddressList = key.text("Use IP Option", "FALSE") == "TRUE" ? 1 : 0;
    settings.timeOut = static_cast<WORD>(key.number("Time Out", 3));
    // entryCount is a WORD, so the stored count is held to 65535 before anything is allocated.
    const DWORD count = std::min<DWORD>(key.number("AddressNum", 0), 0xFFFF);
    // A second read replaces the list, so the old one is released first and the pointer cleared in
    // case no new one is allocated.
    if (settings.entries) {
        GlobalFree(settings.entries);
        settings.entries = nullptr;
    }
    settings.entryCount = 0;
    settings.totalAddresses = 0;
    if (count > 0) {
        // GPTR zeroes the memory. If the allocation fails the loop below does not run, and the
        // settings end up with no entries.
        settings.entries =
            static_cast<ADDRESS_ENTRY*>(GlobalAlloc(GPTR, count * sizeof(ADDRESS_ENTRY)));
    }
    WORD total = 0;
    for (DWORD i = 0; settings.entries && i < count; ++i) {
        char sub[32];
        // At least two digits: entry 0 is AddAddress00 and entry 100 is AddAddress100.
        // WriteSearchSettings must build the same names.
        std::snprintf(sub, sizeof sub, "\\AddAddress%02u", unsigned(i));
        const SettingsKey entryKey(appKey() + sub, false);
        ADDRESS_ENTRY& e = settings.entries[i];
        e.kind = entryKey.text("Use End Address", "FALSE") == "TRUE" ? kEntryRange : kEntrySingle;
        ParseAddress(entryKey.text("Start Address", "").c_str(), e.start);
        ParseAddress(entryKey.text("End Address", "").c_str(), e.end);
        // A range includes both of its ends, hence the + 1: when the two address numbers differ by
        // 9, it adds 10. A single address adds 1.
        total = static_cast<WORD>(total + (e.kind == kEntryRange
                                               ? addressNumber(e.end) - addressNumber(e.start) + 1
                                               : 1));
        settings.entryCount = static_cast<WORD>(i + 1);
    }
    settings.totalAddresses = total;
    settings.allPrinters = 0;
}

void AppSettings::WriteSearchSettings() const {
    // Nothing is written unless the settings are marked as changed, a mark that TakeSettings
    // copies from the confirmed settings.
    if (settings.changed != 1) {
        return;
    }
    const SettingsKey key(appKey(), true);
    key.setText("Search ALL Printer", settings.allPrinters ? "TRUE" : "FALSE");
    key.setText("Use IP Option", settings.useAddressList ? "TRUE" : "FALSE");
    key.setNumber("Time Out", settings.timeOut);
    // This count tells ReadSearchSettings how many subkeys to read. Subkeys left from a longer
    // list are not deleted here, but they lie beyond the count and are ignored.
    key.setNumber("AddressNum", settings.entryCount);
    for (WORD i = 0; i < settings.entryCount; ++i) {
        char sub[32];
        std::snprintf(sub, sizeof sub, "\\AddAddress%02u", unsigned(i));
        const SettingsKey entryKey(appKey() + sub, true);
        const ADDRESS_ENTRY& e = settings.entries[i];
        entryKey.setText("Start Address", dotted(e.start));
        entryKey.setText("End Address", dotted(e.end));
        entryKey.setText("Use End Address", e.kind == kEntryRange ? "TRUE" : "FALSE");
    }
}

// Takes over the entries pointer of the confirmed settings instead of copying the list. The list
// must come from GlobalAlloc, because this object frees it with GlobalFree, and the caller must
// not free it afterwards. The language file and the models are not touched; they come from
// ReadModelTable.
void AppSettings::TakeSettings(const SEARCH_SETTINGS& confirmed) {
    // The confirmed settings may still point to the list held here; freeing it then would leave a
    // dead pointer.
    if (settings.entries && settings.entries != confirmed.entries) {
        GlobalFree(settings.entries);
    }
    settings.timeOut = confirmed.timeOut;
    settings.entryCount = confirmed.entryCount;
    settings.totalAddresses = confirmed.totalAddresses;
    settings.entries = confirmed.entries;
    settings.changed = confirmed.changed;
    settings.useAddressList = confirmed.useAddressList;
    settings.allPrinters = confirmed.allPrinters;
}

std::string AppSettings::languagePath() const {
    return (std::filesystem::path(folder) / settings.languageFile).string();
}

bool AppSettings::ReadModelTable(const std::string& iniPath) {
    const std::string language = profileText(iniPath, "Language");
    // Filled before the check below, because languagePath() builds its path from this field and
    // from folder, which must be set by then.
    std::snprintf(settings.languageFile, sizeof settings.languageFile, "%s", language.c_str());
    if (language.empty() || !nonEmptyFile(languagePath())) {
        return false;
    }
    m_models.clear();
    const int count = int(GetPrivateProfileInt("Main", "Model Num", 0, iniPath.c_str()));
    // Without a positive "Model Num" the manufacturer's name becomes the one entry, and the loop
    // further down runs zero times.
    if (count < 1) {
        const std::string maker = profileText(iniPath, "Manufacturer");
        if (maker.empty()) {
            return false;
        }
        MODEL_ENTRY m{};
        std::snprintf(m.name, sizeof m.name, "%s", maker.c_str());
        m_models.push_back(m);
    }
    // The keys count from 1: "Model Num" 2 reads Model1 and Model2. A missing key still adds an
    // entry, with an empty name, so later models keep their position. The cap matches modelCount,
    // which is a WORD.
    for (int i = 1; i <= std::min(count, 0xFFFF); ++i) {
        const std::string key = "Model" + std::to_string(i);
        MODEL_ENTRY m{};
        std::snprintf(m.name, sizeof m.name, "%s", profileText(iniPath, key.c_str()).c_str());
        m_models.push_back(m);
    }
    settings.modelCount = static_cast<WORD>(m_models.size());
    // Points into the vector's own storage, so it is set after the last push_back, which could
    // have moved the entries. Any later change to m_models must set it again.
    settings.models = m_models.data();
    return true;
}

std::string ReadCompany(const std::string& iniPath) {
    if (!nonEmptyFile(iniPath)) {
        return {};
    }
    return profileText(iniPath, "Company");
}

// Joins the parts as they are, so the address must be a bare host, without a scheme or a slash.
std::string DevicePageAddress(const std::string& address) {
    return "http://" + address + "/" + "indexcos.htm";
}

std::string FindBrowser(const std::string& folder) {
    char program[MAX_PATH] = {};
    const std::string page = (std::filesystem::path(folder) / "sitecfg.htm").string();
    // FindExecutable reports success with a value above 32. It looks up the program for an
    // existing file, so sitecfg.htm must be present in the folder.
    if (reinterpret_cast<INT_PTR>(FindExecutable(page.c_str(), nullptr, program)) <= 32 ||
        program[0] == 0) {
        return {};
    }
    // Returns the file name without its folder; OpenPage leaves it to ShellExecute to locate the
    // program.
    return std::filesystem::path(program).filename().string();
}

void OpenPage(const std::string& folder, const std::string& url) {
    const std::string browser = FindBrowser(folder);
    // A known browser is started with the URL as its argument; otherwise the URL itself is opened
    // and Windows picks the program.
    if (!browser.empty()) {
        ShellExecute(nullptr, "open", browser.c_str(), url.c_str(), nullptr, SW_SHOWDEFAULT);
    } else {
        ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
    }
}

// Needs both -IFSNMP and -IP, in either order, with the address attached ("-IPhost1") or as the
// next argument ("-IP host1"). The first -IP counts and later ones are ignored. The address stays
// filled in even when the request is Invalid, so callers must look at kind first.
CommandLineRequest ParseCommandLine(const std::string& commandLine) {
    // Switches are whole arguments, so a name that holds "-IP" is not taken for one.
    CommandLineRequest r;
    const std::vector<std::string> args = orvia::base::splitCommandLine(commandLine);
    if (args.empty()) {
        return r;
    }
    bool snmp = false, ip = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-IFSNMP") {
            snmp = true;
        } else if (!ip && args[i].rfind("-IP", 0) == 0) {
            ip = true;
            r.address = args[i].substr(3);
            if (r.address.empty() && i + 1 < args.size()) {
                // Stepping i past the address keeps it from being read as a switch. In "-IP
                // -IFSNMP" the second word is taken as the address, and its leading hyphen then
                // makes the request Invalid.
                r.address = args[++i];
            }
        }
    }
    // The address becomes part of a URL: only a dotted address or a host name (letters,
    // digits, hyphens and dots) is taken, so that no text can make the page another one.
    const bool address =
        !r.address.empty() && r.address.size() <= 253 && r.address.front() != '-' &&
        r.address.front() != '.' &&
        r.address.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789-.") == std::string::npos;
    r.kind = snmp && ip && address ? CommandLineRequest::OpenAddress : CommandLineRequest::Invalid;
    return r;
}

} // namespace orvia::launcher::sitecfg
