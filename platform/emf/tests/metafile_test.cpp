// Metafile handles and the reader's checks: what the layer writes is a well-formed metafile,
// and bytes that are not one are refused, or, inside records, left unplayed without harm.
#include "platform/emf/records.h"
#include "platform/emf/tests/fixture.h"
#include "platform/emf/writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace emftest;
using namespace orvia::emf;

namespace {

// Copies four bytes in host order, which matches the file on a little-endian machine. There is no
// range check: `at + 4` must not exceed the size of `b`.
DWORD dwordAt(const std::vector<BYTE>& b, std::size_t at) {
    DWORD v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Overwrites four bytes in place and never grows the vector, so the field must already exist.
void putDword(std::vector<BYTE>& b, std::size_t at, DWORD v) {
    std::memcpy(b.data() + at, &v, 4);
}

// The description is a list of strings closed by an empty one: the written \0 after "page" ends
// that string and the literal's own zero ends the list. The caller deletes the handle.
HENHMETAFILE simplePicture() {
    return record(
        120, 90,
        [](HDC dc) {
            Rectangle(dc, 10, 10, 60, 40);
            MoveToEx(dc, 5, 80, nullptr);
            LineTo(dc, 100, 80);
        },
        "orvia\0page\0");
}

TEST(Metafile, RecordedBytesAreAWellFormedMetafile) {
    HENHMETAFILE emf = simplePicture();
    ASSERT_NE(emf, nullptr);
    std::vector<BYTE> b = bitsOf(emf);
    ENHMETAHEADER h{};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.iType, 1u);
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(h.nBytes, b.size());
    std::vector<RecordAt> records = recordsOf(b);
    // The header's count includes the header itself and the end record, as does the walk in
    // recordsOf().
    EXPECT_EQ(h.nRecords, records.size());
    ASSERT_FALSE(records.empty());
    // The end record closes the file and holds its own size in its last field.
    const RecordAt& eof = records.back();
    EXPECT_EQ(eof.type, DWORD(EMR_EOF));
    EXPECT_EQ(eof.offset + eof.size, b.size());
    EXPECT_EQ(dwordAt(b, eof.offset + eof.size - 4), eof.size);
    // The description counts 16-bit units: "orvia", zero, "page", zero, and a closing zero.
    EXPECT_EQ(h.nDescription, 12u);
    std::vector<WCHAR> text(h.nDescription);
    ASSERT_EQ(GetEnhMetaFileDescriptionW(emf, UINT(text.size()), text.data()), 12u);
    EXPECT_EQ(std::u16string(text.data(), 5), u"orvia");
    EXPECT_EQ(std::u16string(text.data() + 6, 4), u"page");
    // The picture's bounds are device pixels of what was drawn.
    EXPECT_LE(h.rclBounds.left, 5);
    // The line goes from x = 5 to 100, and LineTo leaves out its end point, so 99 is the last
    // pixel drawn. The limits are inequalities, so bounds that are slightly wider also pass.
    EXPECT_GE(h.rclBounds.right, 99);
    EXPECT_LE(h.rclBounds.top, 10);
    EXPECT_GE(h.rclBounds.bottom, 79);
    DeleteEnhMetaFile(emf);
}

TEST(Metafile, HandlesGiveTheSameBytesBackAndDie) {
    HENHMETAFILE emf = simplePicture();
    std::vector<BYTE> b = bitsOf(emf);
    HENHMETAFILE copy = SetEnhMetaFileBits(UINT(b.size()), b.data());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(bitsOf(copy), b);
    // Too small a buffer gets nothing.
    std::vector<BYTE> small(b.size() - 1);
    // One byte short is enough to be refused; a partial copy would not be a usable metafile.
    EXPECT_EQ(GetEnhMetaFileBits(emf, UINT(small.size()), small.data()), 0u);
    // Through a file and back.
    std::string path = testing::TempDir() + "emf_handles.emf";
    // The copy written to disk comes with a handle of its own, which is deleted separately from
    // `emf`.
    HENHMETAFILE saved = CopyEnhMetaFile(emf, path.c_str());
    ASSERT_NE(saved, nullptr);
    HENHMETAFILE read = GetEnhMetaFile(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(bitsOf(read), b);
    // Each handle is deleted once with success. The second delete and the size query then use a
    // dead handle on purpose: the layer has to recognise it and answer false or 0 instead of
    // following it.
    for (HENHMETAFILE h : {emf, copy, saved, read}) {
        EXPECT_TRUE(DeleteEnhMetaFile(h));
        EXPECT_FALSE(DeleteEnhMetaFile(h));
        EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);
    }
    EXPECT_EQ(GetEnhMetaFile((testing::TempDir() + "no_such.emf").c_str()), nullptr);
}

TEST(Metafile, ARecordingWithAFileNameWritesTheFile) {
    std::string path = testing::TempDir() + "emf_recorded_file.emf";
    // With neither a reference DC nor a frame given, the layer has to supply both itself.
    HDC dc = CreateEnhMetaFile(nullptr, path.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    Ellipse(dc, 0, 0, 30, 20);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    // The file is read after CloseEnhMetaFile, when the recording is complete, and must equal the
    // handle's bytes exactly.
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file, bitsOf(emf));
    // Without a frame the frame is that of what was drawn.
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    EXPECT_GT(h.rclFrame.right, h.rclFrame.left);
    EXPECT_GT(h.rclFrame.bottom, h.rclFrame.top);
    DeleteEnhMetaFile(emf);
    // A name that cannot be written fails at once, not when the picture is done.
    std::string missing = testing::TempDir() + "no_such_folder/x.emf";
    EXPECT_EQ(CreateEnhMetaFile(nullptr, missing.c_str(), nullptr, nullptr), nullptr);
    // Closing what is no recording gives nothing.
    EXPECT_EQ(CloseEnhMetaFile(nullptr), nullptr);
}

TEST(Metafile, BytesThatAreNoMetafileAreRefused) {
    HENHMETAFILE emf = simplePicture();
    const std::vector<BYTE> good = bitsOf(emf);
    DeleteEnhMetaFile(emf);
    std::vector<RecordAt> records = recordsOf(good);
    ASSERT_GE(records.size(), 3u);
    // The record right after the header, so its offset is also the header's size. Its type is at
    // `second` and its size at `second + 4`.
    std::size_t second = records[1].offset;
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> spoil;
    };
    // Each case breaks one rule and leaves the others intact where it can. The sizes that reach
    // too far stay multiples of 4, so the range rule has to catch them, while 13 is above the
    // minimum of 8 and fails on alignment. In the header, offset 0 is the type, 4 the size and 40
    // the signature. The cut at `second + 6` leaves six of the eight bytes that hold a record's
    // type and size.
    const Case cases[] = {
        {"wrong signature", [](auto& b) { putDword(b, 40, 0x12345678); }},
        {"first record no header", [](auto& b) { putDword(b, 0, 2); }},
        {"header longer than the bytes", [](auto& b) { putDword(b, 4, DWORD(b.size() + 4)); }},
        {"header shorter than any header", [](auto& b) { putDword(b, 4, 80); }},
        {"record of size 0", [&](auto& b) { putDword(b, second + 4, 0); }},
        {"record size not a multiple of 4", [&](auto& b) { putDword(b, second + 4, 13); }},
        {"record beyond the end", [&](auto& b) { putDword(b, second + 4, 0x7FFFFFF0); }},
        {"cut inside a record header", [&](auto& b) { b.resize(second + 6); }},
        {"cut inside a record", [&](auto& b) { b.resize(second + records[1].size - 4); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        // A fresh copy, so that one case's damage does not carry over into the next.
        std::vector<BYTE> b = good;
        c.spoil(b);
        EXPECT_EQ(SetEnhMetaFileBits(UINT(b.size()), b.data()), nullptr) << c.name;
    }
    // Bytes after the end record are not part of the picture.
    std::vector<BYTE> longer = good;
    // Three bytes are too few even for a record's type and size, so a reader that went on past the
    // end record would stumble here.
    longer.insert(longer.end(), {1, 2, 3});
    HENHMETAFILE trimmed = SetEnhMetaFileBits(UINT(longer.size()), longer.data());
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(bitsOf(trimmed), good);
    DeleteEnhMetaFile(trimmed);
}

TEST(Metafile, ADescriptionOfBytesCountsUnitsAndIsReadEitherWay) {
    const std::string text = "ABCDEFGH Ver 1.0";
    // The sizes agree at 96 dpi: 100 pixels are about 26458 micrometres, or 2646 units of 0.01 mm.
    EmfWriter w({100, 100}, {26458, 26458}, {0, 0, 2646, 2646}, EmfWriter::unitsOf(text));
    std::vector<BYTE> b = w.finish();
    // The 16 single-byte characters are packed two to a 16-bit unit, which gives 8 units. The text
    // therefore lies byte for byte in the file, straight after the 108 bytes of the fixed header.
    EXPECT_EQ(dwordAt(b, offsetof(ENHMETAHEADER, nDescription)), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 108, 16), text);
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
    ASSERT_NE(emf, nullptr);
    // A null buffer of size 0 asks for the length alone.
    EXPECT_EQ(GetEnhMetaFileDescriptionW(emf, 0, nullptr), 8u);
    DeleteEnhMetaFile(emf);
    // A writer that stores the length in bytes: the reader never reads past the header record
    // for it.
    putDword(b, offsetof(ENHMETAHEADER, nDescription), 16);
    // Sixteen units would take 32 bytes, but the header record has 16 left after its fixed part,
    // so the count comes back as 8.
    emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(GetEnhMetaFileDescriptionW(emf, 0, nullptr), 8u);
    putDword(b, offsetof(ENHMETAHEADER, nDescription), 0x7FFFFFFF);
    // Computed in 32 bits, this count would pass a careless check: doubled it is 0xFFFFFFFE, and
    // adding the offset 108 wraps round to 106.
    HENHMETAFILE huge = SetEnhMetaFileBits(UINT(b.size()), b.data());
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(GetEnhMetaFileDescriptionW(huge, 0, nullptr), 8u);
    DeleteEnhMetaFile(emf);
    DeleteEnhMetaFile(huge);
}

// Records whose counts and offsets point outside themselves are left out; the DC stays as it
// was and nothing is read outside the record (the sanitizers watch).
TEST(Metafile, RecordsPointingOutsideThemselvesAreNotPlayed) {
    auto dwords = [](std::initializer_list<DWORD> v) { return std::vector<DWORD>(v); };
    // `body` leaves out the type and size, yet offsets inside it count from the record's start.
    // The text cases thus use 76: 8 bytes of type and size plus the 68 of EmrExtTextOut.
    struct Case {
        const char* name;
        DWORD type;
        std::vector<DWORD> body;
    };
    // Several numbers are picked to defeat simple arithmetic. The polyline's 0x40000000 points of
    // 8 bytes make a product that is 0 in 32 bits, which is why RecordView::holds divides instead
    // of multiplying. The 400 x 400 bitmap at 32 bits needs 640000 bytes and offers 4. The
    // transform holds an infinity and a NaN.
    const Case cases[] = {
        {"polyline count beyond the record", EMR_POLYLINE,
         dwords({0, 0, 10, 10, 0x40000000, 1, 1})},
        {"polygon16 count beyond the record", EMR_POLYGON16,
         dwords({0, 0, 10, 10, 1000, 0x00050005})},
        {"polypolygon counts above the total", EMR_POLYPOLYGON,
         dwords({0, 0, 10, 10, 1, 2, 50, 1, 1, 5, 5})},
        {"polypolygon polygons beyond the record", EMR_POLYPOLYGON,
         dwords({0, 0, 10, 10, 0x20000000, 3, 3})},
        {"stretchdibits bits outside", EMR_STRETCHDIBITS,
         dwords({0,        0, 9, 9,  0, 0, 0, 0,  4, 4,  80, 40, 0x10000, 64, 0,
                 0xCC0020, 4, 4, 40, 4, 4, 1, 32, 0, 64, 0,  0,  0,       0})},
        {"stretchdibits bits shorter than the rows", EMR_STRETCHDIBITS,
         dwords({0,        0,   9,   9,  0,   0,   0,          0, 400, 400, 80, 40, 120, 4, 0,
                 0xCC0020, 400, 400, 40, 400, 400, 0x00200001, 0, 0,   0,   0,  0,  0,   0, 0})},
        {"stretchdibits header claims a huge table", EMR_STRETCHDIBITS,
         dwords({0,        0, 9, 9,  0, 0, 0,          0, 2, 2, 80, 40,     120, 8, 0,
                 0xCC0020, 2, 2, 40, 2, 2, 0x00080001, 0, 0, 0, 0,  0xFFFF, 0,   0, 0})},
        {"bitblt header size beyond", EMR_BITBLT,
         dwords({0, 0, 9,          9, 0, 0, 4, 4,   0xCC0020,   0,   0, 0x3F800000,
                 0, 0, 0x3F800000, 0, 0, 0, 0, 100, 0xFFFFFF00, 100, 4})},
        {"text characters beyond the record", EMR_EXTTEXTOUTW,
         dwords({0, 0, 9, 9, 1, 0, 0, 5, 5, 0x10000000, 76, 0, 0, 0, 0, 0, 0, 0x00410041})},
        {"text spacing beyond the record", EMR_EXTTEXTOUTW,
         dwords({0, 0, 9, 9, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 1000, 0x00410041})},
        {"clip region with too many rectangles", EMR_EXTSELECTCLIPRGN,
         dwords({48, 5, 32, 1, 0x1000000, 16, 0, 0, 5, 5, 0, 0, 5, 5})},
        {"select of an index outside the table", EMR_SELECTOBJECT, dwords({0xFFFF})},
        {"pen at an index outside the table", EMR_CREATEPEN, dwords({0xFFFF, 0, 5, 0, 0})},
        {"font record cut short", EMR_EXTCREATEFONTINDIRECTW, dwords({1, 10, 0})},
        {"pattern brush bits outside", EMR_CREATEDIBPATTERNBRUSHPT,
         dwords({1, 0, 32, 40, 72, 0x7FFFFFFF})},
        {"restore beyond the saved levels", EMR_RESTOREDC, dwords({DWORD(-5)})},
        {"world transform not finite", EMR_SETWORLDTRANSFORM,
         dwords({0x7F800000, 0, 0, 0x7FC00000, 0, 0})},
    };
    for (const Case& c : cases) {
        EmfWriter w({64, 48}, {16933, 12700}, {0, 0, 1693, 1270}, u"");
        // Entry 0 of a metafile's handle table stands for the metafile itself, so a table of two
        // leaves index 1 for the brush, and 0xFFFF lies far outside.
        w.setHandles(2);
        // A black brush, so anything that did get drawn shows.
        w.record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0, 0});
        w.record(EMR_SELECTOBJECT, {1});
        // The record's own size is correct, so the file passes the checks on loading and the bad
        // contents are met during playback.
        w.record(c.type, std::span<const BYTE>(reinterpret_cast<const BYTE*>(c.body.data()),
                                               c.body.size() * 4));
        std::vector<BYTE> b = w.finish();
        HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
        ASSERT_NE(emf, nullptr) << c.name;
        MemDc target(64, 48);
        RECT r{0, 0, 64, 48};
        // Leaving a record out does not count as a failure: playback goes on to the end and
        // reports success.
        EXPECT_TRUE(PlayEnhMetaFile(target.dc, emf, &r)) << c.name;
        QImage white(64, 48, QImage::Format_RGB32);
        white.fill(Qt::white);
        // MemDc starts out white, and level 0 lets no pixel differ. Cases that draw nothing
        // themselves, such as the restore, show here just that playback survives them.
        EXPECT_EQ(differingPixels(target.image(), white, 0), 0) << c.name;
        DeleteEnhMetaFile(emf);
    }
}

} // namespace
