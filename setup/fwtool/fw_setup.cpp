// Reading fwtool's files and resolving the paths of their entries.
#include "setup/fwtool/fw_setup.h"

#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fnmatch.h>
#include <strings.h>

namespace fs = std::filesystem;

namespace orvia::fwtool {

namespace {

// A missing file, section or key gives the same empty string as an empty value, and the numbered
// loops in readGroups use that as their end mark. The size counts the terminating zero, so 256
// yields at most 255 characters.
std::string iniText(const fs::path& file, const std::string& section, const std::string& key,
                    std::size_t size) {
    std::vector<char> value(size, '\0');
    GetPrivateProfileString(section.c_str(), key.c_str(), "", value.data(), DWORD(size),
                            file.c_str());
    return value.data();
}

// Pads to two digits, so numbered("APP", 1) gives "APP01" and numbered("", 7) gives "07"; keys in
// the files must be written with that zero to be found.
std::string numbered(const char* prefix, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d", prefix, n);
    return text;
}

// "%NAME%" replaced by the variable; stops (keeping what was made) at an unset variable or an
// unpaired "%".
std::string expandVariables(const std::string& value) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t open = value.find('%', i);
        if (open == std::string::npos) {
            out += value.substr(i);
            break;
        }
        out += value.substr(i, open - i);
        std::size_t close = value.find('%', open + 1);
        if (close == std::string::npos) {
            break;
        }
        const char* v = std::getenv(value.substr(open + 1, close - open - 1).c_str());
        if (!v) {
            break;
        }
        out += v;
        // Scanning resumes after the closing "%" in the input, so a "%" inside a variable's own
        // value is copied and not expanded again.
        i = close + 1;
    }
    return out;
}

std::string serviceImagePath(const std::string& service) {
    // An empty name would open the Services key itself and a backslash would reach a deeper key,
    // so both are refused before the path is built.
    if (service.empty() || service.find('\\') != std::string::npos) {
        return {};
    }
    HKEY key = nullptr;
    std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + service;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    char image[1024] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the stored value
    // has no final zero. A longer value makes the query fail and the result is empty.
    DWORD size = sizeof image - 1, type = 0;
    LONG rc =
        RegQueryValueEx(key, "ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(image), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return {};
    }
    std::string text = image;
    // A quoted path may hold spaces, so it ends at the closing quote, or at the end of the text
    // when there is none.
    if (!text.empty() && text[0] == '"') {
        std::size_t end = text.find('"', 1);
        return text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    // The arguments after the program's extension go.
    std::size_t dot = text.rfind('.');
    // Starting at the last dot keeps spaces in folder names: "C:\My App\a.exe -k run" becomes
    // "C:\My App\a.exe". Without a dot the cut is at the first space or quote, and with nothing to
    // cut the whole text stays.
    std::size_t cut = text.find_first_of(" \"", dot == std::string::npos ? 0 : dot);
    return text.substr(0, cut);
}

// Splits kind at its first and last backslash into root, subkey and value name. In
// "HKEY_LOCAL_MACHINE\SOFTWARE\X\Dir" these are at 18 and 29, giving the subkey "SOFTWARE\X" and
// the value "Dir", whose data becomes the folder for the value argument.
std::string registryPath(const std::string& kind, const std::string& value) {
    static const std::pair<const char*, HKEY> roots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", HKEY_USERS},
    };
    std::size_t first = kind.find('\\'), last = kind.rfind('\\');
    if (first == std::string::npos || last == first) {
        return {};
    }
    HKEY root = nullptr;
    for (const auto& [name, hkey] : roots) {
        // Compares everything before the first backslash with the full root name, so abbreviations
        // and other letter case leave root null.
        if (kind.compare(0, first, name) == 0) {
            root = hkey;
        }
    }
    std::string valueName = kind.substr(last + 1);
    if (!root || valueName.empty()) {
        return {};
    }
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, kind.substr(first + 1, last - first - 1).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return {};
    }
    char data[256] = {};
    DWORD size = 255, type = 0;
    LONG rc = RegQueryValueEx(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data),
                              &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return {};
    }
    std::string path = data;
    // With nothing to append, the registry data is itself the path.
    if (value.empty()) {
        return path;
    }
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    return path + value;
}

bool exists(const std::string& windowsPath) {
    std::error_code ec;
    // The error code overload makes a failed lookup count as absent instead of throwing.
    return !windowsPath.empty() && fs::exists(base::toNativePath(windowsPath), ec);
}

} // namespace

Entry parseEntry(const std::string& text) {
    Entry e;
    const std::size_t limits[4] = {16, 256, 256, 256};
    std::size_t start = 0;
    for (int f = 0; f < 4; ++f) {
        // The fourth field takes all remaining text, including any further ";".
        std::size_t end = f < 3 ? text.find(';', start) : text.size();
        std::string field =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (field.size() >= limits[f]) {
            break;
        }
        e.fields[f] = field;
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return e;
}

fs::path setupFilePath(const fs::path& folder, const std::string& given) {
    // A given path is used as it stands and is not joined to the folder.
    return given.empty() ? folder / "fwprep.ini" : fs::path(given);
}

fs::path languageFilePath(const fs::path& folder, const fs::path& setupFile) {
    std::error_code ec;
    std::vector<fs::path> found;
    // If the folder cannot be opened the loop has nothing to visit, and the setup file is
    // returned.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) &&
            fnmatch("LangWF*.ini", entry.path().filename().c_str(), FNM_CASEFOLD) == 0) {
            found.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes the choice the same on each run when several
    // files match.
    std::sort(found.begin(), found.end());
    return found.empty() ? setupFile : found.front();
}

// Both files share section names: the name and details come from the language file, the entries
// and checks from the setup file. The present flag stays false until checkGroupsPresent runs.
std::vector<Group> readGroups(const fs::path& setupFile, const fs::path& languageFile) {
    std::vector<Group> groups;
    for (int n = 1; n <= 99; ++n) {
        Group g;
        g.section = numbered("APP", n);
        g.name = iniText(languageFile, g.section, "name", 256);
        if (g.name.empty()) {
            break;
        }
        for (int i = 1; i <= 99; ++i) {
            std::string line = iniText(languageFile, g.section, numbered("", i), 256);
            if (line.empty()) {
                break;
            }
            g.details.push_back(line);
        }
        for (int i = 1; i <= 99; ++i) {
            std::string line = iniText(setupFile, g.section, numbered("", i), 1024);
            // Numbering must have no gaps: with keys 01, 02 and 04, the last is not read.
            if (line.empty()) {
                break;
            }
            g.entries.push_back(parseEntry(line));
        }
        for (int i = 1; i <= 99; ++i) {
            std::string line = iniText(setupFile, g.section, numbered("CHECK_", i), 1024);
            if (line.empty()) {
                break;
            }
            g.checks.push_back(parseEntry(line));
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

// The three keywords match in any letter case; any other kind is taken as a registry location. The
// result is not tested for existence.
std::string resolveEntryPath(const std::string& kind, const std::string& value) {
    if (strcasecmp(kind.c_str(), "path") == 0) {
        return expandVariables(value);
    }
    if (strcasecmp(kind.c_str(), "service") == 0) {
        return serviceImagePath(value);
    }
    if (strcasecmp(kind.c_str(), "orvobj") == 0) {
        COrvInfo info;
        std::string folder = static_cast<const char*>(info.GetInstPath());
        // Without an install folder the result is empty, as a bare "\" plus value would name a
        // different place.
        return folder.empty() ? std::string() : folder + "\\" + value;
    }
    return registryPath(kind, value);
}

bool checkGroupsPresent(std::vector<Group>& groups) {
    bool any = false;
    for (Group& g : groups) {
        // Set afresh on each call, so a repeated call does not keep an earlier result.
        g.present = g.checks.empty();
        for (const Entry& c : g.checks) {
            const std::string& kind = c.fields[1];
            const std::string& value = c.fields[2];
            bool found = strcasecmp(kind.c_str(), "path") == 0 ? exists(value)
                         : strcasecmp(kind.c_str(), "service") == 0
                             ? !serviceImagePath(value).empty()
                             : exists(resolveEntryPath(kind, value));
            if (found) {
                g.present = true;
                break;
            }
        }
        // The loop goes on after a present group, because each group needs its own flag set.
        any = any || g.present;
    }
    return any;
}

} // namespace orvia::fwtool
