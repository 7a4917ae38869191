// profstore's five operations on its own INI rules (ini_lines.h). Each call reads the file
// anew; a write takes the file's write lock, reads, changes one line and replaces the file
// whole, so readers see the old or the new file and two writers never lose an update.
#include "status/profstore/profstore.h"

#include "platform/base/paths.h"
#include "platform/base/settings_file.h"
#include "status/profstore/ini_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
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

} // namespace

extern "C" int PROFSTORE_IniEnumSections(char* buffer, int size, const char* fileName) {
    try {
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
    } catch (const std::bad_alloc&) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
}

extern "C" int PROFSTORE_IniReadString(const char* section, const char* key,
                                       const char* defaultText, char* buffer, int size,
                                       const char* fileName) {
    std::string value;
    try {
        auto found = lookUp(section, key, fileName);
        value = found ? std::move(*found) : std::string(defaultText != nullptr ? defaultText : "");
    } catch (const std::bad_alloc&) {
        value.clear();
        if (defaultText != nullptr) {
            value = defaultText;
        }
    }
    if (buffer != nullptr && size > 0) {
        std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, value.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(value.size() + 1);
}

extern "C" int PROFSTORE_IniReadInt(const char* section, const char* key, int defaultValue,
                                    const char* fileName) {
    try {
        auto found = lookUp(section, key, fileName);
        return found ? orvia::profstore::parseInteger(*found) : defaultValue;
    } catch (const std::bad_alloc&) {
        return defaultValue;
    }
}

extern "C" int PROFSTORE_IniWriteString(const char* section, const char* key, const char* value,
                                        const char* fileName) {
    if (!hasText(fileName) || !writable(section, key, value)) {
        return -1;
    }
    try {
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
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

extern "C" int PROFSTORE_IniWriteInt(const char* section, const char* key, int value,
                                     const char* fileName) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PROFSTORE_IniWriteString(section, key, text, fileName);
}
