// A device link for tests, played in the test's own process over devsim's device data: reads
// answer its items, writes gather into a series that the device takes on WriteSeries(1).
#pragma once

#include "remote/devconsole/device_link.h"
#include "tools/devsim/device_data.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace orvia::devconsole::fakes {

struct FakeDevice {
    orvia::devsim::DeviceData data;
    std::map<DWORD, std::vector<BYTE>> overrides; // items answered instead of the data's
    std::deque<LONG> readResults;                 // taken first; then 0
    DWORD failWrite = 0;                          // an item whose append fails
    DWORD failRead = 0;                           // an item whose reads answer failReadResult
    LONG failReadResult = 0;
    int opens = 0, reads = 0, sends = 0;
    bool openFails = false;
    std::vector<BYTE> series;

    DevmanApi api() {
        DevmanApi a;
        a.open = [this](const char*) {
            ++opens;
            return openFails ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(intptr_t(5));
        };
        a.close = [](HANDLE) { return LONG(0); };
        a.readDBItem = [this](HANDLE, DWORD item, BYTE* buffer, DWORD length) {
            ++reads;
            if (!readResults.empty()) {
                LONG r = readResults.front();
                readResults.pop_front();
                if (r != 0)
                    return r;
            }
            if (failRead != 0 && item == failRead)
                return failReadResult;
            auto it = overrides.find(item);
            const std::vector<BYTE> bytes =
                it != overrides.end() ? it->second : data.items()[WORD(item)];
            std::memcpy(buffer, bytes.data(), std::min<size_t>(length, bytes.size()));
            return LONG(0);
        };
        a.writeDBItem = [this](HANDLE, DWORD item, const BYTE* bytes, DWORD length) {
            if (item == failWrite)
                return LONG(8);
            series.insert(series.end(),
                          {BYTE(item), BYTE(item >> 8), BYTE(length), BYTE(length >> 8)});
            series.insert(series.end(), bytes, bytes + length);
            series.insert(series.end(), {0x0D, 0x0A});
            return LONG(0);
        };
        a.writeDevconsole = [this](HANDLE, int flag) {
            if (flag == 1) {
                ++sends;
                series.insert(series.end(), {0x0D, 0x0A});
                EXPECT_EQ(data.applyWrites(series), "");
            }
            series.clear();
            return LONG(0);
        };
        return a;
    }
};

} // namespace orvia::devconsole::fakes
