// Reading a page's directory into PageTags, and the values its entries point to.
#include "imaging/pictlib/tiff_page_tags.h"

namespace orvia::pictlib::tiff {

// Looks only at how many samples the entry lists, not at their depths. readPage refuses the page
// when this is false, which also covers the 0 that bits() gives for other counts.
bool PageTags::knownSamples() const {
    return !bitsPerSample || bitsPerSample->count == 1 || bitsPerSample->count == 3;
}

int PageTags::bits() const {
    if (!bitsPerSample)
        return 1;
    if (bitsPerSample->count == 1)
        return static_cast<int>(bitsPerSample->value);
    // The three depths are not read here: as SHORTs they take six bytes, so the entry holds only
    // their offset. The 24 is therefore provisional until readPage has read the values and found
    // each to be 8.
    return bitsPerSample->count == 3 ? 24 : 0;
}

DWORD PageTags::rowsInStrip() const {
    // With a height of 100, a stored 0 or 4294967295 gives 100, while 32 stays 32. A 0 let through
    // would leave readStrips decoding no rows from a strip.
    if (!rowsPerStrip || *rowsPerStrip == 0 || *rowsPerStrip > height)
        return height;
    return *rowsPerStrip;
}

PageTags parsePageTags(const std::vector<Entry>& entries) {
    PageTags tags;
    // A tag missing from the directory keeps its default or stays empty, and when a tag is
    // repeated the last entry wins. Field types are not checked here.
    for (const Entry& e : entries) {
        switch (e.tag) {
        case kImageWidth:
            tags.width = e.value;
            break;
        case kImageLength:
            tags.height = e.value;
            break;
        case kBitsPerSample:
            // Kept as a whole entry, since its value may be an offset that needs the reader to
            // follow.
            tags.bitsPerSample = e;
            break;
        case kCompression:
            tags.compression = e.value;
            break;
        case kPhotometric:
            tags.photometric = e.value;
            break;
        case kFillOrder:
            tags.fillOrder = e.value;
            break;
        case kImageDescription:
            tags.description = e;
            break;
        case kStripOffsets:
            tags.stripOffsets = e;
            break;
        case kStripByteCounts:
            tags.stripByteCounts = e;
            break;
        case kRowsPerStrip:
            tags.rowsPerStrip = e.value;
            break;
        case kXResolution:
            tags.xResolution = e;
            break;
        case kYResolution:
            tags.yResolution = e;
            break;
        case kResolutionUnit:
            tags.resolutionUnit = e.value;
            break;
        case kPredictor:
            tags.predictor = e.value;
            break;
        case kColorMap:
            tags.colorMap = e;
            break;
        case kT4Options:
            tags.t4Options = e.value;
            break;
        case kPlanarConfiguration:
            tags.planarConfiguration = e.value;
            break;
        default:
            break;
        }
    }
    return tags;
}

PageLookup readPageTags(Reader& reader, DWORD first, DWORD page, PageTags& tags) {
    DWORD at = 0;
    const PageLookup lookup = findDirectoryOfPage(reader, first, page, at);
    // On this and the next failure the caller's tags are left untouched.
    if (lookup != PageLookup::Found)
        return lookup;
    std::vector<Entry> entries;
    DWORD next = 0;
    if (!reader.readDirectory(at, entries, next))
        return PageLookup::DirectoryCutShort;
    tags = parsePageTags(entries);
    return PageLookup::Found;
}

bool readDescription(Reader& reader, const Entry& entry, std::vector<BYTE>& bytes) {
    if (entry.count <= 4) {
        // Taken from raw because value has been put in host order, which could reverse the text of
        // a big-endian file.
        bytes.assign(entry.raw, entry.raw + entry.count);
        return true;
    }
    return reader.readAt(entry.value, entry.count, bytes);
}

bool readRational(Reader& reader, const Entry& entry, DWORD& numerator, DWORD& denominator) {
    std::vector<BYTE> rational;
    // Eight bytes never fit the four-byte field, so value is always an offset. A zero denominator
    // is passed on for the caller to refuse.
    if (!reader.readAt(entry.value, 8, rational))
        return false;
    numerator = reader.u32(rational.data());
    denominator = reader.u32(rational.data() + 4);
    return true;
}

bool readStripLists(Reader& reader, const PageTags& tags, std::vector<DWORD>& offsets,
                    std::vector<DWORD>& byteCounts) {
    const std::optional<Entry>& strips = tags.stripOffsets;
    // Bounds the count before the list is read: a 1000-byte file admits at most 251 strips.
    if (!strips || strips->count == 0 || strips->count > reader.length() / 4 + 1 ||
        !reader.readValues(*strips, offsets))
        return false;
    // Coded strips are read no further than their byte counts, when there is one a strip, so a
    // cut strip does not run on into what follows it (a directory's zeros would read as RTC).
    byteCounts.clear();
    // readStrips indexes the byte counts by strip number, so the list must match the offsets in
    // length or be empty. A failed read drops whatever was partly filled in and is not an error.
    if (tags.stripByteCounts && tags.stripByteCounts->count == strips->count &&
        !reader.readValues(*tags.stripByteCounts, byteCounts))
        byteCounts.clear();
    return true;
}

void reverseBitOrder(BYTE* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        BYTE b = bytes[i];
        // Swaps nibbles, then bit pairs, then single bits: 0x16 becomes 0x61, 0x94 and finally
        // 0x68. Applying it twice restores the byte.
        b = static_cast<BYTE>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = static_cast<BYTE>((b & 0xCC) >> 2 | (b & 0x33) << 2);
        bytes[i] = static_cast<BYTE>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    }
}

} // namespace orvia::pictlib::tiff
