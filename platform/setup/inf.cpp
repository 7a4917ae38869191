// The INF reader: the whole file is parsed when it is opened (sections, keys, fields), the
// %string% substitutions are made once [Strings] is known, and the context functions walk the
// parsed lines.
#include "platform/setup/inf.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr std::size_t kLargestInf = 16u << 20;

struct InfLine {
    bool hasKey{false};
    std::vector<std::string> fields; // [0] the key when hasKey
};

struct InfSection {
    std::string name;
    std::vector<InfLine> lines;
};

struct InfFile {
    std::vector<InfSection> sections;
};

bool sameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// UTF-16LE with its mark to UTF-8; a UTF-8 mark dropped.
std::string toUtf8(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::string out;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            char32_t c = static_cast<unsigned char>(bytes[i]) |
                         (char32_t(static_cast<unsigned char>(bytes[i + 1])) << 8);
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
                char32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                               (char32_t(static_cast<unsigned char>(bytes[i + 3])) << 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                } else {
                    c = 0xFFFD;
                }
            } else if (c >= 0xD800 && c < 0xE000) {
                c = 0xFFFD;
            }
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        return bytes.substr(3);
    }
    return bytes;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return {};
    }
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// One logical line (continuations joined, comment gone) split into key and fields.
InfLine splitLine(const std::string& text) {
    InfLine line;
    std::string field;
    std::string pendingSpace; // blanks kept only when text follows them inside a field
    bool quoted = false;
    bool any = false;
    auto finish = [&] {
        line.fields.push_back(field);
        field.clear();
        pendingSpace.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            field += pendingSpace;
            pendingSpace.clear();
            quoted = true;
            any = true;
        } else if (c == ',') {
            finish();
        } else if (c == '=' && !line.hasKey && line.fields.empty()) {
            line.hasKey = true;
            finish();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (any) {
                pendingSpace += c;
            }
        } else {
            field += pendingSpace;
            pendingSpace.clear();
            field += c;
            any = true;
        }
    }
    finish();
    return line;
}

// Logical lines of the file: a backslash at the end continues a line, ';' outside quotes ends it.
std::vector<std::string> logicalLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string raw = text.substr(start, end - start);
        // Cut the comment.
        bool quoted = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') {
                quoted = !quoted;
            } else if (raw[i] == ';' && !quoted) {
                raw.resize(i);
                break;
            }
        }
        std::string t = trim(raw);
        if (!t.empty() && t.back() == '\\' && !quoted) {
            t.pop_back();
            current += t;
        } else {
            current += t;
            lines.push_back(current);
            current.clear();
        }
        start = end + 1;
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}

std::string substitute(const std::string& in, const InfSection* strings) {
    if (in.find('%') == std::string::npos) {
        return in;
    }
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        std::size_t close = in.find('%', i + 1);
        if (close == std::string::npos) {
            out += in.substr(i);
            break;
        }
        std::string name = in.substr(i + 1, close - i - 1);
        if (name.empty()) {
            out += '%';
        } else {
            const InfLine* found = nullptr;
            if (strings) {
                for (const auto& l : strings->lines) {
                    if (l.hasKey && sameText(l.fields[0], name.c_str())) {
                        found = &l;
                        break;
                    }
                }
            }
            if (found && found->fields.size() > 1) {
                out += found->fields[1];
            } else {
                out += in.substr(i, close - i + 1);
            }
        }
        i = close;
    }
    return out;
}

InfSection* findSection(InfFile* inf, const char* name) {
    if (!inf || !name) {
        return nullptr;
    }
    for (auto& s : inf->sections) {
        if (sameText(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

const InfLine* lineOf(const INFCONTEXT* c) {
    if (!c || !c->Inf || c->Inf == INVALID_HANDLE_VALUE_HINF) {
        return nullptr;
    }
    auto* inf = static_cast<InfFile*>(c->Inf);
    if (c->Section >= inf->sections.size() || c->Line >= inf->sections[c->Section].lines.size()) {
        return nullptr;
    }
    return &inf->sections[c->Section].lines[c->Line];
}

BOOL copyOut(const std::string& value, LPSTR buffer, DWORD size, LPDWORD required) {
    DWORD need = DWORD(value.size() + 1);
    if (required) {
        *required = need;
    }
    if (!buffer) {
        return TRUE;
    }
    if (size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    return TRUE;
}

} // namespace

HINF SetupOpenInfFile(LPCSTR fileName, LPCSTR, DWORD infStyle, UINT* errorLine) {
    if (errorLine) {
        *errorLine = 0;
    }
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE_HINF;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE_HINF;
    }
    std::string bytes;
    bytes.resize(kLargestInf + 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    if (bytes.size() > kLargestInf) {
        SetLastError(ERROR_GENERAL_SYNTAX);
        return INVALID_HANDLE_VALUE_HINF;
    }
    auto inf = std::make_unique<InfFile>();
    InfSection* current = nullptr;
    UINT number = 0;
    for (const std::string& text : logicalLines(toUtf8(bytes))) {
        ++number;
        if (text.empty()) {
            continue;
        }
        if (text.front() == '[') {
            auto close = text.find(']');
            if (close == std::string::npos) {
                if (errorLine) {
                    *errorLine = number;
                }
                SetLastError(ERROR_BAD_SECTION_NAME_LINE);
                return INVALID_HANDLE_VALUE_HINF;
            }
            std::string name = trim(text.substr(1, close - 1));
            current = findSection(inf.get(), name.c_str());
            if (!current) {
                inf->sections.push_back({name, {}});
                current = &inf->sections.back();
            }
            continue;
        }
        if (current) {
            current->lines.push_back(splitLine(text));
        }
    }
    // Substitutions once every section is known; [Strings] itself stays as written.
    const InfSection* strings = findSection(inf.get(), "Strings");
    std::vector<InfLine> stringLines = strings ? strings->lines : std::vector<InfLine>{};
    InfSection stringsCopy{"Strings", stringLines};
    for (auto& s : inf->sections) {
        if (sameText(s.name, "Strings")) {
            continue;
        }
        for (auto& l : s.lines) {
            for (auto& f : l.fields) {
                f = substitute(f, strings ? &stringsCopy : nullptr);
            }
        }
    }
    if (infStyle & INF_STYLE_WIN4) {
        bool signed_ = false;
        if (InfSection* version = findSection(inf.get(), "Version")) {
            for (const auto& l : version->lines) {
                if (l.hasKey && sameText(l.fields[0], "Signature") && l.fields.size() > 1 &&
                    (sameText(l.fields[1], "$Windows NT$") || sameText(l.fields[1], "$Chicago$"))) {
                    signed_ = true;
                }
            }
        }
        if (!signed_ && !(infStyle & INF_STYLE_OLDNT)) {
            SetLastError(ERROR_WRONG_INF_STYLE);
            return INVALID_HANDLE_VALUE_HINF;
        }
    }
    return inf.release();
}

void SetupCloseInfFile(HINF inf) {
    if (inf && inf != INVALID_HANDLE_VALUE_HINF) {
        delete static_cast<InfFile*>(inf);
    }
}

BOOL SetupFindFirstLine(HINF infHandle, LPCSTR section, LPCSTR key, INFCONTEXT* context) {
    auto* inf = infHandle == INVALID_HANDLE_VALUE_HINF ? nullptr : static_cast<InfFile*>(infHandle);
    InfSection* s = findSection(inf, section);
    if (!s || !context) {
        SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_SECTION_NOT_FOUND);
        return FALSE;
    }
    for (UINT i = 0; i < s->lines.size(); ++i) {
        if (!key || (s->lines[i].hasKey && sameText(s->lines[i].fields[0], key))) {
            *context = {infHandle, infHandle, UINT(s - inf->sections.data()), i};
            return TRUE;
        }
    }
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
}

BOOL SetupFindNextLine(const INFCONTEXT* in, INFCONTEXT* out) {
    if (!lineOf(in) || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* inf = static_cast<InfFile*>(in->Inf);
    if (in->Line + 1 >= inf->sections[in->Section].lines.size()) {
        SetLastError(ERROR_LINE_NOT_FOUND);
        return FALSE;
    }
    *out = *in;
    ++out->Line;
    return TRUE;
}

BOOL SetupFindNextMatchLine(const INFCONTEXT* in, LPCSTR key, INFCONTEXT* out) {
    if (!lineOf(in) || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* inf = static_cast<InfFile*>(in->Inf);
    const auto& lines = inf->sections[in->Section].lines;
    for (UINT i = in->Line + 1; i < lines.size(); ++i) {
        if (!key || (lines[i].hasKey && sameText(lines[i].fields[0], key))) {
            *out = *in;
            out->Line = i;
            return TRUE;
        }
    }
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
}

LONG SetupGetLineCount(HINF infHandle, LPCSTR section) {
    auto* inf = infHandle == INVALID_HANDLE_VALUE_HINF ? nullptr : static_cast<InfFile*>(infHandle);
    InfSection* s = findSection(inf, section);
    return s ? LONG(s->lines.size()) : -1;
}

BOOL SetupGetLineByIndex(HINF infHandle, LPCSTR section, DWORD index, INFCONTEXT* context) {
    auto* inf = infHandle == INVALID_HANDLE_VALUE_HINF ? nullptr : static_cast<InfFile*>(infHandle);
    InfSection* s = findSection(inf, section);
    if (!s || !context || index >= s->lines.size()) {
        SetLastError(s ? ERROR_LINE_NOT_FOUND : ERROR_SECTION_NOT_FOUND);
        return FALSE;
    }
    *context = {infHandle, infHandle, UINT(s - inf->sections.data()), UINT(index)};
    return TRUE;
}

DWORD SetupGetFieldCount(const INFCONTEXT* context) {
    const InfLine* l = lineOf(context);
    if (!l) {
        return 0;
    }
    return DWORD(l->hasKey ? l->fields.size() - 1 : l->fields.size());
}

namespace {

// Field `index` of the line: 0 the key (or, without one, the first field).
const std::string* fieldOf(const InfLine* l, DWORD index) {
    if (!l) {
        return nullptr;
    }
    std::size_t at = l->hasKey ? index : (index == 0 ? 0 : index - 1);
    return at < l->fields.size() ? &l->fields[at] : nullptr;
}

} // namespace

BOOL SetupGetStringField(const INFCONTEXT* context, DWORD index, LPSTR buffer, DWORD size,
                         LPDWORD required) {
    const std::string* f = fieldOf(lineOf(context), index);
    if (!f) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return copyOut(*f, buffer, size, required);
}

BOOL SetupGetIntField(const INFCONTEXT* context, DWORD index, INT* value) {
    const std::string* f = fieldOf(lineOf(context), index);
    if (!f || !value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (f->empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(f->c_str(), &end, 0);
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > UINT32_MAX) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    *value = INT(static_cast<std::int32_t>(static_cast<std::int64_t>(v)));
    return TRUE;
}

BOOL SetupGetMultiSzField(const INFCONTEXT* context, DWORD index, LPSTR buffer, DWORD size,
                          LPDWORD required) {
    const InfLine* l = lineOf(context);
    if (!l || index == 0 || !fieldOf(l, index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string list;
    for (DWORD i = index; const std::string* f = fieldOf(l, i); ++i) {
        if (!l->hasKey && i == 0) {
            continue;
        }
        if (!f->empty()) {
            list += *f;
            list += '\0';
        }
        if (!l->hasKey && i >= l->fields.size()) {
            break;
        }
    }
    // copyOut adds the list's final terminator.
    return copyOut(list, buffer, size, required);
}
