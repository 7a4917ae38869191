// The engine side of a printer device context: loads the printer's rendering driver (the
// "Driver" file of the spooler's driver information), enables it for the DC's devmode and runs
// documents, pages and bands through it. A printer whose driver file is not a rendering driver
// (no DrvEnableDriver) gets no host, and the graphics layer keeps its own page output.
#pragma once

#include "platform/ddi/winddi.h"

#include <functional>
#include <memory>
#include <string>

struct DEVMODEA;

namespace orvia::ddi {

class DriverHost {
public:
    // Null when the printer is unknown or its driver is not a rendering driver, or the driver
    // refuses the device (last error set).
    static std::unique_ptr<DriverHost> open(const std::string& printerName,
                                            const DEVMODEA* devmode);
    ~DriverHost();
    DriverHost(const DriverHost&) = delete;
    DriverHost& operator=(const DriverHost&) = delete;

    const GDIINFO& gdiInfo() const { return m_gdiInfo; }
    const DEVINFO& devInfo() const { return m_devInfo; }
    // The drawing surface: its size and bits per pixel (1, 8, 24).
    SIZEL surfaceSize() const;
    int surfaceBitsPerPixel() const;
    bool banding() const;

    // A spooler job for the document; outputFile names the file of a FILE: port.
    bool startDoc(const std::string& docName, const std::string& outputFile);
    bool startPage();
    // Ends the page. On a banding surface drawBand fills the band surface (its rows are the
    // page's rows from `top`) before the driver takes each band; on another surface the driver
    // sends the page.
    bool endPage(const std::function<void(LONG top, SURFOBJ* band)>& drawBand);
    bool endDoc();
    // Ends the document with the driver and deletes the spooler job.
    bool abortDoc();
    // The driver's answer, 0 for an escape it does not know.
    ULONG escape(ULONG escape, ULONG inSize, const void* in, ULONG outSize, void* out);
    // The application's abort procedure, asked by the abort check: false ends the job.
    void setAbortCheck(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }
    bool cancelled();
    DWORD jobId() const { return m_jobId; }

private:
    DriverHost() = default;
    PFN fn(ULONG index) const;

    HANDLE m_printer{nullptr};
    HMODULE m_module{nullptr};
    DRVENABLEDATA m_table{};
    DHPDEV m_pdev{nullptr};
    HSURF m_surface{nullptr};
    GDIINFO m_gdiInfo{};
    DEVINFO m_devInfo{};
    DWORD m_jobId{0};
    bool m_docOpen{false};
    bool m_cancelled{false};
    ULONG m_lastJobCheck{0};
    std::function<bool()> m_keepGoing;
};

// The host of a device handle (what drivers pass back in SURFOBJ::hdev).
DriverHost* hostOf(HDEV hdev);

} // namespace orvia::ddi
