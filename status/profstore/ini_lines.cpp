// Parsing, finding and writing back the lines of an INI file in profstore's rules.
#include "status/profstore/ini_lines.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::profstore {
namespace {

// Turns INI text into an ordered list of classified lines and back again. IniLines::read loads the
// file in one piece, parse cuts it at each LF and classify sorts the pieces. find and set walk
// that list with a flag that tells whether the current line lies in a section of the wanted name.
// New key lines go through classify too, so a changed list holds the same fields a later parse
// would give.
IniLine classify(std::string_view text) {
    IniLine line;
    if (!text.empty() && text.front() == '[') {
        // Without a ']' the line falls through to the key rules: "[K=v" becomes the key "[K" with
        // the value "v".
        if (size_t close = text.find(']', 1); close != std::string_view::npos) {
            line.kind = IniLine::Kind::Section;
            line.text = std::string(text.substr(1, close - 1));
            return line;
        }
    }
    line.text = std::string(text);
    size_t equals = text.find('=');
    if ((!text.empty() && text.front() == ';') || equals == std::string_view::npos) {
        return line;
    }
    line.kind = IniLine::Kind::Key;
    std::string_view key = text.substr(0, equals);
    // Only the inner blanks around '=' go: "  Name = x " gives the key "  Name" and the value "x
    // ".
    while (!key.empty() && isBlank(key.back())) {
        key.remove_suffix(1);
    }
    std::string_view value = text.substr(equals + 1);
    while (!value.empty() && isBlank(value.front())) {
        value.remove_prefix(1);
    }
    line.key = std::string(key);
    line.value = std::string(value);
    return line;
}

IniLine keyLine(std::string_view key, std::string_view value) {
    std::string text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append("=").append(value);
    return classify(text);
}

// The whole file in one piece; empty when it cannot be read whole.
std::optional<std::string> readWhole(const fs::path& path, bool* missing) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno must be looked at before another call can change it.
    if (missing != nullptr) {
        *missing = fd < 0 && errno == ENOENT;
    }
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat before {};
    std::optional<std::string> content;
    // A folder or device is refused here, with missing left false because the open succeeded.
    if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode)) {
        std::string data(size_t(before.st_size), '\0');
        size_t done = 0;
        bool failed = false;
        // One byte more than the size allows: a file that grew is seen as changed.
        char extra = 0;
        for (;;) {
            // Once the buffer is full, reads go to the spare byte. For a size of 10 the next read
            // must return 0; one more byte makes done 11 and fails the read.
            char* to = done < data.size() ? data.data() + done : &extra;
            size_t room = done < data.size() ? data.size() - done : 1;
            ssize_t n = ::read(fd, to, room);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            done += size_t(n);
            if (done > data.size()) {
                failed = true;
                break;
            }
        }
        struct stat after {};
        // A file that shrank ends with done below the first size and gives no content.
        if (!failed && done == data.size() && ::fstat(fd, &after) == 0 &&
            after.st_size == before.st_size) {
            content = std::move(data);
        }
    }
    ::close(fd);
    return content;
}

} // namespace

IniLines IniLines::parse(std::string_view content) {
    IniLines ini;
    while (!content.empty()) {
        size_t lf = content.find('\n');
        std::string_view text = content.substr(0, lf);
        // A last line without LF keeps its CRs, since they are not part of a line end.
        if (lf != std::string_view::npos) {
            for (int i = 0; i < 2 && !text.empty() && text.back() == '\r'; ++i) {
                text.remove_suffix(1);
            }
        }
        ini.m_lines.push_back(classify(text));
        if (lf == std::string_view::npos) {
            break;
        }
        content.remove_prefix(lf + 1);
    }
    return ini;
}

std::optional<IniLines> IniLines::read(const fs::path& path, bool* missing) {
    auto content = readWhole(path, missing);
    if (!content) {
        return std::nullopt;
    }
    return parse(*content);
}

const std::string* IniLines::find(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (const IniLine& line : m_lines) {
        if (line.kind == IniLine::Kind::Section) {
            // Set anew at each section line, so the search goes on into later sections of the same
            // name.
            inSection = line.text == section;
        } else if (inSection && line.kind == IniLine::Kind::Key && line.key == key) {
            // The pointer refers into m_lines and must not be used after set or after the list is
            // gone.
            return &line.value;
        }
    }
    return nullptr;
}

void IniLines::set(std::string_view section, std::string_view key, std::string_view value) {
    bool inSection = false;
    long firstSectionEnd = -1; // where a new key of the first such section goes
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const IniLine& line = m_lines[i];
        if (line.kind == IniLine::Kind::Section) {
            // In [S], A=1, [T] this gives index 2, so the new key lands directly before [T].
            if (inSection && firstSectionEnd < 0) {
                firstSectionEnd = long(i);
            }
            inSection = line.text == section;
        } else if (inSection && line.kind == IniLine::Kind::Key && line.key == key) {
            m_lines[i] = keyLine(key, value);
            return;
        }
    }
    // A section that runs to the end of the file has no following section line to mark its end.
    if (inSection && firstSectionEnd < 0) {
        firstSectionEnd = long(m_lines.size());
    }
    if (firstSectionEnd >= 0) {
        m_lines.insert(m_lines.begin() + firstSectionEnd, keyLine(key, value));
        return;
    }
    IniLine header;
    header.kind = IniLine::Kind::Section;
    header.text = std::string(section);
    m_lines.push_back(std::move(header));
    m_lines.push_back(keyLine(key, value));
}

std::string IniLines::text() const {
    std::string out;
    for (const IniLine& line : m_lines) {
        if (line.kind == IniLine::Kind::Section) {
            out.append("[").append(line.text).append("]");
        } else {
            out.append(line.text);
        }
        out.append("\r\n");
    }
    return out;
}

int parseInteger(std::string_view value) {
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    std::uint32_t number = 0; // wraps as a 32-bit int would, without overflowing
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10u + std::uint32_t(value[i] - '0');
    }
    // "-2147483648" gives the number 2147483648, and its unsigned negation is the same bit
    // pattern, the smallest int.
    return static_cast<int>(negative ? 0u - number : number);
}

} // namespace orvia::profstore
