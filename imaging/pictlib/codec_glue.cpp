// Glue between pictlib and the shared codecs.
#include "imaging/pictlib/codec_glue.h"

#include "imaging/codecs/fax/fax_decode.h"
#include "imaging/codecs/fax/mmr_encode.h"
#include "imaging/codecs/lzw/lzw.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

#include <cstring>

namespace orvia::pictlib {

namespace fax = orvia::codecs::fax;
namespace lzw = orvia::codecs::lzw;

// Presents a bottom-up DIB to the shared fax and LZW codecs as a pointer to its top row, which
// lies last in memory, and a negated stride that walks down the page toward lower addresses. The
// decoders turn the codec's status into a return value plus the last-error value; a fax page that
// was cut short counts as a success with an error code stored beside it. FaxDecodeFile and
// LzwDecodeStrip fill rows the caller has already allocated, while FaxDecodeMemory makes the DIB
// itself and gives it to the caller. The encoders store no error and deliver their bytes in a
// vector.
int FaxDecodeFile(CFile& file, BYTE* topRow, LONG width, DWORD lines, int coding, int bitOrder,
                  bool twoDimensional, std::uint64_t byteLimit) {
    fax::Coding chosen;
    switch (coding) {
    case 2:
        chosen = fax::Coding::MhNoEol;
        break;
    case 3:
        chosen = twoDimensional ? fax::Coding::Mr : fax::Coding::MhEol;
        break;
    case 4:
        chosen = fax::Coding::Mmr;
        break;
    default:
        setLastImageError(kErrorDamaged);
        return -1;
    }
    LimitedFileSource source(file, byteLimit);
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(DIBRowBytes(width, 1));
    fax::Result result =
        fax::decode(source, chosen, bitOrder != 0,
                    fax::Rows{topRow, -stride, static_cast<std::uint32_t>(width), lines});
    if (result.status != fax::Status::Ok) {
        setLastImageError(kErrorDamaged);
        return -1;
    }
    // Damage that ends the strip quietly keeps the rows decoded before it; the stored code
    // tells the caller that the page it got is not whole.
    if (result.cutShort)
        setLastImageError(kErrorDamaged);
    return 0;
}

BITMAPINFOHEADER* FaxDecodeMemory(const BYTE* data, std::size_t length, LONG width, DWORD lines,
                                  int type, int bitOrder) {
    static constexpr fax::Coding kByType[] = {fax::Coding::Uncompressed, fax::Coding::MhEol,
                                              fax::Coding::Mr, fax::Coding::Mmr};
    // The type indexes kByType below, so its range must be settled first. The limits also bound
    // the allocation: 65535 pixels take 8192 bytes a row, so the rows stay near 512 MiB at most.
    if (type < 0 || type > 3 || width <= 0 || width > 65535 || lines == 0 || lines > 65535) {
        setLastImageError(kErrorDamaged);
        return nullptr;
    }
    BITMAPINFOHEADER* dib = NewPackedDIB(width, static_cast<LONG>(lines), 1, 0);
    if (dib == nullptr)
        return nullptr;
    DIBColorTable(dib)[0] = RGBQUAD{255, 255, 255, 0};
    DIBColorTable(dib)[1] = RGBQUAD{0, 0, 0, 0};
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(DIBRowBytes(width, 1));
    // With 3 lines and a stride of 4 the top row is at offset 8, and the negated stride then leads
    // to offsets 4 and 0.
    BYTE* top = DIBBitsAddress(dib) + stride * (static_cast<std::ptrdiff_t>(lines) - 1);
    // A null pointer is turned into an empty source, whatever length came with it.
    orvia::codecs::MemorySource source(data, data != nullptr ? length : 0);
    fax::Result result =
        fax::decode(source, kByType[type], bitOrder != 0,
                    fax::Rows{top, -stride, static_cast<std::uint32_t>(width), lines});
    if (result.status != fax::Status::Ok) {
        // The new DIB still belongs to this function here, so it has to be released before none is
        // returned.
        FreeDIBBlock(dib);
        setLastImageError(kErrorDamaged);
        return nullptr;
    }
    // Kept with the rows decoded before the damage; the code tells the page is not whole.
    if (result.cutShort || (type == 0 && result.linesDone < lines))
        setLastImageError(kErrorDamaged);
    return dib;
}

DWORD MmrEncodeDIB(const BYTE* topRow, DWORD rowBits, DWORD firstColumn, DWORD firstRow,
                   DWORD width, DWORD rows, std::vector<BYTE>& output, bool zeroIsBlack) {
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(rowBits / 8);
    // Moving down the page lowers the address, so skipping rows subtracts. With rowBits 1728 the
    // stride is 216, and firstRow 10 starts 2160 bytes before topRow. Columns are not skipped
    // here; the encoder gets firstColumn as it is.
    output = fax::encodeMmr(topRow - stride * std::ptrdiff_t(firstRow), -stride, firstColumn, width,
                            rows, true, zeroIsBlack);
    return static_cast<DWORD>(output.size());
}

int LzwDecodeStrip(CFile& file, BYTE* topRow, LONG width, DWORD rows, int bits,
                   std::uint64_t byteLimit, bool differenced) {
    LimitedFileSource source(file, byteLimit);
    // The coded data holds rows without padding, while the DIB pads them to 4 bytes, so the two
    // lengths are kept apart. 101 pixels at 24 bits give 303 coded bytes and a stride of 304.
    const std::size_t rowBytes = (std::size_t(width) * bits + 7) / 8;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>((rowBytes + 3) & ~std::size_t(3));
    // 24-bit rows need their colour order changed whether differenced or not. The differenced flag
    // is ignored for 1-bit rows, which stay as coded.
    const lzw::RowFinish finish =
        bits == 24
            ? (differenced ? lzw::RowFinish::UndifferencedBgr : lzw::RowFinish::Bgr)
            : (differenced && bits != 1 ? lzw::RowFinish::Undifferenced : lzw::RowFinish::AsCoded);
    if (lzw::decode(source, topRow, -stride, rowBytes, rows, finish) != lzw::Status::Ok) {
        setLastImageError(kErrorDamaged);
        return -1;
    }
    return 0;
}

std::vector<BYTE> LzwEncodeDIB(const BITMAPINFOHEADER* dib) {
    const std::ptrdiff_t stride =
        static_cast<std::ptrdiff_t>(DIBRowBytes(dib->biWidth, dib->biBitCount));
    // biHeight has to be positive: the top row is found by counting up from the first row in
    // memory.
    const BYTE* top = DIBBitsAddress(dib) + stride * (dib->biHeight - 1);
    return lzw::encode(top, -stride, (std::size_t(dib->biWidth) * dib->biBitCount + 7) / 8,
                       static_cast<std::uint32_t>(dib->biHeight));
}

std::vector<BYTE> LzwEncodeRgbDIB(const BITMAPINFOHEADER* dib) {
    const LONG width = dib->biWidth, height = dib->biHeight;
    const std::size_t rowBytes = std::size_t(width) * 3;
    const std::uint64_t stride = DIBRowBytes(width, 24);
    // A working copy, top row first, in R, G, B order and differenced from the right end.
    std::vector<BYTE> copy(rowBytes * height);
    const BYTE* rows = DIBBitsAddress(dib);
    for (LONG y = 0; y < height; ++y) {
        // The DIB's first row in memory is the bottom one, so y = 0 reads row height - 1.
        const BYTE* in = rows + stride * (height - 1 - y);
        BYTE* out = copy.data() + rowBytes * y;
        for (LONG x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
        // Going from the right end, each byte is reduced by a left neighbour that is still
        // unchanged; from the left it would subtract a difference instead. The first pixel stays
        // whole, as i stops at 3. Reds of 250 then 10 leave 250 and 16, the difference wrapping
        // modulo 256.
        for (std::size_t i = rowBytes; i-- > 3;)
            out[i] = static_cast<BYTE>(out[i] - out[i - 3]);
    }
    // The copy is already top row first and unpadded, so the stride is positive and equals the row
    // length.
    return lzw::encode(copy.data(), static_cast<std::ptrdiff_t>(rowBytes), rowBytes,
                       static_cast<std::uint32_t>(height));
}

} // namespace orvia::pictlib
