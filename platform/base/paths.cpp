// Path translation and wildcard matching for the file functions (see paths.h for the rule).
#include "platform/base/paths.h"

#include "platform/base/sysroot.h"
#include "platform/base/text.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvia::base {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string slashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

// Where a drive that is no letter ("1:", "\t:") leads: below a file that is no folder, so every
// file function fails on it with "path not found", as for a drive that does not exist, and
// nothing can be made there.
constexpr std::string_view kNoDrive = "/dev/null/no-drive";

// <sysroot>/drives/x, created on first use so that the drive's root exists as on Windows.
std::string driveRoot(char letter) {
    std::filesystem::path root = sysroot() / "drives" / std::string(1, char(std::tolower(letter)));
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    return root.string();
}

// Joins a rooted Windows path to the folder that stands for its root. "." and ".." are
// resolved as Windows resolves them: ".." at the root stays at the root, so no path leaves
// its drive. A trailing separator is kept.
std::string joinRoot(const std::string& root, std::string_view rest) {
    std::string tail = slashes(rest);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= tail.size()) {
        std::size_t end = tail.find('/', start);
        if (end == std::string::npos) {
            end = tail.size();
        }
        std::string part = tail.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string out = root;
    for (const auto& part : parts) {
        out += "/" + part;
    }
    if (!parts.empty() && !tail.empty() && tail.back() == '/') {
        out += '/';
    }
    return out;
}

} // namespace

bool isDeviceName(std::string_view path) {
    return path.size() > 4 && path.substr(0, 4) == "\\\\.\\";
}

std::string toNativePath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
        // Windows takes any "?:" as a drive; only the letters name one.
        const char letter = char(std::tolower(static_cast<unsigned char>(path[0])));
        return joinRoot(letter >= 'a' && letter <= 'z' ? driveRoot(letter) : std::string(kNoDrive),
                        path.substr(2));
    }
    if (path.size() >= 2 && path[0] == '\\' && isSeparator(path[1])) {
        std::filesystem::path unc = sysroot() / "unc";
        return joinRoot(unc.string(), path.substr(2));
    }
    if (!path.empty() && path[0] == '\\') {
        return joinRoot(driveRoot('c'), path);
    }
    return slashes(path);
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") {
        pattern = "*"; // the old spelling of "every name"
    }
    // Lower-casing keeps every character's length, so folded texts compare byte by byte.
    std::string p(pattern);
    std::string s(name);
    CharLower(p.data());
    CharLower(s.data());
    const char* pp = p.c_str();
    const char* sp = s.c_str();
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*sp) {
        if (*pp == '?') {
            ++pp;
            sp = CharNext(sp);
        } else if (*pp == '*') {
            star = ++pp;
            resume = sp;
        } else if (*pp == *sp) {
            ++pp;
            ++sp;
        } else if (star) {
            pp = star;
            resume = CharNext(resume);
            sp = resume;
        } else {
            return false;
        }
    }
    while (*pp == '*') {
        ++pp;
    }
    return *pp == '\0';
}

} // namespace orvia::base
