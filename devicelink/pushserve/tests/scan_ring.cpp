/*
 * Sets up the shared-memory ring for scan data and drains it as its reader. The constructor maps
 * and resets the memory before it makes the mutexes and the event; a writer then fills blocks and
 * moves writeIndex, while read() copies blocks out and moves readIndex. The ring is empty when the
 * two indexes are equal.
 */
#include "devicelink/pushserve/tests/scan_ring.h"

#include "devicelink/include/push_records.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"

#include <cstring>

namespace orvia::push::testing {

using namespace devlink;

ScanRing::ScanRing() {
    m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kScanRingSize,
                                  kScanRingName);
    if (!m_mapping) {
        return;
    }
    m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!m_view) {
        return;
    }
    // The name may already exist, and its memory would then still hold old indexes and an old
    // transfer state.
    std::memset(m_view, 0, kScanRingSize);
    SCANRING_HEADER h{};
    h.headerSize = sizeof h;
    h.blockSize = kScanBlockSize;
    h.blockCount = kScanBlockCount;
    std::memcpy(m_view, &h, sizeof h);
    m_blockMutex = CreateMutex(nullptr, FALSE, kScanBlockMutex);
    m_readerMutex = CreateMutex(nullptr, FALSE, kScanReaderMutex);
    m_startEvent = CreateEvent(nullptr, FALSE, FALSE, kScanStartEvent);
}

ScanRing::~ScanRing() {
    for (HANDLE h : {m_blockMutex, m_readerMutex, m_startEvent}) {
        if (h) {
            CloseHandle(h);
        }
    }
    if (m_view) {
        UnmapViewOfFile(m_view);
    }
    if (m_mapping) {
        CloseHandle(m_mapping);
    }
}

ScanRing::Result ScanRing::read(DWORD idleMs) {
    Result result;
    // A result with neither ended nor timedOut set means that there was no mapping or that a mutex
    // could not be had in time.
    if (!m_view || WaitForSingleObject(m_readerMutex, 3000) != WAIT_OBJECT_0) {
        return result;
    }
    auto* header = reinterpret_cast<volatile SCANRING_HEADER*>(m_view);
    ULONGLONG lastProgress = GetTickCount64();
    for (;;) {
        if (header->readIndex == header->writeIndex) {
            // Looked at only when the ring is empty, so blocks written before the end are still
            // delivered.
            if (header->transferState == SCANRING_FINISHED) {
                result.ended = true;
                result.endCode = header->endCode;
                break;
            }
            if (GetTickCount64() - lastProgress > idleMs) {
                result.timedOut = true;
                break;
            }
            Sleep(10);
            continue;
        }
        if (WaitForSingleObject(m_blockMutex, 30000) != WAIT_OBJECT_0) {
            break;
        }
        int r = header->readIndex;
        const BYTE* block = m_view + sizeof(SCANRING_HEADER) + std::size_t(r) * kScanBlockSize;
        DWORD length = 0;
        std::memcpy(&length, block, 4);
        // Limits a length taken from shared memory to what one block can hold, so the copy stays
        // inside the block.
        length = std::min<DWORD>(length, kScanBlockSize - kScanBlockHeader);
        result.blockSizes.push_back(length);
        result.data.insert(result.data.end(), block + kScanBlockHeader,
                           block + kScanBlockHeader + length);
        // Moved after the copy and under the block mutex, since it gives the block back to the
        // writer; after the last block it returns to 0.
        header->readIndex = int16_t(r + 1 >= kScanBlockCount ? 0 : r + 1);
        ReleaseMutex(m_blockMutex);
        // The idle time starts again with each block, so idleMs limits a gap and not the whole
        // transfer.
        lastProgress = GetTickCount64();
    }
    ReleaseMutex(m_readerMutex);
    return result;
}

} // namespace orvia::push::testing
