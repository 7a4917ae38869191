// One TIFF page's directory read once into what a page reader needs. The image library's page
// reader and the fax engine's both start from it and put their own checks on top (which tags
// they refuse, and how they take FillOrder 0).
#pragma once

#include "imaging/pictlib/tiff_format.h"

#include <optional>
#include <vector>

namespace orvia::pictlib::tiff {

struct PageTags {
    DWORD width{0};
    DWORD height{0};
    std::optional<Entry> bitsPerSample;
    std::optional<DWORD> compression; // none when the page has no Compression tag
    DWORD photometric{1};
    std::optional<DWORD> fillOrder; // as stored: the readers differ on what 0 means
    std::optional<Entry> description;
    std::optional<Entry> stripOffsets;
    std::optional<Entry> stripByteCounts;
    std::optional<DWORD> rowsPerStrip;
    std::optional<Entry> xResolution;
    std::optional<Entry> yResolution;
    DWORD resolutionUnit{2};
    DWORD predictor{1};
    std::optional<Entry> colorMap;
    DWORD t4Options{0};
    DWORD planarConfiguration{1};

    // One sample or three (or no BitsPerSample at all): the only layouts either reader takes.
    bool knownSamples() const;
    // Bits per pixel: 1 without the tag, its value for one sample, 24 for three; 0 for any
    // other count of samples.
    int bits() const;
    // Rows of every strip but the last: the whole page when the tag is missing, 0 or too large.
    DWORD rowsInStrip() const;
};

PageTags parsePageTags(const std::vector<Entry>& entries);
// Finds directory `page` (from 1) of the chain from `first` and reads it into tags; anything
// but Found says why not.
PageLookup readPageTags(Reader& reader, DWORD first, DWORD page, PageTags& tags);

// The description's bytes (inside the entry when they fit there); false when cut short.
bool readDescription(Reader& reader, const Entry& entry, std::vector<BYTE>& bytes);
// A rational's two values; false when cut short.
bool readRational(Reader& reader, const Entry& entry, DWORD& numerator, DWORD& denominator);
// The strip offsets; false when there are none to read or the list is cut short. The byte
// counts come along when the file gives one a strip, else stay empty (strips then run on).
bool readStripLists(Reader& reader, const PageTags& tags, std::vector<DWORD>& offsets,
                    std::vector<DWORD>& byteCounts);

// Turns bytes stored first pixel in the least significant bit into the other order, in place.
void reverseBitOrder(BYTE* bytes, std::size_t count);

} // namespace orvia::pictlib::tiff
