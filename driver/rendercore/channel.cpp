// The output channel: every byte of the job stream goes through a 4,096-byte buffer to the
// spooler job. A failed write or a cancelled job closes the channel for the rest of the job.
#include "driver/rendercore/pdev.h"

#include "platform/ddi/engine.h"

namespace orvia::rendercore {

namespace {

// Small pieces collect in the PDEV's buffer and go to the printer when the next piece does not fit
// or a caller flushes. writeString and writeBytes both end in writeSpoolData, which asks pollAbort
// first when an abort handle is set. STATE_ABORTED is the shared latch: once it is set, further
// writes return false. initSpoolBuffer has to run before the first write, as it sets the position
// and the capacity.
constexpr DWORD kAbortPollMs = 5000;
constexpr std::size_t kDirectThreshold = 1024;

// While this holds, writes and flushes report success but send nothing.
bool emfNotStarted(const PDEV& p) {
    return (p.flJob & 1) && p.bStartDocDone == 0;
}

bool writePrinter(PDEV& p, const BYTE* data, DWORD length) {
    DWORD written = 0;
    // A short write counts as a failure, too.
    if (!EngWritePrinter(p.hPrinter, const_cast<BYTE*>(data), length, &written) ||
        written != length) {
        p.flState |= STATE_ABORTED;
        p.bWriteFailed = true;
        return false;
    }
    return true;
}

} // namespace

void initSpoolBuffer(PDEV& p) {
    p.cbBufferUsed = 0;
    p.pbBufferPos = p.abBuffer;
    p.cbBufferCapacity = kSpoolBufferSize;
}

void setAbortHandle(PDEV& p, SURFOBJ* so) {
    p.pvAbortHandle = so;
    if (!(p.flState & STATE_ABORTED) && so) {
        p.dwLastAbortPoll = EngGetTickCount();
    }
}

bool pollAbort(PDEV& p) {
    if ((p.flState & STATE_ABORTED) || !p.pvAbortHandle) {
        return false;
    }
    DWORD now = EngGetTickCount();
    if (p.dwLastAbortPoll == 0) {
        p.dwLastAbortPoll = now;
        return false;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms.
    if (now - p.dwLastAbortPoll < kAbortPollMs) {
        return false;
    }
    p.dwLastAbortPoll = now;
    return EngCheckAbort(p.pvAbortHandle) != FALSE;
}

bool flushSpoolBuffer(PDEV& p) {
    if (emfNotStarted(p)) {
        return true;
    }
    if (p.cbBufferUsed == 0 || (p.flState & STATE_ABORTED)) {
        return true;
    }
    bool ok = writePrinter(p, p.abBuffer, p.cbBufferUsed);
    // The buffer is emptied even when the write failed, so the same bytes are not sent twice.
    p.cbBufferUsed = 0;
    p.pbBufferPos = p.abBuffer;
    return ok;
}

bool writeSpoolData(PDEV& p, const void* data, std::size_t length) {
    if (p.pvAbortHandle && pollAbort(p)) {
        p.flState |= STATE_ABORTED;
    }
    if (p.flState & STATE_ABORTED) {
        return false;
    }
    if (emfNotStarted(p)) {
        return true;
    }
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // With 4,000 bytes buffered and 5,000 arriving, the 4,000 are flushed first to keep the order,
    // 4,096 go out directly and the last 904 are buffered.
    if (p.cbBufferUsed + length > p.cbBufferCapacity) {
        if (!flushSpoolBuffer(p)) {
            return false;
        }
        while (length > kDirectThreshold) {
            DWORD n = DWORD(std::min<std::size_t>(length, kSpoolBufferSize));
            if (!writePrinter(p, bytes, n)) {
                return false;
            }
            bytes += n;
            length -= n;
        }
    }
    std::memcpy(p.pbBufferPos, bytes, length);
    p.pbBufferPos += length;
    p.cbBufferUsed += DWORD(length);
    return true;
}

bool writeString(PDEV& p, const std::string& text) {
    return writeSpoolData(p, text.data(), text.size());
}

bool writeBytes(PDEV& p, std::initializer_list<int> values) {
    BYTE buf[256];
    std::size_t n = 0;
    for (int v : values) {
        if (n == sizeof buf) {
            break;
        }
        buf[n++] = BYTE(v);
    }
    return writeSpoolData(p, buf, n);
}

} // namespace orvia::rendercore
