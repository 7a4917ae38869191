// The base image interface and the pipeline's assembly, workers and end. Workers stop
// cooperatively: EndScan marks every queue's end, so a stage waiting for input or for room
// returns at once, and then joins them.
#include "scan/scansource/image_if.h"

#include <chrono>
#include <cstring>

namespace orvia::scan {

CTwainImageIF::CTwainImageIF(ImageIFHost& host, std::string name)
    : m_name(std::move(name)), m_host(host) {}

// A std::thread destroyed while still joinable terminates the program, and the workers use this
// object's queues and descriptors, so they are joined before the members go.
CTwainImageIF::~CTwainImageIF() {
    StopWorkers();
}

// A null info is accepted and still answers TRUE; nothing is copied then.
BOOL CTwainImageIF::GetDevInfo(TWIF_DEVINFO* info) {
    if (info != nullptr) {
        *info = m_devInfo;
    }
    return TRUE;
}

// Opens the span in which Abort has an effect: m_abortExists stays true until EndScan, and an
// abort signalled earlier is dropped here. The base ignores the request and the preview flag.
BOOL CTwainImageIF::PrepareScan(const TWIF_IMAGEPARAM&, DWORD newJob, BOOL) {
    m_linesDelivered = 0;
    m_pageEnd = false;
    m_nextPage = false;
    m_abortSignalled = false;
    m_abortExists = true;
    m_newJob = newJob;
    m_errStatus = 0;
    return TRUE;
}

BOOL CTwainImageIF::StartScan(BOOL) {
    // Running workers use the procedures, descriptors and queues rewritten below, so they must be
    // joined first.
    StopWorkers();
    const TWIF_IMAGEPARAM& req = m_host.GetImageRequest();
    const TWIF_SCANPARAM& sp = m_scanParam;
    m_readCounter = 0;
    // The count stays 0 until the whole chain is built, so a FALSE return leaves no stages behind.
    m_stageCount = 0;
    m_procs.fill(nullptr);
    for (CLineQueue& q : m_queues) {
        q.Reset();
    }
    m_io.fill(LINEPROC_IO{});
    // WaitPump compares against this id, so only waits on the thread that called StartScan get the
    // host's message pump.
    m_readerThread = std::this_thread::get_id();
    // An order outside 0 to 5 falls back to entry 0 of the table.
    const BYTE* rawOrder = kChannelOrders[sp.channelOrder < 6 ? sp.channelOrder : 0];
    const BYTE* outOrder = kChannelOrders[req.outputChannelOrder < 6 ? req.outputChannelOrder : 0];

    // Stage k reads descriptor k and writes descriptor k + 1, and queue k carries the lines
    // between stage k and stage k + 1. Descriptor 0 describes the raw device line and has no
    // queue.
    LINEPROC_IO& d0 = m_io[0];
    d0.width = sp.bytesPerRawLine;
    d0.lines = sp.lines;
    d0.channelOrder = rawOrder;
    d0.shift = sp.horizontalShift;
    d0.negative = sp.negative;

    LINEPROC_IO& d1 = m_io[1];
    d1.queue = &m_queues[0];
    d1.width = sp.pixelsPerLine;
    d1.lines = sp.lines;
    d1.channelOrder = rawOrder;
    d1.shift = sp.horizontalShift;
    d1.negative = sp.negative;
    // A left-aligned device gets mode 0 whatever the flags say. Otherwise alignFlags 2 or 3 gives
    // mode 2 with the offset, and 0 or 1 gives mode 1 with offset 0.
    d1.alignMode = IsLeftAligned() ? 0 : ((sp.alignFlags & 2) ? 2 : 1);
    d1.alignOffset = (sp.alignFlags & 2) ? WORD(sp.alignOffset) : 0;
    m_procs[0] = ReadScanLine;

    LINEPROC_IO& d2 = m_io[2];
    d2.queue = &m_queues[1];
    // Frame width in device pixels, rounded to nearest and at least 1: 8.5 inches at 300 dpi gives
    // 2550.
    d2.width =
        std::max<DWORD>(1, DWORD((req.frameRight - req.frameLeft) * float(sp.devXRes) + 0.5f));
    d2.lines = sp.lines;
    d2.channelOrder = outOrder;
    d2.negative = sp.negative;
    bool mirror = sp.mirror != 0;
    switch (sp.imageKind) {
    case 0:
    case 1:
        m_procs[1] = mirror ? MirrorMonoLine : CopyMonoLine;
        break;
    case 2:
        m_procs[1] = mirror ? MirrorGrayLine : CopyGrayLine;
        break;
    case 3:
        m_procs[1] = mirror ? MirrorColorLine : CopyColorLine;
        break;
    default:
        return FALSE;
    }
    int n = 2;
    bool mono = sp.imageKind < 2;
    bool colour = sp.imageKind == 3;
    // Describes the output of stage n, so it must be called before n is incremented for that
    // stage.
    auto next = [&](DWORD width, DWORD lines) -> LINEPROC_IO& {
        LINEPROC_IO& d = m_io[n + 1];
        d.queue = &m_queues[n];
        d.width = width;
        d.lines = lines;
        d.negative = sp.negative;
        return d;
    };
    // The cast drops any fraction, so 300.7 counts as 300. Mono lines cannot be scaled here, so a
    // differing resolution refuses the scan.
    if (DWORD(req.xRes) != sp.devXRes) {
        if (mono) {
            return FALSE;
        }
        next(req.imageWidth, sp.lines);
        // The pixel counts, not the resolutions, choose the direction: 2550 pixels down to 1275
        // reduces, while equal widths take the expanding procedure.
        bool reduce = req.imageWidth < sp.pixelsPerLine;
        m_procs[n++] = colour ? (reduce ? ReduceWidthColorLine : ExpandWidthColorLine)
                              : (reduce ? ReduceWidthGrayLine : ExpandWidthGrayLine);
    }
    // Height is scaled after width, so this stage already works on lines of the requested width
    // and changes only their number.
    if (DWORD(req.yRes) != sp.devYRes) {
        if (mono) {
            return FALSE;
        }
        next(req.imageWidth, req.imageLength);
        bool reduce = req.imageLength < sp.lines;
        m_procs[n++] = colour ? (reduce ? ReduceHeightColorLine : ExpandHeightColorLine)
                              : (reduce ? ReduceHeightGrayLine : ExpandHeightGrayLine);
    }
    // Thresholding follows the scaling because only gray and colour lines can be scaled. From here
    // the line is mono, and the flags are switched so that a negative stage picks the mono
    // procedure.
    if (req.pixelType == TWPT_BW && req.bitDepthReduction == TWBR_THRESHOLD && sp.imageKind == 2) {
        next(req.imageWidth, req.imageLength);
        m_procs[n++] = BitReduceMonoLine;
        mono = true;
        colour = false;
    }
    if (sp.negative) {
        next(req.imageWidth, req.imageLength);
        m_procs[n++] = mono ? NegativeMonoLine : (colour ? NegativeColorLine : NegativeGrayLine);
    }
    m_stageCount = n;
    LINEPROC_IO& outDesc = m_io[n];
    // The last stage writes into the caller's buffer instead of a queue, so the queue assigned
    // while building is removed.
    outDesc.queue = nullptr;
    outDesc.width = req.imageWidth;
    outDesc.lines = req.imageLength;
    // StopWorkers leaves this flag set; without clearing it the new workers would leave their
    // loops before the first line.
    m_stopping = false;
    return TRUE;
}

void CTwainImageIF::StartWorkers() {
    m_workersStarted = true;
    // Set before any thread starts, so that a reader finishing quickly cannot have its false
    // overwritten.
    m_readerActive = m_stageCount > 1;
    // The last stage gets no thread: with four stages, workers run 0 to 2 and PipelineReadLine
    // runs 3.
    for (int k = 0; k + 1 < m_stageCount; ++k) {
        m_threads[k] = std::thread([this, k] {
            LINEPROC proc = m_procs[k];
            LINEPROC_IO* in = &m_io[k];
            LINEPROC_IO* out = &m_io[k + 1];
            DWORD produced = 0;
            for (; produced < out->lines && !m_stopping; ++produced) {
                int rc = proc(out, in, this);
                // A negative result or 1 ends the stage early. The end mark on its output queue
                // passes this on to the next stage, and the standby start below is skipped.
                if (rc < 0 || rc == 1) {
                    if (k == 0) {
                        m_readerActive = false;
                    }
                    out->queue->SignalEnd();
                    return;
                }
            }
            if (k == 0) {
                m_readerActive = false;
            }
            // The whole image is read: the device is kept ready for the next one (also
            // when the last stage has already finished with it).
            if (k == 0 && produced == out->lines) {
                m_host.StartScanStandbyThread();
            }
            // Later stages stop asking once the line count is reached; the mark only ends
            // waits beyond it.
            out->queue->SignalEnd();
        });
    }
}

void CTwainImageIF::StopWorkers() {
    if (!m_workersStarted) {
        return;
    }
    // The flag is set before the queues are marked, so a worker woken by the mark finds it and
    // does not begin another line.
    m_stopping = true;
    for (CLineQueue& q : m_queues) {
        q.SignalEnd();
    }
    for (std::thread& t : m_threads) {
        if (t.joinable()) {
            t.join();
        }
    }
    m_workersStarted = false;
}

BOOL CTwainImageIF::EndScan() {
    StopWorkers();
    m_abortExists = false;
    m_abortSignalled = false;
    // Resetting comes after the join, when no stage uses the queues any more; it also clears the
    // end marks left by the stop.
    for (CLineQueue& q : m_queues) {
        q.Reset();
    }
    m_pageEnd = false;
    return TRUE;
}

// The base has no device: it reports zero bytes with the result 0, so the byte count must be
// looked at too.
int CTwainImageIF::Read(BYTE*, DWORD, DWORD* got) {
    if (got != nullptr) {
        *got = 0;
    }
    return 0;
}

BOOL CTwainImageIF::Abort() {
    if (!m_abortExists) {
        return FALSE;
    }
    m_abortSignalled = true;
    return TRUE;
}

BOOL CTwainImageIF::IsAborted() {
    // An auto-reset event: the test that finds it signalled clears it.
    return m_abortExists && m_abortSignalled.exchange(false) ? TRUE : FALSE;
}

WORD CTwainImageIF::ReadLine(BYTE*) {
    DWORD done = ++m_linesDelivered;
    m_host.UpdateProgress(done, m_host.GetImageRequest().imageLength);
    return 0;
}

WORD CTwainImageIF::PipelineReadLine(BYTE* line) {
    LINEPROC_IO& out = m_io[m_stageCount];
    // Workers start with the first line asked for, not in StartScan. The counter test keeps a page
    // that has already delivered lines from starting them again after a stop.
    if (!m_workersStarted && out.lineCounter == 0) {
        StartWorkers();
    }
    // The source's cancelled flag counts too: the read stage may have consumed the event
    // while lines it had read are still queued.
    if (IsAborted() || m_host.IsCancelled()) {
        // Gives the page end up to about a second (100 waits of 10 ms) to be notified, then
        // answers cancelled either way.
        for (int poll = 0; poll < 100 && !m_pageEnd; ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 3;
    }
    out.buffer = line;
    int rc = m_procs[m_stageCount - 1](&out, &m_io[m_stageCount - 1], this);
    if (rc == 0) {
        ++out.lineCounter;
        // The qualified call avoids virtual dispatch, which would re-enter an override that itself
        // calls this method.
        return CTwainImageIF::ReadLine(line);
    }
    // An ended input after a cancel is reported as cancelled; any other nonzero result is a
    // failure and sets the condition code.
    if (rc == 1 && m_host.IsCancelled()) {
        return 3;
    }
    m_host.SetConditionCode(TWCC_BUMMER);
    return 1;
}

void CTwainImageIF::WaitOutputRoom(CLineQueue& queue) {
    // Exactly the limit does not wait: with 30000, waiting begins at 30001 queued lines. Stopping
    // ends the wait even when the queue is still full.
    while (!m_stopping && queue.GetCount() > m_maxListCount) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_listWaitTime));
    }
}

void CTwainImageIF::SetListLimits(DWORD maxListCount, DWORD listWaitTime) {
    m_maxListCount = maxListCount;
    // A wait of 0 would turn the polling loop in WaitOutputRoom into a busy loop, so it becomes 1
    // ms. Both limits are plain members read by workers, so set them while none run.
    m_listWaitTime = listWaitTime == 0 ? 1 : listWaitTime;
}

std::function<void()> CTwainImageIF::WaitPump() {
    if (std::this_thread::get_id() != m_readerThread) {
        return {};
    }
    // The returned function holds this object's pointer and must not outlive it.
    return [this] { m_host.PumpMessages(); };
}

void CTwainImageIF::GetResolutionRange(DWORD& minX, DWORD& minY, DWORD& maxX, DWORD& maxY) const {
    // Zero means not reported, and each value falls back on its own: a device giving only maxX
    // 1200 yields 150 to 1200.
    minX = m_devInfo.minXRes ? m_devInfo.minXRes : 150;
    minY = m_devInfo.minYRes ? m_devInfo.minYRes : 150;
    maxX = m_devInfo.maxXRes ? m_devInfo.maxXRes : 600;
    maxY = m_devInfo.maxYRes ? m_devInfo.maxYRes : 1200;
}

void CTwainImageIF::GetUIResolutionRange(DWORD& minX, DWORD& minY, DWORD& maxX, DWORD& maxY) const {
    // Uses the range common to the document sources: with a flat bed at 75 to 1200 and a feeder at
    // 150 to 600, this is 150 to 600, where GetResolutionRange gives 75 to 1200.
    minX = m_devInfo.commonMinXRes ? m_devInfo.commonMinXRes : 150;
    minY = m_devInfo.commonMinYRes ? m_devInfo.commonMinYRes : 150;
    maxX = m_devInfo.commonMaxXRes ? m_devInfo.commonMaxXRes : 600;
    maxY = m_devInfo.commonMaxYRes ? m_devInfo.commonMaxYRes : 1200;
}

void CTwainImageIF::GetPreviewResolution(DWORD& x, DWORD& y) const {
    // Only mode 1 takes the mono pair; every other mode takes the colour pair with its lower
    // fallback.
    if (m_previewMode == 1) {
        x = m_devInfo.previewXMono ? m_devInfo.previewXMono : 150;
        y = m_devInfo.previewYMono ? m_devInfo.previewYMono : 150;
    } else {
        x = m_devInfo.previewXColor ? m_devInfo.previewXColor : 75;
        y = m_devInfo.previewYColor ? m_devInfo.previewYColor : 75;
    }
}

void CTwainImageIF::GetMargins(float& left, float& top, float& right, float& bottom) const {
    // Converts 1/10000 inch to inches, so 1250 becomes 0.125. The margin flags are not consulted,
    // and HasMargins tells only that at least one margin is known.
    left = float(m_devInfo.marginLeft) / 10000.0f;
    top = float(m_devInfo.marginTop) / 10000.0f;
    right = float(m_devInfo.marginRight) / 10000.0f;
    bottom = float(m_devInfo.marginBottom) / 10000.0f;
}

} // namespace orvia::scan
