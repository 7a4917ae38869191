// The print job of a printer DC: its page, its output (a PDF or PNG file) or the rendering
// driver that takes it. Shared by the printer DC (printer.cpp) and the hand-over of drawing
// calls to the driver (printer_route.cpp).
#pragma once

#include "platform/ddi/host.h"
#include "platform/gdi/internal.h"
#include "platform/spool/driver_calls.h"

#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <string>
#include <vector>

namespace orvia::gdi {

struct PrintJob {
    std::string device;
    std::string output; // from CreateDC
    double pageWmm{210};
    double pageHmm{297};
    int pageW{2480};
    int pageH{3508};
    bool docOpen{false};
    bool pageOpen{false};
    int pages{0};
    std::string path; // the document's output file
    bool png{false};
    // No output file was named: the PDF is a spool file of ours, handed to the printer's queue
    // at the end of the document.
    bool viaSpooler{false};
    std::string docName;
    Surface page;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPainter> pdfPainter;
    std::vector<std::string> written;
    ABORTPROC abortProc{nullptr};
    std::unique_ptr<orvia::ddi::DriverHost> driver;
    int pageBpp{32};
    // The document events of the printer's driver (its configuration module), held for the DC.
    std::unique_ptr<orvia::spool::DocumentEvents> events;
};

// Hands the finished PDF of a printer without a rendering driver to the printer's queue as a
// RAW job and removes the file; false with the last error set when the spooler refused it.
bool handToSpooler(const PrintJob& job);

} // namespace orvia::gdi
