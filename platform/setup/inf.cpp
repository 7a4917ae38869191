// The INF reader's functions over the parsed file (inf_store.h): the whole file is read when it
// is opened, and the context functions walk its lines.
#include "platform/setup/inf.h"
#include "platform/setup/inf_store.h"

#include "platform/base/errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using orvia::setupapi::inf::File;
using orvia::setupapi::inf::kNone;
using orvia::setupapi::inf::sameName;

namespace {

// SetupAPI calls are answered here from a File that is parsed whole at opening and handed out as
// an opaque handle. A context holds no text, just the handle, a section number and a line index
// within that section. Calls that take a context turn it into a file line with lineOf, and those
// that read one field then map the asked index with storedField. The caller owns the handle until
// SetupCloseInfFile deletes the File, after which contexts made from it must not be used.
File* fileOf(HINF inf) {
    return inf && inf != INVALID_HANDLE_VALUE_HINF ? static_cast<File*>(inf) : nullptr;
}

// A null handle, a null name and an unknown section all give kNone, so callers answer the three
// alike.
std::uint32_t sectionOf(const File* inf, LPCSTR name) {
    return inf && name ? inf->findSection(name) : kNone;
}

// The file's line of the context, or kNone.
std::uint32_t lineOf(const INFCONTEXT* c) {
    // Callers test this result first; once it is not kNone, they use fileOf(c->Inf) without
    // another null check.
    const File* inf = c ? fileOf(c->Inf) : nullptr;
    return inf ? inf->lineOf(c->Section, c->Line) : kNone;
}

BOOL copyOut(std::string_view value, LPSTR buffer, DWORD size, LPDWORD required) {
    DWORD need = DWORD(value.size() + 1);
    // The size is told before the buffer is looked at, so a caller can ask with a null buffer and
    // call again with enough room. A value of 3 characters needs 4; with a size of 3 nothing is
    // copied.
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
    // Copied by length, since the lists of SetupGetMultiSzField have NULs inside them.
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    return TRUE;
}

// Line `from` and on of a section whose key matches (any line without a key asked).
BOOL findFrom(HINF handle, std::uint32_t section, std::uint32_t from, LPCSTR key, INFCONTEXT* out) {
    // The handle and section must have been resolved by the caller. A `from` equal to the line
    // count is fine: the loop does not run and the line is reported as not found.
    const File* inf = fileOf(handle);
    const std::uint32_t count = inf->sections[section].lineCount;
    for (std::uint32_t i = from; i < count; ++i) {
        const std::uint32_t line = inf->lineOf(section, i);
        // A line without a key never matches an asked key, even when its first field has the same
        // text.
        if (!key || (inf->hasKey(line) && sameName(inf->field(inf->lineStart(line)), key))) {
            *out = {handle, handle, section, i};
            return TRUE;
        }
    }
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
}

// Stored field of field `index` of the line: 0 the key (or, without one, the first field).
std::uint32_t storedField(const File* inf, std::uint32_t line, DWORD index) {
    // Lines without a key store their first field at 0 while callers count it as 1. For "a,b" the
    // indexes 0 and 1 both give a, 2 gives b and 3 gives kNone; for "k=a,b" the index is used as
    // it is.
    const DWORD at = inf->hasKey(line) ? index : (index == 0 ? 0 : index - 1);
    return at < inf->fieldCount(line) ? std::uint32_t(at) : kNone;
}

bool isSigned(const File& inf) {
    const std::uint32_t version = inf.findSection("Version");
    if (version == kNone) {
        return false;
    }
    for (std::uint32_t i = 0; i < inf.sections[version].lineCount; ++i) {
        const std::uint32_t line = inf.lineOf(version, i);
        // The count is tested before field 1 is fetched. A Signature line with another value does
        // not end the search, as a later one may still match.
        if (inf.hasKey(line) && inf.fieldCount(line) > 1 &&
            sameName(inf.field(inf.lineStart(line)), "Signature")) {
            const std::string_view value = inf.field(inf.fieldAt(line, 1));
            if (sameName(value, "$Windows NT$") || sameName(value, "$Chicago$")) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

HINF SetupOpenInfFile(LPCSTR fileName, LPCSTR, DWORD infStyle, UINT* errorLine) {
    // Cleared first, so a failure that belongs to no line leaves 0 here.
    if (errorLine) {
        *errorLine = 0;
    }
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE_HINF;
    }
    std::uint32_t error = 0;
    unsigned line = 0;
    std::optional<File> read = orvia::setupapi::inf::readFile(fileName, error, line);
    if (!read) {
        if (errorLine) {
            *errorLine = line;
        }
        SetLastError(error);
        return INVALID_HANDLE_VALUE_HINF;
    }
    // The signature is asked for when WIN4 is given without OLDNT; with both bits, or neither, an
    // unsigned file opens.
    if ((infStyle & INF_STYLE_WIN4) && !(infStyle & INF_STYLE_OLDNT) && !isSigned(*read)) {
        SetLastError(ERROR_WRONG_INF_STYLE);
        return INVALID_HANDLE_VALUE_HINF;
    }
    // Ownership passes to the caller as the handle.
    return std::make_unique<File>(std::move(*read)).release();
}

void SetupCloseInfFile(HINF inf) {
    // A null or invalid handle becomes a null pointer, whose deletion does nothing.
    delete fileOf(inf);
}

BOOL SetupFindFirstLine(HINF infHandle, LPCSTR section, LPCSTR key, INFCONTEXT* context) {
    const std::uint32_t s = sectionOf(fileOf(infHandle), section);
    if (s == kNone || !context) {
        // A missing section is reported ahead of a null context.
        SetLastError(s != kNone ? ERROR_INVALID_PARAMETER : ERROR_SECTION_NOT_FOUND);
        return FALSE;
    }
    return findFrom(infHandle, s, 0, key, context);
}

BOOL SetupFindNextLine(const INFCONTEXT* in, INFCONTEXT* out) {
    if (lineOf(in) == kNone || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (in->Line + 1 >= fileOf(in->Inf)->sections[in->Section].lineCount) {
        SetLastError(ERROR_LINE_NOT_FOUND);
        return FALSE;
    }
    *out = *in;
    ++out->Line;
    return TRUE;
}

BOOL SetupFindNextMatchLine(const INFCONTEXT* in, LPCSTR key, INFCONTEXT* out) {
    if (lineOf(in) == kNone || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copied first because `out` may be the same object as `in`, and findFrom overwrites it.
    const INFCONTEXT from = *in;
    if (!findFrom(from.Inf, from.Section, from.Line + 1, key, out)) {
        return FALSE;
    }
    // findFrom sets both handles to the one searched; the caller's CurrentInf is put back.
    out->CurrentInf = from.CurrentInf;
    return TRUE;
}

LONG SetupGetLineCount(HINF infHandle, LPCSTR section) {
    const File* inf = fileOf(infHandle);
    const std::uint32_t s = sectionOf(inf, section);
    // A section that exists without lines gives 0, which -1 keeps apart from a missing one.
    return s != kNone ? LONG(inf->sections[s].lineCount) : -1;
}

BOOL SetupGetLineByIndex(HINF infHandle, LPCSTR section, DWORD index, INFCONTEXT* context) {
    const File* inf = fileOf(infHandle);
    const std::uint32_t s = sectionOf(inf, section);
    if (s == kNone || !context || index >= inf->sections[s].lineCount) {
        SetLastError(s != kNone ? ERROR_LINE_NOT_FOUND : ERROR_SECTION_NOT_FOUND);
        return FALSE;
    }
    *context = {infHandle, infHandle, s, UINT(index)};
    return TRUE;
}

DWORD SetupGetFieldCount(const INFCONTEXT* context) {
    const std::uint32_t line = lineOf(context);
    if (line == kNone) {
        return 0;
    }
    const File* inf = fileOf(context->Inf);
    const std::uint32_t n = inf->fieldCount(line);
    // The key is not counted: "k=a,b" stores three fields and answers 2, as "a,b" does.
    return DWORD(inf->hasKey(line) ? n - 1 : n);
}

BOOL SetupGetStringField(const INFCONTEXT* context, DWORD index, LPSTR buffer, DWORD size,
                         LPDWORD required) {
    const std::uint32_t line = lineOf(context);
    const File* inf = line != kNone ? fileOf(context->Inf) : nullptr;
    const std::uint32_t n = inf ? storedField(inf, line, index) : kNone;
    if (n == kNone) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return copyOut(inf->field(inf->fieldAt(line, n)), buffer, size, required);
}

BOOL SetupGetIntField(const INFCONTEXT* context, DWORD index, INT* value) {
    const std::uint32_t line = lineOf(context);
    const File* inf = line != kNone ? fileOf(context->Inf) : nullptr;
    const std::uint32_t n = inf ? storedField(inf, line, index) : kNone;
    if (n == kNone || !value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string f(inf->field(inf->fieldAt(line, n)));
    // strtoll would take an empty text as 0 with its end at the NUL, which the test below would
    // accept.
    if (f.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(f.c_str(), &end, 0);
    // The range joins signed and unsigned 32-bit values, so "0xFFFFFFFF" is accepted and stored as
    // -1. Text left after the number refuses the field.
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > UINT32_MAX) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    *value = INT(static_cast<std::int32_t>(static_cast<std::int64_t>(v)));
    return TRUE;
}

BOOL SetupGetMultiSzField(const INFCONTEXT* context, DWORD index, LPSTR buffer, DWORD size,
                          LPDWORD required) {
    const std::uint32_t line = lineOf(context);
    const File* inf = line != kNone ? fileOf(context->Inf) : nullptr;
    // Index 0 is refused, so a key cannot become part of the list.
    const std::uint32_t first = inf && index != 0 ? storedField(inf, line, index) : kNone;
    if (first == kNone) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The non-empty fields from there to the end, each with its NUL.
    std::string list;
    // The start of the following line bounds this one; the last line has a closing entry after it
    // for this.
    const std::uint32_t end = inf->lineStart(line + 1);
    for (std::uint32_t at = inf->fieldAt(line, first); at < end; at = inf->nextField(at)) {
        const std::string_view f = inf->field(at);
        // An empty text would end the list early, so it is left out: "a,,b" gives a and b, 4 bytes
        // with their NULs and 5 with the final one.
        if (!f.empty()) {
            list += f;
            list += '\0';
        }
    }
    // copyOut adds the list's final terminator.
    return copyOut(list, buffer, size, required);
}
