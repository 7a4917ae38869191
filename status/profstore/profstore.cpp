// profstore's five operations on top of the profile functions (see profstore.h). What is
// profstore's own: the result conventions (full length plus 1, the running total of section
// names), the default copied as given, and the refusal of texts that could not be read back.
#include "status/profstore/profstore.h"

#include "platform/base/export_guard.h"
#include "platform/base/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Marks "no such key" in a read: a value can never hold a control character 1 alone.
constexpr const char* kMissing = "\x01";
constexpr DWORD kLargestRead = 64u << 20;

bool hasText(const char* text) {
    return text != nullptr && *text != 0;
}

// The whole value, read into a buffer that grows until the value fits.
bool readValue(const char* section, const char* key, const char* fileName, std::string& value) {
    std::vector<char> buffer(256);
    for (;;) {
        DWORD n = GetPrivateProfileString(section, key, kMissing, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), fileName);
        if (n + 1 < buffer.size() || buffer.size() >= kLargestRead) {
            value.assign(buffer.data(), n);
            return value != kMissing;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> sectionNames(const char* fileName) {
    std::vector<char> buffer(1024);
    for (;;) {
        DWORD n = GetPrivateProfileSectionNames(buffer.data(), static_cast<DWORD>(buffer.size()),
                                                fileName);
        if (n + 2 < buffer.size() || buffer.size() >= kLargestRead) {
            std::vector<std::string> names;
            for (const char* p = buffer.data(); p < buffer.data() + n && *p;
                 p += std::strlen(p) + 1) {
                names.emplace_back(p);
            }
            return names;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A text that would change the file's lines, or could not be found again, is refused.
bool writable(const char* text, const char* forbidden) {
    return text != nullptr && std::strpbrk(text, forbidden) == nullptr;
}

// The reader's answer: the text cut to size - 1 bytes and terminated; its full length plus 1.
int answerText(const char* text, std::size_t length, char* buffer, int size) noexcept {
    if (buffer != nullptr && size > 0) {
        std::size_t n = std::min(length, static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return static_cast<int>(length + 1);
}

// A write that failed inside leaves the file as it was.
int writeFailed(orvia::base::ExportFault) noexcept {
    return -1;
}

} // namespace

extern "C" int PROFSTORE_IniEnumSections(char* buffer, int size, const char* fileName) {
    auto nothing = [&](orvia::base::ExportFault) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    };
    return orvia::base::exportGuard(nothing, [&] {
        std::vector<std::string> names;
        if (hasText(fileName)) {
            names = sectionNames(fileName);
        }
        long total = 0;
        long used = 0;
        for (const std::string& name : names) {
            long length = static_cast<long>(name.size());
            if (buffer != nullptr && length + total + 2 < size) {
                std::memcpy(buffer + used, name.c_str(), name.size() + 1);
                used += length + 1;
            }
            total += length + 1;
        }
        if (buffer != nullptr && size > 0) {
            buffer[used] = 0;
        }
        return static_cast<int>(total);
    });
}

extern "C" int PROFSTORE_IniReadString(const char* section, const char* key,
                                       const char* defaultText, char* buffer, int size,
                                       const char* fileName) {
    const char* fallback = defaultText != nullptr ? defaultText : "";
    // A read that failed inside answers as a missing key does.
    auto asMissing = [&](orvia::base::ExportFault) {
        return answerText(fallback, std::strlen(fallback), buffer, size);
    };
    return orvia::base::exportGuard(asMissing, [&] {
        std::string value;
        if (!hasText(fileName) || section == nullptr || key == nullptr ||
            !readValue(section, key, fileName, value)) {
            value = fallback;
        }
        return answerText(value.data(), value.size(), buffer, size);
    });
}

extern "C" int PROFSTORE_IniReadInt(const char* section, const char* key, int defaultValue,
                                    const char* fileName) {
    auto asMissing = [&](orvia::base::ExportFault) { return defaultValue; };
    return orvia::base::exportGuard(asMissing, [&] {
        if (!hasText(fileName) || section == nullptr || key == nullptr) {
            return defaultValue;
        }
        return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, fileName));
    });
}

extern "C" int PROFSTORE_IniWriteString(const char* section, const char* key, const char* value,
                                        const char* fileName) {
    return orvia::base::exportGuard(writeFailed, [&] {
        if (!hasText(fileName) || !writable(section, "]\r\n") || !hasText(key) ||
            !writable(key, "=\r\n") || !writable(value, "\r\n")) {
            return -1;
        }
        return WritePrivateProfileString(section, key, value, fileName) ? 0 : -1;
    });
}

extern "C" int PROFSTORE_IniWriteInt(const char* section, const char* key, int value,
                                     const char* fileName) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PROFSTORE_IniWriteString(section, key, text, fileName);
}
