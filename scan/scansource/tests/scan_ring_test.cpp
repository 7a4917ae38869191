// The LAN image interface's side of the scan-data ring, fed by a writer that follows the ring's
// rules or breaks them: data cross whole, a finished job's end code decides the page, and a
// header, index or block length outside the ring's geometry ends the page with a
// communication error instead of a read beyond the mapping.
#include "devicelink/include/push_records.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"
#include "scan/scansource/net_if.h"
#include "scan/scansource/tests/quiet_image_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace orvia::scan;
using namespace orvia::devlink;

using RingHost = orvia::scantest::QuietImageHost;

// The push server's and the LAN manager's writes, done directly on the ring.
struct Writer {
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kScanRingName);
    BYTE* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ~Writer() {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
    }
    SCANRING_HEADER& header() { return *reinterpret_cast<SCANRING_HEADER*>(view); }
    void block(DWORD length, BYTE fill) {
        BYTE* b = view + sizeof(SCANRING_HEADER) + size_t(header().writeIndex) * kScanBlockSize;
        std::memcpy(b, &length, 4);
        std::memset(b + kScanBlockHeader, fill, std::min<DWORD>(length, kScanBlockSize - 16));
        header().writeIndex = int16_t((header().writeIndex + 1) % kScanBlockCount);
    }
    void start() {
        header().transferState = SCANRING_RUNNING;
        header().endCode = -1;
        HANDLE e = OpenEvent(EVENT_ALL_ACCESS, FALSE, kScanStartEvent);
        SetEvent(e);
        CloseHandle(e);
    }
    void finish(LONG endCode) {
        header().endCode = endCode;
        header().transferState = SCANRING_FINISHED;
    }
};

TEST(ScanRing, PagesEndAsTheWriterSaysAndBrokenRingsFail) {
    struct Case {
        const char* name;
        std::function<void(Writer&)> write;
        int result;   // of a 200-byte Read
        DWORD status; // afterwards
        BYTE first;   // the first byte delivered
    } cases[] = {
        {"data, then the job's end", [](Writer& w) { w.block(300, 7), w.finish(0); }, 0, 0, 7},
        {"a short page is filled blank", [](Writer& w) { w.block(50, 7), w.finish(0); }, 2, 0, 7},
        {"device error", [](Writer& w) { w.finish(2); }, -1, IF_ERR_STS_DEVICE_CHECK_ERR, 0},
        {"communication error", [](Writer& w) { w.finish(4); }, -1, IF_ERR_STS_DEVICE_COMM_ERR, 0},
        {"a block longer than a block", [](Writer& w) { w.block(40000, 7); }, -1,
         IF_ERR_STS_DEVICE_COMM_ERR, 0},
        {"an index outside the ring", [](Writer& w) { w.header().writeIndex = 9; }, -1,
         IF_ERR_STS_DEVICE_COMM_ERR, 0},
        {"another geometry",
         [](Writer& w) {
             w.header().blockCount = 64;
             w.block(100, 7);
         },
         -1, IF_ERR_STS_DEVICE_COMM_ERR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingHost host;
        host.request.xRes = host.request.yRes = 300;
        host.request.imageWidth = host.request.imageLength = 10;
        host.request.frameRight = host.request.frameBottom = 1;
        CTwImgIFNW lan(host, "test", "127.0.0.1", "");
        ASSERT_TRUE(lan.PrepareScan(host.request, 1, FALSE));
        Writer w;
        ASSERT_NE(w.view, nullptr);
        w.start();
        c.write(w);
        std::vector<BYTE> buffer(200, 0xAA);
        DWORD got = 0;
        EXPECT_EQ(lan.Read(buffer.data(), DWORD(buffer.size()), &got), c.result);
        EXPECT_EQ(lan.GetErrStatus(), c.status);
        if (c.result >= 0) {
            EXPECT_EQ(got, 200u);
            EXPECT_EQ(buffer[0], c.first);
        }
    }
}

} // namespace
