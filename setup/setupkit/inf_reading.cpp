// The INF entries of a printer driver, read with the SetupAPI layer; file names are checked
// here, since they later name files to copy and delete in the driver folder.
#include "setup/setupkit/inf_reading.h"

#include "platform/base/profile.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include <cstring>
#include <optional>

namespace orvia::setupkit {

namespace {

constexpr const char* kAmd64Suffix = ".NTamd64";

// Field 0 is the line's key, the values start at 1. nullopt means the field could not be read,
// which the callers turn into an empty text with value_or.
std::optional<std::string> stringField(const INFCONTEXT& c, DWORD index, DWORD limit = MAX_PATH) {
    char buffer[MAX_PATH * 2] = {};
    if (!SetupGetStringField(&c, index, buffer, std::min<DWORD>(limit, sizeof buffer), nullptr)) {
        return std::nullopt;
    }
    return std::string(buffer);
}

// Fields `index` onward, each one text.
std::optional<std::vector<std::string>> multiField(const INFCONTEXT& c, DWORD index, DWORD limit) {
    std::vector<char> buffer(limit);
    DWORD need = 0;
    if (!SetupGetMultiSzField(&c, index, buffer.data(), limit, &need)) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    // The buffer holds NUL-ended texts with an empty one after the last: "a", "b", "" gives two
    // parts. As an empty text ends the walk, no part returned is empty, and callers may use
    // front() on it.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) {
        parts.emplace_back(p);
    }
    return parts;
}

std::string joinedWithCommas(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        out += (out.empty() ? "" : ",") + p;
    }
    return out;
}

// The key's value (its fields joined by commas) from the install section, else the data section.
std::optional<std::string> lookupKey(HINF inf, const std::string& install, const std::string& data,
                                     const char* key) {
    // The install section wins over the data section. A key that is there but cannot be read gives
    // an empty text, not nullopt, so the callers' defaults apply only where both sections lack the
    // key.
    for (const std::string* section : {&install, &data}) {
        if (section->empty()) {
            continue;
        }
        INFCONTEXT c{};
        if (SetupFindFirstLine(inf, section->c_str(), key, &c)) {
            auto parts = multiField(c, 1, MAX_PATH);
            return parts ? joinedWithCommas(*parts) : std::string();
        }
    }
    return std::nullopt;
}

std::pair<std::string, std::string> splitAtComma(const std::string& value) {
    // Splits at the first comma only: "Orvia Monitor,ORVMON.DLL" gives the name and the DLL;
    // without a comma the second half is empty.
    auto comma = value.find(',');
    if (comma == std::string::npos) {
        return {value, {}};
    }
    return {value.substr(0, comma), value.substr(comma + 1)};
}

std::string modelsSectionName(std::string name) {
    if (library().wow64) {
        name += kAmd64Suffix;
    }
    return name;
}

// The size of the files as one block of NUL-ended texts with a closing NUL: names of 5 and 7
// characters take 1 + 6 + 8 = 15.
std::size_t listSize(const std::vector<std::string>& files) {
    std::size_t n = 1;
    for (const auto& f : files) {
        n += f.size() + 1;
    }
    return n;
}

} // namespace

bool acceptableInfFileName(const std::string& name) {
    if (name.empty() || name.size() >= MAX_PATH || name.front() == '\\' ||
        name.find('/') != std::string::npos || (name.size() >= 2 && name[1] == ':')) {
        return false;
    }
    std::size_t start = 0;
    // `<=` gives a trailing '\' its empty last part: "COLOR\" yields "COLOR", then "", and is
    // refused, as is "..\a.dll"; "COLOR\a.icm" passes.
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// Works in three steps: finds the install section through Manufacturer and the models section,
// reads the driver's keys and copy lists, then checks file names. A caller that passes
// `installSection` skips the search and must pass `modelName` as well. `info` and `installSection`
// change only on success, while `manufacturer` and `modelName` may be filled before a later
// failure.
int InfGetDriverInfo(HINF inf, std::string* manufacturer, std::string& modelName,
                     std::string& installSection, InfDriverInfo& info) {
    SetupLog(0, "InfGetDriverInfo() start.", 0);
    std::string install = installSection;
    if (install.empty()) {
        INFCONTEXT c{};
        if (!SetupFindFirstLine(inf, "Manufacturer", nullptr, &c)) {
            return 0;
        }
        std::string section = stringField(c, 1).value_or("");
        if (manufacturer && !manufacturer->empty()) {
            *manufacturer = stringField(c, 0).value_or("");
            if (section.empty()) {
                section = *manufacturer;
            }
        }
        if (section.empty()) {
            return 0;
        }
        section = modelsSectionName(section);
        INFCONTEXT m{};
        bool found = false;
        for (bool more = SetupFindFirstLine(inf, section.c_str(), nullptr, &m); more;
             more = SetupFindNextLine(&m, &m)) {
            std::string name = stringField(m, 0).value_or("");
            // Without a model asked for, the first line with a name decides, and the same
            // comparison as for a given model then picks it. The comparison is exact, case
            // included.
            if (modelName.empty()) {
                modelName = name;
            }
            if (!name.empty() && name == modelName) {
                install = stringField(m, 1).value_or("");
                found = !install.empty();
                break;
            }
        }
        if (!found) {
            return 0;
        }
    }
    if (modelName.empty() || modelName.size() >= MAX_PATH) {
        return 0;
    }
    InfDriverInfo d;
    // The caller's attributes are the default, kept unless the INF has an Attributes key; nothing
    // else of the old `info` is carried over.
    d.attributes = info.attributes;
    d.modelName = modelName;
    d.installSection = install;

    std::string data;
    {
        INFCONTEXT c{};
        // An install section need not name a data section; `data` then stays empty, and both
        // lookupKey and the CopyFiles loop pass over it.
        if (SetupFindFirstLine(inf, install.c_str(), "DataSection", &c)) {
            data = stringField(c, 1).value_or("");
        }
    }
    auto value = [&](const char* key) { return lookupKey(inf, install, data, key); };
    // Order matters, as ConfigFile falls back on the driver file just found. An install section
    // "ORVDRV.DLL" with none of these keys gives that name for data, driver and configuration
    // file, and no help file.
    d.dataFile = value("DataFile").value_or(install);
    d.driverPath = value("DriverFile").value_or(install);
    d.configFile = value("ConfigFile").value_or(d.driverPath);
    d.helpFile = value("HelpFile").value_or("");
    if (auto monitor = value("LanguageMonitor")) {
        std::tie(d.monitorName, d.monitorDll) = splitAtComma(*monitor);
        if (d.monitorName.empty()) {
            return 0;
        }
    }
    d.defaultDataType = value("DefaultDataType").value_or("");
    if (auto processor = value("PrintProcessor")) {
        std::tie(d.printProcessor, d.printProcessorDll) = splitAtComma(*processor);
        if (d.printProcessor.empty()) {
            return 0;
        }
    }
    if (auto attributes = value("Attributes")) {
        d.attributes = DWORD(std::strtoul(attributes->c_str(), nullptr, 16));
    }

    // The default destination folder of copy sections that name none of their own.
    int defaultDir = 0;
    {
        INFCONTEXT c{};
        if (SetupFindFirstLine(inf, "DestinationDirs", "DefaultDestDir", &c)) {
            INT id = 0;
            // The fallback is for a DefaultDestDir whose number cannot be read; with no such line
            // `defaultDir` stays 0, which leads to no prefix below.
            defaultDir = SetupGetIntField(&c, 1, &id) ? id : (library().nt ? 66000 : 11);
        }
    }
    // Both sections may have a CopyFiles line; the install section's files come first, and a file
    // named twice is kept twice.
    for (const std::string* section : {&install, &data}) {
        if (section->empty()) {
            continue;
        }
        INFCONTEXT c{};
        if (!SetupFindFirstLine(inf, section->c_str(), "CopyFiles", &c)) {
            continue;
        }
        auto entries = multiField(c, 1, 2 * MAX_PATH);
        if (!entries) {
            return 0;
        }
        for (const std::string& entry : *entries) {
            // '@' marks a file named in place, not a section: "@a.dll" adds "a.dll" with no folder
            // in front.
            if (entry.front() == '@') {
                d.dependentFiles.push_back(entry.substr(1));
                continue;
            }
            std::string prefix;
            INFCONTEXT dest{};
            if (SetupFindFirstLine(inf, "DestinationDirs", entry.c_str(), &dest)) {
                INT id = 0;
                int dirId = SetupGetIntField(&dest, 1, &id) ? id : defaultDir;
                std::string sub = stringField(dest, 2).value_or("");
                // The prefix keeps the subfolder in the file's name. With "11,Orvia", a.dll
                // becomes "Orvia\a.dll"; with "23,Orvia", a.icm becomes "COLOR\Orvia\a.icm"; other
                // numbers, or no subfolder, leave the bare name.
                if (!sub.empty() && (dirId == 11 || dirId == 66000)) {
                    prefix = sub + "\\";
                } else if (!sub.empty() && dirId == 23) {
                    prefix = "COLOR\\" + sub + "\\";
                }
            }
            INFCONTEXT line{};
            for (bool more = SetupFindFirstLine(inf, entry.c_str(), nullptr, &line); more;
                 more = SetupFindNextLine(&line, &line)) {
                std::string file = stringField(line, 1).value_or("");
                if (!file.empty()) {
                    d.dependentFiles.push_back(prefix + file);
                }
            }
        }
    }
    // Every name the driver record will carry stays inside the driver folder.
    for (const std::string* name : {&d.driverPath, &d.dataFile, &d.configFile}) {
        // Checked after the fallbacks, so a section name standing in for a file name has to pass
        // too.
        if (!acceptableInfFileName(*name)) {
            return 0;
        }
    }
    // The help file and the monitor's DLL may be empty, which acceptableInfFileName refuses, hence
    // the test for empty first.
    if (!d.helpFile.empty() && !acceptableInfFileName(d.helpFile)) {
        return 0;
    }
    if (!d.monitorDll.empty() && !acceptableInfFileName(d.monitorDll)) {
        return 0;
    }
    for (const auto& f : d.dependentFiles) {
        if (!acceptableInfFileName(f)) {
            return 0;
        }
    }
    if (listSize(d.dependentFiles) > kDependentFilesBuffer) {
        return 0;
    }
    installSection = install;
    info = std::move(d);
    return 1;
}

std::vector<std::string> splitDependentFiles(const std::string& value) {
    std::vector<std::string> names;
    std::string current;
    bool quoted = false;
    bool any = false;
    // Quotes switch the splitting off and are dropped: `"a b.dll" c.dll` gives "a b.dll" and
    // "c.dll". A pair with nothing in it gives no name, and an unclosed quote runs to the end.
    for (char c : value) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (any && !current.empty()) {
                names.push_back(current);
            }
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (!current.empty()) {
        names.push_back(current);
    }
    return names;
}

// Returns 1 on every path, so a caller cannot tell from it whether the list changed. A usable
// DependentFiles value replaces the list in `info` as a whole; one refused name, or a list too
// long for kDependentFilesBuffer, leaves the old one.
int InfGetCustomInfo(const char* infPath, const char* section, InfDriverInfo& info) {
    SetupLog(0, "InfGetCustomInfo() start.", 0);
    char value[1040] = {};
    GetPrivateProfileString(section, "DependentFiles", "", value, sizeof value, infPath);
    if (!*value) {
        return 1;
    }
    std::vector<std::string> files = splitDependentFiles(value);
    for (const auto& f : files) {
        if (!acceptableInfFileName(f)) {
            return 1;
        }
    }
    if (!files.empty() && listSize(files) <= kDependentFilesBuffer) {
        info.dependentFiles = std::move(files);
    }
    return 1;
}

int ReadFirstInfModel(const char* infPath, std::string* manufacturer, std::string* model,
                      std::string* hardwareId) {
    // Cleared before the file is opened, so no text of an earlier call is left in them. Once the
    // file opens the result is 1 even with no model in it; empty texts are the only sign of that.
    for (std::string* out : {manufacturer, model, hardwareId}) {
        if (out) {
            out->clear();
        }
    }
    HINF inf = SetupOpenInfFile(infPath, nullptr, INF_STYLE_WIN4 | INF_STYLE_OLDNT, nullptr);
    if (inf == INVALID_HANDLE_VALUE_HINF) {
        return 0;
    }
    INFCONTEXT c{};
    if (SetupFindFirstLine(inf, "Manufacturer", nullptr, &c)) {
        if (manufacturer) {
            *manufacturer = stringField(c, 0).value_or("");
        }
        std::string section = stringField(c, 1).value_or("");
        INFCONTEXT m{};
        if (!section.empty() &&
            SetupFindFirstLine(inf, modelsSectionName(section).c_str(), nullptr, &m)) {
            if (model) {
                *model = stringField(m, 0).value_or("");
            }
            if (hardwareId) {
                *hardwareId = stringField(m, 2).value_or("");
            }
        }
    }
    SetupCloseInfFile(inf);
    return 1;
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

// Adds the driver's files to `fileList`, each followed by ':', so the caller must pass a NUL-ended
// list, empty at first, and may gather several drivers in it. Unlike InfGetDriverInfo it gives the
// names without a destination folder.
extern "C" int Orv_GetDependentFilesFromInf(const char* infPath, const char* modelsSection,
                                            const char* modelName, const char* exclusions,
                                            char* fileList, char* monitorDll) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetDependentFilesFromInf() start.", 0);
        if (!infPath || !modelName || !fileList) {
            return 0;
        }
        HINF inf = SetupOpenInfFile(infPath, nullptr, INF_STYLE_WIN4 | INF_STYLE_OLDNT, nullptr);
        if (inf == INVALID_HANDLE_VALUE_HINF) {
            return 0;
        }
        struct Closer {
            HINF inf;
            ~Closer() { SetupCloseInfFile(inf); }
        } closer{inf};
        std::string models;
        if (modelsSection && *modelsSection) {
            models = modelsSection;
        } else {
            INFCONTEXT c{};
            if (SetupFindFirstLine(inf, "Manufacturer", nullptr, &c)) {
                models = stringField(c, 1).value_or("");
            }
        }
        // Under wow64 the suffix goes on a section the caller named as well, so that name must
        // come without it.
        models = modelsSectionName(models);
        std::string install;
        INFCONTEXT m{};
        for (bool more = SetupFindFirstLine(inf, models.c_str(), nullptr, &m); more;
             more = SetupFindNextLine(&m, &m)) {
            if (stringField(m, 0).value_or("") == modelName) {
                install = stringField(m, 1).value_or("");
                break;
            }
        }
        if (install.empty()) {
            return 0;
        }
        INFCONTEXT c{};
        if (monitorDll && SetupFindFirstLine(inf, install.c_str(), "LanguageMonitor", &c)) {
            auto parts = multiField(c, 1, 2 * MAX_PATH);
            std::vector<std::string> pieces;
            for (const auto& p : parts.value_or(std::vector<std::string>{})) {
                std::size_t start = 0;
                while (start <= p.size()) {
                    std::size_t end = p.find_first_of(",\r\n", start);
                    if (end == std::string::npos) {
                        end = p.size();
                    }
                    pieces.push_back(p.substr(start, end - start));
                    start = end + 1;
                }
            }
            std::string chosen = pieces.empty() ? std::string() : pieces.front();
            // The first piece with ".DLL" in it is taken, else the first piece: "Orvia
            // Monitor,ORVMON.DLL" gives "ORVMON.DLL".
            for (const auto& piece : pieces) {
                if (piece.find(".DLL") != std::string::npos) {
                    chosen = piece;
                    break;
                }
            }
            // Cut to leave room for the NUL, so `monitorDll` must hold MAX_PATH characters.
            chosen = chosen.substr(0, MAX_PATH - 1);
            std::memcpy(monitorDll, chosen.c_str(), chosen.size() + 1);
        }
        std::vector<std::string> excluded;
        if (exclusions) {
            std::string all = exclusions;
            std::size_t start = 0;
            while (start <= all.size()) {
                std::size_t end = all.find_first_of(":\r\n", start);
                if (end == std::string::npos) {
                    end = all.size();
                }
                // An empty name would match every entry.
                if (end > start) {
                    excluded.push_back(all.substr(start, end - start));
                }
                start = end + 1;
            }
        }
        std::string out;
        if (SetupFindFirstLine(inf, install.c_str(), "CopyFiles", &c)) {
            for (const auto& entry :
                 multiField(c, 1, 2 * MAX_PATH).value_or(std::vector<std::string>{})) {
                bool skip = false;
                for (const auto& x : excluded) {
                    // An exclusion matches anywhere in a CopyFiles entry, not in the files of the
                    // section it names: "COLOR" drops a section "ORVIA_COLOR" whole.
                    skip = skip || entry.find(x) != std::string::npos;
                }
                if (skip) {
                    continue;
                }
                if (entry.front() == '@') {
                    out += entry.substr(1) + ":";
                    continue;
                }
                INFCONTEXT line{};
                for (bool more = SetupFindFirstLine(inf, entry.c_str(), nullptr, &line); more;
                     more = SetupFindNextLine(&line, &line)) {
                    std::string file = stringField(line, 1).value_or("");
                    if (!file.empty()) {
                        out += file + ":";
                    }
                }
            }
        }
        // The caller's list buffer holds kDependentFilesBuffer characters.
        std::size_t held = strnlen(fileList, kDependentFilesBuffer);
        // The new names start on the old list's NUL: with "a.dll:" held, copying begins at 6. The
        // 1 is for the closing NUL; names that do not fit are refused before anything is written
        // to the list.
        if (held + out.size() + 1 > kDependentFilesBuffer) {
            return 0;
        }
        std::memcpy(fileList + held, out.c_str(), out.size() + 1);
        return 1;
    });
}
