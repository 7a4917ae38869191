// The simulated device's data file and the items built from it.
#include "tools/devsim/device_data.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orvia::devsim {
namespace {

// These limits also bound the item numbers in applyWrites: keys and directory entries lie 16
// apart, so 22 keys end below 0x8160 and 300 entries below 0x22C0.
constexpr int kMaxKeys = 22, kMaxLists = 3, kMaxMembers = 20, kMaxDirectory = 300;
constexpr int kMaxTextLength = 64;
// systemItem writes one 16-bit count per group from kSysAt + 30. Eight of them end at kSysAt + 46,
// where the key count begins, so a ninth would overwrite it.
constexpr size_t kMaxGroups = 8;
// The offsets follow from the section marks: [SYS] and its line end take 7 bytes, [CODE] starts at
// 137 and takes 8, [CHAR] starts at 659 and takes 8. The code table's 512 bytes run from 145 to
// 656.
constexpr size_t kSystemItemSize = 1024, kSysAt = 7, kCodeAt = 145, kCharAt = 667;

// The carriage return is among the trimmed characters, so data files with CRLF line ends read the
// same as those with LF.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return {};
    }
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "a | b | c" into its trimmed fields.
std::vector<std::string> splitFields(const std::string& value) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t bar; (bar = value.find('|', from)) != std::string::npos; from = bar + 1) {
        fields.push_back(trim(value.substr(from, bar - from)));
    }
    // The text after the last bar is a field too, so the result is never empty: an empty value
    // gives one empty field, and "a||b" gives three.
    fields.push_back(trim(value.substr(from)));
    return fields;
}

// Gives back what splitFields read, provided no field holds a bar or has blanks at its ends.
std::string joinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        out += (i ? " | " : "") + fields[i];
    }
    return out;
}

// Base 0 accepts decimal, 0x and leading-zero octal, so 010 is 8. Signs are allowed and the range
// decides. *out is written only on success, so callers can rely on the value they set before.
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

// Low byte first: 300 is stored as 2C 01. There is no bounds check; the callers size the buffer
// beforehand.
void put16(Bytes& b, size_t at, int v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

// Copies the characters without their NUL, so whatever follows in the buffer is left as it is.
void putText(Bytes& b, size_t at, const char* text) {
    std::memcpy(b.data() + at, text, std::strlen(text));
}

// A record of name and number fields and a line end.
void putDial(Bytes& b, size_t at, const Bytes& name, const std::string& number, int n, int t) {
    // The layout is n name bytes, a NUL, t number bytes, a NUL and CRLF, n + t + 4 in all. With n
    // = 16 and t = 32 the number starts at 17 and the line end at 50, for a record of 52. Padding
    // and NULs are not written: the buffer must come in zeroed.
    std::copy_n(name.begin(), std::min(name.size(), size_t(n)), b.begin() + long(at));
    std::copy_n(number.begin(), std::min(number.size(), size_t(t)), b.begin() + long(at) + n + 1);
    putText(b, at + size_t(n + 1 + t + 1), "\r\n");
}

} // namespace

// Maps each device byte to one UTF-16 unit. Bytes below 0x80 stand for themselves, whatever the
// code page; the others are converted one at a time. A byte that does not give exactly one unit
// becomes '?', which systemItem later takes as the sign that the device lacks that character.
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

// Gives one byte per UTF-16 unit, so the result's size is what a field on the device needs, not
// the UTF-8 length. A character outside the table becomes '?', and one that takes a surrogate pair
// yields two bytes.
Bytes DeviceData::toDevice(const std::string& text) const {
    auto table = codeTable();
    Bytes out;
    for (char16_t c : orvia::base::utf8ToUtf16(text)) {
        BYTE code = '?';
        // The search starts at 1 because 0 ends a text on the device. If two codes share a
        // character, the lower one wins.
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
    // Stops at the first NUL or after maxLength bytes, so a field filled to its end needs no
    // terminator.
    for (size_t i = 0; i < maxLength && text[i] != 0; ++i) {
        wide.push_back(table[text[i]]);
    }
    return orvia::base::utf16ToUtf8(wide);
}

// Works in two passes. The loop checks each line by itself and gathers numbered rows in maps,
// since their counts and field lengths may come later in the file; after the loop the rows are
// checked against the final counts and copied into vectors of full size. A problem yields no
// object at all and fills *problem.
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
        // Every error found inside the loop goes through this, so it names the file and the
        // current line. The checks after the loop concern the whole file and carry no line number.
        auto fail = [&](const std::string& why) {
            *problem = path.filename().string() + ":" + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            // The name is not checked here; an unknown section is reported only when an entry in
            // it is read.
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // The first equals sign divides the line, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            return fail("no '='");
        }
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (section == "system") {
            bool ok = true;
            int cp = 0;
            if (key == "title") {
                // The title field has 26 bytes before the code type, which leaves 25 and a NUL.
                ok = value.size() <= 25;
                d.title = value;
            } else if (key == "code-type") {
                ok = toInt(value, 0, 255, &d.codeType);
            } else if (key == "code-page") {
                // 65001 is UTF-8, where a byte from 0x80 up is no character alone. codeTable
                // converts single bytes, so such a page could not fill it.
                ok = toInt(value, 1, 65535, &cp) && cp != 65001;
                d.codePage = UINT(cp);
            } else if (key == "name-length") {
                ok = toInt(value, 1, kMaxTextLength, &d.nameLength);
            } else if (key == "number-length") {
                ok = toInt(value, 1, kMaxTextLength, &d.numberLength);
            } else if (key == "one-touch") {
                // The counts of keys, lists and entries stay in locals until the vectors are sized
                // after the loop; from then on the vector sizes are the counts.
                ok = toInt(value, 0, kMaxKeys, &keys);
            } else if (key == "broadcast") {
                ok = toInt(value, 0, kMaxLists, &lists);
            } else if (key == "members") {
                ok = toInt(value, 0, kMaxMembers, &d.members);
            } else if (key == "directory") {
                ok = toInt(value, 0, kMaxDirectory, &entries);
            } else if (key == "journal") {
                ok = toInt(value, 0, 1000, &d.journalSize);
            } else if (key == "caller-id") {
                ok = toInt(value, 0, 1000, &d.callerIdSize);
            } else if (key == "fax-memory") {
                ok = toInt(value, 0, 0x7FFFFFFF, &d.faxMemory);
            } else if (key == "journal-extra") {
                int extra = 0;
                ok = toInt(value, 0, 1, &extra);
                d.journalExtra = extra != 0;
            } else {
                return fail("unknown key " + key);
            }
            if (!ok) {
                return fail("bad value for " + key);
            }
            continue;
        }
        if (section == "setup") {
            if (key == "group") {
                if (d.setup.size() >= kMaxGroups) {
                    return fail("more than 8 groups");
                }
                d.setup.push_back({value, {}});
            } else if (key == "item" && !d.setup.empty()) {
                // An item joins the latest group and a sub-item the latest item, so the order of
                // these lines carries the structure.
                d.setup.back().items.push_back({splitFields(value), {}});
            } else if (key == "sub" && !d.setup.empty() && !d.setup.back().items.empty()) {
                d.setup.back().items.back().sub = splitFields(value);
                // setupItem and applyWrites index sub[0] and sub[1] whenever sub is not empty, so
                // it must hold exactly two fields.
                if (d.setup.back().items.back().sub.size() != 2) {
                    return fail("a sub-item is label | text");
                }
            } else {
                return fail("a setup line is group, item (in a group) or sub (after an item)");
            }
            continue;
        }
        if (section == "fax") {
            if (key != "received") {
                return fail("unknown key " + key);
            }
            // A relative value is taken from the data file's own folder; an absolute one replaces
            // that folder, as path's / operator does.
            d.receivedFax = path.parent_path() / value;
            continue;
        }
        int index = 0;
        // This bound is the widest of the numbered sections. The tighter limit of each is applied
        // after the loop or, for the two lists, right below.
        if (!toInt(key, 0, kMaxDirectory - 1, &index)) {
            return fail("bad index " + key);
        }
        if (section == "one-touch" || section == "directory") {
            size_t bar = value.find('|');
            if (bar == std::string::npos) {
                return fail("an entry is name | number");
            }
            // The first bar divides the entry, so a number may contain bars but a name may not. A
            // repeated index replaces the earlier row.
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
        } else if (section == "journal" || section == "caller-id") {
            auto& lines = section == "journal" ? d.journal : d.callerIds;
            // Journal and caller-ID lines go straight into vectors, so the index must equal the
            // lines read so far: after 0 and 1 only 2 is accepted.
            if (size_t(index) != lines.size()) {
                return fail("list lines are numbered 0, 1, ... in order");
            }
            lines.push_back(splitFields(value));
        } else {
            return fail("unknown section " + section);
        }
    }
    // Every row must fit the counts, and every text its field.
    auto fits = [&](const std::map<int, DialRecord>& rows, int count) {
        for (const auto& [i, r] : rows) {
            // The name is measured after conversion to device bytes, since one accented letter may
            // take two bytes in the file and one on the device. This needs the final code page,
            // one reason to wait until the whole file is read.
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
    // Every key gets a record, and those without a row stay empty. The position in the vector is
    // the key's number on the device, so gaps must not be closed up.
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
    // Each list gets exactly d.members codes, with zeros after those given: codes 3 and 5 with
    // four members become 3 5 0 0. oneTouchItem and applyWrites depend on this length.
    d.lists.assign(size_t(lists), std::vector<std::int16_t>(size_t(d.members), 0));
    for (const auto& [i, codes] : listRows) {
        if (i >= lists || codes.size() > size_t(d.members)) {
            *problem = "a broadcast list lies beyond the count or has too many members";
            return std::nullopt;
        }
        std::copy(codes.begin(), codes.end(), d.lists[size_t(i)].begin());
    }
    // listItem pads up to the given size but never cuts, so a result larger than that size means
    // the lines do not fit. A size of 0 is valid only without lines.
    if (d.listItem(d.journal, d.journalSize).size() > size_t(d.journalSize) * kListLineSize ||
        d.listItem(d.callerIds, d.callerIdSize).size() > size_t(d.callerIdSize) * kListLineSize) {
        *problem = "the journal or caller-ID lines do not fit the list's size";
        return std::nullopt;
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

// Three 32-bit values, low byte first: faxMemory twice, then the constant. A faxMemory of 0x200000
// gives 00 00 20 00, the same again, and 03 00 00 00.
Bytes DeviceData::faxInfo() const {
    constexpr std::uint32_t kSingleAndListJobs = 3;
    Bytes b(12, 0);
    for (int i = 0; i < 4; ++i) {
        b[i] = b[4 + i] = BYTE(std::uint32_t(faxMemory) >> (8 * i));
        b[8 + i] = BYTE(kSingleAndListJobs >> (8 * i));
    }
    return b;
}

// Writes the text form that load reads. The stream's state is tested once at the end: a failed
// open or write leaves it failed, the later output does nothing, and the result is false.
bool DeviceData::save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::trunc);
    out << "# Simulated device data\n[system]\n"
        << "title = " << title << "\ncode-type = " << codeType << "\ncode-page = " << codePage
        << "\nname-length = " << nameLength << "\nnumber-length = " << numberLength
        << "\none-touch = " << oneTouch.size() << "\nbroadcast = " << lists.size()
        << "\nmembers = " << members << "\ndirectory = " << directory.size()
        << "\njournal = " << journalSize << "\ncaller-id = " << callerIdSize
        << "\njournal-extra = " << (journalExtra ? 1 : 0) << "\nfax-memory = " << faxMemory << "\n";
    auto rows = [&](const char* name, const std::vector<DialRecord>& records) {
        out << "[" << name << "]\n";
        for (size_t i = 0; i < records.size(); ++i) {
            // Empty records are left out; the counts under [system] bring them back on loading,
            // and the written index keeps the others in place.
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
    out << "[setup]\n";
    for (const SetupGroup& g : setup) {
        out << "group = " << g.name << "\n";
        for (const SetupItem& item : g.items) {
            out << "item = " << joinFields(item.fields) << "\n";
            // The sub line must follow its item directly, because load attaches it to the last
            // item read.
            if (!item.sub.empty()) {
                out << "sub = " << joinFields(item.sub) << "\n";
            }
        }
    }
    out << "[journal]\n";
    for (size_t i = 0; i < journal.size(); ++i) {
        out << i << " = " << joinFields(journal[i]) << "\n";
    }
    out << "[caller-id]\n";
    for (size_t i = 0; i < callerIds.size(); ++i) {
        out << i << " = " << joinFields(callerIds[i]) << "\n";
    }
    if (!receivedFax.empty()) {
        out << "[fax]\nreceived = " << receivedFax.string() << "\n";
    }
    return bool(out.flush());
}

// Fills fixed offsets in a zeroed block, so fields not written here read as 0 and the texts end in
// NUL. The counts come from the vectors' present sizes, which keeps them in step with the records
// the other items hold.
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
    put16(b, kSysAt + 28, int(setup.size()));
    for (size_t g = 0; g < setup.size(); ++g) {
        put16(b, kSysAt + 30 + 2 * g, int(setup[g].items.size()));
    }
    put16(b, kSysAt + 60, journalSize);
    put16(b, kSysAt + 62, callerIdSize);
    // This is the length after conversion to device bytes, the same that setupItem delivers as its
    // own item.
    put16(b, kSysAt + 66, int(setupItem().size()));
    put16(b, kSysAt + 68, journalExtra ? 1 : 0);
    putText(b, 137, "[CODE]\r\n");
    auto table = codeTable();
    for (size_t i = 0; i < table.size(); ++i) {
        put16(b, kCodeAt + 2 * i, table[i]);
    }
    putText(b, 659, "[CHAR]\r\n");
    // The characters a user may enter: the printable codes the device has.
    size_t n = 0;
    for (int c = 0x20; c < 256 && n < 255; ++c) {
        // 0x7F is a control code. From 0x80 up a '?' marks a byte without a character; the real
        // '?' at 0x3F is below that and stays. At most 223 codes remain, so the zeroes behind them
        // end the list.
        if (c != 0x7F && (c < 0x80 || table[size_t(c)] != u'?')) {
            b[kCharAt + n++] = BYTE(c);
        }
    }
    return b;
}

// The size is summed section by section and must match the writes below exactly. With n = 16, t =
// 32, two keys, one list and four members it is 7 + 104 + 8 + 10 + 11 + 140 + 2 = 282. It counts
// on each list having members codes and on manual having members entries, as load sets them up;
// otherwise at would run past the buffer.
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
    // The leading CRLF is an empty line that closes the key records, which makes 8 bytes with the
    // mark. The [BCMAN] mark takes 11 in the same way.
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
        // The number field has t bytes and a NUL, so the line end comes at t + 1 and the next slot
        // at t + 3.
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
    // Empty entries take a full record as well, so entry i lies at 7 + i * r, and its place agrees
    // with the index used by applyWrites.
    for (const DialRecord& entry : directory) {
        putDial(b, at, toDevice(entry.name), entry.number, n, t);
        at += r;
    }
    putText(b, at, "\r\n");
    return b;
}

// Unlike the dial records this item is plain text of varying length: a line per group,
// tab-separated lines for its items and their sub-items, and an empty line after each group. The
// text is put together in UTF-8 and converted once at the end.
Bytes DeviceData::setupItem() const {
    std::string text;
    for (const SetupGroup& g : setup) {
        text += g.name + "\r\n";
        for (const SetupItem& item : g.items) {
            for (size_t i = 0; i < item.fields.size(); ++i) {
                text += (i ? "\t" : "") + item.fields[i];
            }
            text += "\r\n";
            if (!item.sub.empty()) {
                text += item.sub[0] + "\t" + item.sub[1] + "\r\n";
            }
        }
        text += "\r\n";
    }
    return toDevice(text);
}

Bytes DeviceData::listItem(const std::vector<std::vector<std::string>>& lines, int size) const {
    std::string text;
    for (const auto& fields : lines) {
        for (const std::string& f : fields) {
            // Each field has a tab behind it, the last one too, so a line with two fields has two
            // tabs before its CRLF.
            text += f + "\t";
        }
        text += "\r\n";
    }
    Bytes b = toDevice(text);
    if (b.size() < size_t(size) * kListLineSize) {
        b.resize(size_t(size) * kListLineSize, 0);
    }
    return b;
}

// Builds the items anew from the present data, so a caller must ask again after applyWrites to see
// its changes.
std::map<WORD, Bytes> DeviceData::items() const {
    return {{kItemSystem, systemItem()},
            {kItemOneTouch, oneTouchItem()},
            {kItemDirectory, directoryItem()},
            {kItemSetup, setupItem()},
            {kItemJournal, listItem(journal, journalSize)},
            {kItemCallerId, listItem(callerIds, callerIdSize)}};
}

namespace {

// The setup item of number n, or null.
SetupItem* findSetupItem(std::vector<SetupGroup>& setup, int n) {
    for (SetupGroup& g : setup) {
        for (SetupItem& item : g.items) {
            // The item's number is the first field, written as # and decimal digits. The first
            // match wins, and the pointer holds only as long as the vectors are not changed in
            // size.
            if (!item.fields.empty() && item.fields[0] == "#" + std::to_string(n)) {
                return &item;
            }
        }
    }
    return nullptr;
}

// The values of these items arrive as text with a closing NUL; applyWrites treats the remaining
// ones as numbers or choices, apart from 101.
bool isTextItem(int n) {
    return n == 102 || n == 103 || n == 155 || n == 443 || n == 507 || (n >= 501 && n <= 505);
}

} // namespace

// The payload is a row of records: item number and data length as 16-bit values, low byte first,
// then the data and CRLF. All changes go to a copy, so an error in the third record also discards
// the first two. The result is empty on success and otherwise says which item failed.
std::string DeviceData::applyWrites(const Bytes& payload) {
    DeviceData next = *this;
    const int n = nameLength, t = numberLength;
    const size_t dial = size_t(n + t + 2);
    auto text = [](const BYTE* p, size_t max) {
        return std::string(reinterpret_cast<const char*>(p),
                           strnlen(reinterpret_cast<const char*>(p), max));
    };
    size_t pos = 0;
    // A CRLF in place of an item number ends the records. Read as a number it would be 0x0A0D,
    // which lies outside every accepted range, so the two cannot be confused.
    while (pos + 2 <= payload.size() && !(payload[pos] == 0x0D && payload[pos + 1] == 0x0A)) {
        if (pos + 4 > payload.size()) {
            return "a record cut short";
        }
        const WORD item = WORD(payload[pos] | payload[pos + 1] << 8);
        const size_t length = size_t(payload[pos + 2] | payload[pos + 3] << 8);
        // The size test comes first, so the two line-end bytes are read only when they are inside
        // the payload.
        if (pos + 4 + length + 2 > payload.size() || payload[pos + 4 + length] != 0x0D ||
            payload[pos + 5 + length] != 0x0A) {
            return "a record cut short";
        }
        const BYTE* data = payload.data() + pos + 4;
        pos += 4 + length + 2;
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%04X", unsigned(item));
        const std::string what = std::string("item ") + hex;
        // Keys lie 16 apart: 0x8010 is key 1, while 0x8011 is not a key and falls through to the
        // last branch.
        if (item >= 0x8000 && item < 0x8000 + 16 * kMaxKeys && (item & 15) == 0) {
            const size_t i = (item - 0x8000) / 16;
            if (i >= next.oneTouch.size() || length != dial) {
                return what + ": no such key or a wrong length";
            }
            // The name is converted from the device's code page, whereas the number is kept byte
            // for byte. Either may fill its field, since both readers stop at the limit.
            next.oneTouch[i] = {fromDevice(data, size_t(n + 1)), text(data + n + 1, size_t(t + 1))};
        } else if (item >= 0x1000 && item < 0x1000 + 16 * kMaxDirectory && (item & 15) == 0) {
            const size_t i = (item - 0x1000) / 16;
            if (i >= next.directory.size() || length != dial) {
                return what + ": no such entry or a wrong length";
            }
            next.directory[i] = {fromDevice(data, size_t(n + 1)),
                                 text(data + n + 1, size_t(t + 1))};
        } else if (item >= 0xF000 && item < 0xF000 + kMaxLists) {
            const size_t i = item - 0xF000;
            // The data has one byte more than the codes: four members need a length of 9, and the
            // last byte is not read.
            if (i >= next.lists.size() || length != 2 * size_t(members) + 1) {
                return what + ": no such list or a wrong length";
            }
            for (int m = 0; m < members; ++m) {
                next.lists[i][size_t(m)] = std::int16_t(data[2 * m] | data[2 * m + 1] << 8);
            }
        } else if (item >= 0xF100 && item < 0xF100 + kMaxMembers) {
            const size_t j = item - 0xF100;
            if (j >= next.manual.size() || length != size_t(t + 1)) {
                return what + ": no such slot or a wrong length";
            }
            next.manual[j] = text(data, size_t(t + 1));
        } else if (item >= 0xD000) {
            // Setup items lie 4 apart: 0xD198 gives (0x198) / 4 = 102, part 0, the value; 0xD199
            // is part 1, its sub-item. The lists at 0xF000 and the slots at 0xF100 are above
            // 0xD000 too, so their branches must come first.
            const int number = (item - 0xD000) / 4, part = (item - 0xD000) % 4;
            SetupItem* s = findSetupItem(next.setup, number);
            // Only an item whose last field is W may be written. Four fields are the minimum
            // because the value is replaced at index 2 and must not be that last field.
            if (!s || s->fields.size() < 4 || s->fields.back() != "W" || part > 1 ||
                (part == 1 && s->sub.empty())) {
                return what + ": no such setup item, or not writable";
            }
            if (part == 1) {
                s->sub[1] = fromDevice(data, length);
            } else if (number == 101) {
                int y, mo, d, h, mi;
                // The string copy supplies the NUL that sscanf needs, as the payload has none
                // behind these 16 bytes.
                std::string value(reinterpret_cast<const char*>(data), length);
                if (length != 16 ||
                    std::sscanf(value.c_str(), "%4d.%2d.%2d %2d:%2d", &y, &mo, &d, &h, &mi) != 5) {
                    return what + ": not a date and time";
                }
                char stamp[32];
                std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d %02d:%02d", y, mo, d, h, mi);
                s->fields[2] = stamp;
            } else if (isTextItem(number)) {
                // The empty case is tested first, because length - 1 would otherwise point before
                // the data.
                if (length == 0 || data[length - 1] != 0) {
                    return what + ": a text without its NUL";
                }
                s->fields[2] = fromDevice(data, length);
            } else if (s->fields.size() == 6 && s->fields[3] == "1" &&
                       s->fields[4].find("...") != std::string::npos) {
                if (length != (number == 774 ? 2u : 1u)) {
                    return what + ": a number of the wrong length";
                }
                // The value is stored as decimal text: the bytes 2C 01 become 300.
                s->fields[2] = std::to_string(length == 2 ? data[0] | data[1] << 8 : data[0]);
            } else {
                // A choice: the low byte of one of its codes.
                int count = 0;
                toInt(s->fields.size() > 3 ? s->fields[3] : "", 0, 255, &count);
                bool known = false;
                // The codes stand behind count other fields: with a count of 2 these are fields 4
                // and 5, and the codes are 6 and 7. An unreadable count stays 0, so the loop does
                // not run and the write is refused.
                for (int o = 0;
                     length == 1 && o < count && 4 + size_t(count) + o < s->fields.size(); ++o) {
                    int code = 0;
                    // Only the low byte arrives, but the full code is stored: a byte 02 matches
                    // code 258 and the value becomes 258. Of two codes with the same low byte the
                    // first is taken.
                    if (toInt(s->fields[4 + size_t(count + o)], 0, 32767, &code) &&
                        BYTE(code) == data[0]) {
                        s->fields[2] = std::to_string(code);
                        known = true;
                        break;
                    }
                }
                if (!known) {
                    return what + ": not one of the choice's codes";
                }
            }
        } else {
            return what + ": not an item the device takes";
        }
    }
    *this = std::move(next);
    // Reached only when every record passed, with the changed copy already moved into this object.
    return {};
}

} // namespace orvia::devsim
