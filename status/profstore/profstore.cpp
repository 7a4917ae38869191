// profstore's five operations on its own INI rules (ini_lines.h). Each call reads the file
// anew; a write takes the file's write lock, reads, changes one line and replaces the file
// whole, so readers see the old or the new file and two writers never lose an update.
#include "status/profstore/profstore.h"

#include "platform/base/export_guard.h"
#include "platform/base/paths.h"
#include "platform/base/settings_file.h"
#include "status/profstore/ini_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace fs = std::filesystem;
using orvia::profstore::IniLines;

namespace {

bool hasText(const char* text) {
    return text != nullptr && *text != 0;
}

fs::path filePath(const char* fileName) {
    return fs::path(orvia::base::toNativePath(fileName));
}

// The value of the key, or nothing when the file, the section or the key is missing.
std::optional<std::string> lookUp(const char* section, const char* key, const char* fileName) {
    if (!hasText(fileName) || section == nullptr || key == nullptr) {
        return std::nullopt;
    }
    auto ini = IniLines::read(filePath(fileName));
    const std::string* value = ini ? ini->find(section, key) : nullptr;
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

bool breaksLines(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

// Text that would change other lines of the file, or that a read could not find again, is
// refused: a section name with ']' (it would end early), a key with '=', a key that would read
// as a section, a comment or a shorter key (leading or trailing blanks), and line breaks.
bool writable(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr || *key == 0) {
        return false;
    }
    size_t keyLength = std::strlen(key);
    return std::strchr(section, ']') == nullptr && !breaksLines(section) &&
           std::strchr(key, '=') == nullptr && !breaksLines(key) && key[0] != '[' &&
           key[0] != ';' && !orvia::profstore::isBlank(key[0]) &&
           !orvia::profstore::isBlank(key[keyLength - 1]) && !breaksLines(value);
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
        std::optional<IniLines> ini;
        if (hasText(fileName)) {
            ini = IniLines::read(filePath(fileName));
        }
        long total = 0;
        long used = 0;
        bool copy = buffer != nullptr && size > 0;
        if (ini) {
            for (const auto& line : ini->lines()) {
                if (line.kind != orvia::profstore::IniLine::Kind::Section) {
                    continue;
                }
                long length = static_cast<long>(line.text.size());
                if (copy && length + total + 2 < size) {
                    std::memcpy(buffer + used, line.text.c_str(), line.text.size() + 1);
                    used += length + 1;
                }
                total += length + 1;
            }
        }
        if (copy) {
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
        auto found = lookUp(section, key, fileName);
        return found ? answerText(found->data(), found->size(), buffer, size)
                     : answerText(fallback, std::strlen(fallback), buffer, size);
    });
}

extern "C" int PROFSTORE_IniReadInt(const char* section, const char* key, int defaultValue,
                                    const char* fileName) {
    auto asMissing = [&](orvia::base::ExportFault) { return defaultValue; };
    return orvia::base::exportGuard(asMissing, [&] {
        auto found = lookUp(section, key, fileName);
        return found ? orvia::profstore::parseInteger(*found) : defaultValue;
    });
}

extern "C" int PROFSTORE_IniWriteString(const char* section, const char* key, const char* value,
                                        const char* fileName) {
    return orvia::base::exportGuard(writeFailed, [&] {
        if (!hasText(fileName) || !writable(section, key, value)) {
            return -1;
        }
        fs::path path = orvia::base::canonicalFilePath(filePath(fileName));
        std::error_code ec;
        if (!fs::is_directory(path.parent_path(), ec)) {
            return -1; // the file cannot be created there
        }
        orvia::base::SettingsWriteLock lock(path);
        bool missing = false;
        auto ini = IniLines::read(path, &missing);
        if (!ini && !missing) {
            return -1; // a file that cannot be read is not replaced by one key
        }
        if (!ini) {
            ini.emplace();
        }
        ini->set(section, key, value);
        return orvia::base::replaceSettingsFile(path, ini->text()) ? 0 : -1;
    });
}

extern "C" int PROFSTORE_IniWriteInt(const char* section, const char* key, int value,
                                     const char* fileName) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PROFSTORE_IniWriteString(section, key, text, fileName);
}
