// The TWAIN source's side of the scan-data ring, for tests: the creator's set-up and the
// reader's loop, as the scanner source's network connection does them.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

namespace orvia::push::testing {

class ScanRing {
public:
    // Creates (or opens and resets) the ring and its two mutexes and the start event.
    ScanRing();
    ~ScanRing();
    bool ready() const { return m_view != nullptr; }
    BYTE* view() { return m_view; }

    struct Result {
        bool ended{false}; // transfer state 2 seen
        LONG endCode{0};
        bool timedOut{false};
        std::vector<BYTE> data;
        std::vector<DWORD> blockSizes;
    };
    // Reads until the transfer ends or `idleMs` pass without data or end (the reader's 60 s).
    Result read(DWORD idleMs = 60000);

private:
    HANDLE m_mapping{nullptr};
    BYTE* m_view{nullptr};
    HANDLE m_blockMutex{nullptr};
    HANDLE m_readerMutex{nullptr};
    HANDLE m_startEvent{nullptr};
};

} // namespace orvia::push::testing
