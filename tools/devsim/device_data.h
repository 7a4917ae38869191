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
//     [fax]
//     received = rx.tif             a fax waiting for the PC (relative to the file's folder)
//
// Entries not listed are empty. Counts are bounded as the device's own limits are (22 keys,
// 3 lists, 20 members, 300 entries, texts of at most 64 characters).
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

struct DialRecord {
    std::string name;   // UTF-8
    std::string number; // digits, never converted
    bool operator==(const DialRecord&) const = default;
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

    // Reads the file; nothing (and the reason) when a line or value is not understood.
    static std::optional<DeviceData> load(const std::filesystem::path& path, std::string* problem);
    bool save(const std::filesystem::path& path) const;

    // The items as the device gives them: system information, one-touch keys, directory.
    std::map<WORD, Bytes> items() const;
    Bytes systemItem() const;
    Bytes oneTouchItem() const;
    Bytes directoryItem() const;

    // Texts between UTF-8 and the device's character code (one byte a character; a character
    // the device lacks becomes '?').
    Bytes toDevice(const std::string& text) const;
    std::string fromDevice(const BYTE* text, size_t maxLength) const;
    // Device code b is the character codeTable()[b].
    std::array<char16_t, 256> codeTable() const;
};

} // namespace orvia::devsim
