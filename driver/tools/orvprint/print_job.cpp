// Printing through a printer DC of the graphics layer, which hands the pages to the printer's
// driver.
#include "driver/tools/orvprint/print_job.h"

#include "driver/include/drvdevmode.h"
#include "driver/include/watermark_record.h"
#include "platform/base/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/devmode.h"
#include "platform/spool/job_log.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

namespace orvia::orvprint {

namespace {

// Each print function works out its number of pages and hands draw a callback that paints one
// page. draw owns the job: it gets the settings from buildDevmode, opens the printer DC, runs the
// pages between StartDoc and EndDoc, and then lets waitForDevice follow the job in the queue.
// Bitmap pages come through an ImageSource, band by band, so that a PBM file can be read while it
// prints. Failures go to the error stream and come back as exit status 1, while buildDevmode and
// the PBM functions pass their reason back as a string.
constexpr int ESC_SETJOBINFO = 32762;
constexpr int ESC_SETDEPTCODE = 32758;

// What the spooler says of our job: still queued (with its status), gone, or nothing this time
// (the spooler did not answer).
struct QueuedJob {
    enum class State { Queued, Gone, Unknown } state{State::Unknown};
    DWORD status{0};
};

// Asks twice, first for the size and then for the data. If the job's record grows in between, the
// second call fails and the answer is Unknown, which makes waitForDevice ask again.
QueuedJob queuedJobStatus(HANDLE printer, DWORD jobId, const std::string& document) {
    auto failed = [] {
        // Only "no such job" means the job has left the queue.
        return QueuedJob{GetLastError() == DWORD(ERROR_INVALID_PARAMETER)
                             ? QueuedJob::State::Gone
                             : QueuedJob::State::Unknown};
    };
    DWORD needed = 0;
    // This call is expected to fail for want of a buffer, and sets needed as it does. A failure
    // that leaves needed at 0 is a real one.
    if (!GetJob(printer, jobId, 1, nullptr, 0, &needed) && needed == 0) {
        return failed();
    }
    std::vector<BYTE> buffer(needed);
    if (!GetJob(printer, jobId, 1, buffer.data(), needed, &needed)) {
        return failed();
    }
    const auto* job = reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
    if (!job->pDocument || document != job->pDocument) {
        return {QueuedJob::State::Gone}; // another job under that number: ours has gone
    }
    return {QueuedJob::State::Queued, job->Status};
}

// The spooler tried to open the port for our job and could not: the job waits for the device.
bool portDidNotOpen(const Options& o, DWORD jobId) {
    for (const auto& e : spool::readJobLog()) {
        // The log can hold entries of other jobs, so printer and document must match as well as
        // the job number.
        if (e.job == jobId && e.outcome == "retry" && e.printer == o.printer &&
            e.document == o.document) {
            return true;
        }
    }
    return false;
}

// A job the device does not take stays in the queue: waiting for the device, or held with an
// error until it is resumed or deleted. Say so rather than end as if it had printed. A job
// still on its way when the bound passes is left to the spooler, and said so too.
int waitForDevice(const Options& o, DWORD jobId) {
    HANDLE printer = nullptr;
    // The job has been handed over by now, but nothing can be said about its fate, so this counts
    // as a failure.
    if (!OpenPrinter(o.printer.c_str(), &printer, nullptr)) {
        std::fprintf(stderr,
                     "orvprint: job %u was handed to the printer \"%s\", which cannot be "
                     "asked about it (error %u)\n",
                     unsigned(jobId), o.printer.c_str(), unsigned(GetLastError()));
        return 1;
    }
    int result = 0;
    // The steady clock keeps the bound right when the system time is changed. The bound is tested
    // after the query, so even a wait of 0 seconds asks once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.waitSeconds);
    for (;;) {
        auto job = queuedJobStatus(printer, jobId, o.document);
        // Leaving the queue counts as success, whether the job was printed or deleted; result
        // stays 0.
        if (job.state == QueuedJob::State::Gone ||
            (job.state == QueuedJob::State::Queued &&
             (job.status & (JOB_STATUS_PRINTED | JOB_STATUS_DELETED)))) {
            break;
        }
        if (job.state == QueuedJob::State::Unknown) {
            // The spooler did not answer this time: ask again until the bound.
            if (std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr,
                             "orvprint: the spooler does not say what became of job %u on the "
                             "printer \"%s\"\n",
                             unsigned(jobId), o.printer.c_str());
                result = 1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // Tested before the job log, because the two cases need different messages: a job in error
        // stays held until somebody acts, whereas a job with a retry entry goes out by itself once
        // the device answers.
        if (job.status & JOB_STATUS_ERROR) {
            std::fprintf(stderr,
                         "orvprint: the printer \"%s\" does not answer: job %u is held until "
                         "it is resumed or deleted\n",
                         o.printer.c_str(), unsigned(jobId));
            result = 1;
            break;
        }
        if (portDidNotOpen(o, jobId)) {
            std::fprintf(stderr,
                         "orvprint: the printer \"%s\" does not answer: job %u is held in its "
                         "queue and sent when the device answers\n",
                         o.printer.c_str(), unsigned(jobId));
            result = 1;
            break;
        }
        // A job that is still queued without an error is reported, but result stays 0: it is late,
        // not failed.
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "orvprint: job %u is still waiting for the printer \"%s\"\n",
                         unsigned(jobId), o.printer.c_str());
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The breaks out of the loop all lead here, so the handle is closed whatever the outcome.
    ClosePrinter(printer);
    return result;
}

// Runs one job of the given number of pages. The callback gets the DC and the page index from 0,
// between StartPage and EndPage. It returns nothing, so a caller whose page can fail has to keep
// its own flag, as printImages does.
int draw(const Options& o, int pages, const std::function<void(HDC, int)>& page) {
    std::string problem;
    std::vector<BYTE> dm = buildDevmode(o, &problem);
    if (dm.empty()) {
        std::fprintf(stderr, "orvprint: %s\n", problem.c_str());
        return 1;
    }
    HDC dc = CreateDC("WINSPOOL", o.printer.c_str(), nullptr,
                      reinterpret_cast<const DEVMODEA*>(dm.data()));
    if (!dc) {
        DWORD error = GetLastError();
        if (error == DWORD(ERROR_INVALID_PRINTER_NAME)) {
            std::fprintf(stderr, "orvprint: there is no printer \"%s\"\n", o.printer.c_str());
        } else {
            std::fprintf(stderr, "orvprint: printer \"%s\" cannot be opened (error %u)\n",
                         o.printer.c_str(), unsigned(error));
        }
        return 1;
    }
    // A null output name sends the job to the printer's port. The strings belong to the options,
    // which outlive the call.
    DOCINFO di{sizeof(DOCINFO), o.document.c_str(), o.output.empty() ? nullptr : o.output.c_str(),
               nullptr, 0};
    int jobId = StartDoc(dc, &di);
    if (jobId <= 0) {
        std::fprintf(stderr, "orvprint: the job cannot start (error %u)\n",
                     unsigned(GetLastError()));
        DeleteDC(dc);
        return 1;
    }
    // Sent after StartDoc, so that there is a job to apply to, and before the first page. The size
    // member repeats the size of the structure: 4 + 4 + 84 + 32 = 124 bytes.
    if (!o.jobName.empty() || !o.userName.empty()) {
        struct {
            DWORD size;
            DWORD flags;
            char name[84];
            char user[32];
        } info{124, 0, {}, {}};
        // The structure starts zeroed and the last byte is never written, so the text stays
        // terminated. Longer names are cut to 83 and 31 characters.
        std::strncpy(info.name, o.jobName.c_str(), sizeof info.name - 1);
        std::strncpy(info.user, o.userName.c_str(), sizeof info.user - 1);
        ExtEscape(dc, ESC_SETJOBINFO, sizeof info, reinterpret_cast<LPCSTR>(&info), 0, nullptr);
    }
    if (!o.department.empty()) {
        struct {
            DWORD size;
            DWORD flags;
            char id[32];
        } dept{40, 0, {}};
        // As with the job names, the last byte stays zero, so at most 31 characters of the id are
        // sent.
        std::strncpy(dept.id, o.department.c_str(), sizeof dept.id - 1);
        ExtEscape(dc, ESC_SETDEPTCODE, sizeof dept, reinterpret_cast<LPCSTR>(&dept), 0, nullptr);
    }
    int result = 0;
    for (int i = 0; i < pages; ++i) {
        if (StartPage(dc) <= 0) {
            std::fprintf(stderr, "orvprint: page %d cannot start\n", i + 1);
            result = 1;
            break;
        }
        page(dc, i);
        if (EndPage(dc) <= 0) {
            std::fprintf(stderr, "orvprint: page %d failed\n", i + 1);
            result = 1;
            break;
        }
    }
    // The document is ended even after a failed page. Its own failure is reported when nothing
    // else was, so one fault gives one message.
    if (EndDoc(dc) <= 0 && result == 0) {
        std::fprintf(stderr, "orvprint: the job did not end well\n");
        result = 1;
    }
    DeleteDC(dc);
    // A job that failed here has had its message already and is not waited for.
    if (result == 0) {
        result = waitForDevice(o, DWORD(jobId));
    }
    return result;
}

} // namespace

// Opening is not checked here. A file that cannot be opened looks like one at its end, so readPbm
// and countPbmPages report that it holds no image.
PbmReader::PbmReader(const std::string& path) : m_in(path, std::ios::binary) {}

// Skips blanks and '#' comments, then reads one word of at most 16 characters. The character that
// ends the word stays in the stream; header relies on that to find where the pixel data begins.
bool PbmReader::token(std::string& tok) {
    int c = m_in.peek();
    while (c != EOF) {
        if (c == '#') {
            // Stops in front of the newline, which the blank branch then takes.
            while (c != EOF && c != '\n')
                c = (m_in.get(), m_in.peek());
        } else if (std::isspace(c)) {
            c = (m_in.get(), m_in.peek());
        } else {
            break;
        }
    }
    tok.clear();
    while (c != EOF && !std::isspace(c) && c != '#' && tok.size() < 16) {
        tok += char(m_in.get());
        c = m_in.peek();
    }
    return !tok.empty();
}

// False has two meanings: with error untouched the file ended cleanly, with error set the header
// is bad. Callers therefore clear error before the first call. m_rowsLeft is reset first, so after
// a failed header rows refuses to read.
bool PbmReader::header(int& width, int& height, std::string* error) {
    m_rowsLeft = 0;
    int c = m_in.peek();
    while (c != EOF && std::isspace(c))
        c = (m_in.get(), m_in.peek());
    if (c == EOF)
        return false;
    std::string magic, w, h;
    if (!token(magic) || (magic != "P4" && magic != "P1") || !token(w) || !token(h)) {
        *error = "not a PBM image";
        return false;
    }
    // atoi gives 0 for a word that is no number, and the range check below turns that down.
    width = std::atoi(w.c_str());
    height = std::atoi(h.c_str());
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        *error = "PBM size out of range";
        return false;
    }
    m_plain = magic == "P1";
    // Exactly one byte may be skipped: the packed data follows at once, and a pixel byte can have
    // the same value as a blank. The plain form needs no such care, as rows skips whatever is not
    // a digit 0 or 1.
    if (!m_plain)
        m_in.get(); // the one blank after the height
    m_width = width;
    m_rowsLeft = height;
    return true;
}

// Reads the next count rows of the current image, top down, into rows that lie stride bytes apart.
// stride must be at least the packed width; bytes beyond that are left as they were.
bool PbmReader::rows(std::uint8_t* out, std::size_t stride, int count, std::string* error) {
    // Also catches a call without a successful header, when m_rowsLeft is 0.
    if (count > m_rowsLeft) {
        *error = "PBM data cut short";
        return false;
    }
    // Rows are packed to whole bytes: a width of 10 takes 2.
    const std::size_t bytes = std::size_t(m_width + 7) / 8;
    for (int y = 0; y < count; ++y, out += stride) {
        if (!m_plain) {
            if (!m_in.read(reinterpret_cast<char*>(out), std::streamsize(bytes))) {
                *error = "PBM data cut short";
                return false;
            }
            continue;
        }
        // The bits are OR-ed in below, so what an earlier band left in the buffer has to be
        // cleared.
        std::memset(out, 0, bytes);
        for (int x = 0; x < m_width; ++x) {
            // Anything but 0 and 1 is skipped, so the digits may be run together or spread over
            // blanks and lines.
            int v = m_in.get();
            while (v != EOF && v != '0' && v != '1')
                v = m_in.get();
            if (v == EOF) {
                *error = "PBM data cut short";
                return false;
            }
            // The leftmost pixel is the highest bit, as in the packed form: x = 10 sets 0x20 in
            // byte 1.
            if (v == '1')
                out[x / 8] |= BYTE(0x80 >> (x % 8));
        }
    }
    m_rowsLeft -= count;
    return true;
}

// Reads one whole image with tightly packed rows. As with header, false with an empty error means
// there are no more images.
bool PbmReader::next(Bilevel& b, std::string* error) {
    if (!header(b.width, b.height, error))
        return false;
    const std::size_t stride = std::size_t(b.width + 7) / 8;
    b.bits.assign(stride * std::size_t(b.height), 0);
    return rows(b.bits.data(), stride, b.height, error);
}

std::vector<Bilevel> readPbm(const std::string& path, std::string* error) {
    PbmReader reader(path);
    std::vector<Bilevel> out;
    Bilevel b;
    error->clear();
    // b is moved from and used again; that works because next sets its size and refills its bits
    // before they are read.
    while (reader.next(b, error))
        out.push_back(std::move(b));
    // One bad image discards the good ones before it, so a damaged file is not printed in part.
    if (!error->empty())
        return {};
    if (out.empty())
        *error = "no image in the file";
    return out;
}

int countPbmPages(const std::string& path, std::string* error) {
    PbmReader reader(path);
    int pages = 0;
    error->clear();
    // Row by row: checking a file holds no more than a row of it.
    std::vector<std::uint8_t> row;
    // The page is counted after its last row has been read, so a file that is cut short gives 0
    // and the reason, never a partial count.
    for (int width = 0, height = 0; reader.header(width, height, error); ++pages) {
        row.resize(std::size_t(width + 7) / 8);
        for (int y = 0; y < height; ++y) {
            if (!reader.rows(row.data(), row.size(), 1, error))
                return 0;
        }
    }
    if (!error->empty())
        return 0;
    if (pages == 0)
        *error = "no image in the file";
    return pages;
}

namespace {

// The settings as the printer's driver completes them (DocumentProperties merging them into
// the printer's defaults, as an application's changes are): among others, the driver decides
// there whether the job is recorded for its player. Empty when the driver keeps no settings
// of its own beyond the public part; empty with the reason when it cannot be asked.
std::vector<BYTE> mergedByDriver(HANDLE printer, const std::string& name,
                                 const std::vector<BYTE>& dm, std::string* problem) {
    // With mode 0 and no buffers the call returns the size the driver needs. A size below that of
    // our settings means the driver has no private part like ours; the empty result without a
    // problem tells buildDevmode so.
    const LONG size =
        DocumentProperties(nullptr, printer, const_cast<LPSTR>(name.c_str()), nullptr, nullptr, 0);
    if (size >= 0 && size < LONG(dm.size())) {
        return {};
    }
    // A negative size is an error. It is raised to 0 so that the vector can be made, and the test
    // below then skips the second call and reports it.
    std::vector<BYTE> merged(std::size_t(std::max<LONG>(size, 0)), 0);
    std::vector<BYTE> in = dm;
    if (size < 0 || DocumentProperties(nullptr, printer, const_cast<LPSTR>(name.c_str()),
                                       reinterpret_cast<DEVMODEA*>(merged.data()),
                                       reinterpret_cast<DEVMODEA*>(in.data()),
                                       DM_IN_BUFFER | DM_OUT_BUFFER) < 0) {
        *problem = "the driver of printer \"" + name +
                   "\" cannot be asked for its settings (error " + std::to_string(GetLastError()) +
                   ")";
        return {};
    }
    return merged;
}

// The driver keeps only what the printer can do: a layout, overlay or watermark that it
// dropped, or a job it would not hand to its player, would print as plain pages.
std::string refusedSetting(const Options& o, const DRVPRIVATE& asked, const DRVPRIVATE& merged) {
    // An empty name was not asked for and so cannot be refused. The comparison is bounded by the
    // field, because a name of 64 characters or more leaves no terminator in it.
    auto keptName = [](const char(&field)[64], const std::string& name) {
        return name.empty() || std::strncmp(field, name.c_str(), sizeof field) == 0;
    };
    if (!keptName(merged.szOverlayName, o.overlay) ||
        !keptName(merged.szOverlayFile, o.makeOverlay)) {
        return "the overlay name \"" + (o.overlay.empty() ? o.makeOverlay : o.overlay) +
               "\" is not one the driver takes (at most 63 characters, none of \\ / * ? : . ; "
               "\" < > |)";
    }
    // Judged by the settings sent to the driver, not by the options, so a layout stored as the
    // printer's own default is checked too.
    const bool layout = asked.wLayout != 0;
    const bool watermark = (asked.dwWatermarkFlags & 2) != 0;
    const bool overlay = (asked.dwOverlayFlags & 3) != 0;
    const char* what = nullptr;
    // The layout must come back unchanged, and the job must also be marked for recording, without
    // which the player would never get to lay it out. Watermarks and overlays below need the same
    // mark.
    if (layout && (merged.wLayout != asked.wLayout || !(merged.dwJobFlags & DRVJOB_RECORD_EMF))) {
        what = o.booklet ? "booklets" : o.poster > 1 ? "posters" : "several pages per sheet";
    } else if (watermark &&
               (!(merged.dwWatermarkFlags & 2) || !(merged.dwJobFlags & DRVJOB_RECORD_EMF))) {
        what = "watermarks";
    } else if (overlay &&
               (!(merged.dwOverlayFlags & 3) || !(merged.dwJobFlags & DRVJOB_RECORD_EMF))) {
        what = "overlays";
    }
    return what ? std::string("the printer's driver does not offer ") + what : std::string();
}

// The record the player draws: the text in bold 48-point black, level, across the middle of
// every page, behind what the page draws.
void setWatermark(DRVPRIVATE& priv, const std::string& text) {
    // Starts zeroed, so members not set here are 0 and the bounded copies below end in a
    // terminator. A longer text is cut.
    WATERMARKRECORD w{};
    w.version = 1;
    w.size = sizeof w;
    std::strncpy(w.name, text.c_str(), sizeof w.name - 1);
    std::strncpy(w.text, text.c_str(), sizeof w.text - 1);
    w.font.lfWeight = 700;
    w.font.lfCharSet = 1; // the system's default character set
    std::strncpy(w.font.lfFaceName, "Arial", sizeof w.font.lfFaceName - 1);
    w.points = 48;
    w.colour = 0;
    // The record is copied over the private field as raw bytes, so a size change on either side
    // must stop the build.
    static_assert(sizeof w == sizeof priv.Watermark);
    std::memcpy(priv.Watermark, &w, sizeof w);
    // The same bit that refusedSetting looks for in the driver's answer.
    priv.dwWatermarkFlags |= 2;
}

} // namespace

// Works in four steps: fetch the printer's own settings, lay the options over them, let the driver
// merge the result, and check that it dropped nothing that was asked for. An empty result comes
// with the reason in problem; otherwise the bytes are ready for CreateDC.
std::vector<BYTE> buildDevmode(const Options& o, std::string* problem) {
    problem->clear();
    HANDLE printer = nullptr;
    if (!OpenPrinter(o.printer.c_str(), &printer, nullptr)) {
        *problem = "there is no printer \"" + o.printer + "\"";
        return {};
    }
    std::vector<BYTE> dm;
    LONG size = DocumentProperties(nullptr, printer, const_cast<LPSTR>(o.printer.c_str()), nullptr,
                                   nullptr, 0);
    // A smaller answer could not fill the public part that is copied out below, so it is treated
    // like a failed call.
    if (size >= LONG(sizeof(DEVMODEA))) {
        dm.resize(std::size_t(size));
        if (DocumentProperties(nullptr, printer, const_cast<LPSTR>(o.printer.c_str()),
                               reinterpret_cast<DEVMODEA*>(dm.data()), nullptr,
                               DM_OUT_BUFFER) < 0) {
            dm.clear();
        }
    }
    if (dm.empty()) {
        *problem = "the driver of printer \"" + o.printer +
                   "\" cannot be asked for its settings (error " + std::to_string(GetLastError()) +
                   ")";
        // Closed after the message is made, since closing could change the last error that the
        // message quotes.
        ClosePrinter(printer);
        return {};
    }
    // The driver's private part follows the public one; a printer without a stored one gets a
    // fresh part that the driver completes from the model.
    DEVMODEA pub{};
    DRVPRIVATE priv{};
    std::memcpy(&pub, dm.data(), sizeof pub);
    // The private part is taken over only if both sizes match our structures exactly. Otherwise
    // priv stays zero and gets fresh values through the signature test below.
    if (pub.dmSize == sizeof(DEVMODEA) && pub.dmDriverExtra == sizeof(DRVPRIVATE) &&
        dm.size() >= sizeof pub + sizeof priv) {
        std::memcpy(&priv, dm.data() + sizeof pub, sizeof priv);
    }
    if (priv.dwSignature == 0) {
        priv.dwSignature = DRVPRIVATE_SIGNATURE;
        priv.dwPrivVersion = DRVPRIVATE_VERSION64;
        priv.wQuality = 2;
    }
    // The sizes are set anew because the buffer built below consists of exactly these two
    // structures, whatever the driver returned.
    pub.dmSpecVersion = DM_SPECVERSION;
    pub.dmSize = sizeof(DEVMODEA);
    pub.dmDriverExtra = sizeof(DRVPRIVATE);
    // The field bits tell the driver which members to heed; a member without its bit may be
    // ignored.
    pub.dmFields |= DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_DUPLEX;
    pub.dmOrientation = SHORT(o.orientation);
    pub.dmCopies = SHORT(o.copies);
    pub.dmCollate = o.collate ? 1 : 0;
    pub.dmDuplex = SHORT(o.duplex);
    if (pub.dmScale == 0) {
        pub.dmScale = 100;
    }
    // The option comes first, then the printer's own paper, and A4 when neither names one.
    if (o.paper > 0) {
        pub.dmFields |= DM_PAPERSIZE;
        pub.dmPaperSize = SHORT(o.paper);
    } else if (pub.dmPaperSize == 0) {
        pub.dmFields |= DM_PAPERSIZE;
        pub.dmPaperSize = DMPAPER_A4;
    }
    // A positive print quality is a resolution in dots per inch. Without the option the printer's
    // own value stays.
    if (o.resolution > 0) {
        pub.dmFields |= DM_PRINTQUALITY;
        pub.dmPrintQuality = SHORT(o.resolution);
    }
    if (o.quality > 0) {
        priv.wQuality = WORD(o.quality);
    }
    priv.wGraphicsMode = o.raster ? 1 : 0;
    priv.wTonerSave = o.tonerSave ? 1 : 0;
    // strncpy fills the rest with zeros, so a department left over from the stored settings is
    // blanked when none is given.
    std::strncpy(priv.szDeptId, o.department.c_str(), sizeof priv.szDeptId - 1);
    if (!o.department.empty()) {
        priv.bDeptFlags |= 1;
    }
    // One layout at a time; options that do not choose one leave the printer's own.
    if (o.pagesPerSheet > 1) {
        priv.wLayout = 1;
        // Just the count is passed on; arranging the pages on the sheet is left to the driver's
        // player.
        priv.wNupPages = WORD(o.pagesPerSheet);
    } else if (o.booklet) {
        // A booklet's sheets are folded on the short edge, so both sides turn on it.
        priv.wLayout = 2;
        // A binding stored with the printer is kept; 1 is the choice when there is none.
        if (priv.wBookletBinding == 0) {
            priv.wBookletBinding = 1;
        }
        // Overrides the duplex option, so it has to come after dmDuplex was set from it above.
        pub.dmDuplex = 3;
    } else if (o.poster > 1) {
        priv.wLayout = 4;
        // The same number both ways: a poster of 3 spreads each page over 3 x 3 = 9 sheets.
        priv.wPosterColumns = WORD(o.poster);
        priv.wPosterRows = WORD(o.poster);
    }
    if (!o.watermark.empty()) {
        setWatermark(priv, o.watermark);
    }
    if (!o.overlay.empty()) {
        // Bit 2 prints an overlay and bit 1 makes one; refusedSetting tests both together with the
        // mask 3.
        priv.dwOverlayFlags |= 2;
        // A name that fills the field has no terminator: the driver drops it, and says so.
        std::memset(priv.szOverlayName, 0, sizeof priv.szOverlayName);
        std::memcpy(priv.szOverlayName, o.overlay.data(),
                    std::min(o.overlay.size(), sizeof priv.szOverlayName));
    }
    if (!o.makeOverlay.empty()) {
        priv.dwOverlayFlags |= 1;
        std::memset(priv.szOverlayFile, 0, sizeof priv.szOverlayFile);
        // Copied without a terminator on purpose, as for the name above: 64 characters fill the
        // field, and a name that the driver then drops is reported by refusedSetting.
        std::memcpy(priv.szOverlayFile, o.makeOverlay.data(),
                    std::min(o.makeOverlay.size(), sizeof priv.szOverlayFile));
    }
    priv.wReverseOrder = o.reverse ? 1 : 0;
    std::vector<BYTE> out(sizeof pub + sizeof priv);
    std::memcpy(out.data(), &pub, sizeof pub);
    std::memcpy(out.data() + sizeof pub, &priv, sizeof priv);
    // The merge still needs the printer handle, so it is closed after this call.
    std::vector<BYTE> merged = mergedByDriver(printer, o.printer, out, problem);
    ClosePrinter(printer);
    if (!problem->empty()) {
        return {};
    }
    // A driver without settings of its own takes the public part as it stands and lays out
    // nothing.
    DRVPRIVATE kept{};
    // If the driver returned no private part, kept stays zero. Any layout, watermark or overlay
    // that was asked for then counts as refused, while a plain job goes on with the settings built
    // here.
    if (merged.size() >= sizeof pub + sizeof priv) {
        std::memcpy(&kept, merged.data() + sizeof pub, sizeof kept);
    } else {
        merged = out;
    }
    if (std::string refused = refusedSetting(o, priv, kept); !refused.empty()) {
        *problem = refused;
        return {};
    }
    return merged;
}

// Serves images held in memory through the same band interface as a file. begin chooses the page
// and goes back to its first row; rows then copies onward from there, so begin must come first.
// The callbacks hold references to locals, which is sound because printing ends before this
// function returns.
int printImages(const Options& o, const std::vector<Bilevel>& pages) {
    const Bilevel* current = nullptr;
    int next = 0;
    ImageSource source;
    source.begin = [&](int n, int& width, int& height) {
        current = &pages[std::size_t(n)];
        next = 0;
        width = current->width;
        height = current->height;
        return true;
    };
    source.rows = [&](std::uint8_t* out, std::size_t stride, int count) {
        // The stored rows are packed to bytes and the target rows to 4 bytes, so they are copied
        // one at a time.
        const std::size_t in = std::size_t(current->width + 7) / 8;
        for (int y = 0; y < count; ++y, ++next)
            std::memcpy(out + std::size_t(y) * stride, &current->bits[std::size_t(next) * in], in);
        return true;
    };
    return printImages(o, int(pages.size()), source);
}

// Calls begin once for each page, in page order, and then asks for the rows from top to bottom. A
// source that can only read forward, such as PbmReader, depends on this.
int printImages(const Options& o, int pages, const ImageSource& source) {
    bool unread = false;
    int result = draw(o, pages, [&](HDC dc, int n) {
        int width = 0, height = 0;
        if (!source.begin(n, width, height)) {
            // The callback cannot stop the job. The page ends blank, the job goes on, and the flag
            // turns the final status into 1.
            unread = true;
            return;
        }
        // A top-down 1-bit DIB: rows padded to 4 bytes, colour 0 white, 1 black (as PBM). It is
        // read and drawn in bands of scan lines, so that only a band of the image is held (a few
        // dozen kilobytes: the page itself is already in memory twice, here and in the driver).
        constexpr int kBandRows = 64;
        // Rounds up to whole 32-bit words: 100 pixels give 131 / 32 = 4 words, or 16 bytes.
        int stride = ((width + 31) / 32) * 4;
        // Zeroed once, because the sources leave the padding bytes alone. An image lower than a
        // band needs no more than its own rows.
        std::vector<BYTE> rows(std::size_t(stride) * std::size_t(std::min(height, kBandRows)), 0);
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        // A negative height marks the rows as running from top to bottom, the order in which the
        // source delivers them.
        h->biHeight = -height;
        h->biPlanes = 1;
        h->biBitCount = 1;
        auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
        colors[0] = {255, 255, 255, 0};
        colors[1] = {0, 0, 0, 0};
        for (int top = 0; top < height; top += kBandRows) {
            // The last band may be shorter: a height of 150 is drawn as 64, 64 and 22 rows.
            int count = std::min(kBandRows, height - top);
            if (!source.rows(rows.data(), std::size_t(stride), count)) {
                unread = true; // the rows below stay blank
                return;
            }
            // The header describes the whole image while the buffer holds one band; top and count
            // tell which scan lines these are. The target position therefore stays the same for
            // all bands.
            SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, UINT(top), UINT(count),
                              rows.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                              DIB_RGB_COLORS);
        }
    });
    if (unread) {
        std::fprintf(stderr,
                     "orvprint: a page could not be read; what was not read printed blank\n");
        return 1;
    }
    return result;
}

int printText(const Options& o, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        // Files with CR LF line ends would otherwise print the CR as a character.
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        lines.push_back(l);
    }
    // Measure the page once: lines per page at 10 points.
    HDC ic = CreateIC("WINSPOOL", o.printer.c_str(), nullptr, nullptr);
    // Without an information context the layout falls back on 300 dpi and 3300 dots, which is 11
    // inches.
    int dpi = ic ? GetDeviceCaps(ic, LOGPIXELSY) : 300;
    int height = ic ? GetDeviceCaps(ic, VERTRES) : 3300;
    if (ic) {
        DeleteDC(ic);
    }
    // Lines are 12 points apart. At 600 dpi that is 100 dots, and with margins of 300 a height of
    // 6600 gives 60 lines a page. The lower bounds of 1 prevent a division by zero and an empty
    // page.
    int lineHeight = std::max(1, dpi * 12 / 72);
    int margin = dpi / 2;
    int perPage = std::max(1, (height - 2 * margin) / lineHeight);
    // Rounded up, so 61 lines at 60 a page make 2 pages. An empty text still prints one blank
    // page.
    int pages =
        std::max<int>(1, int((lines.size() + std::size_t(perPage) - 1) / std::size_t(perPage)));
    return draw(o, pages, [&](HDC dc, int n) {
        // A negative height asks for the size of the characters rather than of the line: 10 points
        // at 600 dpi are 83 dots.
        HFONT font =
            CreateFont(-dpi * 10 / 72, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x31, "Courier New");
        HGDIOBJ old = SelectObject(dc, font);
        for (int i = 0; i < perPage; ++i) {
            std::size_t k = std::size_t(n) * std::size_t(perPage) + std::size_t(i);
            if (k >= lines.size()) {
                break;
            }
            TextOut(dc, margin, margin + i * lineHeight, lines[k].c_str(), int(lines[k].size()));
        }
        // The font must be out of the DC before it is deleted.
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

// Everything is placed in fractions of the resolution, so the page looks alike at any dpi: the
// frame is a quarter inch in from the edges, the hatched box 2 inches by 1.
int printTestPage(const Options& o) {
    return draw(o, 1, [&](HDC dc, int) {
        int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
        int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        // Without a brush the rectangle is an outline and does not fill the page.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, dpi / 4, dpi / 4, w - dpi / 4, h - dpi / 4);
        MoveToEx(dc, dpi / 4, dpi / 4, nullptr);
        LineTo(dc, w - dpi / 4, h - dpi / 4);
        SelectObject(dc, oldBrush);
        HBRUSH gray = CreateHatchBrush(HS_DIAGCROSS, 0);
        RECT r{dpi, dpi * 2, dpi * 3, dpi * 3};
        FillRect(dc, &r, gray);
        DeleteObject(gray);
        HFONT font = CreateFont(-dpi * 24 / 72, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0x22, "Arial");
        HGDIOBJ old = SelectObject(dc, font);
        const char* title = "orvprint test page";
        TextOut(dc, dpi, dpi, title, int(std::strlen(title)));
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

// Puts text, a grey picture and vector shapes on the same page. Each page repeats the picture and
// the shapes, and the text runs on in steps of 30 lines, a fixed number so that the drawing below
// always starts at the same place.
int printMixed(const Options& o, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    constexpr int kLines = 30;
    const int pages = std::max<int>(1, int((lines.size() + kLines - 1) / kLines));
    const std::vector<std::uint8_t> picture = mixedImage();
    // An 8-bit grey DIB, rows padded to 4 bytes, top-down.
    const int stride = (kMixedImageWidth + 3) / 4 * 4;
    // Rows and header are made once, before the job, and shared by the pages. The image supplies
    // one byte a pixel without padding, hence the copy row by row.
    std::vector<BYTE> rows(std::size_t(stride) * kMixedImageHeight, 0);
    for (int y = 0; y < kMixedImageHeight; ++y) {
        std::memcpy(&rows[std::size_t(y) * std::size_t(stride)],
                    &picture[std::size_t(y) * kMixedImageWidth], kMixedImageWidth);
    }
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kMixedImageWidth;
    h->biHeight = -kMixedImageHeight;
    h->biPlanes = 1;
    h->biBitCount = 8;
    h->biClrUsed = 256;
    auto* colors = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i) {
        // Entry i is the grey i, so a pixel's value is its brightness: 0 is black and 255 white.
        colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    return draw(o, pages, [&](HDC dc, int n) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        const int lineHeight = dpi * 12 / 72, margin = dpi / 2;
        HFONT font =
            CreateFont(-dpi * 10 / 72, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x31, "Courier New");
        HGDIOBJ old = SelectObject(dc, font);
        for (int i = 0; i < kLines; ++i) {
            std::size_t k = std::size_t(n) * kLines + std::size_t(i);
            // On the last page the text may run out early; the picture keeps its place all the
            // same.
            if (k < lines.size()) {
                TextOut(dc, margin, margin + i * lineHeight, lines[k].c_str(),
                        int(lines[k].size()));
            }
        }
        SelectObject(dc, old);
        DeleteObject(font);
        // The picture, four times its size, under the text.
        const int top = margin + kLines * lineHeight + dpi / 4;
        // The picture starts a quarter inch below the room for 30 lines: at 600 dpi that is 300 +
        // 3000 + 150 = 3450 dots down.
        StretchDIBits(dc, margin, top, 4 * kMixedImageWidth, 4 * kMixedImageHeight, 0, 0,
                      kMixedImageWidth, kMixedImageHeight, rows.data(),
                      reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
        // Shapes below it: outlines, a filled ellipse and a star, and lines.
        const int y0 = top + 4 * kMixedImageHeight + dpi / 4;
        // A hundredth of an inch, 6 dots at 600 dpi. Below 100 dpi this comes to 0, which GDI
        // draws one pixel wide.
        HPEN pen = CreatePen(PS_SOLID, dpi / 100, 0);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, margin, y0, margin + dpi * 2, y0 + dpi);
        // Replaces the empty brush, and stays selected for the star. oldBrush still holds the DC's
        // first brush, so one restore at the end is enough.
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
        Ellipse(dc, margin + dpi * 5 / 2, y0, margin + dpi * 9 / 2, y0 + dpi);
        const int cx = margin + dpi * 6, cy = y0 + dpi / 2, r = dpi / 2;
        POINT star[5];
        for (int k = 0; k < 5; ++k) {
            // Starts at the top and steps by 144 degrees, two fifths of the circle, so each edge
            // skips a corner and the five points form a star rather than a pentagon.
            double a = -M_PI / 2 + k * 4 * M_PI / 5;
            star[k] = {cx + int(r * std::cos(a)), cy + int(r * std::sin(a))};
        }
        Polygon(dc, star, 5);
        for (int k = 0; k < 10; ++k) {
            // The ten lines start a quarter inch below the shapes and lie a twentieth of an inch
            // apart, 30 dots at 600 dpi.
            MoveToEx(dc, margin, y0 + dpi * 5 / 4 + k * dpi / 20, nullptr);
            LineTo(dc, margin + dpi * 7, y0 + dpi * 5 / 4 + k * dpi / 20);
        }
        // The DC's own brush and pen go back in before the pen is deleted. The stock brushes are
        // not ours to delete.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    });
}

} // namespace orvia::orvprint
