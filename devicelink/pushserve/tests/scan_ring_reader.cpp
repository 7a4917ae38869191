// The TWAIN source's side of a network scan, as a program for tests: creates the scan-data
// ring, waits for the start signal, reads the ring to the transfer's end and writes what it
// read to a file.
//
//     scan_ring_reader OUTPUT_FILE [START_WAIT_SECONDS]
//
// Prints "ring ready" once the ring exists, then "ended <end code> blocks <n> <sizes...>" or
// "no start" / "gave up".
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/tests/scan_ring.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: scan_ring_reader OUTPUT_FILE [START_WAIT_SECONDS]\n", stderr);
        return 2;
    }
    DWORD wait = argc > 2 ? DWORD(std::atoi(argv[2])) * 1000 : 60000;
    orvia::push::testing::ScanRing ring;
    HANDLE start = OpenEvent(EVENT_ALL_ACCESS, FALSE, orvia::devlink::kScanStartEvent);
    if (!ring.ready() || !start) {
        std::puts("no ring");
        return 1;
    }
    std::puts("ring ready");
    std::fflush(stdout);
    if (WaitForSingleObject(start, wait) != WAIT_OBJECT_0) {
        std::puts("no start");
        return 1;
    }
    auto result = ring.read();
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(result.data.data()), long(result.data.size()));
    if (!result.ended) {
        std::puts("gave up");
        return 1;
    }
    std::string line = "ended " + std::to_string(result.endCode) + " blocks " +
                       std::to_string(result.blockSizes.size());
    for (DWORD size : result.blockSizes) {
        line += " " + std::to_string(size);
    }
    std::puts(line.c_str());
    CloseHandle(start);
    return 0;
}
