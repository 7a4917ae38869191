// The font substitution table and its file.
#include "driver/ui/panel/core/font_map.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "platform/base/text.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace orvia::panel {

namespace {

// Size of one item 39 entry; only its first 64 bytes, the name, are used.
constexpr std::size_t kDeviceFontEntry = 104;

// A name may fill its field completely, so the length is bounded by the field size.
std::string fixedField(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

void setField(char* field, std::size_t size, const std::string& text) {
    // The whole field is cleared because sameName compares all its bytes; leftovers behind the
    // terminator would make equal names differ.
    std::memset(field, 0, size);
    base::copyTruncatedUtf8(field, size, text);
}

bool sameName(const FONTRECORD& a, const FONTRECORD& b) {
    return std::memcmp(a.trueTypeName, b.trueTypeName, sizeof a.trueTypeName) == 0;
}

// The comparison is exact, including case, although ReadDeviceFonts sorts without regard to case.
bool isDeviceFontName(const FontTable& deviceFonts, const std::string& name) {
    return std::any_of(deviceFonts.begin(), deviceFonts.end(),
                       [&](const FONTRECORD& d) { return FontName(d) == name; });
}

bool bareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

} // namespace

FONTRECORD MakeFontRecord(const std::string& name, const std::string& substitute) {
    FONTRECORD r{};
    setField(r.trueTypeName, sizeof r.trueTypeName, name);
    setField(r.substitute, sizeof r.substitute, substitute);
    return r;
}

std::string FontName(const FONTRECORD& r) {
    return fixedField(r.trueTypeName, sizeof r.trueTypeName);
}

std::string FontSubstitute(const FONTRECORD& r) {
    return fixedField(r.substitute, sizeof r.substitute);
}

void SetFontSubstitute(FONTRECORD& r, const std::string& substitute) {
    setField(r.substitute, sizeof r.substitute, substitute);
}

std::string FontMapPath(const SpecBinding* binding) {
    std::string name = GetSpecModuleName(binding, 9);
    // Only a bare file name: the model's text never leaves the folder.
    if (!bareName(name)) {
        // Also used when the model names no file at all.
        name = "fontmap.DAT";
    }
    return GetDriverUserFolder(binding) + name;
}

FontTable ReadDeviceFonts(const SpecBinding* binding) {
    FontTable fonts;
    std::vector<std::uint8_t> entries;
    if (querySpec(binding, 39, 0, 2, entries) != 0) {
        return fonts;
    }
    // An incomplete entry at the end is ignored: 250 bytes give two fonts.
    for (std::size_t at = 0; at + kDeviceFontEntry <= entries.size(); at += kDeviceFontEntry) {
        const std::string name = fixedField(reinterpret_cast<const char*>(entries.data() + at), 64);
        // A device font starts out as its own substitute, the same default
        // ApplyDefaultSubstitution sets.
        fonts.push_back(MakeFontRecord(name, name));
    }
    // Names that differ only in case compare equal here and keep the model's order.
    std::stable_sort(fonts.begin(), fonts.end(), [](const FONTRECORD& a, const FONTRECORD& b) {
        return strcasecmp(FontName(a).c_str(), FontName(b).c_str()) < 0;
    });
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        // Positions start at 1 here, while NormalizeFontTable numbers its table from 0.
        fonts[i].position = std::uint32_t(i + 1);
    }
    return fonts;
}

// A file that cannot be opened or has an unsuitable header gives the default result without
// records. One that ends early keeps the records read so far but is not applicable: a count of 5
// with three whole records returns those three and false.
FontMapFile ReadFontMapFile(const std::string& path) {
    FontMapFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return file;
    }
    FONTMAPHEADER head{};
    if (!in.read(reinterpret_cast<char*>(&head), sizeof head) ||
        head.signature != kFontMapSignature || head.version != kFontMapVersion || head.count == 0) {
        return file;
    }
    // The count is the file's word: records are taken only as far as the file holds them.
    file.applicable = true;
    for (std::uint32_t i = 0; i < head.count; ++i) {
        FONTRECORD r{};
        if (!in.read(reinterpret_cast<char*>(&r), sizeof r)) {
            file.applicable = false;
            break;
        }
        file.records.push_back(r);
    }
    return file;
}

// Only the substitute is taken over; position and flags stay as they are. If the file names a font
// twice, the later record wins, and fonts it does not name keep their substitute.
void ApplyFontMap(FontTable& table, const FontTable& fileRecords) {
    for (FONTRECORD& r : table) {
        for (const FONTRECORD& f : fileRecords) {
            if (sameName(r, f)) {
                std::memcpy(r.substitute, f.substitute, sizeof r.substitute);
            }
        }
    }
}

// Device fonts map to themselves and all others to nothing. FontMapRecordsToWrite measures against
// this same default, so the two must change together.
void ApplyDefaultSubstitution(FontTable& table, const FontTable& deviceFonts) {
    for (FONTRECORD& r : table) {
        const std::string name = FontName(r);
        SetFontSubstitute(r, isDeviceFontName(deviceFonts, name) ? name : std::string());
    }
}

// Duplicates are blanked, not erased, so each position stays equal to the record's index. Code
// that walks the table afterwards has to expect empty names.
void NormalizeFontTable(FontTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].position = std::uint32_t(i);
        if (!(table[i].flags & kFontSubstitutable)) {
            SetFontSubstitute(table[i], {});
        }
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            // Records already blanked would all match one another, so empty names are passed over.
            if (!sameName(table[i], table[j]) || FontName(table[i]).empty()) {
                continue;
            }
            // The earlier record survives if it is substitutable, otherwise the later one does.
            // For two records of one name with only the second substitutable, the first is
            // blanked; with both substitutable, the second.
            FONTRECORD& blank = (table[i].flags & kFontSubstitutable) ? table[j] : table[i];
            std::memset(blank.trueTypeName, 0, sizeof blank.trueTypeName);
            std::memset(blank.substitute, 0, sizeof blank.substitute);
            // Record i has no name left to compare, so the rest of the inner loop would do
            // nothing.
            if (&blank == &table[i]) {
                break;
            }
        }
    }
}

// Collects only what differs from the default substitution, first from the table and then from the
// old file for fonts the table lacks.
FontTable FontMapRecordsToWrite(const FontTable& table, const FontTable& fileRecords,
                                const FontTable& deviceFonts, const std::string& dontSubstitute) {
    FontTable out;
    for (const FONTRECORD& r : table) {
        const std::string name = FontName(r), substitute = FontSubstitute(r);
        if (name.empty()) {
            continue;
        }
        // A device font is written when it no longer maps to itself, even if its substitute is
        // empty; another font is written only when it has a substitute.
        const bool keep =
            isDeviceFontName(deviceFonts, name) ? substitute != name : !substitute.empty();
        if (!keep) {
            continue;
        }
        // The change is made on a copy, since the table keeps the `dontSubstitute` text while the
        // file stores an empty field.
        FONTRECORD w = r;
        if (substitute == dontSubstitute) {
            SetFontSubstitute(w, {});
        }
        out.push_back(w);
    }
    // Fonts not installed now keep their substitution while its device font exists.
    for (const FONTRECORD& f : fileRecords) {
        const std::string name = FontName(f), substitute = FontSubstitute(f);
        // Fonts in the table were decided above. Adding their old record here would bring back a
        // substitution that has since been removed.
        if (name.empty() || substitute.empty() ||
            std::any_of(table.begin(), table.end(),
                        [&](const FONTRECORD& r) { return sameName(r, f); })) {
            continue;
        }
        if (isDeviceFontName(deviceFonts, substitute)) {
            out.push_back(f);
        }
    }
    return out;
}

bool WriteFontMapFile(const std::string& path, const FontTable& records) {
    // An empty list still writes a header with a count of 0, which ReadFontMapFile treats as
    // having nothing to apply.
    FONTMAPHEADER head{kFontMapSignature, sizeof(FONTMAPHEADER), kFontMapVersion,
                       std::uint32_t(records.size()), 0};
    // Written beside the file and renamed over it once complete.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = std::fwrite(&head, sizeof head, 1, f) == 1;
    if (ok && !records.empty()) {
        ok = std::fwrite(records.data(), sizeof(FONTRECORD), records.size(), f) == records.size();
    }
    // The data is forced to disk before the rename, so that a crash cannot leave the final name on
    // an incomplete file.
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    // fclose stands first in the expression so that the file is closed even after an earlier
    // failure.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        // On failure only the temporary file is removed; an existing map at `path` keeps its
        // content.
        std::remove(temp.c_str());
    }
    return ok;
}

} // namespace orvia::panel
