/*
 * Turns the pages of one entry into files. Export takes the format from the target's extension and
 * refuses an unknown kind, the entry's own work copy or a read-only target before anything is
 * written. PDF then goes to its own routine and the shown page is stored straight from the
 * document's working image, while other pages are loaded one at a time with their pending state
 * and stored in one growing file or in a file each. SavePart runs the same Export on a temporary
 * name and only then replaces the entry's home file and work copy, so the pages are read before
 * their source is overwritten.
 */
#include "VIEWER/Viewer/page_export.h"

#include "VIEWER/Viewer/file_replace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;

constexpr UINT kBoxInformation = 0x40;

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a byte above 127 can have.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool Exists(const std::string& file) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone still counts as an
    // existing name. When the status cannot be read the answer is false.
    return fs::exists(fs::symlink_status(file, ec));
}

bool OnePageFormat(ExportKind kind) {
    // TIFF and DCX are left out because storing into an existing file of theirs adds a page, so
    // one target can take the whole selection.
    return kind == ExportKind::Bmp || kind == ExportKind::Pcx || kind == ExportKind::Jpeg;
}

// Substitutes the values for the "%s" places of a text, in order.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
    std::size_t at = 0;
    for (const auto& v : values) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, v);
        // The search goes on behind the inserted value, so a "%s" inside a value is not taken for
        // the next place. With "%s or %s" and the first value "a%s", the search resumes at index 3
        // and finds the second original place.
        at += v.size();
    }
    return text;
}

} // namespace

ExportKind ExportKindOf(const std::string& name) {
    // The extension keeps its dot and only these spellings count: "x.JPG" gives Jpeg, while
    // "x.jpeg" gives Unknown.
    std::string ext = Lower(fs::path(name).extension().string());
    if (ext == ".tif")
        return ExportKind::Tiff;
    if (ext == ".bmp")
        return ExportKind::Bmp;
    if (ext == ".pcx")
        return ExportKind::Pcx;
    if (ext == ".dcx")
        return ExportKind::Dcx;
    if (ext == ".jpg")
        return ExportKind::Jpeg;
    if (ext == ".pdf")
        return ExportKind::Pdf;
    return ExportKind::Unknown;
}

std::string NumberedName(const std::string& target, int number) {
    fs::path p(target);
    char digits[16];
    // Three digits are a minimum, so 7 gives "_007" and 1000 gives "_1000". The longest int with
    // its sign, the underscore and the terminator need 13 bytes of the 16.
    std::snprintf(digits, sizeof digits, "_%03d", number);
    return (p.parent_path() / (p.stem().string() + digits + p.extension().string())).string();
}

bool StorePage(CDIB& image, ExportKind kind, const std::string& file) {
    switch (kind) {
    case ExportKind::Tiff:
        return image.StoreDIBObject(file.c_str());
    case ExportKind::Dcx:
        return image.StoreDCXFile(file.c_str());
    case ExportKind::Bmp:
        return image.StoreBMPFile(file.c_str());
    case ExportKind::Pcx:
        return image.StorePCXFile(file.c_str());
    case ExportKind::Jpeg:
        return image.StoreJPEGFile(file.c_str());
    default:
        return false;
    }
}

bool PageExport::LoadPage(CDIB& image, int entry, int page) {
    if (!image.LoadDIBObject(m_doc.entry(entry).szPath, page)) {
        m_host.ReportMessage(4, image.GetErrorInformation());
        return false;
    }
    // Pages are counted from 1 when loading but from 0 in the pending state, so page 1 uses index
    // 0.
    m_doc.ApplyPendingState(image, entry, page - 1);
    return true;
}

// Reports the image's error and removes the half-written file. For TIFF and DCX that file also
// holds the pages stored before the failing one, so they go with it.
bool PageExport::Fail(CDIB& image, const std::string& file) {
    m_host.ReportMessage(4, image.GetErrorInformation());
    std::error_code ec;
    fs::remove(file, ec);
    return false;
}

ExportEnd PageExport::Export(ExportRequest& request) {
    WaitCursor wait(m_host);
    // The extension is added to the request itself, before the kind is worked out, so the caller
    // sees the final name and a bare name becomes a TIFF.
    if (fs::path(request.target).extension().empty())
        request.target += ".tif";
    const std::string& target = request.target;
    const ExportKind kind = ExportKindOf(target);
    if (kind == ExportKind::Unknown) {
        m_host.ShowMessage(m_host.LoadText(22010), kBoxInformation);
        return ExportEnd::Refused;
    }
    const PAGEENTRY& e = m_doc.entry(request.entry);
    std::error_code ec;
    const fs::path chosen(target), work(e.szPath);
    // Writing removes the target first, and the pages are still to be read from the work copy, so
    // the two must not be one file. The name comparison catches a difference in case only;
    // equivalent catches another path or a link to the same file and is asked only when the target
    // exists.
    if (Lower(target) == Lower(e.szPath) ||
        (fs::exists(chosen, ec) && fs::equivalent(chosen, work, ec))) {
        m_host.ShowMessage(m_host.LoadText(22009), kBoxInformation);
        return ExportEnd::Refused;
    }
    // The read-only attribute: no write permission for the owner (root may write anyway).
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        m_host.ReportMessage(4, 1001);
        return ExportEnd::Refused;
    }

    if (kind == ExportKind::Pdf) {
        // The full list is built in a copy, and request.pages stays empty, because ExportPdf tells
        // a whole entry from a selection by that.
        std::vector<int> pages = request.pages;
        if (pages.empty())
            for (int p = 1; p <= e.nPages; ++p)
                pages.push_back(p);
        return ExportPdf(request, pages);
    }
    // The shown page as it is (pending state already applied).
    if (request.shownPage) {
        // An old target has to go first, since TIFF and DCX would otherwise add the page behind
        // its old contents.
        fs::remove(target, ec);
        if (!StorePage(m_doc.m_image, kind, target)) {
            Fail(m_doc.m_image, target);
            return ExportEnd::Ended;
        }
        return ExportEnd::Written;
    }

    // Taken before the list is filled in, because afterwards a whole entry looks the same as a
    // selection of all its pages.
    const bool whole = request.pages.empty();
    std::vector<int> pages = request.pages;
    if (whole)
        for (int p = 1; p <= e.nPages; ++p)
            pages.push_back(p);
    const bool numbered = OnePageFormat(kind) && pages.size() > 1;
    if (numbered) {
        const std::string base = chosen.stem().string();
        if (m_host.ShowMessage(Fill(m_host.LoadText(22012), {base, base}), kBoxYesNoQuestion) !=
            kAnswerYes)
            return ExportEnd::Ended;
    }
    // Selected thumbnails go through the working image, as the thumbnail view shows them.
    CDIB scratch;
    // A whole entry leaves the working image alone. A selection leaves its last loaded page in it.
    CDIB& image = whole ? scratch : m_doc.m_image;
    bool overwriteAll = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!LoadPage(image, request.entry, pages[i]))
            return ExportEnd::Ended;
        if (!OnePageFormat(kind)) {
            // Done once, before the first page, so that later pages are appended. remove also
            // returns false when there was no file, so only an error code ends the export. As page
            // one is already loaded here, an unreadable entry does not cost the user the old file.
            if (i == 0 && !fs::remove(target, ec) && ec) {
                m_host.ReportMessage(4, 1001);
                return ExportEnd::Ended;
            }
            if (!StorePage(image, kind, target)) {
                Fail(image, target);
                return ExportEnd::Ended;
            }
            continue;
        }
        // Position in the selection, or the page number for the whole entry.
        const std::string name =
            numbered ? NumberedName(target, whole ? pages[i] : int(i) + 1) : target;
        // A numbered file is never replaced without the user's word: the user chose only the
        // name it was made from.
        if (Exists(name) && (numbered || e.nPages > 1) && !overwriteAll) {
            int answer = m_ask(name + m_host.LoadText(22003));
            if (answer == kOverwriteEnd)
                return ExportEnd::Ended;
            if (answer == kOverwriteSkip)
                continue;
            if (answer == kOverwriteAll)
                overwriteAll = true;
            else if (answer != kOverwriteThis)
                return ExportEnd::Ended;
        }
        // The name was just seen to exist, so here a remove that returns false counts as a failure
        // too.
        if (Exists(name) && (!fs::remove(name, ec) || ec)) {
            m_host.ReportMessage(4, 1001);
            return ExportEnd::Ended;
        }
        if (!StorePage(image, kind, name)) {
            Fail(image, name);
            return ExportEnd::Ended;
        }
    }
    // A one-page format qualifies as well when the entry has a single page, because then the one
    // file holds all of it.
    if (whole && (!OnePageFormat(kind) || e.nPages == 1))
        return ExportEnd::Adopt;
    return ExportEnd::Written;
}

bool PageExport::SavePart(ExportRequest& request) {
    PAGEENTRY& e = m_doc.entry(request.entry);
    const std::string home = e.szHomePath;
    const ExportKind kind = ExportKindOf(e.szPath);
    if (kind == ExportKind::Unknown || kind == ExportKind::Pdf) {
        m_host.ShowMessage(m_host.LoadText(22010), kBoxInformation);
        return false;
    }
    if (OnePageFormat(kind) && !request.shownPage)
        request.pages = {m_doc.m_nCurPage + 1};
    char temp[MAX_PATH] = {};
    if (!m_doc.MakeTempFile(temp)) {
        m_host.ReportMessage(4, 1013);
        return false;
    }
    std::error_code ec;
    // Export goes by the extension, so the temporary name is used only as a stem and the file
    // under the bare name is dropped.
    fs::remove(temp, ec);
    ExportRequest aside{request.entry, std::string(temp) + fs::path(e.szPath).extension().string(),
                        request.pages, request.shownPage};
    const ExportEnd end = Export(aside);
    // Adopt counts as plain success here: the aside file is copied over the entry's own files and
    // then removed.
    const bool written = end == ExportEnd::Written || end == ExportEnd::Adopt;
    const bool replaced = written && ReplaceFileContent(aside.target, home) &&
                          ReplaceFileContent(aside.target, e.szPath);
    fs::remove(aside.target, ec);
    if (!replaced) {
        if (written)
            m_host.ReportMessage(4, 1013);
        return false;
    }
    e.nPages = request.shownPage ? 1 : int(request.pages.size());
    // The rotations and inversions are now part of the stored pages. Leaving the marks would apply
    // them a second time at the next load.
    e.dwFlags &= ~(kEntryRotated | kEntryInverted);
    std::fill(std::begin(e.abRotate), std::end(e.abRotate), 0);
    std::fill(std::begin(e.abInvert), std::end(e.abInvert), 0);
    // The old page index may lie beyond the reduced page count.
    m_doc.m_nCurPage = 0;
    return true;
}

} // namespace orvia::viewer
