// The device layer of the image interface: scan preparation and the page's image header.
#include "scan/scansource/device_if.h"

#include "platform/mfc/control_ids.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace orvia::scan {
namespace {

DWORD get32(const BYTE* p) {
    DWORD v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

WORD get16(const BYTE* p) {
    WORD v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

// Pixels a frame edge lies at, at a resolution.
DWORD toPixels(float inches, DWORD dpi) {
    float v = inches * float(dpi) + 0.5f;
    return v <= 0 ? 0 : DWORD(v);
}

// Bytes of a raw line: every pixel's bits, rounded up to whole bytes, so a width that is not a
// multiple of 8 loses no pixel.
DWORD rawLineBytes(DWORD pixels, DWORD bitsPerPixel) {
    return DWORD((ULONGLONG(pixels) * bitsPerPixel + 7) / 8);
}

// Slack allowed beyond the frame for the device's own alignment of a line or a page.
constexpr DWORD kAlignSlack = 64;

constexpr BYTE kAnswerAccepted = 0x43;
constexpr BYTE kAnswerBusy = 0x47;
constexpr BYTE kAnswerNoDocument = 0x49;

// Waits ms milliseconds serving the caller's windows; false when the user cancelled.
bool waitServing(ImageIFHost& host, DWORD ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (host.IsCancelled()) {
            return false;
        }
        host.PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return !host.IsCancelled();
}

} // namespace

BOOL CTwImgIFDevice::PrepareScan(const TWIF_IMAGEPARAM& req, DWORD newJob, BOOL preview) {
    BOOL base = CTwainImageIF::PrepareScan(req, newJob, preview);
    TWIF_SCANPARAM& sp = m_scanParam;
    if (preview) {
        SetPreviewMode(req.pixelType == TWPT_RGB ? 0 : 1);
        DWORD x = 0, y = 0;
        GetPreviewResolution(x, y);
        sp.devXRes = x;
        sp.devYRes = y;
        sp.frameLeft = sp.frameTop = 0;
        sp.frameRight = sp.pixelsPerLine = std::max<DWORD>(1, toPixels(req.physicalWidth, x));
        sp.frameBottom = sp.lines = std::max<DWORD>(1, toPixels(req.physicalHeight, y));
        sp.imageKind = req.pixelType == TWPT_RGB                 ? 3
                       : req.pixelType == TWPT_GRAY              ? 2
                       : req.bitDepthReduction != TWBR_THRESHOLD ? 1
                                                                 : 0;
        sp.bytesPerRawLine = (DWORD(req.bitsPerPixel) * sp.pixelsPerLine + 31) / 32 * 4;
    } else if (newJob != 0) {
        DWORD minX = 0, minY = 0, maxX = 0, maxY = 0;
        GetResolutionRange(minX, minY, maxX, maxY);
        auto fit = [](float requested, DWORD lo, DWORD hi) {
            DWORD c = requested + 0.5f <= 0 ? 0 : DWORD(requested + 0.5f);
            return c < lo ? lo : std::min(c, hi);
        };
        sp.devXRes = fit(req.xRes, minX, maxX);
        sp.devYRes = fit(req.yRes, minY, maxY);
        bool resize = DWORD(req.xRes) != sp.devXRes || DWORD(req.yRes) != sp.devYRes;
        sp.frameLeft = toPixels(req.frameLeft, sp.devXRes);
        sp.frameTop = toPixels(req.frameTop, sp.devYRes);
        sp.frameRight = toPixels(req.frameRight, sp.devXRes);
        sp.frameBottom = toPixels(req.frameBottom, sp.devYRes);
        // A frame under a device pixel is scanned as one pixel, as the image it gives is.
        DWORD ppl = toPixels(req.frameRight - req.frameLeft, sp.devXRes);
        Host().AdjustWidthForApplication(ppl, req.pixelType);
        sp.pixelsPerLine = std::max<DWORD>(1, ppl);
        sp.lines = DWORD(req.yRes) == sp.devYRes
                       ? req.imageLength
                       : toPixels(req.frameBottom - req.frameTop, sp.devYRes);
        sp.lines = std::max<DWORD>(1, sp.lines);
        DWORD bpp = 1;
        switch (req.pixelType) {
        case TWPT_RGB:
            sp.imageKind = 3;
            bpp = req.bitsPerPixel;
            break;
        case TWPT_GRAY:
            sp.imageKind = 2;
            bpp = 8;
            break;
        case TWPT_BW:
            if (req.bitDepthReduction != TWBR_THRESHOLD) {
                sp.imageKind = 1; // the device halftones or diffuses
            } else if (resize) {
                sp.imageKind = 2; // the pipeline thresholds after resizing
                bpp = 8;
            } else {
                sp.imageKind = 0;
            }
            break;
        default:
            return FALSE;
        }
        sp.bytesPerRawLine = (bpp * sp.pixelsPerLine + 31) / 32 * 4;
    }
    if (preview || newJob != 0) {
        sp.xScale = req.xRes / float(std::max<DWORD>(1, sp.devXRes));
        sp.yScale = req.yRes / float(std::max<DWORD>(1, sp.devYRes));
        sp.brightness = WORD(SHORT(std::lround(req.brightness)));
        sp.contrast = WORD(SHORT(std::lround(req.contrast)));
        sp.deviceOption = req.deviceOption;
        sp.negative = sp.mirror = sp.channelOrder = 0;
        sp.horizontalShift = 0;
        sp.leftAligned = 0;
    }
    sp.linesReceived = 0;
    m_bytesExpected = ULONGLONG(sp.bytesPerRawLine) * sp.lines;
    sp.bytesRemaining = DWORD(std::min<ULONGLONG>(m_bytesExpected, 0xFFFFFFFFu));
    return preview ? TRUE : base;
}

SCAN_REQUEST_PARAM CTwImgIFDevice::BuildRequestParam(BOOL preview) {
    const TWIF_SCANPARAM& sp = m_scanParam;
    SCAN_REQUEST_PARAM p{};
    p.imageKind = sp.imageKind;
    p.brightness = LONG(SHORT(sp.brightness));
    p.contrast = LONG(SHORT(sp.contrast));
    p.xRes = sp.devXRes;
    p.yRes = sp.devYRes;
    p.left = preview ? 0 : sp.frameLeft;
    p.top = preview ? 0 : sp.frameTop;
    p.width = sp.pixelsPerLine;
    p.height = sp.lines;
    p.preview = preview ? 1 : 0;
    // How the area was chosen: drawn by the user rather than a standard size, and over a
    // preview while the device's margins are known.
    p.flags = (sp.deviceOption & 1) | (HasMargins() && Host().DialogHasPreview() ? 2 : 0);
    return p;
}

BOOL CTwImgIFDevice::RequestScan(BOOL preview, const ScanRequestFn& ask) {
    DWORD wait = 500;
    for (int attempt = 0;; ++attempt) {
        if (m_newJob == 0 && !preview) {
            return TRUE; // a following page of the accepted job
        }
        BYTE status = 0;
        if (!ask(BuildRequestParam(preview), &status)) {
            return FALSE;
        }
        if (status == kAnswerAccepted) {
            return TRUE;
        }
        if (status == kAnswerBusy) {
            if (attempt >= 10) {
                if (Host().DispIfErrorMessage(nullptr, IF_ERR_STS_DEVICE_BUSY) != IDRETRY) {
                    Host().SetCancelled(TRUE);
                    return FALSE;
                }
                wait = 0;
            }
            if (!waitServing(Host(), wait)) {
                return FALSE;
            }
            continue;
        }
        if (status == kAnswerNoDocument) {
            if (Host().DispIfErrorMessage(nullptr, IF_ERR_STS_NO_DOCUMENT) != IDOK) {
                Host().SetCancelled(TRUE);
                return FALSE;
            }
            continue;
        }
        SetErrStatus(IF_ERR_STS_DEVICE_ERR);
        return FALSE;
    }
}

bool ApplyScanImageHeader(const BYTE* h, const TWIF_IMAGEPARAM& req, TWIF_SCANPARAM& sp,
                          ULONGLONG* bytesExpected, DWORD* status) {
    DWORD xRes = get32(h + 12), yRes = get32(h + 16);
    // Both resolutions divide the frame below: neither may be outside the device range.
    if (xRes < 75 || xRes > 9600 || yRes < 75 || yRes > 9600) {
        *status = IF_ERR_STS_DEVICE_ERR;
        return false;
    }
    DWORD ppl = get32(h + 28), lines = get32(h + 32);
    if (ppl == 0) {
        ppl = req.imageWidth;
    }
    if (lines == 0) {
        lines = req.imageLength;
    }
    // A line or a page beyond the frame's far edge (from the paper's edge, plus alignment) is
    // not the page asked for: refused before anything is sized by it.
    DWORD maxPpl = toPixels(req.frameRight, xRes) + kAlignSlack;
    DWORD maxLines = toPixels(req.frameBottom, yRes) + kAlignSlack;
    if (ppl == 0 || lines == 0 || ppl > maxPpl || lines > maxLines) {
        *status = IF_ERR_STS_DEVICE_ERR;
        return false;
    }
    DWORD bpp = sp.imageKind == 2 ? 8 : sp.imageKind == 3 ? 24 : 1;
    DWORD rawLine = rawLineBytes(ppl, bpp);
    ULONGLONG bytes = ULONGLONG(rawLine) * lines;
    if (bytes > 0xFFFFFFFFu) {
        *status = IF_ERR_STS_DEVICE_ERR;
        return false;
    }
    DWORD left = get32(h + 20);
    LONG shift = LONG(toPixels(req.frameLeft, xRes)) - LONG(std::min<DWORD>(left, 0x7FFFFFFF));
    if (shift < -LONG(ppl) || shift > LONG(ppl)) {
        *status = IF_ERR_STS_DEVICE_ERR;
        return false;
    }
    sp.devXRes = xRes;
    sp.devYRes = yRes;
    sp.pixelsPerLine = ppl;
    sp.lines = lines;
    sp.bytesPerRawLine = rawLine;
    sp.xScale = req.xRes / float(xRes);
    sp.yScale = req.yRes / float(yRes);
    sp.leftAligned = get16(h + 80);
    sp.threshold = h[84];
    sp.negative = get16(h + 88) ? 1 : 0;
    sp.mirror = get16(h + 92) ? 1 : 0;
    sp.channelOrder = 0;
    sp.horizontalShift = shift;
    sp.blockSize = get32(h + 96);
    sp.alignOffset = std::min<DWORD>(get32(h + 100), ppl);
    sp.headerValue = get32(h + 104);
    sp.alignFlags = get32(h + 120);
    sp.linesReceived = 0;
    sp.bytesRemaining = DWORD(bytes);
    *bytesExpected = bytes;
    return true;
}

BOOL CTwImgIFDevice::ReadScanImageHeader() {
    m_scanParam.blockSize = kScanImageHeaderSize;
    BYTE header[kScanImageHeaderSize] = {};
    DWORD got = 0;
    if (Read(header, kScanImageHeaderSize, &got) != 0 || got != kScanImageHeaderSize) {
        if (GetErrStatus() == 0) {
            SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        }
        return FALSE;
    }
    DWORD status = 0;
    if (!ApplyScanImageHeader(header, Host().GetImageRequest(), m_scanParam, &m_bytesExpected,
                              &status)) {
        SetErrStatus(status);
        return FALSE;
    }
    return TRUE;
}

} // namespace orvia::scan
