// The holder's CCITT entries on the shared fax codec: strips of TIFF pages, coded pages in
// memory, and the T.6 coding of the pages the engine writes.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "imaging/codecs/fax/fax_decode.h"
#include "imaging/codecs/fax/mmr_encode.h"
#include "imaging/codecs/limited_file_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace orvia::faxengine;
namespace fax = orvia::codecs::fax;

namespace {

constexpr std::uint32_t kMaxSide = 65535;

// Damage that fails the page; everything else keeps the rows decoded before it. A T.6 line
// that runs past the width in a horizontal pair fails the page; overshoots of the other modes
// end it quietly.
bool failsThePage(const fax::Result& result) {
    return result.status != fax::Status::Ok || result.pastWidthInPair;
}

} // namespace

int CFaxImage::DecodeFaxStrip(CFile& file, BYTE* firstRow, std::uint32_t width, std::uint32_t rows,
                              int compression, BOOL msbFirst, bool twoDimensional,
                              std::uint64_t byteLimit, std::uint32_t* rowsReached) {
    m_szMessage[0] = '\0';
    if (rowsReached != nullptr)
        *rowsReached = 0;
    fax::Coding coding;
    switch (compression) {
    case 2:
        coding = fax::Coding::MhNoEol;
        break;
    case 3:
        coding = twoDimensional ? fax::Coding::Mr : fax::Coding::MhEol;
        break;
    case 4:
        coding = fax::Coding::Mmr;
        break;
    default:
        SetImageError(kImageErrorCorrupt);
        return -1;
    }
    if (width == 0 || width > kMaxSide) {
        SetImageError(kImageErrorCorrupt);
        return -1;
    }
    orvia::codecs::LimitedFileSource source(file, byteLimit);
    const std::ptrdiff_t stride = DIBStride(width, 1);
    const fax::Result result =
        fax::decode(source, coding, msbFirst != FALSE, fax::Rows{firstRow, -stride, width, rows});
    // A line that stopped part way may have dots in its row.
    if (rowsReached != nullptr)
        *rowsReached = std::min(rows, result.linesDone + (result.linesDone < rows ? 1u : 0u));
    if (result.status == fax::Status::Ok && !result.cutShort)
        return 0;
    // This decoding's own fault, never one of another page or thread.
    if (result.fault != nullptr)
        std::snprintf(m_szMessage, sizeof(m_szMessage), "%s\n", result.fault);
    // A page cut short keeps its rows and succeeds; the code tells the caller it is not whole.
    SetImageError(kImageErrorCorrupt);
    return failsThePage(result) ? -1 : 0;
}

BITMAPINFOHEADER* CFaxImage::DecodeFaxData(const BYTE* data, std::size_t length,
                                           std::uint32_t width, std::uint32_t rows, int kind,
                                           BOOL msbFirst) {
    static constexpr fax::Coding kByKind[] = {fax::Coding::Uncompressed, fax::Coding::MhEol,
                                              fax::Coding::Mr, fax::Coding::Mmr};
    if (kind < 0 || kind > 3 || width == 0 || rows == 0 || width > kMaxSide || rows > kMaxSide) {
        SetImageError(kImageErrorCorrupt);
        return nullptr;
    }
    BITMAPINFOHEADER* dib = CreateDIB(LONG(width), LONG(rows), 1);
    if (dib == nullptr)
        return nullptr;
    DIBColorTable(dib)[0] = RGBQUAD{255, 255, 255, 0};
    DIBColorTable(dib)[1] = RGBQUAD{0, 0, 0, 0};
    orvia::codecs::MemorySource source(data, data != nullptr ? length : 0);
    const std::ptrdiff_t stride = DIBStride(width, 1);
    const fax::Result result = fax::decode(source, kByKind[kind], msbFirst != FALSE,
                                           fax::Rows{DIBRowFromTop(dib, 0), -stride, width, rows});
    if (failsThePage(result)) {
        FreeDIB(dib);
        SetImageError(kImageErrorCorrupt);
        return nullptr;
    }
    // Uncompressed data shorter than the page is as damaged as a coded page cut short: both are
    // kept with the rows they reach, and the code tells the caller.
    if (result.cutShort || (kind == 0 && result.linesDone < rows))
        SetImageError(kImageErrorCorrupt);
    return dib;
}

std::size_t CFaxImage::EncodeT6(const BYTE* source, std::uint32_t strideBits, std::uint32_t startX,
                                std::uint32_t startY, std::uint32_t width, std::uint32_t rows,
                                std::vector<BYTE>& output) {
    const std::ptrdiff_t stride = strideBits / 8;
    const BYTE* first = source - stride * std::ptrdiff_t(startY) + startX / 8;
    output = fax::encodeMmr(first, -stride, startX % 8, width, rows, true);
    return output.size();
}
