// WriteAttachment and the attachment's shown name.
#include "VIEWER/Viewer/mail_attachment.h"

#include "VIEWER/Viewer/page_export.h"

#include <filesystem>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;

// Writes the current entry's pages to one attachment file and then has its size accepted. TIFF and
// PDF go through PageExport, other known formats through WriteOwnFormat, and both paths end in
// AcceptAttachmentSize. Once the current entry is known to be valid, each failure or refusal
// removes the target, so a false result is not meant to leave a partial attachment behind.
constexpr UINT kMailBoxInformation = 0x40;
constexpr UINT kMailBoxOkCancel = 0x1;
constexpr std::size_t kMaxMailName = 260;

// The error_code form keeps a failed removal from throwing, so cleanup cannot hide the first
// failure.
void RemoveAttachment(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// The page now shown, or every page of a DCX entry, without the page export's questions.
bool WriteOwnFormat(CDIRavovDoc& doc, DocumentHost& host, const std::string& target,
                    ExportKind kind) {
    const int cur = doc.m_nCurEntry;
    const PAGEENTRY& e = doc.entry(cur);
    // The loop stores page after page into the same target, so an old file must be gone first.
    RemoveAttachment(target);
    const bool dcx = kind == ExportKind::Dcx;
    const int first = dcx ? 1 : doc.m_nCurPage + 1;
    const int last = dcx ? e.nPages : first;
    for (int page = first; page <= last; ++page) {
        CDIB image;
        if (!image.LoadDIBObject(e.szPath, page)) {
            host.ReportMessage(4, image.GetErrorInformation());
            RemoveAttachment(target);
            return false;
        }
        // DCX pages go as the file holds them.
        if (!dcx)
            doc.ApplyPendingState(image, cur, page - 1);
        if (!StorePage(image, kind, target)) {
            host.ReportMessage(4, image.GetErrorInformation());
            RemoveAttachment(target);
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteAttachment(CDIRavovDoc& doc, DocumentHost& host, const std::string& target,
                     const std::string& format, const AttachmentPages& scope,
                     const std::string& creator) {
    const int cur = doc.m_nCurEntry;
    if (cur < 0 || cur >= doc.m_nEntryCount)
        return false;
    // The "x." only gives ExportKindOf a file name to read the extension from.
    const ExportKind as = ExportKindOf("x." + format);
    const bool viaExport = as == ExportKind::Tiff || as == ExportKind::Pdf;
    // A choice of pages is possible just for TIFF and PDF; other formats are accepted only with
    // scope.all.
    if (as == ExportKind::Unknown || (!scope.all && !viaExport)) {
        host.ShowMessage(host.LoadText(22010), kMailBoxInformation);
        RemoveAttachment(target);
        return false;
    }
    bool written = false;
    {
        // The inner block ends the wait cursor before the size question can appear.
        WaitCursor wait(host);
        if (viaExport) {
            // The page export writes TIFF and PDF; it needs the format's extension on the name,
            // so it writes beside the target, which then takes the result.
            ExportRequest request{cur, target + "." + format, {}, false};
            if (!scope.all) {
                request.pages = scope.pages;
                // An empty page list means the page now shown.
                request.shownPage = scope.pages.empty();
            }
            // Nobody is asked about overwriting: if the exporter meets an existing file, the
            // answer ends the export.
            PageExport exporter(
                doc, host, [](const std::string&) { return kOverwriteEnd; }, creator);
            const ExportEnd end = exporter.Export(request);
            std::error_code ec;
            // The rename runs only after a successful export, so ec is set only by a failed
            // rename, and message 1013 is not added to an export failure. For target "a" and
            // format "pdf", "a.pdf" is written and renamed to "a".
            written = (end == ExportEnd::Written || end == ExportEnd::Adopt) &&
                      (fs::rename(request.target, target, ec), !ec);
            if (!written) {
                RemoveAttachment(request.target);
                if (ec)
                    host.ReportMessage(4, 1013);
            }
        } else {
            written = WriteOwnFormat(doc, host, target, as);
        }
        if (scope.all && doc.entry(cur).nPages == 1)
            doc.m_nCurPage = 0;
    }
    if (!written) {
        RemoveAttachment(target);
        return false;
    }
    return AcceptAttachmentSize(host, target);
}

bool AcceptAttachmentSize(DocumentHost& host, const std::string& target) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(target, ec);
    if (ec) {
        host.ShowMessage("GetFileSize ERROR", kMailBoxInformation);
        RemoveAttachment(target);
        return false;
    }
    // A file of exactly kAttachmentLimit bytes passes without a question; a larger one is kept
    // only on OK.
    if (size > kAttachmentLimit &&
        host.ShowMessage(host.LoadText(20100), kMailBoxOkCancel) != kAnswerOk) {
        RemoveAttachment(target);
        return false;
    }
    return true;
}

std::string AttachmentName(const std::string& title, bool pdf) {
    std::string name = title;
    if (name.size() > kMaxMailName) {
        std::size_t cut = kMaxMailName;
        // Never half a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    if (!pdf)
        return name;
    // The first dot counts, not the last: "report.v2.tif" becomes "report.pdf".
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name + ".pdf" : name.substr(0, dot + 1) + "pdf";
}

} // namespace orvia::viewer
