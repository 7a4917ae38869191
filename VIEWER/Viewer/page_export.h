// Save As: writes the pages of an entry (all, the selected thumbnails or the shown page) to a
// file of the user's choice as TIFF, BMP, PCX, DCX or JPEG. Single-image formats get one file
// per page under numbered names; a numbered file that already exists is overwritten only when
// the user agrees.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/document_host.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct PdfDocument;

namespace orvia::viewer {

// The overwrite question's answers.
inline constexpr int kOverwriteThis = 0;
inline constexpr int kOverwriteAll = 1;
inline constexpr int kOverwriteSkip = -1;
inline constexpr int kOverwriteEnd = -2;

enum class ExportKind { Tiff, Bmp, Pcx, Dcx, Jpeg, Pdf, Unknown };

// The kind named by the name's extension, compared without regard to case.
ExportKind ExportKindOf(const std::string& name);
// Writes the image into the file in the kind's format (TIFF and DCX add a page to an existing
// file); false for a kind that is not an image file format.
bool StorePage(CDIB& image, ExportKind kind, const std::string& file);
// "x_001.jpg" for ("/d/x.jpg", 1): at least three digits.
std::string NumberedName(const std::string& target, int number);

enum class ExportEnd {
    Written, // pages written; the entry stays as it was
    Adopt,   // the whole entry went into one file: the entry takes it as its own
    Ended,   // the user ended it, or it failed (already reported); files written so far stay
    Refused, // nothing written (reported)
};

struct ExportRequest {
    int entry{0};
    std::string target; // the chosen name; ".tif" is added when it has no extension
    // Whole entry when empty; otherwise 1-based page numbers (the selected thumbnails).
    std::vector<int> pages;
    // The shown page as the working image holds it (a full-page layout's part).
    bool shownPage{false};
};

class PageExport {
public:
    using OverwriteQuestion = std::function<int(const std::string& text)>;
    // `creator`: the PDF files' Creator field.
    PageExport(CDIRavovDoc& doc, DocumentHost& host, OverwriteQuestion ask,
               std::string creator = {})
        : m_doc(doc), m_host(host), m_ask(std::move(ask)), m_creator(std::move(creator)) {}

    // `target` comes back with the extension that was added.
    ExportEnd Export(ExportRequest& request);
    // Save of a part: the entry's home file and work copy come to hold only the chosen pages
    // (one page for the one-page formats: the current one), with their pending state, and the
    // entry is reduced to them. The pages are written aside first: a failure leaves the home
    // file, the work copy and the entry as they were. False when it failed (reported).
    bool SavePart(ExportRequest& request);

private:
    // Loads page (1-based) of the entry's work copy into image with its pending state.
    bool LoadPage(CDIB& image, int entry, int page);
    bool Fail(CDIB& image, const std::string& file);
    ExportEnd ExportPdf(ExportRequest& request, const std::vector<int>& pages);
    bool AddPdfPage(::PdfDocument* pdf, CDIB& image, const std::string& folder);

    CDIRavovDoc& m_doc;
    DocumentHost& m_host;
    OverwriteQuestion m_ask;
    std::string m_creator;
};

} // namespace orvia::viewer
