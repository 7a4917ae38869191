// The pattern device: raw lines made on demand at the device resolution, with the same
// options a device's scan header gives (mirror, negative, left-aligned frame).
#include "scan/scansource/pattern_if.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace orvia::scan {

// The value depends only on the pixel's place on the page, so a partial frame shows the same
// pixels as that part of a full page. Kinds below 2 cut the grey ramp at 170: x=100, y=40 gives
// 180, so 1.
BYTE PatternSample(DWORD kind, DWORD x, DWORD y, int channel) {
    BYTE grey = BYTE((x + 2 * y) & 0xFF);
    switch (kind) {
    case 3:
        return channel == 0 ? BYTE(x & 0xFF) : channel == 1 ? BYTE(y & 0xFF) : BYTE((x ^ y) & 0xFF);
    case 2:
        return grey;
    default:
        return grey >= 170 ? 1 : 0;
    }
}

CTwImgIFPattern::CTwImgIFPattern(ImageIFHost& host, std::string name, WORD productId)
    : CTwainImageIF(host, std::move(name)) {
    m_productId = productId;
    m_kindText = "USB";
    m_devInfo.imageKinds = 7;
    m_devInfo.documentSources = 1;
    m_devInfo.productDocInfo = 7;
    // A comma list of key=value items, such as "dpi=150/300,pages=3". Items without '=' and
    // unknown keys are skipped, and text that is no number counts as 0.
    const char* config = std::getenv("ORVIA_SCAN_PATTERN");
    std::stringstream items(config ? config : "");
    std::string item;
    while (std::getline(items, item, ',')) {
        auto eq = item.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        long n = std::strtol(value.c_str(), nullptr, 10);
        if (key == "dpi") {
            m_resolutions.clear();
            std::stringstream list(value);
            std::string r;
            while (std::getline(list, r, '/')) {
                if (long d = std::strtol(r.c_str(), nullptr, 10); d > 0) {
                    m_resolutions.push_back(DWORD(d));
                }
            }
            // DeviceResolution takes the first entry that is large enough, and front and back
            // serve below as minimum and maximum, so the order matters.
            std::sort(m_resolutions.begin(), m_resolutions.end());
        } else if (key == "kinds") {
            m_devInfo.imageKinds = BYTE(n);
        } else if (key == "sources") {
            m_devInfo.documentSources = BYTE(n);
        } else if (key == "papers") {
            m_devInfo.productDocInfo = DWORD(n);
        } else if (key == "pages") {
            m_pages = DWORD(std::max(1L, n));
        } else if (key == "short") {
            m_short = DWORD(n);
        } else if (key == "fail") {
            m_failAt = LONG(n);
        } else if (key == "cancel") {
            m_cancelAt = LONG(n);
        } else if (key == "delay") {
            m_delayMs = DWORD(n);
        } else if (key == "mirror") {
            m_mirror = n != 0;
        } else if (key == "negative") {
            m_negative = n != 0;
        } else if (key == "standby") {
            m_standbyWorks = n != 0;
        }
    }
    // A "dpi=" item with no positive number leaves the list empty, and front() and back() need an
    // entry.
    if (m_resolutions.empty()) {
        m_resolutions = {300};
    }
    m_devInfo.minXRes = m_devInfo.minYRes = m_devInfo.commonMinXRes = m_devInfo.commonMinYRes =
        m_resolutions.front();
    m_devInfo.maxXRes = m_devInfo.maxYRes = m_devInfo.commonMaxXRes = m_devInfo.commonMaxYRes =
        m_resolutions.back();
    m_devInfo.paperPresent = (m_devInfo.documentSources & 2) ? 1 : 0;
}

BOOL CTwImgIFPattern::GetDevInfo(TWIF_DEVINFO* info) {
    return CTwainImageIF::GetDevInfo(info);
}

// Picks the lowest resolution not under the request, else the highest: with 300 and 600, 200 gives
// 300, 400 gives 600 and 1200 gives 600.
DWORD CTwImgIFPattern::DeviceResolution(float requested) const {
    DWORD want = DWORD(requested);
    for (DWORD r : m_resolutions) {
        if (r >= want) {
            return r;
        }
    }
    return m_resolutions.back();
}

BOOL CTwImgIFPattern::PrepareScan(const TWIF_IMAGEPARAM& req, DWORD newJob, BOOL preview) {
    CTwainImageIF::PrepareScan(req, newJob, preview);
    TWIF_SCANPARAM& sp = m_scanParam;
    sp = {};
    sp.devXRes = DeviceResolution(req.xRes);
    sp.devYRes = DeviceResolution(req.yRes);
    bool resized = DWORD(req.xRes) != sp.devXRes || DWORD(req.yRes) != sp.devYRes;
    switch (req.pixelType) {
    case TWPT_RGB:
        sp.imageKind = 3;
        break;
    case TWPT_GRAY:
        sp.imageKind = 2;
        break;
    default:
        // A threshold page is read as one bit per pixel only at the exact device resolution;
        // otherwise it is read as grey.
        sp.imageKind = req.bitDepthReduction == TWBR_THRESHOLD ? (resized ? 2 : 0) : 1;
        break;
    }
    sp.frameLeft = DWORD(req.frameLeft * float(sp.devXRes) + 0.5f);
    sp.frameTop = DWORD(req.frameTop * float(sp.devYRes) + 0.5f);
    // A frame under a device pixel is read as one pixel, as the image it gives is.
    sp.pixelsPerLine =
        std::max<DWORD>(1, DWORD((req.frameRight - req.frameLeft) * float(sp.devXRes) + 0.5f));
    sp.lines =
        std::max<DWORD>(1, DWORD((req.frameBottom - req.frameTop) * float(sp.devYRes) + 0.5f));
    // The far edges come from the rounded origin and size, so they always agree with the pixel and
    // line counts.
    sp.frameRight = sp.frameLeft + sp.pixelsPerLine;
    sp.frameBottom = sp.frameTop + sp.lines;
    // This sizes the line buffer, so it must cover what MakeRawLine writes: 2550 pixels take 7650
    // bytes in colour and 2550 in grey.
    sp.bytesPerRawLine = sp.imageKind == 3   ? sp.pixelsPerLine * 3
                         : sp.imageKind == 2 ? sp.pixelsPerLine
                                             : MonoBytes(sp.pixelsPerLine);
    sp.xScale = req.xRes / float(sp.devXRes);
    sp.yScale = req.yRes / float(sp.devYRes);
    sp.brightness = WORD(req.brightness + 0.5f);
    sp.contrast = WORD(req.contrast + 0.5f);
    sp.deviceOption = req.deviceOption;
    sp.leftAligned = 1;
    sp.mirror = m_mirror ? 1 : 0;
    sp.negative = m_negative ? 1 : 0;
    return TRUE;
}

// Needs PrepareScan first, since the byte count and line buffer come from m_scanParam.
BOOL CTwImgIFPattern::StartScan(BOOL preview) {
    m_rawLine = 0;
    m_lineOffset = 0;
    m_deviceStopped = false;
    ULONGLONG bpl = m_scanParam.bytesPerRawLine;
    m_bytesLeft = ULONGLONG(m_scanParam.lines) * bpl;
    if (m_short > 0 && m_bytesLeft > 0) {
        // The extra half line makes the data end inside a line: m_short=2 with 2550-byte lines
        // drops 6375 bytes. The minimum keeps the unsigned count from wrapping.
        ULONGLONG cut = std::min<ULONGLONG>(m_bytesLeft, m_short * bpl + bpl / 2);
        m_bytesLeft -= cut;
    }
    m_current.assign(bpl, 0);
    // m_pages includes the page now starting, so 3 gives TRUE, TRUE, FALSE, and the count then
    // stays at 1.
    SetNextPageExist(m_pages > 1 ? TRUE : FALSE);
    if (m_pages > 1) {
        --m_pages;
    }
    return CTwainImageIF::StartScan(preview);
}

void CTwImgIFPattern::MakeRawLine(BYTE* line, DWORD y) const {
    const TWIF_SCANPARAM& sp = m_scanParam;
    DWORD w = sp.pixelsPerLine;
    DWORD py = sp.frameTop + y;
    if (sp.imageKind >= 2) {
        DWORD bpp = sp.imageKind == 3 ? 3 : 1;
        for (DWORD x = 0; x < w; ++x) {
            DWORD px = sp.frameLeft + x;
            // Mirroring moves the target and not the sample: with 2550 pixels, x=0 lands at 2549.
            DWORD at = m_mirror ? w - 1 - x : x;
            for (DWORD c = 0; c < bpp; ++c) {
                line[at * bpp + c] = PatternSample(sp.imageKind, px, py, int(c));
            }
        }
    } else {
        // Pixels are only ORed in below, so bits of the previous line must go first.
        std::memset(line, 0, MonoBytes(w));
        for (DWORD x = 0; x < w; ++x) {
            DWORD at = m_mirror ? w - 1 - x : x;
            if (PatternSample(sp.imageKind, sp.frameLeft + x, py, 0)) {
                // The leftmost pixel is the top bit: at=10 sets 0x20 in byte 1.
                line[at >> 3] |= BYTE(0x80 >> (at & 7));
            }
        }
    }
    if (m_negative) {
        for (DWORD i = 0; i < sp.bytesPerRawLine; ++i) {
            line[i] = BYTE(~line[i]);
        }
    }
}

// Returns -1 on failure, 0 while data remains and 2 at the page end, which can come together with
// the last bytes.
int CTwImgIFPattern::Read(BYTE* buffer, DWORD length, DWORD* got) {
    *got = 0;
    // Tested once per call against completed lines, so one long read can pass the chosen line
    // before a later call fails.
    if (m_failAt >= 0 && LONG(m_rawLine) >= m_failAt) {
        SetErrStatus(3);
        return -1;
    }
    if (m_delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    }
    DWORD bpl = m_scanParam.bytesPerRawLine;
    DWORD done = 0;
    while (done < length && m_bytesLeft > 0 && !m_deviceStopped) {
        // A line partly delivered stays in m_current for the next call; a new one is made only at
        // offset 0.
        if (m_lineOffset == 0) {
            MakeRawLine(m_current.data(), m_rawLine);
        }
        // With 2550-byte lines, a 4096-byte read takes 2550 and then 1546, and the next read
        // starts with the other 1004.
        DWORD take =
            DWORD(std::min<ULONGLONG>({ULONGLONG(length - done), bpl - m_lineOffset, m_bytesLeft}));
        std::memcpy(buffer + done, m_current.data() + m_lineOffset, take);
        done += take;
        m_bytesLeft -= take;
        m_lineOffset += take;
        if (m_lineOffset == bpl) {
            m_lineOffset = 0;
            ++m_rawLine;
        }
    }
    *got = done;
    if (m_bytesLeft == 0 || m_deviceStopped) {
        return 2;
    }
    return 0;
}

// The flag makes later reads report the page end without data until StartScan clears it.
BOOL CTwImgIFPattern::Abort() {
    m_deviceStopped = true;
    return CTwainImageIF::Abort();
}

WORD CTwImgIFPattern::ReadLine(BYTE* line) {
    if (m_cancelAt >= 0 && GetLineCount() == DWORD(m_cancelAt)) {
        // Cleared before the abort so that the cancel fires once; the line is still requested from
        // the pipeline afterwards.
        m_cancelAt = -1;
        Host().AbortScan();
    }
    return PipelineReadLine(line);
}

} // namespace orvia::scan
