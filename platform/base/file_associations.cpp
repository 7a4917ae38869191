// File associations from the XDG files: the MIME type from the globs2 name patterns, the default
// application from the mimeapps.list files (then defaults.list), its program from the .desktop
// entry's Exec line. Nothing here runs a program or a shell.
#include "platform/base/file_associations.h"

#include "platform/base/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

// Association files are small; anything larger is not read whole.
constexpr std::uintmax_t kMaxAssociationFile = 8u << 20;

// A variable that is set but empty counts as unset, as the XDG base directory rules ask; otherwise
// an empty XDG_DATA_HOME would turn into paths that start at the root.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string homeFolder() {
    return envOr("HOME", "/");
}

// Empty parts are dropped: "a;;b;" gives "a" and "b". The trailing ";" of a desktop id list
// therefore adds no empty id, but fields after an empty one move up by one place.
std::vector<std::string> splitList(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        if (!part.empty())
            out.push_back(part);
    return out;
}

// The order is the precedence: the user's own folder comes first, then the system folders as
// listed. The lookups below rely on it, as they stop at the first hit or let the earlier folder
// win a tie.
std::vector<std::string> dataFolders() {
    std::vector<std::string> dirs{envOr("XDG_DATA_HOME", homeFolder() + "/.local/share")};
    for (auto& d : splitList(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(d);
    return dirs;
}

std::vector<std::string> configFolders() {
    std::vector<std::string> dirs{envOr("XDG_CONFIG_HOME", homeFolder() + "/.config")};
    for (auto& d : splitList(envOr("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(d);
    return dirs;
}

// A file that is missing, too large or not a regular file gives no lines, so callers treat it like
// an empty one and move on to the next folder.
std::vector<std::string> readLines(const std::string& file) {
    std::vector<std::string> lines;
    std::error_code ec;
    // When file_size fails it returns the largest possible value, so the size test already rejects
    // the file; the check of ec covers the same case.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxAssociationFile || ec)
        return lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Files with Windows line ends would otherwise keep a '\r' at the end of the last field of
        // each line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // Not reached for a blank string, so both searches succeed. For "  a b" b is 2 and the last
    // character is at 4, which gives the length 4 - 2 + 1 = 3.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The value of `key` in `group` of a key file ("" when absent); `found` tells which.
std::string keyFileValue(const std::vector<std::string>& lines, const std::string& group,
                         const std::string& key, bool& found) {
    found = false;
    bool inGroup = false;
    for (const auto& raw : lines) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other group header ends the wanted group, so the same key in a later group, such
            // as an action's own Exec line, isn't taken.
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (!inGroup)
            continue;
        const auto eq = line.find('=');
        // The first match wins and the name must match whole: a translated key such as "Name[de]"
        // isn't taken for "Name". Only the first '=' separates, so the value may contain more of
        // them.
        if (eq != std::string::npos && trim(line.substr(0, eq)) == key) {
            found = true;
            return trim(line.substr(eq + 1));
        }
    }
    return {};
}

// The .desktop file of a desktop id: "a-b.desktop" may also live as "a/b.desktop".
std::string desktopFileOf(const std::string& id) {
    // An id is a plain file name. One with a '/' or ".." could lead out of the applications
    // folders, so it finds nothing.
    if (id.empty() || id.find("..") != std::string::npos || id.find('/') != std::string::npos)
        return {};
    for (const auto& dir : dataFolders()) {
        const std::string apps = dir + "/applications/";
        std::error_code ec;
        if (fs::is_regular_file(apps + id, ec))
            return apps + id;
        // Tries each dash as the folder separator, one at a time: "a-b-c.desktop" is looked up as
        // "a/b-c.desktop", then as "a-b/c.desktop". The flat name was tried first, and a folder is
        // finished before the next one is searched.
        for (std::size_t dash = id.find('-'); dash != std::string::npos;
             dash = id.find('-', dash + 1)) {
            std::string nested = id;
            nested[dash] = '/';
            if (fs::is_regular_file(apps + nested, ec))
                return apps + nested;
        }
    }
    return {};
}

// Declared ahead because firstInstalled needs it before its definition below.
std::string programOfEntry(const std::string& desktopFile);

// The first application of a ";"-separated list of desktop ids whose entry and program are there.
std::string firstInstalled(const std::string& ids) {
    for (const auto& id : splitList(ids, ';'))
        if (const std::string file = desktopFileOf(trim(id));
            !file.empty() && !programOfEntry(file).empty())
            return trim(id);
    return {};
}

// Removes the key file escapes (\s \n \t \r \\) of a string value.
std::string unescapeValue(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        // An unknown escape loses its backslash and keeps the character, which is also how "\\"
        // becomes a single backslash.
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The arguments of an Exec line: quoted arguments keep blanks, field codes are dropped.
std::vector<std::string> execArguments(const std::string& exec) {
    // Two layers of escaping are undone, the key file's first and the quoting second: four
    // backslashes inside quotes become two here and one in the loop below.
    const std::string line = unescapeValue(exec);
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes blanks and '%' are ordinary characters. A backslash escapes only the
        // quote, the backtick, the dollar sign and itself; before any other character it stays.
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && std::strchr("\"`$\\", line[i + 1]))
                cur += line[++i];
            else if (c == '"')
                quoted = false;
            else
                cur += c;
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(cur);
            cur.clear();
            inArg = false;
        } else if (c == '"') {
            // Marks an argument as begun but doesn't end the current one, so a"b c"d is the one
            // argument "ab cd".
            quoted = inArg = true;
        } else if (c == '%' && i + 1 < line.size()) {
            inArg = true;
            // Skips the letter of the field code and adds nothing for it, while "%%" gives a plain
            // '%': "--file=%f" becomes "--file=" and "100%%" becomes "100%".
            if (line[++i] == '%')
                cur += '%';
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg)
        args.push_back(cur);
    // An argument that was only a field code leaves nothing behind.
    args.erase(std::remove(args.begin(), args.end(), std::string()), args.end());
    return args;
}

std::string onPath(const std::string& program) {
    // A name with a folder in it is checked where it stands and isn't searched for on PATH.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    // splitList drops empty entries, so an empty part of PATH doesn't stand for the current folder
    // here.
    for (const auto& dir : splitList(envOr("PATH", "/usr/bin:/bin"), ':')) {
        const std::string candidate = dir + "/" + program;
        std::error_code ec;
        // Both tests are needed: X_OK on a folder only means that it may be entered, so a folder
        // with the program's name would pass the access check alone.
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string programOfEntry(const std::string& desktopFile) {
    bool found = false;
    const std::string exec = keyFileValue(readLines(desktopFile), "Desktop Entry", "Exec", found);
    const auto args = execArguments(exec);
    // The first argument is the program; a missing Exec line gives no arguments and so an empty
    // result.
    return args.empty() ? std::string() : onPath(args[0]);
}

} // namespace

std::string mimeTypeOfName(const std::string& fileName) {
    const std::string name = fs::path(fileName).filename().string();
    const std::string lowered = lower(name);
    std::string best;
    // Starts below zero so that a pattern of weight 0 can still be chosen.
    int bestWeight = -1;
    std::size_t bestLength = 0;
    for (const auto& dir : dataFolders()) {
        for (const auto& line : readLines(dir + "/mime/globs2")) {
            if (line.empty() || line[0] == '#')
                continue;
            // The fields are weight, MIME type, pattern and optional flags, as in
            // "50:text/plain:*.txt".
            const auto parts = splitList(line, ':');
            if (parts.size() < 3)
                continue;
            const int weight = std::atoi(parts[0].c_str());
            const std::string& glob = parts[2];
            const bool caseSensitive =
                parts.size() > 3 && std::ranges::count(splitList(parts[3], ','), "cs") > 0;
            // Without the "cs" flag both sides are lowered, so "*.txt" matches "README.TXT"; with
            // it the name must match in its own case.
            const std::string& subject = caseSensitive ? name : lowered;
            const std::string pattern = caseSensitive ? glob : lower(glob);
            if (::fnmatch(pattern.c_str(), subject.c_str(), 0) != 0)
                continue;
            // The higher weight wins, then the longer pattern: for "a.tar.gz" at equal weight
            // "*.tar.gz" (8 characters) beats "*.gz" (4). On a full tie the earlier one stays, so
            // the user's folder keeps precedence.
            if (weight > bestWeight || (weight == bestWeight && glob.size() > bestLength)) {
                best = parts[1];
                bestWeight = weight;
                bestLength = glob.size();
            }
        }
    }
    return best;
}

std::string defaultApplication(const std::string& mimeType) {
    if (mimeType.empty())
        return {};
    std::vector<std::string> lists;
    // The variable may name several desktops, and their list files have lowercase names: "Foo:Bar"
    // gives "foo-mimeapps.list" and then "bar-mimeapps.list", each ahead of the plain list in the
    // same folder.
    const auto desktops = splitList(lower(envOr("XDG_CURRENT_DESKTOP", "")), ':');
    auto addFolder = [&](const std::string& folder) {
        for (const auto& d : desktops)
            lists.push_back(folder + "/" + d + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
    };
    // All configuration folders go before the data folders, so a choice made in the user's or the
    // system's settings beats the lists that lie beside the .desktop files.
    for (const auto& dir : configFolders())
        addFolder(dir);
    for (const auto& dir : dataFolders())
        addFolder(dir + "/applications");
    for (const auto& list : lists) {
        bool found = false;
        const std::string ids =
            keyFileValue(readLines(list), "Default Applications", mimeType, found);
        // A list that names only applications that aren't installed doesn't end the search; the
        // next list gets its turn.
        if (const std::string id = firstInstalled(ids); !id.empty())
            return id;
    }
    // The older defaults.list files are asked only after every mimeapps.list has failed to give an
    // installed application.
    for (const auto& dir : dataFolders()) {
        bool found = false;
        const std::string ids = keyFileValue(readLines(dir + "/applications/defaults.list"),
                                             "Default Applications", mimeType, found);
        if (const std::string id = firstInstalled(ids); !id.empty())
            return id;
    }
    return {};
}

std::string desktopEntryProgram(const std::string& desktopFile) {
    return programOfEntry(desktopFile);
}

} // namespace orvia::base

HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result) {
    using namespace orvia::base;
    auto code = [](std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    // Emptied before any check, so on each failure the caller finds an empty string and no
    // leftover text.
    if (result)
        *result = '\0';
    if (file == nullptr || *file == '\0' || result == nullptr)
        return code(SE_ERR_FNF);
    std::error_code ec;
    fs::path path = toNativePath(file);
    // The folder is looked at only for a relative name; with an absolute one a missing folder is
    // no error.
    if (path.is_relative() && directory && *directory) {
        const fs::path folder = toNativePath(directory);
        if (!fs::is_directory(folder, ec))
            return code(SE_ERR_PNF);
        path = folder / path;
    }
    if (!fs::exists(path, ec))
        return code(SE_ERR_FNF);
    const std::string id = defaultApplication(mimeTypeOfName(path.string()));
    const std::string program = id.empty() ? std::string() : desktopEntryProgram(desktopFileOf(id));
    // The terminator needs a byte too, so the longest path that fits has MAX_PATH - 1 characters.
    // A longer one counts as no association and isn't cut short.
    if (program.empty() || program.size() >= MAX_PATH)
        return code(SE_ERR_NOASSOC);
    std::memcpy(result, program.c_str(), program.size() + 1);
    // Success is any value above 32; the number isn't a handle that can be used or closed.
    return code(42);
}
