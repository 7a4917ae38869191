// Fax document files and send blocks: blocks from multipage documents read back through libtiff
// with the same pixels, the byte sum verifies as the device checks it, and damage is refused.
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>

#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/send_form.h"
#include "fax/engine/tests/fax_page_support.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace orvia::faxengine::test {
namespace {

// Reads byte by byte, so the offset needs no alignment and the result does not depend on the
// machine. The casts keep the top byte from being shifted into the sign of an int.
std::uint32_t rd32(const std::vector<BYTE>& b, size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t rd16(const std::vector<BYTE>& b, size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
void wr32(std::vector<BYTE>& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = BYTE(v >> (8 * i));
}

// The device's check: the sum of the block with 0 at 40 and 0xFFFFFFFF at 44.
bool sumVerifies(std::vector<BYTE> b) {
    // Both stored values are read before their places are overwritten, and the vector is a copy,
    // so the caller's block stays whole. A byte and its complement add up to 255, so the eight
    // bytes at 40 add 1020 both in the filled block and in the form summed here.
    std::uint32_t stored = rd32(b, 40), complement = rd32(b, 44);
    wr32(b, 40, 0);
    wr32(b, 44, 0xFFFFFFFFu);
    std::uint32_t sum = 0;
    for (BYTE x : b)
        sum += x;
    return sum == stored && complement == 0xFFFFFFFFu - stored;
}

// The value of a tag's entry in each page directory.
std::vector<std::uint32_t> entryValues(const std::vector<BYTE>& b, std::uint16_t tag,
                                       bool count = false) {
    // Gives one value for each directory that has the tag, so an index equals a page number only
    // if no page lacks it. The walk has no guard against a chain that loops, so give it
    // well-formed blocks only.
    std::vector<std::uint32_t> out;
    for (std::uint32_t dir = rd32(b, 4); dir != 0;) {
        int n = rd16(b, dir);
        for (int i = 0; i < n; ++i) {
            size_t e = dir + 2 + 12 * size_t(i);
            if (rd16(b, e) == tag)
                out.push_back(rd32(b, e + (count ? 4 : 8)));
        }
        dir = rd32(b, dir + 2 + 12 * size_t(n));
    }
    return out;
}

class DocumentTest : public ::testing::Test {
protected:
    // Declared before transfer, whose folder names are built from it; members are set up in this
    // order.
    fs::path dir = orvia::testing::makeTempDirectory("faxdoc");
    CFaxTransfer transfer{(dir / "SENDFILE").string(), (dir / "RECVFILE").string()};
    // Three heights and patterns, so pages that are swapped, repeated or lost do not compare
    // equal.
    std::vector<Bilevel> pages = {faxLikePage(1728, 120, 1), faxLikePage(1728, 90, 2),
                                  faxLikePage(1728, 60, 3)};

    void SetUp() override {
        fs::create_directories(dir / "SENDFILE");
        fs::create_directories(dir / "RECVFILE");
    }
    // A document as the engine stores it: the text in the private area, T.6 pages.
    fs::path document(const char* text) {
        fs::path p = dir / "doc.tif";
        // StorePage adds a page to an existing file, so a document left from an earlier call would
        // end up with six pages instead of three.
        fs::remove(p);
        BYTE area[44] = {};
        // At most 43 characters go into the 44 zero bytes, so the text keeps its ending zero even
        // when it is cut.
        std::strncpy(reinterpret_cast<char*>(area), text, 43);
        for (const Bilevel& page : pages) {
            CFaxImage holder;
            holder.SetDocument(area, sizeof area);
            holder.SetImage(dibOf(page), 204, 196, 2);
            EXPECT_TRUE(holder.StorePage(p.c_str()));
        }
        return p;
    }
    // The same document with FillOrder 1, as other programs write it.
    std::vector<BYTE> msbFirst(std::vector<BYTE> b) {
        // Takes one offset and one length for each page, so it relies on pages of a single strip,
        // as the documents made here have.
        auto offsets = entryValues(b, 273), lengths = entryValues(b, 279);
        for (size_t p = 0; p < offsets.size(); ++p)
            for (size_t i = 0; i < lengths[p]; ++i) {
                // Mirrors the bits of a byte: 0x06 becomes 0x60.
                BYTE x = b[offsets[p] + i], r = 0;
                for (int k = 0; k < 8; ++k)
                    r = BYTE(r | ((x >> k) & 1) << (7 - k));
                b[offsets[p] + i] = r;
            }
        for (std::uint32_t d = rd32(b, 4); d != 0;) {
            int n = rd16(b, d);
            for (int i = 0; i < n; ++i)
                if (rd16(b, d + 2 + 12 * size_t(i)) == 266)
                    wr32(b, d + 2 + 12 * size_t(i) + 8, 1);
            d = rd32(b, d + 2 + 12 * size_t(n));
        }
        return b;
    }
    std::vector<BYTE> load(const fs::path& p) {
        std::vector<BYTE> block;
        DWORD length = 0;
        // A failed load is reported but does not stop the test, which then goes on with whatever
        // block came back.
        EXPECT_TRUE(transfer.LoadDocumentFile(p.c_str(), block, length));
        EXPECT_EQ(length, block.size());
        return block;
    }
};

TEST_F(DocumentTest, DialDigitsFlagsAndTheSum) {
    struct Case {
        const char* what;
        const char* dial;
        BOOL group;
        const char* stored;
        const char* digits;
        std::uint32_t flags;
    };
    const std::string copyText = EngineString(ids::kSendCopy);
    const std::string forwardText = EngineString(ids::kForwardCopy);
    // The flags add up: 2 for a group, 1 for a document whose stored text marks it as a copy made
    // to send, and 5 for a forwarded copy. A forwarded copy to a group therefore has 5 + 2 = 7.
    // The text is taken from the document, not from an argument.
    const Case cases[] = {
        {"dashes and blanks dropped, p raised", "0-3 456 78p", FALSE, "mine", "0345678P", 0},
        {"first 32 of 40 kept", "1234567890123456789012345678901234567890", FALSE, "",
         "12345678901234567890123456789012", 0},
        {"only the first 64 characters looked at",
         "----------------------------------------------------------------12", FALSE, "", "", 0},
        {"group: no digits", "0345", TRUE, "", "", 2},
        {"copy made to send", "#31*", FALSE, copyText.c_str(), "#31*", 1},
        {"forwarded copy to one number", "999", FALSE, forwardText.c_str(), "999", 5},
        {"forwarded copy to a group", "999", TRUE, forwardText.c_str(), "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> b = load(document(c.stored));
        char dial[128];
        // The call takes a writable string, so the constant of the case is copied first.
        std::strcpy(dial, c.dial);
        ASSERT_TRUE(transfer.PrepareSendBlock(b.data(), dial, DWORD(b.size()), c.group));
        // Thirty-two digits fill bytes 8 to 39 right up to the sum at 40 and leave no ending zero,
        // so the length has to be limited here.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[8]), strnlen((char*)&b[8], 32)), c.digits);
        EXPECT_EQ(rd32(b, 48), c.flags);
        // The description's count in the first directory follows the digits, without an ending
        // zero: 8 for "0345678P" and 0 for a group.
        EXPECT_EQ(entryValues(b, 270, true).at(0), std::strlen(c.digits));
        EXPECT_TRUE(sumVerifies(b));
        // Turning one bit changes the sum by exactly 16 up or down, so the check is bound to
        // notice it.
        b[b.size() / 2] ^= 0x10; // one bit changed on the way
        EXPECT_FALSE(sumVerifies(b));
    }
}

TEST_F(DocumentTest, AZeroBlockSentAsAGroup) {
    // Fifty-two bytes is the least that is accepted: the flags are the last field and take bytes
    // 48 to 51. The block has no picture header, and preparing it succeeds all the same.
    std::vector<BYTE> b(52, 0);
    ASSERT_TRUE(transfer.PrepareSendBlock(b.data(), nullptr, 52, TRUE));
    // The four 0xFF bytes standing in for the complement give 1020 and the group flag 2, together
    // 1022 or 0x3FE. Its complement is 0xFFFFFC01.
    EXPECT_EQ(rd32(b, 40), 1022u);
    EXPECT_EQ(rd32(b, 44), 0xFFFFFC01u);
    std::vector<BYTE> shortBlock(51, 0);
    EXPECT_FALSE(transfer.PrepareSendBlock(shortBlock.data(), nullptr, 51, TRUE));
}

TEST_F(DocumentTest, AMultipageBlockReadsBackThroughLibtiffWithTheSamePixels) {
    // The block in its stored bit order is the reference for both rounds: one has to be turned
    // back into it, the other must come through without being turned.
    const std::vector<BYTE> lsb = load(document("mine"));
    for (bool fromMsb : {true, false}) {
        SCOPED_TRACE(fromMsb ? "written msb first" : "already lsb first");
        std::vector<BYTE> b = fromMsb ? msbFirst(lsb) : lsb;
        char dial[] = "0345678";
        ASSERT_TRUE(transfer.PrepareSendBlock(b.data(), dial, DWORD(b.size()), FALSE));
        EXPECT_EQ(entryValues(b, 266), std::vector<std::uint32_t>({2, 2, 2}));
        // Beyond the private area and the description's count, the block is the lsb document.
        std::vector<BYTE> expect = lsb, got = b;
        // Bytes 8 to 51 are blanked on both sides because preparing the block writes the digits,
        // the sum, its complement and the flags there.
        std::fill(expect.begin() + 8, expect.begin() + 52, 0);
        std::fill(got.begin() + 8, got.begin() + 52, 0);
        for (auto* v : {&expect, &got}) {
            // Only the first directory is evened out. The later ones take part in the comparison
            // as they are, so a description count changed on page two or three would show.
            std::uint32_t d = rd32(*v, 4);
            for (int i = 0; i < rd16(*v, d); ++i)
                if (rd16(*v, d + 2 + 12 * size_t(i)) == 270)
                    wr32(*v, d + 2 + 12 * size_t(i) + 4, 0);
        }
        EXPECT_TRUE(got == expect);

        const fs::path sent = dir / "block.tif";
        writeBytes(sent, b);
        const orvia::testing::RunResult info = orvia::testing::runProgram({"tiffinfo", "-D", sent});
        ASSERT_EQ(info.exitCode, 0);
        const std::string& text = info.output; // standard output and error together
        // The shortened word finds both "Error" and "error".
        EXPECT_EQ(text.find("rror"), std::string::npos) << text;
        std::smatch m;
        // One match for each page; a page whose directory was passed over would lower the count.
        std::regex fill("FillOrder: lsb-to-msb");
        EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), fill),
                                std::sregex_iterator()),
                  3);
        EXPECT_NE(text.find("ImageDescription: 0345678"), std::string::npos) << text;
        for (size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            // A number after the comma in the file name makes tiffcp take that one page, counted
            // from 0. Unpacking it first lets the pixels be compared without regard to how they
            // were packed.
            fs::path one = dir / ("p" + std::to_string(p) + ".tif");
            ASSERT_EQ(run({"tiffcp", "-c", "none", "-f", "msb2lsb",
                           sent.string() + "," + std::to_string(p), one}),
                      0);
            ASSERT_EQ(run({"tifftopnm", one}, dir / "back.pbm"), 0);
            EXPECT_TRUE(readPbm(dir / "back.pbm") == pages[p]);
        }
    }
}

TEST_F(DocumentTest, DamagedDirectoriesAreLeftAloneNotFollowed) {
    // The start is a document whose strips still have to be turned, so whether a strip was reached
    // can be read from its bytes.
    const std::vector<BYTE> good = msbFirst(load(document("")));
    const std::uint32_t first = rd32(good, 4);
    const int n = rd16(good, first);
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
        bool firstStripReversed;
    };
    // Looks the entry up in the undamaged document, so its place is right whatever a case has
    // already changed. It answers 0 for a missing tag, which is a place in the file header, so the
    // cases use tags the first page has.
    auto entryOf = [&](std::uint16_t tag) {
        for (int i = 0; i < n; ++i)
            if (rd16(good, first + 2 + 12 * size_t(i)) == tag)
                return first + 2 + 12 * size_t(i);
        return size_t(0);
    };
    const Case cases[] = {
        {"strip beyond the block", [&](auto& b) { wr32(b, entryOf(279) + 8, 0x7FFFFFFF); }, false},
        {"directory beyond the block", [&](auto& b) { wr32(b, 4, 0xFFFFFFF0u); }, false},
        {"directory chain loops", [&](auto& b) { wr32(b, first + 2 + 12 * size_t(n), first); },
         true},
        {"too many entries", [&](auto& b) { b[first] = 75; }, false},
        {"no strip length", [&](auto& b) { wr32(b, entryOf(279) + 8, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> b = good;
        c.damage(b);
        std::vector<BYTE> before = b;
        transfer.MakeFillOrderLsbFirst(b.data(), DWORD(b.size()));
        // Taken from the good document, because the damaged one may no longer lead to the strip.
        std::uint32_t off = rd32(good, entryOf(273) + 8);
        // Two bytes are compared because a single one can look the same after turning: 0x18
        // mirrored is 0x18 again.
        EXPECT_EQ(b[off] != before[off] || b[off + 1] != before[off + 1], c.firstStripReversed);
        char dial[] = "1";
        // Damaged directories do not stop the send: the private area and the sum can be filled in
        // without them.
        EXPECT_TRUE(transfer.PrepareSendBlock(b.data(), dial, DWORD(b.size()), FALSE));
    }
}

TEST_F(DocumentTest, ReceivedDocumentsAndNames) {
    std::vector<BYTE> b = load(document(""));
    // A nonzero byte in the private area shows that the text read back below replaces what the
    // device put there.
    b[8] = 0x07; // reception information as the device delivers it
    ASSERT_TRUE(transfer.SaveReceivedDocument(b.data(), DWORD(b.size())));
    const std::string path = transfer.GetReceivedPath();
    EXPECT_TRUE(
        std::regex_match(fs::path(path).filename().string(), std::regex("rx[0-9A-F]+\\.tif")))
        << path;
    EXPECT_EQ(fs::path(path).parent_path(), dir / "RECVFILE");
    char text[513];
    transfer.ReadDocumentText(path.c_str(), text, sizeof text);
    EXPECT_STREQ(text, EngineString(ids::kReceivedDocument));

    // An existing name is passed over.
    std::string a = transfer.MakeUniqueDocName((dir / "SENDFILE").string(), "tx");
    // The test creates the file itself, since MakeUniqueDocName gives a name and no file. Without
    // this the first name would still be free for the second call.
    std::ofstream(a) << "x";
    std::string b2 = transfer.MakeUniqueDocName((dir / "SENDFILE").string(), "tx");
    EXPECT_NE(a, b2);
    EXPECT_FALSE(fs::exists(b2));

    // A receive folder that is not there.
    CFaxTransfer nowhere((dir / "SENDFILE").string(), (dir / "missing").string());
    EXPECT_FALSE(nowhere.SaveReceivedDocument(b.data(), DWORD(b.size())));
    // The path is kept even though the save failed, so a caller can still name the file that could
    // not be written.
    EXPECT_FALSE(nowhere.GetReceivedPath().empty());
}

// Stored and copied documents take the form the device link's fax writer and the send command
// take: the first directory at byte 298, each page's directory in front of its data, the pages
// unchanged as libtiff's tools read them. Documents kept in another form are still read.
TEST_F(DocumentTest, StoredAndCopiedDocumentsTakeTheSendForm) {
    // The block keeps the form the page holder writes. The check below makes sure of that, as the
    // copy test would otherwise start from a document that needs no new layout.
    const std::vector<BYTE> engineForm = load(document("kept before"));
    ASSERT_NE(rd32(engineForm, 4), 298u); // the page holder's directory follows its strip
    auto checkSendForm = [&](const fs::path& path, const char* text) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<BYTE> b = readBytes(path);
        // Low byte first, 2A 01 00 00 is 0x012A, which is 298.
        const BYTE header[8] = {0x49, 0x49, 0x2A, 0x00, 0x2A, 0x01, 0x00, 0x00};
        ASSERT_GT(b.size(), 298u);
        EXPECT_TRUE(std::equal(header, header + 8, b.begin()));
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[8]), text);
        size_t page = 0;
        for (std::uint32_t d = rd32(b, 4); d != 0; ++page) {
            const int n = rd16(b, d);
            EXPECT_LE(n, 14); // as many entries as the fax printer writes
            for (int i = 0; i < n; ++i) {
                const size_t e = d + 2 + 12 * size_t(i);
                // The comparison is made on every page, so no strip may lie in front of the
                // directory that describes it.
                if (rd16(b, e) == 273)
                    EXPECT_GT(rd32(b, e + 8), d); // the directory in front of its strip
                // Later pages need no description, so the offset is checked on the first page
                // alone.
                if (rd16(b, e) == 270 && page == 0)
                    EXPECT_EQ(rd32(b, e + 8), 8u); // the private area is the description
            }
            d = rd32(b, d + 2 + 12 * size_t(n));
        }
        EXPECT_EQ(page, pages.size());
        const auto info = orvia::testing::runProgram({"tiffinfo", "-D", path.string()});
        ASSERT_EQ(info.exitCode, 0);
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        for (size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            const fs::path one = dir / ("f" + std::to_string(p) + ".tif");
            // The checks run for two documents with the same file names here; removing the old
            // page keeps a failed conversion from being compared with the page of the document
            // before.
            fs::remove(one);
            ASSERT_EQ(run({"tiffcp", "-c", "none", "-f", "msb2lsb",
                           path.string() + "," + std::to_string(p), one}),
                      0);
            ASSERT_EQ(run({"tifftopnm", one}, dir / "form.pbm"), 0);
            EXPECT_TRUE(readPbm(dir / "form.pbm") == pages[p]);
        }
    };

    // A received document, and the copy of one kept before in the page holder's form.
    std::vector<BYTE> fromDevice = engineForm;
    ASSERT_TRUE(transfer.SaveReceivedDocument(fromDevice.data(), DWORD(fromDevice.size())));
    const fs::path stored = transfer.GetReceivedPath();
    checkSendForm(stored, EngineString(ids::kReceivedDocument));
    const fs::path kept = dir / "RECVFILE" / "rx0.tif";
    writeBytes(kept, engineForm);
    const fs::path copy = dir / "SENDFILE" / "tx2.tif";
    // Copying also lays the document out anew: the source has its directories behind the strips,
    // the copy must have them in front.
    ASSERT_TRUE(transfer.CopyDocumentWithText(kept.c_str(), copy.c_str(), "forwarded"));
    checkSendForm(copy, "forwarded");
    char text[513];
    transfer.ReadDocumentText(kept.c_str(), text, sizeof text); // the old form still reads
    EXPECT_STREQ(text, "kept before");

    // A document already in the form is kept byte for byte.
    std::vector<BYTE> again = readBytes(stored);
    ASSERT_TRUE(transfer.SaveReceivedDocument(again.data(), DWORD(again.size())));
    // stored was copied from the first save, as GetReceivedPath now names the document saved last.
    // Comparing the two files shows that laying out a second time moves nothing.
    EXPECT_TRUE(readBytes(transfer.GetReceivedPath()) == readBytes(stored));
}

// What cannot be laid out again is stored as the device sent it: never lost, never read past.
TEST_F(DocumentTest, DocumentsThatCannotBeLaidOutAreStoredAsTheyCame) {
    const std::vector<BYTE> good = load(document(""));
    const std::uint32_t first = rd32(good, 4);
    const int n = rd16(good, first);
    auto entryOf = [&](std::uint16_t tag) {
        for (int i = 0; i < n; ++i)
            if (rd16(good, first + 2 + 12 * size_t(i)) == tag)
                return first + 2 + 12 * size_t(i);
        return size_t(0);
    };
    // The four bytes after the last entry of the first directory lead to the second page, which
    // the shared strip case changes.
    const std::uint32_t second = rd32(good, first + 2 + 12 * size_t(n));
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> damage;
    };
    const Case cases[] = {
        {"big-endian header", [](auto& b) { b[0] = b[1] = 'M'; }},
        {"strip beyond the end", [&](auto& b) { wr32(b, entryOf(279) + 8, 0x7FFFFFFF); }},
        {"directory beyond the end", [](auto& b) { wr32(b, 4, 0xFFFFFFF0u); }},
        {"directory chain loops", [&](auto& b) { wr32(b, first + 2 + 12 * size_t(n), first); }},
        {"tiled page",
         [&](auto& b) {
             // Turns the strip offset entry into tag 324, 0x0144, written as 44 01. The page then
             // has no strip offsets left to lay out.
             b[entryOf(273)] = BYTE(324 & 0xFF);
             b[entryOf(273) + 1] = BYTE(324 >> 8);
         }},
        {"unknown value type", [&](auto& b) { b[entryOf(282) + 2] = 99; }},
        {"two pages share one strip, which would grow the document",
         [&](auto& b) {
             // Gives the second page the strip offset and length of the first. Written out page by
             // page, the shared data would appear twice.
             for (int i = 0; i < rd16(b, second); ++i) {
                 const size_t e = second + 2 + 12 * size_t(i);
                 if (rd16(b, e) == 273 || rd16(b, e) == 279)
                     wr32(b, e + 8, rd32(b, entryOf(rd16(b, e)) + 8));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> b = good;
        c.damage(b);
        EXPECT_FALSE(LayOutInSendForm(b.data(), b.size()));
        // Taken before the save, which gets b as a writable buffer, so the expectation does not
        // depend on what the save does to it.
        std::vector<BYTE> expected = b;
        ASSERT_TRUE(transfer.SaveReceivedDocument(b.data(), DWORD(b.size())));
        // The private area is the one part that may differ from what the device sent: 44 bytes are
        // cleared and the received text is put at their start.
        std::fill(expected.begin() + 8, expected.begin() + 52, 0);
        std::strcpy(reinterpret_cast<char*>(&expected[8]), EngineString(ids::kReceivedDocument));
        EXPECT_TRUE(readBytes(transfer.GetReceivedPath()) == expected);
    }
}

TEST_F(DocumentTest, CopyWithAText) {
    const fs::path source = document("original text that is long enough");
    const fs::path target = dir / "SENDFILE" / "tx1.tif";
    ASSERT_TRUE(transfer.CopyDocumentWithText(source.c_str(), target.c_str(), "short"));
    char text[513];
    transfer.ReadDocumentText(target.c_str(), text, sizeof text);
    EXPECT_STREQ(text, "short");
    auto bytes = readBytes(target);
    // "short" and its ending zero take bytes 8 to 13. Byte 14 is still the seventh character of
    // the old text, so a copy writes over the start of the area and does not clear the rest,
    // unlike a received document.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[14]), 9), "al text t"); // rest kept
    // The target exists from the first copy, and an existing file is refused, not overwritten.
    EXPECT_FALSE(transfer.CopyDocumentWithText(source.c_str(), target.c_str(), "again"));
    // Forty-four characters would fill the area and leave no room for the ending zero, so 43 is
    // the longest text. The refused copy must not leave a target file behind.
    EXPECT_FALSE(transfer.CopyDocumentWithText(source.c_str(), (dir / "t2.tif").c_str(),
                                               std::string(44, 'x').c_str()));
    EXPECT_FALSE(fs::exists(dir / "t2.tif"));
    DWORD errorSeen = 0;
    transfer.onFileError = [&](DWORD e) { errorSeen = e; };
    transfer.ReadDocumentText((dir / "none.tif").c_str(), text, sizeof text);
    EXPECT_NE(errorSeen, 0u);
    // The buffer still held "short" from the read above, so this shows that a failed read empties
    // it.
    EXPECT_STREQ(text, "");
    std::vector<BYTE> block;
    // Starts at 7 so that the reset to 0 on failure can be seen.
    DWORD length = 7;
    EXPECT_FALSE(transfer.LoadDocumentFile((dir / "none.tif").c_str(), block, length));
    EXPECT_EQ(length, 0u);
}

} // namespace
} // namespace orvia::faxengine::test
