// Reading and adjusting the sample picture (see sample_picture.h).
#include "platform/driverhelpers/tintlab64/sample_picture.h"

#include "platform/driverhelpers/tintlab64/adjust_values.h"
#include "platform/gdi/packed_dib.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace orvia::tintlab {

// Loads, adjusts and serialises 24-bit bottom-up pictures. adjusted copies the picture and passes
// each byte of its rows through adjustSample, leaving header and source alone. readSamplePicture
// checks both headers before it sizes the buffer, and bmpFileBytes produces the layout that it
// reads.
SamplePicture SamplePicture::adjusted(int brightness, int contrast) const {
    SamplePicture out = *this;
    for (std::uint8_t& sample : out.bits) {
        sample = adjustSample(sample, brightness, contrast);
    }
    return out;
}

std::optional<SamplePicture> readSamplePicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    BITMAPFILEHEADER file{};
    SamplePicture p;
    if (!in.read(reinterpret_cast<char*>(&file), sizeof file) ||
        !in.read(reinterpret_cast<char*>(&p.header), sizeof p.header)) {
        return std::nullopt;
    }
    const BITMAPINFOHEADER& h = p.header;
    // The side limits also bound the allocation below: 1024 by 1024 needs 3072 * 1024 = 3145728
    // bytes. Requiring a positive height admits only bottom-up files, as the drawing and the tests
    // assume.
    if (file.bfType != 0x4D42 || h.biSize != sizeof h || h.biPlanes != 1 || h.biBitCount != 24 ||
        h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0 ||
        h.biWidth > kLargestPictureSide || h.biHeight > kLargestPictureSide ||
        file.bfOffBits < sizeof file + sizeof h) {
        return std::nullopt;
    }
    const std::uint64_t size = gdi::DIBRowBytes(std::uint64_t(h.biWidth), 24) * h.biHeight;
    p.bits.resize(size);
    // Follows the file's own offset, so a gap after the headers is accepted; a file that ends
    // early fails the read.
    if (!in.seekg(file.bfOffBits) ||
        !in.read(reinterpret_cast<char*>(p.bits.data()), std::streamsize(size))) {
        return std::nullopt;
    }
    // Files may leave this field 0 for BI_RGB, so it is set from the computed size.
    p.header.biSizeImage = DWORD(size);
    return p;
}

std::vector<std::uint8_t> bmpFileBytes(const SamplePicture& picture) {
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // 14 + 40 = 54 bytes of headers, with the rows directly after them.
    file.bfOffBits = DWORD(sizeof file + sizeof picture.header);
    file.bfSize = DWORD(file.bfOffBits + picture.bits.size());
    std::vector<std::uint8_t> out(file.bfSize);
    std::memcpy(out.data(), &file, sizeof file);
    std::memcpy(out.data() + sizeof file, &picture.header, sizeof picture.header);
    std::memcpy(out.data() + file.bfOffBits, picture.bits.data(), picture.bits.size());
    return out;
}

} // namespace orvia::tintlab
