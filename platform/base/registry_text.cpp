// Registry keys as text, for test fixtures and for looking at a sysroot: the familiar .reg
// form, one [key] line followed by its "name"=value lines.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/registry_store.h"

#include <cstdio>
#include <sstream>

namespace orvia::base {
namespace {

// Escapes only the double quote and the backslash, the two characters unquote treats specially, so
// a\b"c is written as "a\\b\"c" and reads back unchanged.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string hexBytes(const std::vector<BYTE>& data) {
    std::string out;
    // Four bytes hold the longest piece exactly: a comma, two hex digits and the terminating NUL.
    char buf[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", data[i]);
        out += buf;
    }
    return out;
}

// Picks the most readable form that still carries the exact bytes. Anything the quoted or dword
// form cannot hold falls through to hex with the type number in brackets.
std::string formatValue(const registry::Value& v) {
    std::string name = v.name.empty() ? "@" : quote(v.name);
    const auto& d = v.data;
    // The quoted form drops the final NUL and parseValueLine puts it back, so bytes 41 42 00
    // become "AB". Data that lacks the terminator, or has a NUL or newline inside, would not
    // survive that trip on one line and is written as hex instead.
    if (v.type == REG_SZ && !d.empty() && d.back() == 0) {
        std::string text(d.begin(), d.end() - 1);
        if (text.find('\0') == std::string::npos && text.find('\n') == std::string::npos) {
            return name + "=" + quote(text);
        }
    }
    if (v.type == REG_DWORD && d.size() == 4) {
        char buf[16];
        // The data is little-endian: bytes 01 02 00 00 print as dword:00000201. The top byte is
        // cast to unsigned before its shift so that it cannot run into the sign bit of an int.
        std::snprintf(buf, sizeof buf, "dword:%08x",
                      unsigned(d[0] | (d[1] << 8) | (d[2] << 16) | (unsigned(d[3]) << 24)));
        return name + "=" + buf;
    }
    if (v.type == REG_BINARY) {
        return name + "=hex:" + hexBytes(d);
    }
    return name + "=hex(" + std::to_string(v.type) + "):" + hexBytes(d);
}

// Writes a key before its subkeys, depth first, appending to out. A key without values still gets
// its [path] line, which is enough for registryImport to create it. A subkey that fails to open is
// left out along with everything below it.
void exportKey(const registry::KeyRef& key, const std::string& path, std::string& out) {
    out += "[" + path + "]\n";
    for (const auto& v : registry::values(key)) {
        out += formatValue(v) + "\n";
    }
    out += "\n";
    for (const auto& sub : registry::subKeys(key)) {
        registry::KeyRef child;
        if (registry::openKey(key, sub.name, &child) == ERROR_SUCCESS) {
            exportKey(child, path + "\\" + sub.name, out);
        }
    }
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the closing quote.
bool unquote(const std::string& s, size_t& pos, std::string* out) {
    if (pos >= s.size() || s[pos] != '"') {
        return false;
    }
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] == '\\' && pos + 1 < s.size()) {
            *out += s[++pos];
        } else if (s[pos] == '"') {
            ++pos;
            return true;
        } else {
            *out += s[pos];
        }
    }
    // The closing quote was missing; out may already hold part of the text.
    return false;
}

bool parseHex(const std::string& s, std::vector<BYTE>* out) {
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Skipping leading blanks copes with the indentation of joined continuation lines, and an
        // item with nothing else in it, as between two commas, adds no byte.
        size_t b = item.find_first_not_of(" \t\\");
        if (b == std::string::npos) {
            continue;
        }
        unsigned v = 0;
        if (std::sscanf(item.c_str() + b, "%2x", &v) != 1) {
            return false;
        }
        out->push_back(BYTE(v));
    }
    return true;
}

// Expects a non-empty line with leading blanks removed, as registryImport passes it. An @ leaves
// the name empty, which is how formatValue writes a value with no name.
bool parseValueLine(const std::string& line, registry::Value* v) {
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else if (!unquote(line, pos, &v->name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return false;
    }
    std::string rhs = line.substr(pos + 1);
    if (!rhs.empty() && rhs[0] == '"') {
        std::string text;
        size_t p = 0;
        if (!unquote(rhs, p, &text)) {
            return false;
        }
        v->type = REG_SZ;
        v->data.assign(text.begin(), text.end());
        v->data.push_back(0);
        return true;
    }
    if (rhs.rfind("dword:", 0) == 0) {
        unsigned x = 0;
        if (std::sscanf(rhs.c_str() + 6, "%8x", &x) != 1) {
            return false;
        }
        v->type = REG_DWORD;
        v->data = {BYTE(x), BYTE(x >> 8), BYTE(x >> 16), BYTE(x >> 24)};
        return true;
    }
    if (rhs.rfind("hex:", 0) == 0) {
        v->type = REG_BINARY;
        return parseHex(rhs.substr(4), &v->data);
    }
    unsigned type = 0;
    int used = 0;
    // sscanf returns 1 as soon as the number is read, even if "):" does not follow. Only %n,
    // reached after that text matches, shows the prefix was complete; for "hex(2):" it sets used
    // to 7, where the bytes start.
    if (std::sscanf(rhs.c_str(), "hex(%x):%n", &type, &used) == 1 && used > 0) {
        v->type = type;
        return parseHex(rhs.substr(size_t(used)), &v->data);
    }
    return false;
}

} // namespace

// Returns an empty string if the root is not recognised or the key cannot be opened. Section lines
// repeat root as the caller spelled it.
std::string registryExport(const std::string& root) {
    HKEY hive = nullptr;
    std::string rest;
    registry::KeyRef base, key;
    if (!registry::parseRoot(root, &hive, &rest) || !registry::resolveHandle(hive, &base) ||
        registry::openKey(base, rest, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::string out;
    exportKey(key, root, out);
    return out;
}

// Applies each line as it is read and stops at the first bad one, so keys and values stored before
// a failure stay. errorLine may be null; otherwise it receives the offending line after joining
// and trimming.
LONG registryImport(const std::string& text, std::string* errorLine) {
    std::stringstream in(text);
    std::string line, pending;
    registry::KeyRef current;
    bool haveKey = false;
    auto fail = [&](const std::string& l) {
        if (errorLine) {
            *errorLine = l;
        }
        return ERROR_INVALID_DATA;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // hex lists may continue on the next line after a trailing backslash
        if (!line.empty() && line.back() == '\\' && line.find("hex") != std::string::npos) {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        line = pending + line;
        pending.clear();
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == ';' || line.rfind("Windows Registry", 0) == 0) {
            continue;
        }
        line = line.substr(b);
        if (line[0] == '[') {
            // Searching from the end keeps a ] inside a key name: [HKLM\a]b] gives HKLM\a]b.
            size_t close = line.rfind(']');
            HKEY hive = nullptr;
            std::string rest;
            registry::KeyRef root;
            bool created = false;
            if (close == std::string::npos ||
                !registry::parseRoot(line.substr(1, close - 1), &hive, &rest) ||
                !registry::resolveHandle(hive, &root) ||
                registry::createKey(root, rest, "", &current, &created) != ERROR_SUCCESS) {
                return fail(line);
            }
            haveKey = true;
            continue;
        }
        registry::Value v;
        // A value line needs an earlier section line, since current refers to no opened key until
        // then.
        if (!haveKey || !parseValueLine(line, &v) ||
            registry::setValue(current, v) != ERROR_SUCCESS) {
            return fail(line);
        }
    }
    return ERROR_SUCCESS;
}

} // namespace orvia::base
