// The user's font substitution table: which device font prints in place of each installed
// TrueType font. The table is kept in the per-user file fontmap.DAT, which the rendering driver
// reads at print time; only fonts whose substitution differs from their default are stored.
#pragma once

#include "driver/ui/panel/core/model_binding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

#pragma pack(push, 1)
// One font of a table, in memory and in the file alike.
struct FONTRECORD {
    char trueTypeName[64]; // the font's full name
    char substitute[64];   // the device font; empty: not substituted
    std::uint32_t weight;
    std::uint8_t italic;
    std::uint8_t underline;
    std::uint8_t strikeOut;
    std::uint8_t charSet;
    std::uint32_t position;
    std::uint32_t flags; // kFontSubstitutable
    std::uint8_t zero[48];
};
struct FONTMAPHEADER {
    std::uint32_t signature; // kFontMapSignature
    std::uint32_t headerSize;
    std::uint32_t version;
    std::uint32_t count;
    std::uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(FONTRECORD) == 192 && offsetof(FONTRECORD, substitute) == 64 &&
              offsetof(FONTRECORD, weight) == 128 && offsetof(FONTRECORD, charSet) == 135 &&
              offsetof(FONTRECORD, position) == 136 && offsetof(FONTRECORD, flags) == 140);
static_assert(sizeof(FONTMAPHEADER) == 20);

inline constexpr std::uint32_t kFontMapSignature = 0x4D46; // "FM"
inline constexpr std::uint32_t kFontMapVersion = 1;
// An ANSI or symbol font: only such fonts may be substituted.
inline constexpr std::uint32_t kFontSubstitutable = 0x1;

using FontTable = std::vector<FONTRECORD>;

// A record with both names set (each cut to 63 bytes).
FONTRECORD MakeFontRecord(const std::string& name, const std::string& substitute);
std::string FontName(const FONTRECORD& r);
std::string FontSubstitute(const FONTRECORD& r);
void SetFontSubstitute(FONTRECORD& r, const std::string& substitute);

// The file's path: the per-user driver folder and the model's file name (module 9), else
// "fontmap.DAT".
std::string FontMapPath(const SpecBinding* binding);

// The model's device fonts (item 39, info 2), both names set, sorted by name ignoring case,
// positions 1..n.
FontTable ReadDeviceFonts(const SpecBinding* binding);

// What a read of the file gave: its records, and whether they may be applied (a read that
// failed part way keeps the records read but applies none).
struct FontMapFile {
    FontTable records;
    bool applicable = false;
};
// A missing, foreign or damaged file (signature, version 1, a zero count) gives no records. The
// count is the file's: records are read only as far as the file holds them.
FontMapFile ReadFontMapFile(const std::string& path);
// Each record of the table whose name equals a file record's byte for byte takes that record's
// substitute; the last matching file record wins.
void ApplyFontMap(FontTable& table, const FontTable& fileRecords);

// Default substitution: the device font of exactly the same name, else none.
void ApplyDefaultSubstitution(FontTable& table, const FontTable& deviceFonts);
// Positions = index; a font that may not be substituted gets no substitute; of two records with
// equal names one is blanked (the earlier when it may not be substituted, else the later).
void NormalizeFontTable(FontTable& table);

// The records the file keeps: table records that differ from their default, then file records of
// fonts not installed now whose substitute is still a device font. `dontSubstitute` is the
// list's text for "no substitute", which is never stored as a font name.
FontTable FontMapRecordsToWrite(const FontTable& table, const FontTable& fileRecords,
                                const FontTable& deviceFonts, const std::string& dontSubstitute);
// Writes the header and records beside the file and renames it over the file once complete;
// false (the old file intact) when it cannot.
bool WriteFontMapFile(const std::string& path, const FontTable& records);

} // namespace orvia::panel
