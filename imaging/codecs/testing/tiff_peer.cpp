/*
 * Codes a page into a TIFF file that libtiff writes to memory, and opens such a file again to
 * list, copy out or decode its strips. Both peerWrite overloads lead to one routine that opens a
 * Memory, sets the tags, writes the rows and takes the bytes once libtiff has closed the file.
 * PeerFile goes the other way: it copies the bytes into a Memory of its own and keeps a libtiff
 * handle on it until it is destroyed. libtiff holds a bare pointer to the Memory, so the Memory
 * must stay in place and outlive the handle.
 */
#include "imaging/codecs/testing/tiff_peer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvia::codecs::testing {

// A growable block in memory that libtiff reads, writes and maps as its file.
struct PeerFile::Memory {
    std::vector<std::uint8_t> bytes;
    // The file position. It may stand past the end of bytes after a seek; a read there yields 0
    // bytes, and a write fills the gap with zeros.
    std::size_t at{0};

    static tmsize_t read(thandle_t h, void* buffer, tmsize_t size) {
        auto* m = static_cast<Memory*>(h);
        // Clamped to what is left: 100 bytes with the position at 90 give 10 for a request of 64.
        const std::size_t n = std::min<std::size_t>(
            std::size_t(size), m->bytes.size() - std::min(m->at, m->bytes.size()));
        std::memcpy(buffer, m->bytes.data() + m->at, n);
        m->at += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t h, void* buffer, tmsize_t size) {
        auto* m = static_cast<Memory*>(h);
        if (m->at + std::size_t(size) > m->bytes.size())
            m->bytes.resize(m->at + std::size_t(size));
        std::memcpy(m->bytes.data() + m->at, buffer, std::size_t(size));
        m->at += std::size_t(size);
        return size;
    }
    // Moves the position only and does not grow the block. The offset is unsigned, so a negative
    // step from the current position or the end works by wrapping around.
    static toff_t seek(thandle_t h, toff_t offset, int whence) {
        auto* m = static_cast<Memory*>(h);
        const std::size_t base = whence == SEEK_SET   ? 0
                                 : whence == SEEK_CUR ? m->at
                                                      : m->bytes.size();
        m->at = base + std::size_t(offset);
        return m->at;
    }
    // Nothing is released here, because the bytes are still needed after TIFFClose.
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
    // Hands out the vector's own storage, so the mapping holds only while bytes is not resized.
    static int map(thandle_t h, void** base, toff_t* size) {
        auto* m = static_cast<Memory*>(h);
        *base = m->bytes.data();
        *size = m->bytes.size();
        return 1;
    }
    static void unmap(thandle_t, void*, toff_t) {}

    TIFF* open(const char* mode) {
        return TIFFClientOpen("memory", mode, this, read, write, seek, close, size, map, unmap);
    }
};

namespace {

void setCommon(TIFF* tif, std::uint32_t width, std::uint32_t height, int bits, int samples,
               const PeerOptions& options) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The compression goes in before the Group 3 options and the predictor below: libtiff knows
    // those tags only once their codec is chosen.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(options.compression));
    // A set bit is black in a BilevelPage, hence min-is-white for 1 bit; gray samples count up
    // from black.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 std::uint16_t(bits == 1      ? PHOTOMETRIC_MINISWHITE
                               : samples == 3 ? PHOTOMETRIC_RGB
                                              : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 options.rowsPerStrip != 0 ? options.rowsPerStrip : height);
    if (options.lsbFirst)
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    if (options.compression == COMPRESSION_CCITTFAX3 && options.twoDimensional)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    // The predictor is passed on for LZW alone; with another compression the option has no effect.
    if (options.compression == COMPRESSION_LZW && options.predictor != 1)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, std::uint16_t(options.predictor));
}

std::vector<std::uint8_t> write(std::uint32_t width, std::uint32_t height, int bits, int samples,
                                const std::uint8_t* rows, std::size_t rowBytes,
                                const PeerOptions& options) {
    PeerFile::Memory memory;
    TIFF* tif = memory.open("w");
    if (tif == nullptr)
        throw std::runtime_error("libtiff cannot open a file in memory");
    setCommon(tif, width, height, bits, samples, options);
    // Scanlines through a copy: libtiff's predictor works in place.
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), rows + rowBytes * y, rowBytes);
        if (TIFFWriteScanline(tif, row.data(), y, 0) != 1)
            throw std::runtime_error("libtiff cannot write a row");
    }
    // Closing flushes the last strip and writes the directory, so the bytes form a complete file
    // only after this line.
    TIFFClose(tif);
    return std::move(memory.bytes);
}

} // namespace

std::vector<std::uint8_t> peerWrite(const BilevelPage& page, const PeerOptions& options) {
    return write(page.width, page.height, 1, 1, page.rows.data(), page.rowBytes, options);
}

std::vector<std::uint8_t> peerWrite(const ContonePage& page, const PeerOptions& options) {
    return write(page.width, page.height, 8, page.samples, page.rows.data(), page.rowBytes(),
                 options);
}

// The Memory lives on the heap, which gives libtiff a fixed address, and has its own copy of the
// bytes.
PeerFile::PeerFile(const std::vector<std::uint8_t>& bytes) : m_memory(new Memory{bytes, 0}) {
    m_tif = m_memory->open("r");
    if (m_tif == nullptr)
        throw std::runtime_error("libtiff cannot read the file");
}

PeerFile::~PeerFile() {
    // The handle is closed in the body, before m_memory is destroyed, since closing still calls
    // back into the Memory.
    TIFFClose(static_cast<TIFF*>(m_tif));
}

std::uint32_t PeerFile::strips() const {
    // The last strip may be shorter: 3508 rows at 128 a strip make 28 strips, the last of 52 rows.
    return TIFFNumberOfStrips(static_cast<TIFF*>(m_tif));
}

std::uint32_t PeerFile::rowsPerStrip() const {
    // Stays 0 if libtiff does not report the tag.
    std::uint32_t rows = 0;
    TIFFGetField(static_cast<TIFF*>(m_tif), TIFFTAG_ROWSPERSTRIP, &rows);
    return rows;
}

std::vector<std::uint8_t> PeerFile::rawStrip(std::uint32_t strip) const {
    TIFF* tif = static_cast<TIFF*>(m_tif);
    // libtiff owns this array, so it is not freed here. The strip must be below strips(), as the
    // index is not checked.
    toff_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(counts[strip]));
    if (TIFFReadRawStrip(tif, strip, raw.data(), tmsize_t(raw.size())) != tmsize_t(raw.size()))
        throw std::runtime_error("libtiff cannot read a strip");
    return raw;
}

bool PeerFile::decodeStrip(std::uint32_t strip, std::uint8_t* out, std::size_t size) const {
    // libtiff returns the number of bytes decoded, or -1. A size below the strip's decodes only
    // that much and still counts as success.
    return TIFFReadEncodedStrip(static_cast<TIFF*>(m_tif), strip, out, tmsize_t(size)) >= 0;
}

} // namespace orvia::codecs::testing
