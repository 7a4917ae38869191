// What the simulated device keeps for the fax and the remote control: its system values, the
// one-touch keys with their broadcast lists, the directory, and a received fax to hand over. It
// lives in a text file (the format is below) that tests write and read back; the device reads
// its items from it in the device's own layouts, with texts in the device's character code.
//
//     # a comment
//     [system]
//     title = Orvalis MF4250        the device title of the system record
//     code-type = 13                character code type
//     code-page = 1252              the single-byte code page the device codes follow
//     name-length = 16              name and number lengths (characters, without the NUL)
//     number-length = 40
//     one-touch = 4                 one-touch keys, broadcast lists, members of a list,
//     broadcast = 2                 directory entries
//     members = 3
//     directory = 3
//     [one-touch]
//     0 = Office | 0123456          key index = name | number (texts in UTF-8)
//     [broadcast]
//     0 = 258 259 0                 list index = member codes (256 + key, 256 + K + entry ...)
//     [manual]
//     0 = 555                       manual number slot of the last list
//     [directory]
//     0 = Zoë | 12345678
//     [setup]                       the device's settings, group by group:
//     group = Clock                 a group's name, then its items and their sub-items:
//     item = #101 | Date | 2026.12.17 09:30 | W       number, label, value, access mark
//     item = #201 | Volume | 2 | 3 | Low | Mid | High | 1 | 2 | 3 | W   a choice: count,
//                                   texts, codes; a number: "1 | 0...99"
//     sub = Number= | 0123          a sub-item of the item above: label, text
//     [journal]
//     0 = other | 12.17 09:30 | usage | mode | pages | result | code   a line's fields
//     [caller-id]
//     0 = name | number | 12.17 09:30 | answer | status
//     [fax]
//     received = rx.tif             a fax waiting for the PC (relative to the file's folder)
//
// [system] also takes journal = N and caller-id = N (the lists' sizes), journal-extra = 0|1 and
// fax-memory = N, the bytes of fax memory free for documents from the PC (8 MiB unless given).
// Entries not listed are empty. Counts are bounded as the device's own limits are (22 keys,
// 3 lists, 20 members, 300 entries, 8 setup groups, texts of at most 64 characters).
//
// Remote-control writes arrive as one settings job: records of a 16-bit item, a 16-bit length,
// the data and CR LF. The device takes all of them or none (a record it cannot take refuses the
// whole job).
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvia::devsim {

using Bytes = std::vector<BYTE>;

inline constexpr WORD kItemSystem = 0xE023;
inline constexpr WORD kItemOneTouch = 0xE022;
inline constexpr WORD kItemDirectory = 0xE021;
inline constexpr WORD kItemSetup = 0xE020;
inline constexpr WORD kItemJournal = 0xE080;
inline constexpr WORD kItemCallerId = 0xE0D0;
inline constexpr size_t kListLineSize = 120;

struct DialRecord {
    std::string name;   // UTF-8
    std::string number; // digits, never converted
    bool operator==(const DialRecord&) const = default;
};

struct SetupItem {
    std::vector<std::string> fields; // number text, label, value, ..., access mark
    std::vector<std::string> sub;    // a sub-item's label and text; empty: none
    bool operator==(const SetupItem&) const = default;
};

struct SetupGroup {
    std::string name;
    std::vector<SetupItem> items;
    bool operator==(const SetupGroup&) const = default;
};

class DeviceData {
public:
    std::string title{"Orvalis MF4250"};
    int codeType{13};
    UINT codePage{1252};
    int nameLength{16};
    int numberLength{40};
    std::vector<DialRecord> oneTouch;             // one per key
    std::vector<std::vector<std::int16_t>> lists; // one per broadcast list, `members` codes each
    std::vector<std::string> manual;              // `members` slots of the last list
    std::vector<DialRecord> directory;            // one per entry
    int members{0};
    std::filesystem::path receivedFax; // empty: none
    std::vector<SetupGroup> setup;
    std::vector<std::vector<std::string>> journal; // a line's fields
    std::vector<std::vector<std::string>> callerIds;
    int journalSize{0};
    int callerIdSize{0};
    bool journalExtra{false};
    int faxMemory{0x800000};

    // Reads the file; nothing (and the reason) when a line or value is not understood.
    static std::optional<DeviceData> load(const std::filesystem::path& path, std::string* problem);
    bool save(const std::filesystem::path& path) const;

    // The items as the device gives them: system information, one-touch keys, directory,
    // setup block, journal and caller-ID list.
    std::map<WORD, Bytes> items() const;
    Bytes systemItem() const;
    Bytes oneTouchItem() const;
    Bytes directoryItem() const;
    Bytes setupItem() const;
    Bytes listItem(const std::vector<std::vector<std::string>>& lines, int size) const;
    // The answer to the PC fax's device information query (application 0x34, command 0x2A): the
    // largest document it can ever take and the one it can take now (both the free memory), and
    // the kinds of job it takes (single destinations and lists).
    Bytes faxInfo() const;

    // Takes the records of a settings job, all or none: empty when taken, else why not.
    std::string applyWrites(const Bytes& payload);

    // Texts between UTF-8 and the device's character code (one byte a character; a character
    // the device lacks becomes '?').
    Bytes toDevice(const std::string& text) const;
    std::string fromDevice(const BYTE* text, size_t maxLength) const;
    // Device code b is the character codeTable()[b].
    std::array<char16_t, 256> codeTable() const;
};

} // namespace orvia::devsim
