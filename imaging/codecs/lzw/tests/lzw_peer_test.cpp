// LZW strips coded by libtiff (linked by this test only, as the peer) decode to libtiff's own
// rows, with horizontal differencing undone and RGB turned into BGR on the way: scanned letters
// and photos, one strip or many, rows far wider than the decoder's first work area.
#include "imaging/codecs/lzw/lzw.h"
#include "imaging/codecs/testing/tiff_peer.h"

#include <gtest/gtest.h>

#include <string>

namespace orvia::codecs::lzw {
namespace {

using namespace orvia::codecs::testing;

struct PeerCase {
    const char* name;
    ContoneKind kind;
    std::uint32_t width, height;
    int samples;
    int predictor;
    std::uint32_t rowsPerStrip; // 0: one strip
};

const PeerCase kCases[] = {
    {"letter rgb differenced", ContoneKind::Letter, 900, 640, 3, 2, 0},
    {"photo rgb differenced, strips of 7 rows", ContoneKind::Photo, 803, 300, 3, 2, 7},
    {"photo rgb", ContoneKind::Photo, 640, 200, 3, 1, 64},
    {"photo gray differenced", ContoneKind::Photo, 1001, 500, 1, 2, 0},
    {"letter gray", ContoneKind::Letter, 1200, 400, 1, 1, 0},
    {"photo gray differenced, wide rows", ContoneKind::Photo, 300000, 5, 1, 2, 0},
    {"photo rgb differenced, a row a strip", ContoneKind::Photo, 2480, 40, 3, 2, 1},
};

TEST(LzwPeer, StripsCodedByLibtiffDecodeToItsRows) {
    for (const PeerCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const ContonePage page = contonePage(c.kind, c.width, c.height, c.samples);
        PeerOptions options{5};
        options.predictor = c.predictor;
        options.rowsPerStrip = c.rowsPerStrip;
        PeerFile tif(peerWrite(page, options));
        const std::size_t rowBytes = page.rowBytes();
        const RowFinish finish =
            c.samples == 3 ? (c.predictor == 2 ? RowFinish::UndifferencedBgr : RowFinish::Bgr)
                           : (c.predictor == 2 ? RowFinish::Undifferenced : RowFinish::AsCoded);
        const std::uint32_t stripRows = tif.rowsPerStrip();
        std::vector<std::uint8_t> ours(rowBytes * c.height), theirs(rowBytes * stripRows);
        for (std::uint32_t s = 0; s < tif.strips(); ++s) {
            const std::uint32_t first = s * stripRows;
            const std::uint32_t rows = std::min(stripRows, c.height - first);
            const std::vector<std::uint8_t> raw = tif.rawStrip(s);
            MemorySource source(raw.data(), raw.size());
            ASSERT_EQ(decode(source, &ours[rowBytes * first], std::ptrdiff_t(rowBytes), rowBytes,
                             rows, finish),
                      Status::Ok);
            ASSERT_TRUE(tif.decodeStrip(s, theirs.data(), theirs.size()));
            for (std::size_t i = 0; i < rowBytes * rows; ++i) {
                const std::size_t j = c.samples == 3 ? i - i % 3 + 2 - i % 3 : i;
                ASSERT_EQ(ours[rowBytes * first + i], theirs[j]) << "strip " << s << " byte " << i;
            }
        }
        // And the page is the one that was coded.
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            const std::size_t j = c.samples == 3 ? i - i % 3 + 2 - i % 3 : i;
            ASSERT_EQ(ours[i], page.rows[j]) << "byte " << i;
        }
    }
}

} // namespace
} // namespace orvia::codecs::lzw
