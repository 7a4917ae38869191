// The printer information query against the built model: the two-call protocol and the element
// counts of every item and info type, the records' contents, the result codes, and small models
// that show the version rules and the edge cases of the item layouts.
#include "driver/devmode/tests/model_fixture.h"

#include "driver/include/drvdata.h"

#include <tuple>

namespace orvia::devmode::tests {
namespace {

// Drives getPrinterInfo with the built model and with small compiled ones, and compares sizes,
// counts, record bytes and result codes. A table of items and types runs through the two-call
// protocol; later tests read single fields at fixed offsets, mostly through ask, which makes both
// calls and returns the records. In the list items key 0 asks for the records of all elements and
// another key picks those of one. Counts and values follow the model description, so a change
// there has to be made here as well, while record sizes and offsets are the layout that callers
// read.
struct Expect {
    int item;
    int type;
    DWORD count;   // records of key 0
    DWORD recSize; // bytes per record
};

// Every item and info type that the model answers, with what the description holds.
const Expect kAnswers[] = {
    {7, 1, 14, 40},  {12, 1, 1, 4},    {13, 1, 1, 4},    {18, 1, 2, 256}, {19, 1, 1, 4},
    {19, 2, 1, 8},   {19, 3, 1, 12},   {19, 4, 1, 28},   {20, 1, 1, 4},   {20, 2, 1, 2},
    {20, 3, 12, 4},  {20, 4, 12, 160}, {20, 5, 1, 4},    {20, 6, 12, 36}, {20, 7, 12, 264},
    {20, 8, 12, 68}, {20, 9, 12, 16},  {20, 10, 12, 20}, {21, 1, 1, 140}, {21, 2, 1, 36},
    {21, 3, 1, 68},  {21, 4, 1, 16},   {21, 5, 1, 8},    {21, 6, 1, 16},  {75, 1, 1, 140},
    {75, 6, 1, 16},  {22, 1, 7, 4},    {22, 2, 1, 2},    {22, 3, 7, 208}, {22, 4, 7, 36},
    {22, 5, 7, 68},  {22, 6, 7, 16},   {22, 7, 7, 20},   {22, 8, 1, 4},   {23, 1, 1, 4},
    {23, 2, 1, 8},   {24, 1, 3, 4},    {24, 2, 1, 2},    {24, 3, 3, 200}, {24, 4, 3, 36},
    {24, 5, 3, 16},  {24, 6, 3, 20},   {24, 7, 3, 72},   {25, 1, 1, 24},  {25, 2, 3, 72},
    {25, 3, 3, 6},   {25, 4, 1, 8},    {25, 5, 3, 8},    {26, 1, 3, 4},   {26, 2, 3, 32},
    {26, 3, 2, 200}, {26, 4, 2, 36},   {26, 5, 2, 16},   {26, 6, 2, 20},  {26, 7, 2, 72},
    {26, 8, 2, 8},   {26, 9, 3, 40},   {27, 1, 2, 24},   {27, 2, 3, 16},  {27, 3, 2, 88},
    {27, 4, 3, 24},  {27, 5, 4, 24},   {27, 6, 3, 192},  {27, 7, 1, 24},  {27, 8, 1, 24},
    {27, 9, 3, 32},  {27, 10, 3, 32},  {27, 11, 2, 48},  {27, 12, 3, 48}, {27, 13, 4, 48},
    {27, 14, 3, 48}, {27, 15, 4, 80},  {28, 1, 1, 4},    {28, 2, 1, 8},   {28, 3, 1, 32},
    {29, 1, 1, 16},  {29, 2, 1, 8},    {29, 3, 1, 32},   {29, 4, 1, 28},  {30, 1, 1, 4},
    {31, 1, 1, 8},   {31, 2, 1, 8},    {32, 1, 3, 16},   {33, 1, 4, 16},  {34, 1, 1, 2},
    {34, 2, 3, 16},  {34, 3, 3, 192},  {34, 4, 2, 24},   {34, 5, 1, 24},  {34, 6, 3, 32},
    {34, 7, 3, 48},  {34, 8, 3, 40},   {35, 1, 1, 4},    {35, 2, 1, 16},  {36, 1, 1, 24},
    {36, 2, 2, 16},  {37, 1, 5, 4},    {37, 2, 9, 16},   {38, 1, 1, 8},   {39, 1, 1, 8},
    {39, 2, 3, 104}, {39, 3, 1, 12},   {39, 4, 3, 104},  {40, 1, 1, 4},   {40, 2, 1, 12},
    {41, 1, 1, 16},  {41, 2, 2, 16},   {42, 1, 3, 32},   {42, 2, 1, 2},   {42, 3, 3, 4},
    {42, 4, 3, 4},   {42, 5, 3, 8},    {42, 6, 3, 208},  {43, 1, 1, 4},   {43, 2, 1, 4104},
    {44, 1, 1, 8},   {45, 1, 1, 4},    {45, 2, 1, 8},    {46, 1, 1, 4},   {46, 2, 2, 2},
    {46, 3, 1, 72},  {47, 1, 1, 2},    {47, 2, 2, 2},    {47, 3, 2, 8},   {47, 4, 2, 8},
    {47, 5, 2, 8},   {47, 6, 1, 4},    {47, 7, 2, 8},    {48, 1, 1, 8},   {49, 1, 1, 8},
    {50, 1, 1, 4},   {50, 2, 1, 8},    {51, 1, 1, 4},    {51, 2, 1, 8},   {51, 3, 2, 24},
    {52, 1, 1, 16},  {53, 1, 1, 8},    {53, 2, 3, 40},   {54, 1, 1, 8},   {55, 1, 1, 80},
    {56, 1, 1, 8},   {57, 1, 1, 4},    {57, 2, 1, 20},   {58, 1, 1, 4},   {59, 1, 1, 4},
    {60, 1, 1, 8},   {60, 2, 1, 24},   {60, 3, 1, 88},   {61, 3, 1, 88},  {62, 3, 1, 88},
    {73, 3, 1, 88},  {74, 3, 1, 88},   {63, 1, 1, 8},    {63, 2, 1, 48},  {64, 1, 1, 4},
    {64, 2, 1, 8},   {65, 1, 1, 4},    {65, 2, 1, 8},    {65, 3, 1, 16},  {65, 4, 1, 64},
    {66, 1, 1, 4},   {67, 1, 1, 4},    {67, 2, 1, 8},    {67, 3, 1, 12},  {68, 1, 1, 4},
    {69, 1, 1, 264}, {70, 1, 6, 8},    {71, 1, 1, 8},    {71, 2, 2, 16},  {71, 3, 1, 136},
    {71, 4, 5, 16},  {71, 5, 5, 24},   {72, 1, 1, 4},    {76, 1, 2, 8},   {77, 1, 1, 12},
    {77, 2, 1, 16},  {78, 1, 1, 16},   {78, 2, 1, 12},   {79, 1, 1, 16},  {80, 1, 3, 2},
    {95, 1, 13, 4},
};

TEST(PrinterInfoQuery, EveryItemAnswersSizeThenDataWithItsCount) {
    const auto& model = builtModel();
    ASSERT_FALSE(model.empty()) << "the build compiles mf4250.ndf";
    for (const Expect& e : kAnswers) {
        SCOPED_TRACE(::testing::Message() << "item " << e.item << " type " << e.type);
        // count starts at 77 so that a count left untouched differs from the 0 that the size
        // question must write. The buffer is then exactly as large as the answer: for item 20 type
        // 4 that is 12 records of 160 bytes, 1,920 bytes.
        DWORD size = 0, count = 77;
        // A failed call ends the test here, because the buffer below is made from the size that
        // this call returns.
        ASSERT_EQ(getPrinterInfo(model.data(), e.item, 0, e.type, nullptr, &size, &count), 0u);
        EXPECT_EQ(size, e.count * e.recSize);
        EXPECT_EQ(count, 0u);
        std::vector<std::uint8_t> buf(size, 0);
        ASSERT_EQ(getPrinterInfo(model.data(), e.item, 0, e.type, buf.data(), &size, &count), 0u);
        EXPECT_EQ(count, e.count);
        // One byte short of the need is refused with the size needed.
        if (size > 0) {
            // The refused call writes the needed size into its argument, so it gets a variable of
            // its own; size keeps the true need for the comparison.
            DWORD shortSize = size - 1;
            count = 77;
            EXPECT_EQ(
                getPrinterInfo(model.data(), e.item, 0, e.type, buf.data(), &shortSize, &count),
                DWORD(ERROR_INSUFFICIENT_BUFFER));
            EXPECT_EQ(shortSize, size);
            EXPECT_EQ(count, 0u);
        }
    }
}

TEST(PrinterInfoQuery, TextItemsAnswerTheirStrings) {
    const auto& model = builtModel();
    const std::tuple<int, int, const char*> texts[] = {
        {1, 0, "devmodefix"}, {2, 0, "drvpanel"}, {5, 1, "MF 4250"},
        {15, 0, "Arventa"},   {11, 0, "MF4250"},  {14, 1, "Work"},
        {14, 2, "Spool"},     {14, 3, ""},        {17, 0, "MF4250.HLP"}};
    for (auto [item, type, text] : texts) {
        SCOPED_TRACE(item);
        Answer a = ask(model, item, 0, type);
        ASSERT_EQ(a.result, 0u);
        // The size counts the terminating zero, so "MF 4250" needs 8 bytes and the empty text of
        // item 14 type 3 needs 1, not 0.
        EXPECT_EQ(a.size, std::strlen(text) + 1);
        EXPECT_EQ(a.text(0), text);
        EXPECT_EQ(a.count, 1u);
    }
    // One byte too small: 122 with the size it needs.
    char buf[16];
    // "devmodefix" has 10 characters and needs 11 bytes, so 10 would hold the letters but not the
    // zero. The call is written out because ask offers exactly the size that it was told.
    DWORD size = 10, count = 5;
    EXPECT_EQ(getPrinterInfo(model.data(), 1, 0, 0, buf, &size, &count),
              DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(count, 0u);
}

TEST(PrinterInfoQuery, ResultCodesOfTheProtocol) {
    const auto& model = builtModel();
    DWORD size = 0, count = 0;
    // The size pointer is required even for a size question. The model is intact here, so the
    // error can come only from the missing pointer.
    EXPECT_EQ(getPrinterInfo(model.data(), 20, 0, 1, nullptr, nullptr, &count),
              DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(getPrinterInfo(nullptr, 20, 0, 1, nullptr, &size, &count), DWORD(ERROR_INVALID_DATA));
    // Item numbers start at 1. Zero and negative numbers get the same answer as an item that the
    // model leaves out, so a caller cannot tell the two apart by the code.
    EXPECT_EQ(getPrinterInfo(model.data(), 0, 0, 1, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(getPrinterInfo(model.data(), -3, 0, 1, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(getPrinterInfo(model.data(), 8, 0, 1, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(getPrinterInfo(model.data(), 81, 0, 1, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED)); // absent from the model
    EXPECT_EQ(getPrinterInfo(model.data(), 20, 0, 11, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED)); // no such info type
    EXPECT_EQ(getPrinterInfo(model.data(), 96, 0, 1, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED)); // beyond the directory
    // Only the low 16 bits of the item count.
    EXPECT_EQ(getPrinterInfo(model.data(), 0x10000 + 20, 0, 2, nullptr, &size, &count), 0u);
    // 0x10000 + 20 is 0x10014, whose low half is 20, and type 2 of item 20 is a single record of 2
    // bytes.
    EXPECT_EQ(size, 2u);

    // A key that no element has: not found, for the size question as for the data.
    size = 0;
    EXPECT_EQ(getPrinterInfo(model.data(), 41, 301, 2, nullptr, &size, &count),
              DWORD(ERROR_NOT_FOUND));
    // 64 bytes would hold both 16-byte records that item 41 type 2 has under key 0, so lack of
    // space cannot be the reason for the error.
    std::vector<std::uint8_t> buf(64);
    size = DWORD(buf.size());
    EXPECT_EQ(getPrinterInfo(model.data(), 41, 301, 2, buf.data(), &size, &count),
              DWORD(ERROR_NOT_FOUND));
    size = 0;
    EXPECT_EQ(getPrinterInfo(model.data(), 7, 99, 1, nullptr, &size, &count),
              DWORD(ERROR_NOT_FOUND)); // a module type the model does not name

    // A size query of a fixed item answers the record size even when more was offered, and a
    // call with a larger buffer leaves the size as it was passed.
    size = 500;
    EXPECT_EQ(getPrinterInfo(model.data(), 55, 0, 1, nullptr, &size, &count), 0u);
    EXPECT_EQ(size, 80u);
    std::vector<std::uint8_t> big(500);
    // size is set again because the question above replaced it with 80. With a buffer the argument
    // is the capacity and stays 500, so the caller learns the length of the data from the size
    // question, not from the data call.
    size = 500;
    EXPECT_EQ(getPrinterInfo(model.data(), 55, 0, 1, big.data(), &size, &count), 0u);
    EXPECT_EQ(size, 500u);
    EXPECT_EQ(count, 1u);
}

TEST(PrinterInfoQuery, HeaderChecks) {
    auto model = builtModel();
    // Each case changes a fresh copy, so the changes do not add up and the image is otherwise
    // intact. The question is the same each time, type 1 of item 20, which the unchanged model
    // answers.
    auto check = [&](auto change, DWORD expected) {
        auto copy = model;
        change(copy);
        DWORD size = 0, count = 0;
        EXPECT_EQ(getPrinterInfo(copy.data(), 20, 0, 1, nullptr, &size, &count), expected);
    };
    // Overwrites one 32-bit word in place. The offsets used below are 8 for the end of the
    // directory, 20 for the version and 32 + 4 * 19 = 108 for the slot of item 20.
    auto put = [](std::vector<std::uint8_t>& m, size_t off, std::uint32_t v) {
        std::memcpy(m.data() + off, &v, 4);
    };
    // The signature word 0x46444E5A is stored low byte first, so the byte at 0 is 'Z' in an intact
    // image.
    check([&](auto& m) { m[0] = 'X'; }, ERROR_INVALID_DATA);
    // The upper 16 bits of the version decide: 0x0131 and 0x0100 are refused, 0x0130 and 0x0101
    // pass. The lower half does not count, as 0x0130FFFF shows.
    check([&](auto& m) { put(m, 20, 0x01310000); }, ERROR_INVALID_DATA);
    check([&](auto& m) { put(m, 20, 0x0100FFFF); }, ERROR_INVALID_DATA);
    check([&](auto& m) { put(m, 20, 0x0130FFFF); }, 0u);
    check([&](auto& m) { put(m, 20, 0x01010000); }, 0u);
    // The item's offset at or beyond the file size.
    check([&](auto& m) { put(m, 32 + 4 * 19, std::uint32_t(m.size())); }, ERROR_INVALID_DATA);
    // A directory that ends before the item's slot: the item is absent.
    check([&](auto& m) { put(m, 8, 32 + 4 * 19); }, ERROR_NOT_SUPPORTED);
    // An offset of 0 marks an item that the model does not have. That is an absence and not
    // damage, unlike an offset at or beyond the end of the file.
    check([&](auto& m) { put(m, 32 + 4 * 19, 0); }, ERROR_NOT_SUPPORTED);
}

TEST(PrinterInfoQuery, PaperRecords) {
    const auto& model = builtModel();
    Answer defaults = ask(model, 20, 0, 1);
    EXPECT_EQ(defaults.u16(0), 1); // inch countries: Letter
    EXPECT_EQ(defaults.u16(2), 9); // metric countries: A4
    // Key 9 picks the record of A4 out of the 12 that key 0 gives.
    Answer a4 = ask(model, 20, 9, 4);
    ASSERT_EQ(a4.result, 0u);
    ASSERT_EQ(a4.count, 1u);
    MDPAPERINFO p;
    // Copies sizeof p bytes, so the record type must not grow beyond the 160 bytes that the query
    // returns for one paper.
    std::memcpy(&p, a4.data.data(), sizeof p);
    EXPECT_EQ(p.wId, 9);
    EXPECT_EQ(p.sWidth, 2100);
    EXPECT_EQ(p.sLength, 2970);
    // Sizes come in tenths of a millimetre and in dots at 600 dpi. The printable width loses 100
    // dots on both sides, 4961 - 200 = 4761, and is turned back with * 254 / 600, where 2015.49 is
    // cut to 2015. The landscape fields swap the sides, so the width there is 2970 and its dots
    // start from 7016.
    EXPECT_EQ(p.sWidthDots, 4961);
    EXPECT_EQ(p.sPrintWidthDots, 4961 - 200);
    EXPECT_EQ(p.sPrintWidth, (4961 - 200) * 254 / 600);
    EXPECT_EQ(p.sLandWidth, 2970);
    EXPECT_EQ(p.sLandPrintWidthDots, 7016 - 200);
    EXPECT_EQ(p.wCountA, 6);
    EXPECT_EQ(p.wArrayA[3], 257);
    EXPECT_EQ(p.wCountB, 5);
    Answer names = ask(model, 20, 28, 8);
    // The short and the long name take 32 bytes each after the first 4: 4 + 32 = 36, and 36 + 32 =
    // 68 is the record size.
    EXPECT_EQ(names.text(4), "C5");
    EXPECT_EQ(names.text(36), "Envelope C5");
    Answer pairs = ask(model, 20, 5, 7);
    // Pairs are split into two arrays of 64 words: the first halves start at 8, the second halves
    // at 8 + 128 = 136. The word at 2 is the number of pairs.
    EXPECT_EQ(pairs.u16(2), 1);
    EXPECT_EQ(pairs.u16(8), 1);
    EXPECT_EQ(pairs.u16(136), 5);
}

TEST(PrinterInfoQuery, ListRecords) {
    const auto& model = builtModel();
    Answer module = ask(model, 7, MDMODULE_DEVMODEFIX, 1);
    EXPECT_EQ(module.count, 1u);
    EXPECT_EQ(module.text(8), "devmodefix.DLL");
    EXPECT_EQ(module.u32(4), 0u);
    Answer res = ask(model, 41, 0, 1);
    EXPECT_EQ(res.u32(0), 1u);
    EXPECT_EQ(res.u32(8), 600u);
    EXPECT_EQ(ask(model, 41, 2, 2).u32(4), 1200u);
    // Font entries are keyed by their position.
    Answer font = ask(model, 39, 2, 2);
    EXPECT_EQ(font.text(0), "Times New Roman");
    EXPECT_EQ(font.u32(64), 1u);
    EXPECT_EQ(ask(model, 39, 3, 4).text(0), "Courier");
    Answer quality = ask(model, 42, 3, 1);
    EXPECT_EQ(quality.u32(4), 1200u);
    EXPECT_EQ(quality.u32(16), 0x40u);
    EXPECT_EQ(ask(model, 42, 0, 2).u16(0), 2);
    Answer units = ask(model, 26, 0, 2);
    // Type 2 records are 32 bytes, so the second unit starts at 32. Within the record the tray
    // count is at 14 and the tray ids begin at 24.
    EXPECT_EQ(units.u16(32 + 14), 1); // unit 2 has one tray
    EXPECT_EQ(units.u16(32 + 24), 3); // tray 3
    Answer trays = ask(model, 26, 1, 8);
    EXPECT_EQ(trays.count, 1u);
    EXPECT_EQ(trays.u16(0), 2);
    EXPECT_EQ(trays.u16(2), 1);
    EXPECT_EQ(trays.u32(4), 1u);
    // A unit without trays has no tray records.
    DWORD size = 99, count = 0;
    EXPECT_EQ(getPrinterInfo(model.data(), 26, 5, 4, nullptr, &size, &count),
              DWORD(ERROR_NOT_FOUND));
    EXPECT_EQ(size, 0u);
    Answer staples = ask(model, 27, 5, 15);
    EXPECT_EQ(staples.count, 4u);
    // Records are 80 bytes, so 80 * 3 = 240 is the start of the fourth and last one.
    EXPECT_EQ(staples.u16(80 * 3 + 2), 7);
    EXPECT_EQ(staples.text(80 * 3 + 16), "Saddle Stitch");
    EXPECT_EQ(staples.text(80 * 3 + 48), "Saddle");
    Answer bins = ask(model, 27, 99, 2);
    // Key 0 gives three bins for this item and type, as the table at the top says; key 99 leaves
    // one of them.
    EXPECT_EQ(bins.count, 1u);
    EXPECT_EQ(bins.u16(0), 0x0001);
    EXPECT_EQ(bins.u32(4), 250u);
    Answer unit = ask(model, 27, 5, 3);
    EXPECT_EQ(unit.text(8), "Finisher");
    EXPECT_EQ(unit.u16(52), 3);
    EXPECT_EQ(unit.u16(54), 4);
    EXPECT_EQ(unit.u16(58), 2);
    EXPECT_EQ(unit.u16(80 + 2), 0x0102);
    Answer outTray = ask(model, 34, 0x0101, 3);
    EXPECT_EQ(outTray.u16(4), 0x0101);
    EXPECT_EQ(outTray.u32(16), 1000u);
    EXPECT_EQ(outTray.u16(28), 2);
    EXPECT_EQ(outTray.u16(34), 2);
    EXPECT_EQ(ask(model, 34, 0x0101, 8).text(8), "Bin 1");
    Answer media = ask(model, 22, 0, 8);
    EXPECT_EQ(media.u32(0), 0u);
    Answer options = ask(model, 37, 36, 2);
    // A key may match more than one record: 36 has two of the nine records of this type, and both
    // must come back.
    EXPECT_EQ(options.count, 2u);
    EXPECT_EQ(options.u16(0), 36);
    EXPECT_EQ(options.u16(4), 256);
    Answer duplex = ask(model, 37, 25, 2);
    EXPECT_EQ(duplex.u16(2), 25);
    EXPECT_EQ(duplex.u16(4), 1);
    EXPECT_EQ(duplex.u32(8), 2u); // automatic duplex
    Answer feature = ask(model, 65, 1, 4);
    EXPECT_EQ(feature.text(8), "@PJL SET RESOLUTION=600");
    Answer job = ask(model, 62, 0, 3);
    EXPECT_EQ(job.text(16), "User ID");
    EXPECT_EQ(job.text(56), "Password");
}

// A small model around one item: the header, the directory and the item's description.
std::vector<std::uint8_t> oneItem(const std::string& version, const std::string& items) {
    return compileModel("version " + version + "\n" + items);
}

TEST(PrinterInfoQuery, VersionRules) {
    // Both images hold the same seven words and differ only in the version, so the refusal depends
    // on the version and not on the data present. Type 4 returns all seven words, 28 bytes, with
    // the last one at 24.
    auto v12E = oneItem("0x012E0000", "item 19 1 2 3 4 5 6 7 end");
    auto v12F = oneItem("0x012F0000", "item 19 1 2 3 4 5 6 7 end");
    DWORD size = 0, count = 0;
    EXPECT_EQ(getPrinterInfo(v12E.data(), 19, 0, 4, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(count, 0u);
    Answer a = ask(v12F, 19, 0, 4);
    EXPECT_EQ(a.result, 0u);
    EXPECT_EQ(a.size, 28u);
    EXPECT_EQ(a.u32(24), 7u);
    // Item 65 before 1.2D keeps one fixed record: types 1 and 2 only.
    auto v12C = oneItem("0x012C0000", "item 65 0x300000 5 end");
    EXPECT_EQ(ask(v12C, 65, 0, 1).u32(0), 0x300000u);
    EXPECT_EQ(ask(v12C, 65, 0, 2).u32(4), 5u);
    EXPECT_EQ(ask(v12C, 65, 0, 3).result, DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(ask(v12C, 65, 0, 4).result, DWORD(ERROR_NOT_SUPPORTED));
    // Job type limits moved in 1.2E.
    auto v12D = oneItem("0x012D0000", "item 60 1 2 3 4 5 6 zeros 100 end");
    EXPECT_EQ(ask(v12D, 60, 0, 2).u32(16), 5u);
    auto v12Ebis = oneItem("0x012E0000", "item 60 1 2 3 4 zeros 32 48 52 zeros 40 end");
    EXPECT_EQ(ask(v12Ebis, 60, 0, 2).u32(16), 48u);
}

TEST(PrinterInfoQuery, OlderLayoutsAreWalkedWithTheirStrides) {
    // Version 1.18: shorter duplex variants, font entries, halftones, output trays and units.
    auto model = oneItem("0x01180000", R"(
        item 20 count 0 9 1 600 list
          element 9 0 0 2100 2970 4961 7016 100 100 0 0 100 100 0 0 0 0 0 0 0 0 0 [1] 0 [7]
            0 0 "A4"/32 "A4 long"/32 [[1 2]] end
          element 11 0 0 1480 2100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 [] 0 []
            0 0 "A5"/32 ""/32 [] [] end end end
        item 25 0x42 0 0 0 0 1 count list
          element 2 5 0 0 0 "Long"/32 ""/32 end
          element 3 6 0 0 0 "Short"/32 ""/32 end end 1 2 3 4 end
        item 27 count list element 99 0 "Std"/16 11 12
          0 count list element 1 0 0 0 0 0 end end
          0 count list element 1 0 0 0 0 end end
          0 count list element 0x101 0 0 0 [[1 2 3 4]] [] 0 5 6 end end end
          element 5 5 "Fin"/16 0 0
          0 count list end 0 count list end
          0 count list element 0x201 0 0 0 [] [] 0 7 8 end end end end end
        item 34 count 1 list element 1 2 3 [[1 2 3 4]] [] 0 5 6 end
          element 2 0 0 [] [] 0 0 0 end end end
        item 39 1 1 count list element "Arial"/64 0 0 1 zeros 28 end
          element "Courier New"/64 0 0 2 zeros 28 end end 0 end
        item 47 count 2 list element 1 10 11 12 13 end element 2 20 21 22 23 end end end
        item 51 5 6 end
        item 53 1 2 count list element 1 0 0 0 "Off"/32 end end end)");
    // Paper 11 lies behind paper 9 with its arrays [1], [7] and [[1 2]]. A wrong length for paper
    // 9 would miss this name.
    EXPECT_EQ(ask(model, 20, 11, 8).text(4), "A5");
    EXPECT_EQ(ask(model, 20, 9, 7).u16(136), 2);
    Answer variants = ask(model, 25, 0, 3);
    EXPECT_EQ(variants.count, 2u);
    // Records of type 3 are 6 bytes, so + 6 is the second variant, and its word at 2 is the 6 of
    // "3 6 0 0 0".
    EXPECT_EQ(variants.u16(6 + 2), 6);
    EXPECT_EQ(ask(model, 25, 0, 4).result, DWORD(ERROR_NOT_SUPPORTED)); // from 1.1A
    Answer units = ask(model, 27, 0, 1);
    EXPECT_EQ(units.count, 2u);
    EXPECT_EQ(units.u32(4), 11u);
    EXPECT_EQ(units.u16(24 + 14), 0x201);
    Answer bins = ask(model, 27, 0, 2);
    // Key 0 runs the bins of all units together. The first record comes from unit 99 with 5 and 6,
    // the second from unit 5 with 7 and 8, found at 4 and 8 of each 16-byte record. The two empty
    // lists of unit 5 have to be stepped over on the way.
    EXPECT_EQ(bins.count, 2u);
    EXPECT_EQ(bins.u32(4), 5u);
    EXPECT_EQ(bins.u32(16 + 8), 8u);
    EXPECT_EQ(ask(model, 27, 0, 3).result, DWORD(ERROR_NOT_SUPPORTED)); // from 1.1B
    Answer trays = ask(model, 34, 0, 2);
    EXPECT_EQ(trays.count, 2u);
    EXPECT_EQ(trays.u16(16), 2);
    // Before 1.1B the two values come from el+12 and el+16: here the entry count and the
    // first entry value of array A.
    EXPECT_EQ(trays.u32(8), 1u);
    EXPECT_EQ(trays.u32(12), 1u);
    EXPECT_EQ(ask(model, 34, 1, 4).result, DWORD(ERROR_NOT_SUPPORTED)); // from 1.1B
    Answer fonts = ask(model, 39, 2, 2);
    EXPECT_EQ(fonts.text(0), "Courier New");
    EXPECT_EQ(fonts.u32(64), 2u);
    EXPECT_EQ(ask(model, 39, 0, 4).result, DWORD(ERROR_NOT_SUPPORTED)); // from 1.20
    Answer halftones = ask(model, 47, 2, 5);
    // The second element is 2 20 21 22 23, five words or 20 bytes. The record shows the first and
    // the last of its four values, so a shorter stride would be noticed.
    EXPECT_EQ(halftones.u16(2), 20);
    EXPECT_EQ(halftones.u16(6), 23); // 20-byte elements from 1.18
    EXPECT_EQ(ask(model, 47, 0, 6).result, DWORD(ERROR_NOT_SUPPORTED)); // from 1.2C
    EXPECT_EQ(ask(model, 51, 0, 2).u32(4), 6u);
    EXPECT_EQ(ask(model, 53, 0, 1).u16(4), 2);
    EXPECT_EQ(ask(model, 53, 0, 2).text(8), "Off");
}

TEST(PrinterInfoQuery, EdgeCasesOfTheLayouts) {
    // The paper defaults: inch first, metric second.
    auto head = oneItem("0x01300000", R"(item 20 count 0 9 1 600 list
        element 9 0 0 2100 2970 100 7016 60 0 0 0 0 0 0 0 0 0 0 0 0 0 0 [] 0 []
          0 0 "Narrow"/32 ""/32 [] [] 0 0 0 end end end)");
    Answer d = ask(head, 20, 0, 1);
    EXPECT_EQ(d.u16(0), 1);
    EXPECT_EQ(d.u16(2), 9);
    // A printable width below twice the margin is negative.
    Answer narrow = ask(head, 20, 9, 4);
    // 100 dots less 60 on both sides gives -20, and -20 * 254 / 600 = -8.47 is cut towards zero to
    // -8. Both fields have to be read as signed for this.
    EXPECT_EQ(narrow.i16(20), 100 - 120);
    EXPECT_EQ(narrow.i16(16), (100 - 120) * 254 / 600);

    // A unit with six trays reports four.
    std::string trays;
    // The trays are numbered 1 to 6, so the number in a slot shows which tray was kept.
    for (int t = 1; t <= 6; ++t)
        trays += "element " + std::to_string(t) +
                 " 1 0 0 0 0 0 0 0 0 [] 0 [] 0 0 \"T\"/32 [] 0 0 0 \"a\"/32 \"b\"/32 end\n";
    auto six = oneItem("0x01300000", "item 26 count list element 1 1 0 0 \"U\"/16 [] count list " +
                                         trays + " end end end end");
    Answer unit = ask(six, 26, 0, 2);
    // The unit record has four id slots at 24 to 30. The count must stop at 4 with them, and the
    // last slot holds tray 4; type 8 has one record for each tray and still gives all six.
    EXPECT_EQ(unit.u16(14), 4);
    EXPECT_EQ(unit.u16(24 + 6), 4);
    EXPECT_EQ(ask(six, 26, 0, 8).count, 6u);

    // The media flag word of an empty list is the word at it+8.
    auto empty = oneItem("0x01300000", "item 22 0 1 0x5 end");
    // The item is a count of 0, then 1, then 5 at it+8. Type 8 answers although the list is empty,
    // while type 1 is refused.
    Answer flags = ask(empty, 22, 0, 8);
    EXPECT_EQ(flags.result, 0u);
    EXPECT_EQ(flags.u32(0), 5u);
    EXPECT_EQ(ask(empty, 22, 0, 1).result, DWORD(ERROR_NOT_SUPPORTED));

    // A counted array of 70 values is cut to 64 in the quality record.
    std::string seventy;
    for (int i = 0; i < 70; ++i)
        seventy += std::to_string(i + 1) + " ";
    auto q = oneItem("0x01300000", "item 42 count 1 list element 1 0 0 0 0 0 0 600 600 0 0 0 0 [" +
                                       seventy + "] [] [] end end end");
    Answer six208 = ask(q, 42, 1, 6);
    // The count is cut together with the values, so a reader that trusts it stays inside the
    // array. Value i is i + 1, so the last slot, at 8 + 126 = 134, holds 64.
    EXPECT_EQ(six208.u16(2), 64);
    EXPECT_EQ(six208.u16(8 + 2 * 63), 64);

    // Output trays: entries of array A, none left for a size query gives size 0.
    auto noEntries = oneItem("0x01300000", R"(item 34 count 1 list
        element 1 0 0 0 0 "Bin"/32 0 0 0 0 0 0 0 0 "B"/16 [] [] 0 0 0 end end end)");
    DWORD size = 9, count = 9;
    // The size question succeeds with 0, yet the data call reports that nothing was found. ask
    // cannot show this: its buffer would be an empty vector, whose data pointer may be null, and a
    // null buffer means another size question.
    EXPECT_EQ(getPrinterInfo(noEntries.data(), 34, 0, 4, nullptr, &size, &count), 0u);
    EXPECT_EQ(size, 0u);
    std::uint8_t buf[24];
    size = sizeof buf;
    EXPECT_EQ(getPrinterInfo(noEntries.data(), 34, 0, 4, buf, &size, &count),
              DWORD(ERROR_NOT_FOUND));
}

} // namespace
} // namespace orvia::devmode::tests
