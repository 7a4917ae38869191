// Pages coded by libtiff (linked by this test only, as the peer) decode to libtiff's own rows:
// text, clustered-dot halftone and error-diffused pages in T.6, T.4 two-dimensional and T.4
// one-dimensional coding, in both bit orders, one strip or several.
#include "imaging/codecs/fax/fax_decode.h"
#include "imaging/codecs/testing/tiff_peer.h"

#include <gtest/gtest.h>

#include <string>

namespace orvia::codecs::fax {
namespace {

using namespace orvia::codecs::testing;

// Runs each page through each coding and both bit orders: peerWrite makes a TIFF, and its raw
// strips go one at a time to the decoder under test and to libtiff. Each strip's rows are compared
// with libtiff's, and the assembled page with the source image at the end. A strip gets its own
// source and decode call, so nothing is carried over from the strip before.
struct CodingCase {
    const char* name;
    Coding coding;
    int compression;
    bool twoDimensional;
};

// Both T.4 codings share compression 3, so twoDimensional is what tells the writer which one to
// use.
const CodingCase kCodings[] = {
    {"T.6", Coding::Mmr, 4, false},
    {"T.4 2-D", Coding::Mr, 3, true},
    {"T.4 1-D", Coding::MhEol, 3, false},
};

struct PageCase {
    BilevelKind kind;
    std::uint32_t width, height;
    std::uint32_t rowsPerStrip; // 0: one strip
};

// Some heights leave a short last strip: 120 rows in strips of 17 make seven full strips and one
// of a single row. Width 1001 ends its rows inside a byte.
const PageCase kPages[] = {
    {BilevelKind::Text, 2480, 260, 0},     {BilevelKind::Halftone, 2480, 200, 0},
    {BilevelKind::Dithered, 1728, 150, 0}, {BilevelKind::Halftone, 1001, 120, 17},
    {BilevelKind::Dithered, 2600, 60, 8},  {BilevelKind::Text, 1728, 200, 64},
};

TEST(FaxPeer, PagesCodedByLibtiffDecodeToItsRows) {
    for (const PageCase& p : kPages) {
        const BilevelPage page = bilevelPage(p.kind, p.width, p.height, 3);
        for (const CodingCase& c : kCodings)
            for (bool lsbFirst : {false, true}) {
                SCOPED_TRACE(std::string(nameOf(p.kind)) + " " + std::to_string(p.width) + " " +
                             c.name + (lsbFirst ? " lsb first" : "") + " strips of " +
                             std::to_string(p.rowsPerStrip));
                PeerOptions options{c.compression, c.twoDimensional, lsbFirst};
                options.rowsPerStrip = p.rowsPerStrip;
                PeerFile tif(peerWrite(page, options));
                // The strip height comes from the file, because the 0 in the page table is no
                // usable row count.
                const std::uint32_t stripRows = tif.rowsPerStrip();
                std::vector<std::uint8_t> ours(page.rows.size(), 0);
                std::vector<std::uint8_t> theirs(page.rowBytes * stripRows);
                for (std::uint32_t s = 0; s < tif.strips(); ++s) {
                    const std::uint32_t first = s * stripRows;
                    // The last strip may hold fewer rows than the others, and the decoder must be
                    // given just those.
                    const std::uint32_t lines = std::min(stripRows, p.height - first);
                    const std::vector<std::uint8_t> raw = tif.rawStrip(s);
                    MemorySource source(raw.data(), raw.size());
                    // The decoder's flag is msbFirst, the opposite of the option given to the
                    // writer.
                    const Result r = decode(source, c.coding, !lsbFirst,
                                            Rows{&ours[page.rowBytes * first],
                                                 std::ptrdiff_t(page.rowBytes), p.width, lines});
                    ASSERT_EQ(r.status, Status::Ok) << "strip " << s;
                    ASSERT_EQ(r.linesDone, lines) << "strip " << s;
                    ASSERT_TRUE(tif.decodeStrip(s, theirs.data(), theirs.size()));
                    // Only the strip's own rows are compared, as theirs has room for a full strip
                    // and is reused between strips.
                    ASSERT_TRUE(std::equal(theirs.begin(), theirs.begin() + page.rowBytes * lines,
                                           ours.begin() + page.rowBytes * first))
                        << "strip " << s;
                }
                // This also catches an error both decoders might share, and it compares whole
                // bytes, including the unused bits at row ends.
                ASSERT_TRUE(ours == page.rows);
            }
    }
}

} // namespace
} // namespace orvia::codecs::fax
