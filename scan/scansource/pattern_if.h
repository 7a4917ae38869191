// CTwImgIFPattern: the test image source that stands in for a device until the device image
// interfaces exist. It scans known patterns (colour, grey, black and white) at the device
// resolutions it is told, through the same pipeline a device's lines take, so every output
// pixel can be computed from PatternSample.
//
// ORVIA_SCAN_PATTERN configures it: comma-separated key=value pairs
//   dpi=75/150/300/600  resolutions the device scans at (the smallest at or above the request,
//                       else the largest); kinds=7 image kinds; sources=1 document sources
//                       (bit 1 feeder); papers=7 paper bits; pages=1 pages in the feeder;
//   short=N  the page's data ends N lines early, inside a line; fail=N  a read failure at raw
//   line N; cancel=N  the user cancels after output line N; delay=ms per raw line;
//   mirror=1, negative=1  the device sends lines right to left, or inverted;
//   standby=0  the device does not answer the scan-standby command.
#pragma once

#include "scan/scansource/image_if.h"

#include <vector>

namespace orvia::scan {

// The pattern at device pixel (x, y) of the page: kind 3 colour (channel 0 red, 1 green,
// 2 blue), 2 grey, 0 and 1 black and white (1 white).
BYTE PatternSample(DWORD kind, DWORD x, DWORD y, int channel);

class CTwImgIFPattern : public CTwainImageIF {
public:
    CTwImgIFPattern(ImageIFHost& host, std::string name, WORD productId);
    // The pipeline's workers read this object: they end before it goes.
    ~CTwImgIFPattern() override { CTwainImageIF::EndScan(); }

    int GetIFType() override { return 1; }
    BOOL Open(int) override { return TRUE; }
    BOOL IsOnLine(int) override { return TRUE; }
    BOOL GetDevInfo(TWIF_DEVINFO* info) override;
    BOOL PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview) override;
    BOOL SendScanStandby() override { return m_standbyWorks ? TRUE : FALSE; }
    BOOL StartScan(BOOL preview) override;
    int Read(BYTE* buffer, DWORD length, DWORD* got) override;
    BOOL Abort() override;
    WORD ReadLine(BYTE* line) override;
    WORD IsLeftAligned() override { return m_scanParam.leftAligned; }

private:
    DWORD DeviceResolution(float requested) const;
    void MakeRawLine(BYTE* line, DWORD y) const;

    std::vector<DWORD> m_resolutions{75, 100, 150, 200, 300, 400, 600};
    DWORD m_pages{1};
    DWORD m_short{0};
    LONG m_failAt{-1};
    LONG m_cancelAt{-1};
    DWORD m_delayMs{0};
    bool m_mirror{false};
    bool m_negative{false};
    bool m_standbyWorks{true};
    DWORD m_rawLine{0};
    ULONGLONG m_bytesLeft{0};
    ULONGLONG m_lineOffset{0};
    std::vector<BYTE> m_current;
    std::atomic<bool> m_deviceStopped{false};
};

} // namespace orvia::scan
