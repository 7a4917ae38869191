// The scan application's TWAIN client: opens the source manager, selects the suite's source by
// its product name, sets the scan request's capabilities, enables the source with or without
// its own dialog and takes every page by native transfer, handing each to a page callback as a
// packed DIB with its resolution.
#pragma once

#include "platform/twain/twain.h"
#include "scan/capturer/scan_request.h"

#include <functional>
#include <string>

// Answers 1 to go on with the next page, -1 to stop the acquisition.
using PageCallback = std::function<int(const void* dib, std::size_t size, DWORD xDpi, DWORD yDpi)>;

class CScanTwain {
public:
    CScanTwain();
    ~CScanTwain();
    CScanTwain(const CScanTwain&) = delete;
    CScanTwain& operator=(const CScanTwain&) = delete;

    // The source manager loads.
    bool IsAvailable();
    // Opens the source manager with this identity: manufacturer "Arventa", the device name as
    // product family, "Orvia Scan" as product name.
    bool InitSession(const std::string& deviceName);
    // Opens the source whose product name is `name`.
    bool SelectSource(const std::string& name);
    // Resolution, pixel type (and bit-depth reduction for the black-and-white modes), paper,
    // brightness and contrast, progress indicators; false at the first one refused.
    bool SetScanCapabilities(const SCAN_REQUEST& request, bool showProgress);
    // Enables the source and transfers its pages: 1 success, -1 the source ran out of memory,
    // 0 any other failure (a cancel included). With the dialog the user may scan several
    // batches until closing it.
    int Acquire(bool showDialog, const PageCallback& onPage);
    // Closes the source and the source manager.
    void EndSession();

private:
    TW_UINT16 dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 condition();
    bool setOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value);
    // The source's next notice (MSG_XFERREADY or MSG_CLOSEDSREQ); MSG_NULL when none came.
    TW_UINT16 waitForNotice(bool showDialog);
    // Transfers the pending pages; false when the acquisition is to end.
    int transferPages(const PageCallback& onPage, bool& stop);

    HMODULE m_module{};
    DSMENTRYPROC m_entry{};
    TW_IDENTITY m_app{};
    TW_IDENTITY m_source{};
    void* m_parent{};
    bool m_managerOpen{false};
    bool m_sourceOpen{false};
};
