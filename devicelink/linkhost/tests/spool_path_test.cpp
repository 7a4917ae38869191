// The raw job streams: fax documents (checked as TIFF by tiffinfo first) become the escape
// block stream byte for byte, malformed ones end with the failure escape and their result,
// and the settings and service jobs frame their data as the device expects.
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/spool_path.h"
#include "devicelink/packet/mfpp_packet.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using orvia::linkhost::writeJobStream;
using Bytes = std::vector<BYTE>;

namespace {

// The defaults describe a page the fax job accepts, so a test for a malformed document changes one
// field and leaves the rest valid.
struct FaxPage {
    WORD width{1728};
    WORD lines{4};
    WORD compression{3};
    WORD fillOrder{2};
    WORD xres{200};
    WORD yres{200};
    Bytes data{0x00, 0x01, 0x80, 0xFF, 0x55};
};

// The vector must already reach past the position written; neither helper grows it.
void put16(Bytes& b, size_t at, WORD v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}
// Copies the value in the machine's own byte order, which gives the little-endian field a TIFF
// marked "II" needs only on a little-endian machine.
void put32(Bytes& b, size_t at, DWORD v) {
    std::memcpy(&b[at], &v, 4);
}

// A little-endian TIFF with its first directory at byte 298, as the fax program writes it.
// `extraEntries` pads the first directory with unknown tags; `loop` points the last
// directory back at the first.
Bytes faxDocument(const std::vector<FaxPage>& pages, int extraEntries = 0, bool loop = false,
                  DWORD stripOffsetShift = 0) {
    // Each page is appended as directory, two 8-byte resolution fractions, strip data. With the
    // usual 8 entries the first directory runs from 298 to 400, the fractions to 416, and the
    // default 5 data bytes end the document at 421.
    Bytes doc(298, 0);
    std::memcpy(doc.data(), "II*\0", 4);
    put32(doc, 4, 298);
    for (size_t p = 0; p < pages.size(); ++p) {
        const FaxPage& page = pages[p];
        struct E {
            WORD tag, type;
            DWORD count, value;
        };
        // TIFF wants the tags in ascending order. Entries 4, 6 and 7 hold file offsets and are
        // filled in below by index, so a new entry must not move them; padding tags start at 300
        // and go after them.
        std::vector<E> entries = {{256, 3, 1, page.width},       {257, 3, 1, page.lines},
                                  {259, 3, 1, page.compression}, {266, 3, 1, page.fillOrder},
                                  {273, 4, 1, 0},                {279, 4, 1, DWORD(page.data.size())},
                                  {282, 5, 1, 0},                {283, 5, 1, 0}};
        for (int i = 0; i < (p == 0 ? extraEntries : 0); ++i) {
            entries.push_back({WORD(300 + i), 3, 1, 0});
        }
        size_t dir = doc.size();
        // The directory is a 2-byte count, 12 bytes an entry and the 4-byte offset of the next
        // directory.
        size_t valuesAt = dir + 2 + entries.size() * 12 + 4;
        entries[4].value = DWORD(valuesAt + 16) + stripOffsetShift;
        entries[6].value = DWORD(valuesAt);
        entries[7].value = DWORD(valuesAt + 8);
        // The document grows before any field is written, since put16 and put32 write in place.
        doc.resize(valuesAt + 16 + page.data.size());
        put16(doc, dir, WORD(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            size_t e = dir + 2 + i * 12;
            put16(doc, e, entries[i].tag);
            put16(doc, e + 2, entries[i].type);
            put32(doc, e + 4, entries[i].count);
            // A 16-bit value belongs in the first two bytes of this 4-byte field, which is where a
            // little-endian write puts it.
            put32(doc, e + 8, entries[i].value);
        }
        bool last = p + 1 == pages.size();
        // The document now ends where the next page's directory will start, so its size is the
        // link to that page. Zero ends the chain.
        put32(doc, dir + 2 + entries.size() * 12,
              last ? (loop ? 298 : 0) : DWORD(doc.size()));
        put32(doc, valuesAt, page.xres);
        put32(doc, valuesAt + 4, 1);
        put32(doc, valuesAt + 8, page.yres);
        put32(doc, valuesAt + 12, 1);
        std::copy(page.data.begin(), page.data.end(), doc.begin() + long(valuesAt + 16));
    }
    return doc;
}

TELPLACEINFO place(const char* name, const char* number) {
    TELPLACEINFO p{};
    // strncpy fills the rest of the field with zeros, but leaves no terminator when the text takes
    // the whole field.
    std::strncpy(p.name, name, sizeof p.name);
    std::strncpy(p.number, number, sizeof p.number);
    return p;
}

std::string writeDestinations(const fs::path& folder, const std::vector<TELPLACEINFO>& places,
                              DWORD options) {
    fs::path path = folder / "dest.dat";
    std::ofstream out(path, std::ios::binary);
    // The file holds the count, the options and then the records as they lie in memory, 80 bytes
    // each. The stream closes on return, so the file is complete before a job reads it.
    DWORD n = DWORD(places.size());
    out.write(reinterpret_cast<const char*>(&n), 4);
    out.write(reinterpret_cast<const char*>(&options), 4);
    out.write(reinterpret_cast<const char*>(places.data()), long(places.size() * 80));
    return path.string();
}

// The stream as the device reads it, put together from its blocks.
Bytes expectedFax(const std::vector<FaxPage>& pages, const std::vector<TELPLACEINFO>& places,
                  DWORD options) {
    Bytes s = {0x1B, '&', '&', '0', 'A', 0x1B, '&', '&', '1', 'C', 0, 0, 0, 0};
    DWORD total = 0;
    for (const auto& p : pages) {
        total += DWORD(p.data.size());
    }
    // The total covers the strip data of all pages, without block headers: 300 + 3 = 303 for the
    // two-page document.
    put32(s, 10, total);
    Bytes dest(21, 0);
    std::memcpy(dest.data(), "\x1B&&0B", 5);
    // The length counts the entries after this 21-byte header, 90 bytes each: two places give 180.
    put16(dest, 5, WORD(places.size() * 90));
    put16(dest, 7, WORD(places.size()));
    // Option bit 1 goes to byte 9 and bit 0 to byte 10, the reverse of their order in the options;
    // the fixture's 3 sets both.
    dest[9] = (options & 2) ? 1 : 0;
    dest[10] = (options & 1) ? 1 : 0;
    s.insert(s.end(), dest.begin(), dest.end());
    for (const auto& p : places) {
        // The number fills bytes 0 to 63 and the name bytes 74 to 89; the ten between stay zero.
        // The substitution then runs over the whole entry, zeros included, but not over the block
        // header.
        Bytes entry(90, 0);
        std::memcpy(entry.data(), p.number, 64);
        std::memcpy(entry.data() + 74, p.name, 16);
        orvia::mfpp::substituteBytes(entry.data(), entry.size());
        s.insert(s.end(), entry.begin(), entry.end());
    }
    for (const auto& p : pages) {
        Bytes block(37, 0);
        std::memcpy(block.data(), "\x1B&&0C", 5);
        put32(block, 5, DWORD(p.data.size()));
        // Resolutions 100, 200 and 400 become 0, 1 and 2. The last branch takes every other value,
        // so pages passed here must have one of these three.
        put16(block, 9, p.yres == 100 ? 0 : p.yres == 200 ? 1 : 2);
        // The compression is sent shifted by 18, so 3 becomes 21. The page data after the header
        // goes out unchanged.
        put16(block, 13, WORD(18 + p.compression));
        put16(block, 15, p.lines);
        s.insert(s.end(), block.begin(), block.end());
        s.insert(s.end(), p.data.begin(), p.data.end());
    }
    Bytes end = {0x1B, '&', '&', '1', 'A'};
    s.insert(s.end(), end.begin(), end.end());
    return s;
}

// The stream holds the bytes of accepted writes only.
struct JobRun {
    LONG result;
    Bytes stream;
};

// failAt is the zero-based index of the one write to refuse; -1 matches none. Writes after it are
// accepted again, so a closing escape sent after a failure still shows up in the stream.
JobRun run(int kind, const Bytes& data, const std::string& destinations = {}, int failAt = -1) {
    JobRun r{0, {}};
    int writes = 0;
    r.result = writeJobStream(kind, data.data(), DWORD(data.size()), destinations,
                              [&](const BYTE* b, DWORD n) {
                                  if (writes++ == failAt) {
                                      return false;
                                  }
                                  r.stream.insert(r.stream.end(), b, b + n);
                                  return true;
                              });
    return r;
}

Bytes cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// It differs from the regular end of a fax job in one character: '2' here, '1' there.
const Bytes kFailEnd = {0x1B, '&', '&', '2', 'A'};

class SpoolPath : public ::testing::Test {
protected:
    void SetUp() override {
        folder = orvia::testing::makeTempDirectory("faxdoc");
        places = {place("Office", "0123 456789"), place("Lab", "+49 30 1234")};
        destinations = writeDestinations(folder, places, 3);
    }
    fs::path folder;
    std::vector<TELPLACEINFO> places;
    std::string destinations;
};

TEST_F(SpoolPath, FaxDocumentsBecomeTheBlockStreamByteForByte) {
    std::vector<std::vector<FaxPage>> documents = {
        {FaxPage{}},
        {FaxPage{1728, 7, 4, 2, 200, 100, Bytes(300, 0xA5)},
         FaxPage{1728, 2, 2, 2, 200, 400, {1, 2, 3}}},
    };
    for (const auto& pages : documents) {
        Bytes doc = faxDocument(pages);
        fs::path file = folder / "doc.tif";
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before tiffinfo opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(doc.data()), long(doc.size()));
        // The document is a TIFF that libtiff reads, page by page.
        auto info = orvia::testing::runProgram({"tiffinfo", file.string()});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("Image Width: 1728"), std::string::npos) << info.output;

        JobRun r = run(orvia::linkhost::kJobFax, doc, destinations);
        EXPECT_EQ(r.result, DEVMAN_OK);
        EXPECT_EQ(r.stream, expectedFax(pages, places, 3));
    }
}

TEST_F(SpoolPath, MalformedFaxDocumentsEndWithTheFailureEscape) {
    FaxPage narrow;
    narrow.width = 1664;
    FaxPage fill1;
    fill1.fillOrder = 1;
    FaxPage xres100;
    xres100.xres = 100;
    FaxPage yres300;
    yres300.yres = 300;
    FaxPage jpeg;
    jpeg.compression = 7;
    struct Case {
        const char* name;
        Bytes document;
        std::string destinations;
        LONG result;
        bool sizeBlockWritten;
    };
    // Faults in the directory chain (too many entries, a loop, a cut, an empty document) show
    // before the size block goes out. Faults in a page's values, its strip or the destination file
    // show after it. The 75 entries are the usual 8 plus 67, the cut at 320 falls inside the first
    // directory, and the shifted strip would end at 424 in a document of 421 bytes.
    std::vector<Case> cases = {
        {"width 1664", faxDocument({narrow}), destinations, 8, true},
        {"fill order 1", faxDocument({fill1}), destinations, 8, true},
        {"x resolution 100", faxDocument({xres100}), destinations, 8, true},
        {"y resolution 300", faxDocument({yres300}), destinations, 8, true},
        {"compression 7", faxDocument({jpeg}), destinations, 8, true},
        {"75 entries", faxDocument({FaxPage{}}, 67), destinations, 8, false},
        {"directory loop", faxDocument({FaxPage{}}, 0, true), destinations, 8, false},
        {"strip past the end", faxDocument({FaxPage{}}, 0, false, 3), destinations, 8, true},
        {"cut document", cut(faxDocument({FaxPage{}}), 320), destinations, 8, false},
        {"no destination file", faxDocument({FaxPage{}}), (folder / "none.dat").string(), 9,
         true},
        {"empty", Bytes{}, destinations, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRun r = run(orvia::linkhost::kJobFax, c.document, c.destinations);
        EXPECT_EQ(r.result, c.result);
        // Start and failure escape take 5 bytes each. The check has to stop the test here, because
        // the iterator arithmetic below would leave a shorter stream.
        ASSERT_GE(r.stream.size(), 10u);
        EXPECT_EQ(Bytes(r.stream.begin(), r.stream.begin() + 5), Bytes({0x1B, '&', '&', '0', 'A'}));
        EXPECT_EQ(Bytes(r.stream.end() - 5, r.stream.end()), kFailEnd);
        // Anything beyond the two escapes means that the size block went out.
        EXPECT_EQ(r.stream.size() > 10, c.sizeBlockWritten);
        // No page block of a malformed page goes out.
        const Bytes page = {0x1B, '&', '&', '0', 'C'};
        EXPECT_EQ(std::search(r.stream.begin(), r.stream.end(), page.begin(), page.end()),
                  r.stream.end());
    }
}

TEST_F(SpoolPath, SettingsAndServiceJobsFrameTheirData) {
    Bytes data = {0x01, 0x02, 0x41};
    Bytes keep = data;
    JobRun settings = run(orvia::linkhost::kJobSettings, data);
    Bytes substituted = data;
    orvia::mfpp::substituteBytes(substituted.data(), substituted.size());
    // The start escape is followed by a 21-byte header with the data length, 3, right after its
    // own escape. The length counts the data alone, not the header.
    Bytes expected = {0x1B, '&', '&', '0', 'E', 0x1B, '&', '&', '0', 'F', 3, 0, 0, 0, 1, 0,
                      0,    0,   0,   0,   0,   0,    0,   0,   0,   0};
    expected.insert(expected.end(), substituted.begin(), substituted.end());
    expected.insert(expected.end(), {0x1B, '&', '&', '1', 'E'});
    EXPECT_EQ(settings.result, DEVMAN_OK);
    EXPECT_EQ(settings.stream, expected);
    EXPECT_EQ(data, keep) << "the client's data area goes back unchanged";

    JobRun empty = run(orvia::linkhost::kJobSettings, {});
    EXPECT_EQ(empty.result, DEVMAN_OK);
    // Without data the job still sends its start, a full header and its end.
    EXPECT_EQ(empty.stream.size(), 5u + 21u + 5u);

    JobRun plain = run(orvia::linkhost::kJobServicePlain, {9, 8, 7});
    EXPECT_EQ(plain.stream, Bytes({9, 8, 7}));

    JobRun six = run(orvia::linkhost::kJobService2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(six.result, DEVMAN_OK);
    // Same frame as the settings job, with another block escape and 32 instead of 1 after the
    // length.
    Bytes sixExpected = {0x1B, '&', '&', '0', 'E', 0x1B, '&', '&', '2', 'G', 6, 0, 0, 0, 32, 0,
                         0,    0,   0,   0,   0,   0,    0,   0,   0,   0,   1, 2, 3, 4, 5,  6,
                         0x1B, '&', '&', '1', 'E'};
    EXPECT_EQ(six.stream, sixExpected);

    JobRun short1 = run(orvia::linkhost::kJobService1, Bytes(23, 1));
    EXPECT_EQ(short1.result, DEVMAN_ERR_INVALIDARG);
    // The length is checked before the first write, so a refused job leaves nothing in the stream,
    // not even a start escape. This kind takes 24 bytes, as the next test sends, and kJobService2
    // takes 6.
    EXPECT_TRUE(short1.stream.empty());
    JobRun long2 = run(orvia::linkhost::kJobService2, Bytes(7, 1));
    EXPECT_EQ(long2.result, DEVMAN_ERR_INVALIDARG);
    EXPECT_TRUE(long2.stream.empty());
}

TEST_F(SpoolPath, AFailedWriteGivesFour) {
    // Settings stop at the failed write; service jobs still end what they began.
    JobRun settings = run(orvia::linkhost::kJobSettings, {1, 2}, {}, 1);
    EXPECT_EQ(settings.result, DEVMAN_ERR_PORTWRITE);
    // Only the start escape got through; no end escape follows the refused second write.
    EXPECT_EQ(settings.stream.size(), 5u);
    JobRun service = run(orvia::linkhost::kJobService1, Bytes(24, 3), {}, 2);
    EXPECT_EQ(service.result, DEVMAN_ERR_PORTWRITE);
    EXPECT_EQ(Bytes(service.stream.end() - 5, service.stream.end()),
              Bytes({0x1B, '&', '&', '1', 'E'}));
    // The fifth write is refused, and the job still closes with the failure escape, as it does for
    // a malformed document, but with the port's result.
    JobRun fax = run(orvia::linkhost::kJobFax, faxDocument({FaxPage{}}), destinations, 4);
    EXPECT_EQ(fax.result, DEVMAN_ERR_PORTWRITE);
    EXPECT_EQ(Bytes(fax.stream.end() - 5, fax.stream.end()), kFailEnd);
}

} // namespace
