// The data sinks: the scan-data ring written block by block while a reader of the test (the
// TWAIN source's side) empties it, the ring's failures, and the file sink.
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/data_stream.h"
#include "devicelink/pushserve/registrations.h"
#include "devicelink/pushserve/tests/scan_ring.h"
#include "platform/testing/test_support.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::push;
using namespace orvia::push::testing;
using namespace orvia::devlink;

namespace {

// i * 31 alone repeats every 256 bytes; the XOR with the higher bits makes neighbouring stretches
// differ, so a lost or swapped block shows up. Byte 0 is 0, for example, and byte 256 is 1.
std::vector<BYTE> pattern(std::size_t n) {
    std::vector<BYTE> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = BYTE((i * 31) ^ (i >> 8));
    }
    return v;
}

// Marks the transfer as ended in the ring's header. The test does this itself, after the sink is
// closed.
void finish(BYTE* view, LONG endCode) {
    auto* h = reinterpret_cast<SCANRING_HEADER*>(view);
    h->endCode = endCode;
    h->transferState = SCANRING_FINISHED;
}

// The sink takes the ring's name and, after a semicolon, the name of the mutex to lock while
// writing.
const std::string kRingAndLock = std::string(kScanRingName) + ";" + kScanBlockMutex;

} // namespace

// Each test starts with a fresh sysroot; the test of missing objects counts on finding neither
// ring nor mutex at first.
class RingSink : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
};

TEST_F(RingSink, ScanCrossesTheRingInFullBlocksAndAShortLastOne) {
    struct Case {
        std::size_t size;
        std::vector<DWORD> blocks;
    } cases[] = {
        {70000, {32752, 32752, 4496}},
        {32752 * 2, {32752, 32752}}, // an exact multiple: no short block at Close
        {1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ScanRing ring;
        ASSERT_TRUE(ring.ready());
        // The reader runs on its own thread, since it has to empty the ring while this thread is
        // still writing.
        auto reader = std::async(std::launch::async, [&] { return ring.read(10000); });
        CMemmapDataStream sink;
        ASSERT_EQ(sink.Initialize(kRingAndLock), 0);
        sink.SetSize(c.size);
        auto data = pattern(c.size);
        // Written in uneven pieces, as reads from a socket come.
        for (std::size_t i = 0; i < data.size(); i += 8192) {
            // The pieces do not line up with the blocks: four of them make 32768 bytes, so the
            // fourth fills the first block of 32752 and leaves 16 bytes for the second.
            ASSERT_EQ(sink.Write(data.data() + i, std::min<std::size_t>(8192, data.size() - i)), 0);
        }
        // Close hands over the last partial block, 4496 bytes for a size of 70000. The end may be
        // marked only after it, or the reader could stop before that block.
        sink.Close();
        EXPECT_EQ(sink.GetStatus(), 0u);
        finish(ring.view(), 0);
        auto result = reader.get();
        EXPECT_TRUE(result.ended);
        EXPECT_EQ(result.blockSizes, c.blocks);
        EXPECT_EQ(result.data, data);
    }
}

TEST_F(RingSink, ReaderThatNeverReadsFailsTheFourthBlockAfterTheWriteTimeOut) {
    ScanRing ring;
    // The field counts in tenths of a second.
    reinterpret_cast<SCANRING_HEADER*>(ring.view())->writeTimeout = 5; // 500 ms
    CMemmapDataStream sink;
    ASSERT_EQ(sink.Initialize(kScanRingName), 0); // no ';': written without the lock
    auto data = pattern(32752 * 4);
    sink.SetSize(data.size());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(sink.Write(data.data(), data.size()), -1);
    // Only a lower bound is checked, with 50 ms of slack, so a slow machine does not fail the
    // test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(450));
    // Three blocks go in without a reader; the index staying at 3 shows that the fourth was not
    // counted as written.
    EXPECT_EQ(reinterpret_cast<SCANRING_HEADER*>(ring.view())->writeIndex, 3);
    EXPECT_EQ(sink.GetStatus() & SINK_WRITE_FAILED, SINK_WRITE_FAILED);
}

TEST_F(RingSink, MissingMappingOrMutexAndDamagedHeadersAreRefused) {
    {
        CMemmapDataStream sink;
        EXPECT_EQ(sink.Initialize(kRingAndLock), -1); // no ring yet; the mutex is missing too
        // Both objects are missing, yet the status names only the lock: it is the lock's absence
        // that is reported when a mutex is asked for.
        EXPECT_EQ(sink.GetStatus(), SINK_NO_LOCK);
        CMemmapDataStream noLock;
        EXPECT_EQ(noLock.Initialize(kScanRingName), -1);
        EXPECT_EQ(noLock.GetStatus(), SINK_NOT_OPENED);
    }
    ScanRing ring;
    auto* h = reinterpret_cast<SCANRING_HEADER*>(ring.view());
    struct Case {
        const char* name;
        // Each case spoils a single header field so that the ring would reach past its mapping.
        std::function<void()> damage;
    } cases[] = {
        {"blocks beyond the mapping", [&] { h->blockCount = 5; }},
        {"huge block size", [&] { h->blockSize = 0x7FFFFFFF; }},
        {"header offset past the end", [&] { h->headerSize = kScanRingSize; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header is restored after each case, so that the damages do not add up and the sink
        // below opens on a good one.
        SCANRING_HEADER saved = *h;
        c.damage();
        CMemmapDataStream sink;
        EXPECT_EQ(sink.Initialize(kScanRingName), -1);
        *h = saved;
    }
    // A write index that a damaged reader put out of range fails the write.
    CMemmapDataStream sink;
    ASSERT_EQ(sink.Initialize(kScanRingName), 0);
    // Changed after Initialize has succeeded, so only a check made at the write itself can catch
    // it.
    h->writeIndex = 40;
    BYTE one = 1;
    EXPECT_EQ(sink.WriteDataToMemMapFile(&one, 1), -1);
}

TEST(FileSink, WritesOnlyInsideItsFolderAndCutsOldContent) {
    fs::path folder = orvia::testing::makeTempDirectory("sink");
    fs::path target = folder / "a.fax";
    // The temporary stream closes at the end of this statement, so the 100 old bytes are in the
    // file before the sink opens it. The size of 3 after Close shows that they were cut.
    std::ofstream(target) << std::string(100, 'o');
    CFileDataStream sink(folder.string());
    ASSERT_EQ(sink.Initialize(target.string()), 0);
    sink.SetSize(3);
    BYTE abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(sink.Write(abc, 3), 0);
    sink.Close();
    EXPECT_EQ(fs::file_size(target), 3u);
    EXPECT_EQ(sink.GetStatus(), 0u);

    fs::path elsewhere = orvia::testing::makeTempDirectory("elsewhere");
    // The link's target does not exist. Opening through the link would create it in the other
    // folder, which the last check of this test rules out.
    fs::create_symlink(elsewhere / "b.fax", folder / "link.fax");
    // The cases are a file in another folder, a link inside the right one, a way out through "..",
    // and a path through a subfolder.
    for (fs::path bad : {elsewhere / "c.fax", folder / "link.fax", folder / ".." / "d.fax",
                         folder / "sub" / "e.fax"}) {
        SCOPED_TRACE(bad.string());
        CFileDataStream refused(folder.string());
        EXPECT_EQ(refused.Initialize(bad.string()), -1);
        EXPECT_EQ(refused.GetStatus(), SINK_NOT_OPENED);
    }
    EXPECT_FALSE(fs::exists(elsewhere / "b.fax"));
}

TEST(DiscardSink, CountsOnly) {
    CDataStream sink;
    sink.SetSize(4);
    BYTE b[6] = {};
    sink.Write(b, 4);
    EXPECT_EQ(sink.GetStatus(), 0u);
    // This makes 6 bytes against an announced size of 4: the overrun is flagged, but the extra
    // bytes are still counted.
    sink.Write(b, 2);
    EXPECT_EQ(sink.GetStatus(), SINK_OVERRUN);
    EXPECT_EQ(sink.GetWritten(), 6u);
}

namespace {
// Builds a valid record. It starts zeroed, so the reply name stays terminated, and the key length
// leaves out the key's own terminator. The name and key passed in must fit their fields, as
// nothing here checks them.
OLMREGINFO record(const char* reply, const char* key, DWORD offset = 8) {
    OLMREGINFO r{};
    std::strcpy(r.replyName, reply);
    std::memcpy(r.tag, "MFPP0200", 8);
    r.keyOffset = offset;
    r.keyLength = DWORD(std::strlen(key));
    std::memcpy(r.key, key, r.keyLength);
    return r;
}
} // namespace

TEST(PushRegistrations, IdentityMatchingAndValidation) {
    Registrations list;
    EXPECT_EQ(list.add(record("a", "ML01")), OLMREG_OK);
    EXPECT_EQ(list.add(record("a", "ML01")), OLMREG_KNOWN);
    // The same identity under a new reply name: still known, and the new name is used.
    EXPECT_EQ(list.add(record("b", "ML01")), OLMREG_KNOWN);
    EXPECT_EQ(list.add(record("c", "ML02")), OLMREG_OK);
    // The offset is part of the identity, so this is a third entry beside "b" and "c".
    EXPECT_EQ(list.add(record("d", "ML01", 4)), OLMREG_OK); // same key elsewhere
    OLMREGINFO tooLong = record("e", "X");
    // One more than the 256 bytes that a key can hold.
    tooLong.keyLength = 257;
    EXPECT_EQ(list.add(tooLong), OLMREG_INVALID);
    OLMREGINFO unterminated = record("f", "X");
    // Fills the whole field and so overwrites the terminator.
    std::memset(unterminated.replyName, 'n', sizeof unterminated.replyName);
    EXPECT_EQ(list.add(unterminated), OLMREG_INVALID);

    struct Case {
        std::string data;
        std::optional<std::string> manager;
    } cases[] = {
        {"MFPP0200ML01xxxxxxxx", "b"},  {"MFPP0200ML02xxxxxxxx", "c"},
        {"MFPP0200", std::nullopt}, // shorter than the key's end
        {"MFPP020", std::nullopt},  // 7 bytes
        {"MFPP0201ML01", std::nullopt},
    };
    // The newest entry, "d", is tried first. For the "ML01" data it compares bytes 4 to 7, "0200",
    // with its key and fails; "c" fails on "ML02", and "b" matches at offset 8. For the bare tag,
    // the key of "d" ends at 8 and fits, but the bytes differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(list.match(reinterpret_cast<const BYTE*>(c.data.data()), c.data.size()),
                  c.manager);
    }
    EXPECT_EQ(list.remove(record("x", "ML99")), -1);
    // The reply name differs from the registered "c", but removal goes by identity alone.
    EXPECT_EQ(list.remove(record("zzz", "ML02")), 0);
    // The 12 bytes reach exactly to the key's end, so the missing match comes from the removal and
    // not from short data.
    EXPECT_EQ(list.match(reinterpret_cast<const BYTE*>("MFPP0200ML02"), 12), std::nullopt);
}
