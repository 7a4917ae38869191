// Overlays: a page saved earlier as a ".POL" file in the work folder, drawn behind or in front
// of later pages; and the making of such a file from a job's first page.
#include "driver/emfplay/collections.h"
#include "driver/emfplay/job_reader.h"
#include "driver/emfplay/messages.h"
#include "driver/emfplay/page_play.h"

#include "platform/base/paths.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control_ids.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::emfplay {

namespace fs = std::filesystem;

namespace {

// An overlay name becomes a file name in the work folder: only a bare name is taken.
bool isBareName(const std::string& name) {
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) {
        return false;
    }
    for (char c : name) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and names with non-ASCII letters would be refused as control characters.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

// 268,435,456 bytes, passed to readWholeFile as the limit for an overlay file.
constexpr std::uint64_t kOverlayLimit = 256u << 20;

// Codes 1 to 4 mean all but the first page, the first page only, odd pages and even pages; any
// other code matches every page.
bool pageMatches(WORD pages, UINT page) {
    switch (pages) {
    case 1:
        return page != 1;
    case 2:
        return page == 1;
    case 3:
        return page % 2 == 1;
    case 4:
        return page % 2 == 0;
    default:
        return true;
    }
}

} // namespace

// Keeps one metafile, keyed by name. The handle stays the reader's and is deleted when another
// name is asked for, so callers must not delete it. A cache hit leaves the header untouched, so
// the caller must pass the one filled by the earlier load.
HENHMETAFILE JobReader::loadOverlay(UINT pass, const DevmodeBytes& devmode, OverlayHeader& header) {
    if (!(pass & 2)) {
        return nullptr;
    }
    const std::string name = privText(devmode, priv::kPrintOverlay, priv::kNameWidth);
    if (m_overlay && name == m_overlayName) {
        return m_overlay;
    }
    // The header is cleared with the old metafile, so a failed load cannot leave the previous
    // overlay's paper size behind.
    if (m_overlay) {
        DeleteEnhMetaFile(m_overlay);
        m_overlay = nullptr;
        header = OverlayHeader{};
    }
    // After a failed load m_overlay stays null, so the same name does not count as cached and the
    // next call tries the file again.
    m_overlayName = name;
    if (isBareName(name)) {
        if (auto bytes = readWholeFile(workFolder() + name + ".POL", kOverlayLimit)) {
            if (auto contents = parseOverlay(*bytes)) {
                // The parsed contents only view the file's bytes, which therefore have to live
                // until this call has made the metafile from them.
                m_overlay = SetEnhMetaFileBits(UINT(contents->emf.size()), contents->emf.data());
                if (m_overlay) {
                    header = contents->header;
                    return m_overlay;
                }
            }
        }
    }
    // The current form lets the user decide, and any answer but Yes cancels the job; the older
    // form only reports. Both return null, which drawOverlay passes on as 0.
    if (isCurrentForm(devmode)) {
        if (ShowPlayerText(IDS_OVERLAY_CONTINUE, IDS_PRINT_OVERLAY,
                           MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND) !=
            IDYES) {
            bCancelled = true;
        }
    } else {
        ShowPlayerMessage(nullptr, kMsgNoOverlay);
    }
    return nullptr;
}

// Returns 1 when this pass has nothing to draw, 0 when the overlay cannot be loaded, else the
// playback's result.
int PageCollection::drawOverlay(HDC hdc, UINT pass, const RECT& rect) {
    if (!(flOverlay & 2) || !devmode) {
        return 1;
    }
    const std::string name =
        currentForm ? szPrintOverlay : privText(*devmode, priv::kPrintOverlay, priv::kNameWidth);
    if (name.empty()) {
        return 1;
    }
    // Relies on place having run for this page, since placeZoom and placeNup are what set
    // bFullArea and rcFullArea.
    const bool fullSheet = (dwLayout == 0 || dwLayout == kLayoutZoom) && bFullArea &&
                           (reader.flPlayerFeatures & 0x400);
    bool inFront;
    if (!currentForm) {
        // In the older form bit 8 puts the overlay in front and bit 4 limits it to the first page.
        inFront = (flOverlay & 8) != 0;
        if ((flOverlay & 4) && nPage != 1) {
            return 1;
        }
    } else {
        inFront = wOverlayInFront == 1;
        if (!pageMatches(wOverlayPages, nPage)) {
            return 1;
        }
    }
    // Bit 8 of the pass marks the front pass. An overlay meant for the front is skipped with pass
    // 2 and drawn with pass 10.
    if (inFront != ((pass & 8) != 0)) {
        return 1;
    }
    // The current form takes the DC's first devmode for the name; the older form the page's.
    const DevmodeBytes& source = currentForm && firstDcDevmode ? *firstDcDevmode : *devmode;
    // loadOverlay reads the name from a devmode, so the collection's own name is put into a copy
    // and the source stays unchanged. Clearing the field first and copying one byte less than its
    // width keeps it terminated.
    DevmodeBytes named = source;
    if (currentForm) {
        std::memset(privAt(named, priv::kPrintOverlay), 0, priv::kNameWidth);
        std::memcpy(privAt(named, priv::kPrintOverlay), szPrintOverlay.data(),
                    std::min<std::size_t>(szPrintOverlay.size(), priv::kNameWidth - 1));
    }
    HENHMETAFILE emf = reader.loadOverlay(pass, named, overlayHeader);
    if (!emf) {
        return 0;
    }
    PaperGeometry g;
    const bool known = reader.paperGeometry(overlayHeader.wPaperSize, overlayHeader.wPaperWidth,
                                            overlayHeader.wPaperLength, overlayHeader.wOrientation,
                                            wResolution, g) != nullptr;
    RECT target = rect;
    if (fullSheet) {
        target = rcFullArea;
        if (known) {
            // A known paper is drawn at its own size from the top left corner instead of being
            // stretched over the sheet.
            target =
                RECT{rcFullArea.left, rcFullArea.top, rcFullArea.left + g.w, rcFullArea.top + g.h};
        }
    } else if (currentForm && (reader.flPlayerFeatures & 0x100) && known) {
        // The overlay's own paper is scaled like the page: at 50 percent, 4960 dots become 2480.
        target.right = rect.left + wScale2 * g.w / 100;
        target.bottom = rect.top + wScale2 * g.h / 100;
    }
    PagePlayParams params;
    params.clip = fullSheet ? nullptr : hrgnTarget;
    params.readerKind = reader.kind();
    params.scale = wScale2;
    params.rotated = bRotated;
    params.devmode = devmode;
    params.dcDevmode = dcDevmode.get();
    if (fullSheet) {
        SelectClipRgn(hdc, nullptr);
    }
    const int result = playPageThroughFilter(hdc, emf, target, params);
    // Puts back the collection's clip region, which the full-sheet case has removed, before
    // anything else is drawn.
    SelectClipRgn(hdc, hrgnClip);
    return result;
}

int createFolderPath(const std::string& path) {
    std::error_code ec;
    fs::create_directories(base::toNativePath(path), ec);
    // The error code decides, not the return value, because create_directories also returns false
    // for a folder that already exists.
    return ec ? 0 : 1;
}

// Returns 0 when there is no devmode or name, or the name dialog is cancelled; every other end
// returns 1, including those that showed an error message.
int PageCollection::makeOverlay() {
    if (!devmode) {
        return 0;
    }
    std::string name =
        currentForm ? szMakeOverlay : privText(*devmode, priv::kMakeOverlay, priv::kNameWidth);
    if (name.empty()) {
        return 0;
    }
    const bool ask = (reader.flags() & kJobFlagAskOverlayName) != 0;
    // With asking on, O_EXCL makes an existing file show up as EEXIST before anything is
    // overwritten; otherwise O_TRUNC replaces it without a question.
    bool exclusive = ask;
    // Creating the folder, agreeing to overwrite and choosing another name each lead to a new
    // attempt; the bound stops a folder that keeps being reported missing from looping forever.
    for (int round = 0; round < 64; ++round) {
        if (!isBareName(name)) {
            // Not a file name of the work folder: the user chooses another one.
            ShowPlayerMessage(nullptr, kMsgOverlayNotMade);
            return 1;
        }
        const std::string path = base::toNativePath(reader.workFolder() + name + ".POL");
        // O_NOFOLLOW makes the open fail if the final path component is a symbolic link, and mode
        // 0600 gives a new file to its owner alone.
        int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
        int fd = ::open(path.c_str(), flags, 0600);
        if (fd >= 0) {
            HENHMETAFILE emf = reader.getPage(nFirstPage + 1);
            std::vector<BYTE> bits;
            if (emf) {
                // The first call, without a buffer, returns the size needed; the second fetches
                // the bytes.
                bits.resize(GetEnhMetaFileBits(emf, 0, nullptr));
                GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
            }
            const DEVMODEA& pub = pubOf(*devmode);
            std::vector<BYTE> file =
                buildOverlay(osVersionCode(), WORD(pub.dmPaperSize), WORD(pub.dmPaperWidth),
                             WORD(pub.dmPaperLength), WORD(pub.dmOrientation), bits);
            bool ok = ftruncate(fd, 0) == 0;
            std::size_t done = 0;
            // A write may take fewer bytes than offered, so the loop goes on from what was done; a
            // result of zero or less ends it as a failure.
            while (ok && done < file.size()) {
                ssize_t n = ::write(fd, file.data() + done, file.size() - done);
                ok = n > 0;
                done += ok ? std::size_t(n) : 0;
            }
            ::close(fd);
            if (!ok) {
                ShowPlayerMessage(nullptr, kMsgOverlayNotMade);
            }
            return 1;
        }
        // Saved at once, since later calls may change errno.
        const int error = errno;
        if (error == ENOENT) {
            if (!createFolderPath(reader.workFolder())) {
                ShowPlayerMessage(nullptr, kMsgOverlayNotMade);
                return 1;
            }
            continue;
        }
        if (error == EEXIST && ask) {
            int answer = currentForm ? ShowPlayerText(IDS_OVERLAY_EXISTS_NAMED, IDS_MAKE_OVERLAY,
                                                      MB_YESNO | MB_ICONEXCLAMATION |
                                                          MB_DEFBUTTON2 | MB_SETFOREGROUND,
                                                      name)
                                     : ShowPlayerMessage(nullptr, kMsgOverlayExists);
            // Only a Yes lifts the exclusive open, and for the same name. After a renaming it
            // still holds, so a new name that is also taken brings the question again.
            if (answer == IDYES) {
                exclusive = false;
                continue;
            }
            std::string renamed = name;
            if (askOverlayName(renamed) != IDOK) {
                return 0;
            }
            name = renamed.substr(0, 63);
            if (currentForm) {
                szMakeOverlay = name;
            }
            continue;
        }
        ShowPlayerMessage(nullptr, kMsgOverlayNotMade);
        return 1;
    }
    ShowPlayerMessage(nullptr, kMsgOverlayNotMade);
    return 1;
}

} // namespace orvia::emfplay
