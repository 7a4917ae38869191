// The data source side of the image interface for tests and benchmarks that drive an interface
// directly: it holds the request, answers "not cancelled" until told otherwise, and keeps
// no windows, progress or standby thread.
#pragma once

#include "scan/scansource/image_if.h"

namespace orvia::scantest {

class QuietImageHost : public scan::ImageIFHost {
public:
    const scan::TWIF_IMAGEPARAM& GetImageRequest() override { return request; }
    BOOL IsCancelled() override { return cancelled; }
    TW_UINT16 SetConditionCode(TW_UINT16) override { return TWRC_FAILURE; }
    void UpdateProgress(DWORD, DWORD) override {}
    void StartScanStandbyThread() override {}
    void PumpMessages() override {}
    BOOL AbortScan() override { return TRUE; }

    scan::TWIF_IMAGEPARAM request{};
    BOOL cancelled{FALSE};
};

} // namespace orvia::scantest
