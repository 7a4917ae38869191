// The simulated device's data file and the items built from it.
#include "tools/devsim/device_data.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orvia::devsim {
namespace {

constexpr int kMaxKeys = 22, kMaxLists = 3, kMaxMembers = 20, kMaxDirectory = 300;
constexpr int kMaxTextLength = 64;
constexpr size_t kSystemItemSize = 1024, kSysAt = 7, kCodeAt = 145, kCharAt = 667;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return {};
    }
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool toInt(const std::string& text, long low, long high, int* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || v < low || v > high) {
        return false;
    }
    *out = int(v);
    return true;
}

void put16(Bytes& b, size_t at, int v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

void putText(Bytes& b, size_t at, const char* text) {
    std::memcpy(b.data() + at, text, std::strlen(text));
}

// A record of name and number fields and a line end.
void putDial(Bytes& b, size_t at, const Bytes& name, const std::string& number, int n, int t) {
    std::copy_n(name.begin(), std::min(name.size(), size_t(n)), b.begin() + long(at));
    std::copy_n(number.begin(), std::min(number.size(), size_t(t)), b.begin() + long(at) + n + 1);
    putText(b, at + size_t(n + 1 + t + 1), "\r\n");
}

} // namespace

std::array<char16_t, 256> DeviceData::codeTable() const {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[size_t(b)] = char16_t(b);
        if (b >= 0x80) {
            std::u16string c = orvia::base::utf8ToUtf16(
                orvia::base::codePageToUtf8(codePage, std::string(1, char(b))));
            table[size_t(b)] = c.size() == 1 ? c[0] : u'?';
        }
    }
    return table;
}

Bytes DeviceData::toDevice(const std::string& text) const {
    auto table = codeTable();
    Bytes out;
    for (char16_t c : orvia::base::utf8ToUtf16(text)) {
        BYTE code = '?';
        for (int b = 1; b < 256; ++b) {
            if (table[size_t(b)] == c) {
                code = BYTE(b);
                break;
            }
        }
        out.push_back(code);
    }
    return out;
}

std::string DeviceData::fromDevice(const BYTE* text, size_t maxLength) const {
    auto table = codeTable();
    std::u16string wide;
    for (size_t i = 0; i < maxLength && text[i] != 0; ++i) {
        wide.push_back(table[text[i]]);
    }
    return orvia::base::utf16ToUtf8(wide);
}

std::optional<DeviceData> DeviceData::load(const std::filesystem::path& path,
                                           std::string* problem) {
    std::ifstream in(path);
    if (!in) {
        *problem = "cannot read " + path.string();
        return std::nullopt;
    }
    DeviceData d;
    int keys = 0, lists = 0, entries = 0;
    std::string section;
    std::map<int, DialRecord> keyRows, dirRows;
    std::map<int, std::vector<std::int16_t>> listRows;
    std::map<int, std::string> manualRows;
    int lineNumber = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        std::string line = trim(raw);
        auto fail = [&](const std::string& why) {
            *problem = path.filename().string() + ":" + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            return fail("no '='");
        }
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (section == "system") {
            bool ok = true;
            int cp = 0;
            if (key == "title") {
                ok = value.size() <= 25;
                d.title = value;
            } else if (key == "code-type") {
                ok = toInt(value, 0, 255, &d.codeType);
            } else if (key == "code-page") {
                ok = toInt(value, 1, 65535, &cp) && cp != 65001;
                d.codePage = UINT(cp);
            } else if (key == "name-length") {
                ok = toInt(value, 1, kMaxTextLength, &d.nameLength);
            } else if (key == "number-length") {
                ok = toInt(value, 1, kMaxTextLength, &d.numberLength);
            } else if (key == "one-touch") {
                ok = toInt(value, 0, kMaxKeys, &keys);
            } else if (key == "broadcast") {
                ok = toInt(value, 0, kMaxLists, &lists);
            } else if (key == "members") {
                ok = toInt(value, 0, kMaxMembers, &d.members);
            } else if (key == "directory") {
                ok = toInt(value, 0, kMaxDirectory, &entries);
            } else {
                return fail("unknown key " + key);
            }
            if (!ok) {
                return fail("bad value for " + key);
            }
            continue;
        }
        if (section == "fax") {
            if (key != "received") {
                return fail("unknown key " + key);
            }
            d.receivedFax = path.parent_path() / value;
            continue;
        }
        int index = 0;
        if (!toInt(key, 0, kMaxDirectory - 1, &index)) {
            return fail("bad index " + key);
        }
        if (section == "one-touch" || section == "directory") {
            size_t bar = value.find('|');
            if (bar == std::string::npos) {
                return fail("an entry is name | number");
            }
            DialRecord r{trim(value.substr(0, bar)), trim(value.substr(bar + 1))};
            (section == "one-touch" ? keyRows : dirRows)[index] = r;
        } else if (section == "broadcast") {
            std::istringstream codes(value);
            std::vector<std::int16_t> list;
            for (std::string c; codes >> c;) {
                int v = 0;
                if (!toInt(c, 0, 32767, &v)) {
                    return fail("bad member code " + c);
                }
                list.push_back(std::int16_t(v));
            }
            listRows[index] = list;
        } else if (section == "manual") {
            manualRows[index] = value;
        } else {
            return fail("unknown section " + section);
        }
    }
    // Every row must fit the counts, and every text its field.
    auto fits = [&](const std::map<int, DialRecord>& rows, int count) {
        for (const auto& [i, r] : rows) {
            if (i >= count || d.toDevice(r.name).size() > size_t(d.nameLength) ||
                r.number.size() > size_t(d.numberLength)) {
                return false;
            }
        }
        return true;
    };
    if (!fits(keyRows, keys) || !fits(dirRows, entries)) {
        *problem = "an entry lies beyond the count or a text is longer than its field";
        return std::nullopt;
    }
    d.oneTouch.assign(size_t(keys), {});
    for (const auto& [i, r] : keyRows) {
        d.oneTouch[size_t(i)] = r;
    }
    d.directory.assign(size_t(entries), {});
    for (const auto& [i, r] : dirRows) {
        d.directory[size_t(i)] = r;
    }
    if (lists > keys) {
        *problem = "more broadcast lists than one-touch keys";
        return std::nullopt;
    }
    d.lists.assign(size_t(lists), std::vector<std::int16_t>(size_t(d.members), 0));
    for (const auto& [i, codes] : listRows) {
        if (i >= lists || codes.size() > size_t(d.members)) {
            *problem = "a broadcast list lies beyond the count or has too many members";
            return std::nullopt;
        }
        std::copy(codes.begin(), codes.end(), d.lists[size_t(i)].begin());
    }
    d.manual.assign(size_t(d.members), {});
    for (const auto& [i, number] : manualRows) {
        if (i >= d.members || number.size() > size_t(d.numberLength)) {
            *problem = "a manual number lies beyond the members or is too long";
            return std::nullopt;
        }
        d.manual[size_t(i)] = number;
    }
    return d;
}

bool DeviceData::save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::trunc);
    out << "# Simulated device data\n[system]\n"
        << "title = " << title << "\ncode-type = " << codeType << "\ncode-page = " << codePage
        << "\nname-length = " << nameLength << "\nnumber-length = " << numberLength
        << "\none-touch = " << oneTouch.size() << "\nbroadcast = " << lists.size()
        << "\nmembers = " << members << "\ndirectory = " << directory.size() << "\n";
    auto rows = [&](const char* name, const std::vector<DialRecord>& records) {
        out << "[" << name << "]\n";
        for (size_t i = 0; i < records.size(); ++i) {
            if (!records[i].name.empty() || !records[i].number.empty()) {
                out << i << " = " << records[i].name << " | " << records[i].number << "\n";
            }
        }
    };
    rows("one-touch", oneTouch);
    out << "[broadcast]\n";
    for (size_t i = 0; i < lists.size(); ++i) {
        out << i << " =";
        for (std::int16_t c : lists[i]) {
            out << " " << c;
        }
        out << "\n";
    }
    out << "[manual]\n";
    for (size_t i = 0; i < manual.size(); ++i) {
        if (!manual[i].empty()) {
            out << i << " = " << manual[i] << "\n";
        }
    }
    rows("directory", directory);
    if (!receivedFax.empty()) {
        out << "[fax]\nreceived = " << receivedFax.string() << "\n";
    }
    return bool(out.flush());
}

Bytes DeviceData::systemItem() const {
    Bytes b(kSystemItemSize, 0);
    putText(b, 0, "[SYS]\r\n");
    std::memcpy(b.data() + kSysAt, title.data(), std::min<size_t>(title.size(), 25));
    put16(b, kSysAt + 26, codeType);
    put16(b, kSysAt + 46, int(oneTouch.size()));
    put16(b, kSysAt + 48, int(lists.size()));
    put16(b, kSysAt + 52, members);
    put16(b, kSysAt + 54, int(directory.size()));
    put16(b, kSysAt + 56, nameLength);
    put16(b, kSysAt + 58, numberLength);
    putText(b, 137, "[CODE]\r\n");
    auto table = codeTable();
    for (size_t i = 0; i < table.size(); ++i) {
        put16(b, kCodeAt + 2 * i, table[i]);
    }
    putText(b, 659, "[CHAR]\r\n");
    // The characters a user may enter: the printable codes the device has.
    size_t n = 0;
    for (int c = 0x20; c < 256 && n < 255; ++c) {
        if (c != 0x7F && (c < 0x80 || table[size_t(c)] != u'?')) {
            b[kCharAt + n++] = BYTE(c);
        }
    }
    return b;
}

Bytes DeviceData::oneTouchItem() const {
    const int n = nameLength, t = numberLength, k = int(oneTouch.size()), g = int(lists.size());
    const size_t r = size_t(n + t + 4);
    Bytes b(7 + size_t(k) * r + 2 + 6 + size_t(g) * (2 * size_t(members) + 2) + 2 + 9 +
                size_t(members) * size_t(t + 3) + 2,
            0);
    putText(b, 0, "[ONE]\r\n");
    size_t at = 7;
    for (const DialRecord& key : oneTouch) {
        putDial(b, at, toDevice(key.name), key.number, n, t);
        at += r;
    }
    putText(b, at, "\r\n[BC]\r\n");
    at += 8;
    for (const auto& list : lists) {
        for (std::int16_t code : list) {
            put16(b, at, code);
            at += 2;
        }
        putText(b, at, "\r\n");
        at += 2;
    }
    putText(b, at, "\r\n[BCMAN]\r\n");
    at += 11;
    for (const std::string& number : manual) {
        std::copy_n(number.begin(), std::min(number.size(), size_t(t)), b.begin() + long(at));
        putText(b, at + size_t(t) + 1, "\r\n");
        at += size_t(t) + 3;
    }
    putText(b, at, "\r\n");
    return b;
}

Bytes DeviceData::directoryItem() const {
    const int n = nameLength, t = numberLength;
    const size_t r = size_t(n + t + 4);
    Bytes b(7 + directory.size() * r + 2, 0);
    putText(b, 0, "[DIR]\r\n");
    size_t at = 7;
    for (const DialRecord& entry : directory) {
        putDial(b, at, toDevice(entry.name), entry.number, n, t);
        at += r;
    }
    putText(b, at, "\r\n");
    return b;
}

std::map<WORD, Bytes> DeviceData::items() const {
    return {{kItemSystem, systemItem()},
            {kItemOneTouch, oneTouchItem()},
            {kItemDirectory, directoryItem()}};
}

} // namespace orvia::devsim
