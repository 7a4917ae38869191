// CTwImgIFDevice: what the USB and the LAN image interfaces share. It turns the image request
// into the scan of a real device (resolution within the device's range, frame in device
// pixels, the device's image kind), reads the image header the device sends before each
// page's lines and runs the pipeline for each line.
#pragma once

#include "scan/scansource/image_if.h"

#include <cstddef>
#include <functional>

namespace orvia::scan {

// Status codes of m_ErrStatus set by the device kinds.
inline constexpr DWORD IF_ERR_STS_ACCESS_ERR = 1;
inline constexpr DWORD IF_ERR_STS_MEMORY_ERR = 2;
inline constexpr DWORD IF_ERR_STS_DEVICE_COMM_ERR = 3;
inline constexpr DWORD IF_ERR_STS_DEVICE_BUSY = 4;
inline constexpr DWORD IF_ERR_STS_DEVICE_ERR = 5;
inline constexpr DWORD IF_ERR_STS_DEVICE_CHECK_ERR = 7;
inline constexpr DWORD IF_ERR_STS_NO_DOCUMENT = 8;

inline constexpr DWORD kScanImageHeaderSize = 128;

// The scan parameters the device is asked for (little-endian on the wire).
#pragma pack(push, 1)
struct SCAN_REQUEST_PARAM {
    DWORD imageKind; // 0 black and white, 1 halftoned by the device, 2 grey, 3 colour
    LONG brightness;
    LONG contrast;
    DWORD xRes, yRes; // dpi
    DWORD left, top;  // pixels and lines at the resolutions
    DWORD width, height;
    DWORD flags; // bit 0 user-defined size, bit 1 margins known and a preview exists
    DWORD reserved1;
    DWORD preview;
    BYTE reserved2[80];
};
// The handle of an accepted scan: the device's number and tag, as sent.
struct SCAN_JOB_ID {
    DWORD scanJobId;
    BYTE tag[4];
};
#pragma pack(pop)
static_assert(sizeof(SCAN_REQUEST_PARAM) == 128 && offsetof(SCAN_REQUEST_PARAM, xRes) == 12 &&
              offsetof(SCAN_REQUEST_PARAM, flags) == 36 &&
              offsetof(SCAN_REQUEST_PARAM, preview) == 44);
static_assert(sizeof(SCAN_JOB_ID) == 8);

class CTwImgIFDevice : public CTwainImageIF {
public:
    using CTwainImageIF::CTwainImageIF;

    BOOL PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview) override;
    WORD ReadLine(BYTE* line) override { return PipelineReadLine(line); }
    WORD IsLeftAligned() override { return m_scanParam.leftAligned; }

protected:
    // Reads the page's image header through Read and takes the pipeline settings from it.
    BOOL ReadScanImageHeader();
    // The parameter block of the scan request, from the prepared scan.
    SCAN_REQUEST_PARAM BuildRequestParam(BOOL preview);
    // The scan request until the device accepts it: busy answers are retried 500 ms apart and
    // the user is asked from the eleventh on, an empty feeder is asked each time, the source's
    // cancel ends the wait. `ask` sends one request and gives the device's answer byte; false
    // when it could not (with the status set). A following page of an accepted job sends
    // nothing. False when the scan does not start (status 0 when the user ended it).
    using ScanRequestFn = std::function<bool(const SCAN_REQUEST_PARAM&, BYTE* answer)>;
    BOOL RequestScan(BOOL preview, const ScanRequestFn& ask);
    // What a page that ended early is filled with.
    BYTE BlankByte() const { return m_scanParam.negative ? 0x00 : 0xFF; }
    // The raw bytes still to come for the page (header and block lengths are held to it).
    ULONGLONG m_bytesExpected{0};
};

// Applies a 128-byte image header to the prepared scan; false (with the status to set) when
// its values cannot be a page of the request. Kept apart so that tests can feed it headers.
bool ApplyScanImageHeader(const BYTE* header, const TWIF_IMAGEPARAM& request, TWIF_SCANPARAM& scan,
                          ULONGLONG* bytesExpected, DWORD* status);

} // namespace orvia::scan
