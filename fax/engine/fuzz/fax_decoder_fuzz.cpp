// Fuzz targets of the CCITT decoders, one per coding: kFaxKind 1 T.4 one-dimensional, 2 T.4
// two-dimensional, 3 T.6 (DecodeFaxData's kinds), 0 Modified Huffman without EOL, which only
// TIFF strips carry. Each target gives its kind; the file is compiled once for all. Input: a 16-bit width, a fill-order byte, then the coded data.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "platform/testing/fuzz_input.h"

#include <cstdio>

extern const int kFaxKind;

namespace {
constexpr std::uint32_t kRows = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint32_t width = 1 + (std::uint32_t(data[0] | data[1] << 8) % 2048);
    const BOOL msbFirst = (data[2] & 1) != 0 ? TRUE : FALSE;
    data += 3;
    size -= 3;
    CFaxImage holder;
    if (kFaxKind == 0) {
        // Modified Huffman without EOL lives only in TIFF strips.
        const std::string path = orvia::testing::writeFuzzInput(data, size, "strip");
        BITMAPINFOHEADER* dib = orvia::faxengine::CreateDIB(LONG(width), LONG(kRows), 1);
        CFaxImage::CFile file;
        if (dib != nullptr && file.Open(path.c_str(), CFaxImage::CFile::modeRead)) {
            holder.DecodeFaxStrip(file, orvia::faxengine::DIBRowFromTop(dib, 0), width, kRows, 2,
                                  msbFirst, false, size);
        }
        orvia::faxengine::FreeDIB(dib);
        std::remove(path.c_str());
        return 0;
    }
    BITMAPINFOHEADER* dib = holder.DecodeFaxData(data, size, width, kRows, kFaxKind, msbFirst);
    orvia::faxengine::FreeDIB(dib);
    return 0;
}
