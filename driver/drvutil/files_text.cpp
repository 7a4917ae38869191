/*
 * Path, copy, text and number helpers with C-style signatures that report through int codes. A cut
 * runs from StringLeft or StringRight through stringPart, which checks the arguments and passes on
 * text that already fits, to cut, which finds the character boundary. The two conversions write
 * their text only when the whole result fits. Success is 0 for the cuts, the copy and the number
 * formatting, but 1 for the path and the conversions.
 */
#include "driver/drvutil/drvutil.h"

#include "driver/ui/panel/core/data_file.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/locale.h"
#include "platform/base/text.h"

#include <cstring>
#include <string>
#include <vector>

namespace orvia::drvutil {

namespace {

constexpr DWORD kHandleDiskFull = 39; // ERROR_HANDLE_DISK_FULL

// Bytes of the UTF-8 character that starts with `lead`.
std::size_t charLength(unsigned char lead) {
    // A stray continuation byte (0x80 to 0xBF) counts as one byte, so a walk over malformed text
    // still moves forward.
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Whole-character cut: the longest leading (or trailing) part of at most `limit` bytes.
std::string cut(const std::string& text, std::size_t limit, bool fromStart) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += charLength(static_cast<unsigned char>(text[i])))
        starts.push_back(i);
    // The end is a boundary too, so a trailing cut finds at least the empty rest.
    starts.push_back(text.size());
    if (fromStart) {
        std::size_t end = 0;
        // Starts rise, so the last one within the limit wins: two 3-byte characters give 0, 3 and
        // 6, and limit 4 ends the cut at 3.
        for (std::size_t s : starts)
            if (s <= limit)
                end = s;
        return text.substr(0, end);
    }
    // The first start close enough to the end gives the longest tail: for those starts and limit
    // 4, 6 - 0 is too long and 6 - 3 fits.
    for (std::size_t s : starts)
        if (text.size() - s <= limit)
            return text.substr(s);
    return {};
}

// White space as Unicode has it, whatever the process's C locale says.
bool isWhiteSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

int stringPart(const char* text, char* out, int limit, bool fromStart) {
    if (!text || !out || limit < 0)
        return -1;
    const std::size_t length = std::strlen(text);
    if (length <= std::size_t(limit)) {
        if (text != out)
            std::memmove(out, text, length + 1);
        return 0;
    }
    // The part is a separate string before out is written, so text and out may be one buffer. out
    // needs limit + 1 bytes.
    const std::string part = cut(text, std::size_t(limit), fromStart);
    std::memmove(out, part.data(), part.size());
    out[part.size()] = '\0';
    return 0;
}

} // namespace

int CreateFullPath(const char* path) {
    return path && panel::CreateDirectoryPath(path) ? 1 : 0;
}

int CopyFileReplacing(const char* source, const char* target) {
    if (CopyFile(source, target, FALSE))
        return 0;
    const DWORD e = GetLastError();
    return e == ERROR_NOT_ENOUGH_MEMORY || e == kHandleDiskFull || e == ERROR_DISK_FULL ? -2 : -1;
}

int StringLeft(const char* text, char* out, int limit) {
    return stringPart(text, out, limit, true);
}

int StringRight(const char* text, char* out, int limit) {
    return stringPart(text, out, limit, false);
}

int IsStringEmpty(const char* text) {
    if (!text)
        return 1;
    for (char16_t c : base::utf8ToUtf16(text))
        if (!isWhiteSpace(c))
            return 0;
    return 1;
}

int ToWide(const char* text, char16_t* out, int capacity) {
    if (!text || !out || capacity <= 0)
        return 0;
    if (!*text) {
        out[0] = u'\0';
        return 0;
    }
    const std::u16string w = base::utf8ToUtf16(text);
    // Capacity counts UTF-16 units, terminator included. A text that does not fit leaves out
    // untouched.
    if (w.size() + 1 > std::size_t(capacity))
        return 0;
    std::memcpy(out, w.c_str(), (w.size() + 1) * 2);
    return 1;
}

int ToMultiByte(const char16_t* text, char* out, int capacity) {
    if (!text || !out || capacity <= 0)
        return 0;
    if (!*text) {
        out[0] = '\0';
        return 0;
    }
    const std::string s = base::utf16ToUtf8(text);
    if (s.size() + 1 > std::size_t(capacity))
        return 0;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 1;
}

int FormatNumber(char* out, const char* number, WORD* capacity) {
    if (!out || !number || !capacity)
        return -1;
    return GetNumberFormatA(0, 0, number, nullptr, out, *capacity) > 0 ? 0 : -1;
}

} // namespace orvia::drvutil
