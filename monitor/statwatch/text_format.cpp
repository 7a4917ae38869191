/*
 * Fills the language files' patterns by scanning them once from left to right instead of passing
 * them to printf, so a wrong pattern costs a wrong text and no stray read. The version line takes
 * its numbers from the program file's own version record and goes through the same scan.
 */
#include "monitor/statwatch/text_format.h"

#include "platform/base/system.h"
#include "platform/base/version_info.h"

#include <vector>

namespace orvia::monitor {

std::string formatText(const std::string& format, std::initializer_list<long> numbers,
                       const std::string& text) {
    std::string out;
    auto next = numbers.begin();
    bool textUsed = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[i + 1];
        if (c == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else if (c == 's' && !textUsed) {
            out += text;
            textUsed = true;
            ++i;
        } else if (c == '%') {
            out += '%';
            ++i;
        } else {
            // Only the percent sign is copied and i stays, so the next round copies the letter
            // after it: with one number, 7, "%d of %d" becomes "7 of %d".
            out += '%';
        }
    }
    return out;
}

std::string programVersionLine(const std::string& format, const std::string& versionText) {
    char path[4096] = {};
    if (GetModuleFileNameA(nullptr, path, sizeof path) == 0) {
        return {};
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) {
        return {};
    }
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path, handle, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed) {
        return {};
    }
    // A most significant word of 0x00020005 gives high 2 and low 5, so "%d.%d" reads "2.5".
    const long high = long(fixed->dwFileVersionMS >> 16),
               low = long(fixed->dwFileVersionMS & 0xFFFF);
    return formatText(format, {high, low, high, low}, versionText);
}

} // namespace orvia::monitor
