// INI files with the Windows profile rules. The file is parsed on every call, so a change by
// another process is seen at once; writes go to a temporary file that replaces the old one,
// so a reader never sees half a file and an interrupted write leaves the old file whole.
#include "platform/base/profile.h"

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/settings_file.h"
#include "platform/base/sysroot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) {
        return {};
    }
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// One line of the file, kept as written so that a write changes only what it must.
struct Line {
    std::string text;
    enum Kind { Other, Section, Entry } kind{Other};
    std::string name;  // section or key name
    std::string value; // entry value, trimmed
    bool hasValue{false};
};

struct IniFile {
    std::vector<Line> lines;
    bool crlf{false};
    bool endsWithNewline{true};
};

Line parseLine(std::string text) {
    Line line;
    std::string_view t = trim(text);
    if (!t.empty() && t.front() == '[') {
        size_t close = t.find(']');
        line.kind = Line::Section;
        line.name = std::string(
            trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
        line.kind = Line::Entry;
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) {
            line.name = std::string(t);
        } else {
            line.name = std::string(trim(t.substr(0, eq)));
            line.value = std::string(trim(t.substr(eq + 1)));
            line.hasValue = true;
        }
    }
    line.text = std::move(text);
    return line;
}

std::optional<IniFile> load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string content = ss.str();
    IniFile ini;
    ini.crlf = content.find("\r\n") != std::string::npos;
    ini.endsWithNewline = content.empty() || content.back() == '\n';
    size_t pos = 0;
    // A UTF-8 byte order mark is not part of the first line.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos = 3;
    }
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string text =
            content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        ini.lines.push_back(parseLine(std::move(text)));
        if (nl == std::string::npos) {
            break;
        }
        pos = nl + 1;
    }
    return ini;
}

// Index of the first section with that name, or -1.
long findSection(const IniFile& ini, std::string_view section) {
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (ini.lines[i].kind == Line::Section && equalNoCase(ini.lines[i].name, section)) {
            return long(i);
        }
    }
    return -1;
}

// One past the last line that belongs to the section starting at index start.
size_t sectionEnd(const IniFile& ini, size_t start) {
    size_t i = start + 1;
    while (i < ini.lines.size() && ini.lines[i].kind != Line::Section) {
        ++i;
    }
    return i;
}

long findEntry(const IniFile& ini, long section, std::string_view key) {
    if (section < 0) {
        return -1;
    }
    size_t end = sectionEnd(ini, size_t(section));
    for (size_t i = size_t(section) + 1; i < end; ++i) {
        if (ini.lines[i].kind == Line::Entry && equalNoCase(ini.lines[i].name, key)) {
            return long(i);
        }
    }
    return -1;
}

// The value as the caller sees it: one pair of matching enclosing quotes removed.
std::string unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return std::string(v.substr(1, v.size() - 2));
    }
    return std::string(v);
}

// Copies a single string; a cut keeps size-1 bytes and the terminator, returns what was copied.
DWORD copyString(const std::string& s, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    size_t n = std::min<size_t>(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return DWORD(n);
}

// Copies NUL-separated items and the closing NUL. When they don't fit, the list is cut, still
// ends in two NULs, and the result is size-2, as Windows reports a short buffer.
DWORD copyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    size_t pos = 0;
    for (const auto& item : items) {
        if (pos + item.size() + 2 > size) {
            size_t room = pos + 2 <= size ? size - 2 - pos : 0; // the last item may end at size - 1
            std::memcpy(buffer + pos, item.data(), room);
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + pos, item.data(), item.size());
        pos += item.size();
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return DWORD(pos);
}

bool save(const fs::path& path, const IniFile& ini) {
    std::string eol = ini.crlf ? "\r\n" : "\n";
    std::string out;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        out += ini.lines[i].text;
        if (i + 1 < ini.lines.size() || ini.endsWithNewline) {
            out += eol;
        }
    }
    return replaceSettingsFile(path, out);
}

// Text that would add lines, sections or keys of its own once written is refused: a line
// break anywhere, ']' in a section name, '=' in a key, a key or a section line that would
// read back as a section or a comment.
bool breaksLines(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool safeSection(std::string_view section) {
    return !breaksLines(section) && section.find(']') == std::string_view::npos;
}

bool safeKey(std::string_view key) {
    std::string_view name = trim(key);
    return !breaksLines(key) && key.find('=') == std::string_view::npos &&
           (name.empty() || (name.front() != '[' && name.front() != ';'));
}

bool safeSectionLine(std::string_view line) {
    std::string_view t = trim(line);
    return !breaksLines(line) && (t.empty() || t.front() != '[');
}

Line makeEntry(std::string_view key, std::string_view value) {
    return parseLine(std::string(key) + "=" + std::string(value));
}

} // namespace

fs::path profilePath(const char* fileName) {
    fs::path p(toNativePath(fileName ? fileName : "win.ini"));
    if (!p.has_parent_path()) {
        return windowsDirectory() / p;
    }
    return p;
}

} // namespace orvia::base

using namespace orvia::base;

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName) {
    auto ini = load(profilePath(fileName));
    if (section == nullptr) {
        std::vector<std::string> names;
        if (ini) {
            for (const auto& line : ini->lines) {
                if (line.kind == Line::Section) {
                    names.push_back(line.name);
                }
            }
        }
        return copyList(names, buffer, size);
    }
    long sec = ini ? findSection(*ini, section) : -1;
    if (key == nullptr) {
        std::vector<std::string> keys;
        if (sec >= 0) {
            size_t end = sectionEnd(*ini, size_t(sec));
            for (size_t i = size_t(sec) + 1; i < end; ++i) {
                if (ini->lines[i].kind == Line::Entry) {
                    keys.push_back(ini->lines[i].name);
                }
            }
        }
        return copyList(keys, buffer, size);
    }
    long entry = ini ? findEntry(*ini, sec, key) : -1;
    if (entry < 0) {
        // The default loses its trailing blanks, as on Windows.
        std::string_view def = defaultValue ? defaultValue : "";
        size_t e = def.find_last_not_of(' ');
        def = e == std::string_view::npos ? std::string_view{} : def.substr(0, e + 1);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copyString(std::string(def), buffer, size);
    }
    return copyString(unquote(ini->lines[size_t(entry)].value), buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    char buf[64];
    const char* marker = "\x01";
    GetPrivateProfileString(section, key, marker, buf, sizeof buf, fileName);
    if (std::strcmp(buf, marker) == 0) {
        return UINT(defaultValue);
    }
    // Leading decimal digits with an optional sign; anything else reads as 0.
    const char* p = buf;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > 0xFFFFFFFFLL) {
            v = 0xFFFFFFFFLL;
        }
        ++p;
    }
    return negative ? UINT(-v) : UINT(v);
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    auto ini = load(profilePath(fileName));
    std::vector<std::string> lines;
    long sec = ini && section ? findSection(*ini, section) : -1;
    if (sec >= 0) {
        size_t end = sectionEnd(*ini, size_t(sec));
        for (size_t i = size_t(sec) + 1; i < end; ++i) {
            const Line& line = ini->lines[i];
            if (line.kind == Line::Entry) {
                lines.push_back(line.hasValue ? line.name + "=" + line.value : line.name);
            }
        }
    }
    return copyList(lines, buffer, size);
}

DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName) {
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!safeSection(section) || (key != nullptr && !safeKey(key)) ||
        (value != nullptr && breaksLines(value))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fs::path path = canonicalFilePath(profilePath(fileName));
    SettingsWriteLock lock(path);
    IniFile ini = load(path).value_or(IniFile{});
    long sec = findSection(ini, section);
    if (key == nullptr) { // delete the section
        if (sec < 0) {
            return TRUE;
        }
        ini.lines.erase(ini.lines.begin() + sec,
                        ini.lines.begin() + long(sectionEnd(ini, size_t(sec))));
        return save(path, ini) ? TRUE : FALSE;
    }
    long entry = findEntry(ini, sec, key);
    if (value == nullptr) { // delete the key
        if (entry < 0) {
            return TRUE;
        }
        ini.lines.erase(ini.lines.begin() + entry);
        return save(path, ini) ? TRUE : FALSE;
    }
    if (entry >= 0) {
        ini.lines[size_t(entry)] = makeEntry(ini.lines[size_t(entry)].name, value);
    } else if (sec >= 0) {
        // After the section's last entry, so blank lines that separate sections stay below.
        size_t end = sectionEnd(ini, size_t(sec));
        size_t at = end;
        while (at > size_t(sec) + 1 && trim(ini.lines[at - 1].text).empty()) {
            --at;
        }
        ini.lines.insert(ini.lines.begin() + long(at), makeEntry(key, value));
    } else {
        ini.lines.push_back(parseLine("[" + std::string(section) + "]"));
        ini.lines.push_back(makeEntry(key, value));
        ini.endsWithNewline = true;
    }
    return save(path, ini) ? TRUE : FALSE;
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
    if (section == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Line> content;
    if (lines != nullptr) {
        for (const char* p = lines; *p; p += std::strlen(p) + 1) {
            if (!safeSectionLine(p)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            content.push_back(parseLine(p));
        }
    }
    if (!safeSection(section)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fs::path path = canonicalFilePath(profilePath(fileName));
    SettingsWriteLock lock(path);
    IniFile ini = load(path).value_or(IniFile{});
    long sec = findSection(ini, section);
    if (sec < 0) {
        if (lines == nullptr) {
            return TRUE;
        }
        ini.lines.push_back(parseLine("[" + std::string(section) + "]"));
        ini.lines.insert(ini.lines.end(), content.begin(), content.end());
        ini.endsWithNewline = true;
    } else if (lines == nullptr) {
        ini.lines.erase(ini.lines.begin() + sec,
                        ini.lines.begin() + long(sectionEnd(ini, size_t(sec))));
    } else {
        size_t end = sectionEnd(ini, size_t(sec));
        ini.lines.erase(ini.lines.begin() + sec + 1, ini.lines.begin() + long(end));
        ini.lines.insert(ini.lines.begin() + sec + 1, content.begin(), content.end());
    }
    return save(path, ini) ? TRUE : FALSE;
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, "win.ini");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileInt(section, key, defaultValue, "win.ini");
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, "win.ini");
}
