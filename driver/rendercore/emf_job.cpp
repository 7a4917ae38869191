// The work files of a recorded job: folders, the job file, captured fonts and their removal.
#include "driver/rendercore/emf_job.h"

#include "driver/include/emfjob.h"
#include "driver/rendercore/emf_writer.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/sysroot.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace orvia::rendercore::emf {

namespace fs = std::filesystem;

namespace {

// Builds the folders, file names and records that a recorded print job keeps on disk, and clears
// them away again. The path helpers derive names from p.emf.spoolFolder and p.dwJobId, so both
// must be set before any file of a job is created, opened or deleted. createJobFile reserves a
// number and writes the header, devmode and start records, writeJobPage adds two records for a
// page, and finishJobFile adds the end record, fills in the page count and closes the handle.
// Failed job file writes leave their code in p.emf.dwFileError, and a null p.emf.hJobFile means
// that no job file is open.
std::string format(const char* f, const std::string& folder, DWORD a, DWORD b = 0) {
    char buf[600];
    // Both numbers are passed whatever the format uses, since surplus arguments are ignored. A
    // result over 599 characters is cut to fit the buffer.
    std::snprintf(buf, sizeof buf, f, folder.c_str(), unsigned(a), unsigned(b));
    return buf;
}

// A write counts only when the full size arrived. A short write can succeed without setting an
// error, so callers that report a code fall back to ERROR_DISK_FULL when GetLastError gives 0.
bool writeAll(HANDLE h, const void* data, std::size_t size) {
    DWORD put = 0;
    return WriteFile(h, data, DWORD(size), &put, nullptr) && put == size;
}

// Header and data are joined first and go out in one write. The size field counts the 8 header
// bytes: a 12-byte payload is stored as 20, an empty one as 8.
bool appendRecord(PDEV& p, DWORD type, const std::vector<BYTE>& data) {
    EMFJOBRECORD r{type, DWORD(8 + data.size())};
    std::vector<BYTE> rec(sizeof r + data.size());
    std::memcpy(rec.data(), &r, sizeof r);
    if (!data.empty()) {
        std::memcpy(rec.data() + sizeof r, data.data(), data.size());
    }
    if (!writeAll(p.emf.hJobFile, rec.data(), rec.size())) {
        DWORD e = GetLastError();
        p.emf.dwFileError = e ? e : ERROR_DISK_FULL;
        return false;
    }
    return true;
}

// A text of the job file: ANSI, at most 259 bytes and the terminator, cut at a whole character.
std::string jobText(const std::u16string& s) {
    std::string a = base::utf16ToUtf8(s);
    a.resize(base::truncatedUtf8Length(a, 259));
    return a;
}

// lstat does not follow links, so a symbolic link to a folder is refused. The mask 022 covers the
// write bits of group and others: mode 0755 passes, 0775 does not.
bool ownedPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

} // namespace

bool userWorkFolder(PDEV& p, std::string& out) {
    // Cleared first, so that a false return leaves no half-built path with the caller.
    out.clear();
    if (p.dataFile.empty() || (!p.hHelperModule && !p.hUiModule)) {
        return false;
    }
    std::string folder = (base::userProfileDirectory() / "AppData" / "LocalLow").string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    for (int item : {MDITEM_WORKFOLDER1, MDITEM_WORKFOLDER2, MDITEM_WORKFOLDER3}) {
        std::string part = textAt(queryInfo(p, item, 0, 1), 0, 256);
        // An empty item drops its level, so the folder may have fewer than three model levels.
        if (part.empty()) {
            continue;
        }
        // A model text names one folder level; separators or dot names would leave the folder.
        if (part == "." || part == ".." || part.find_first_of("/\\:") != std::string::npos) {
            return false;
        }
        folder += part;
        folder += '/';
    }
    if (folder.size() >= 260) {
        return false;
    }
    out = folder;
    return true;
}

bool makeDirectoryPath(const std::string& path) {
    std::string d = path;
    // With a trailing slash the last name would be empty and the parent cut off below would be the
    // same folder. A lone "/" is kept.
    while (d.size() > 1 && d.back() == '/') {
        d.pop_back();
    }
    if (d.size() >= 260 || d.empty()) {
        return false;
    }
    if (::mkdir(d.c_str(), 0700) == 0) {
        return true;
    }
    // An existing name is good enough if it is a folder; stat follows links here, unlike the check
    // in ownedPrivateFolder.
    if (errno == EEXIST) {
        struct stat st {};
        return ::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Only a missing parent can be cured by making more folders; any other error ends the attempt.
    if (errno != ENOENT) {
        return false;
    }
    std::size_t cut = d.find_last_of('/');
    // This ends the recursion near the root. For "/ab/x" the last slash is at 3, so "/ab" is not
    // created; for "/tmp/x" it is at 4 and "/tmp" may be.
    if (cut == std::string::npos || cut < 4) {
        return false;
    }
    // The parent must exist before the second mkdir. EEXIST is accepted because another process
    // may have made the folder since the first try.
    return makeDirectoryPath(d.substr(0, cut)) &&
           (::mkdir(d.c_str(), 0700) == 0 || errno == EEXIST);
}

// The folder name is appended directly, so userFolder must end with '/', as userWorkFolder leaves
// it. The result ends with '/' too.
bool prepareSpoolFolder(const std::string& userFolder, std::string& spoolFolder) {
    std::string w = userFolder + EMFJOB_SPOOL_DIR;
    // The result is not needed: ownedPrivateFolder judges what is there now, whether just made or
    // found.
    makeDirectoryPath(w);
    if (!ownedPrivateFolder(w)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    spoolFolder = w + '/';
    return true;
}

// The path follows dwJobId at the time of the call, which lets createJobFile move to another name
// just by raising the number.
std::string jobFilePath(const PDEV& p) {
    return format(EMFJOB_FILE_FORMAT, p.emf.spoolFolder, p.dwJobId);
}
std::string jobFolderPath(const PDEV& p) {
    return format(EMFJOB_FOLDER_FORMAT, p.emf.spoolFolder, p.dwJobId);
}
std::string pageFilePath(const PDEV& p, DWORD page) {
    return format(EMFJOB_PAGE_FORMAT, p.emf.spoolFolder, p.dwJobId, page);
}

std::vector<BYTE> ansiDevmode(const PDEV& p) {
    const DEVMODEW& w = p.devmode.pub;
    DEVMODEA a{};
    auto name = [](const WCHAR* src, BYTE* dst) {
        // The source need not be terminated within its 32 units, so the search stops there. At
        // most 31 bytes are copied into the zeroed structure, which keeps a terminator.
        std::u16string s(src, std::find(src, src + 32, u'\0'));
        std::string t = base::utf16ToUtf8(s);
        t.resize(base::truncatedUtf8Length(t, 31));
        std::memcpy(dst, t.data(), t.size());
    };
    name(w.dmDeviceName, reinterpret_cast<BYTE*>(a.dmDeviceName));
    // The fields between the two names have the same layout in both structures and are copied as
    // one block; the assertions below guard its size. The block carries the wide dmSize and
    // dmDriverExtra along, so both are set again afterwards.
    std::memcpy(&a.dmSpecVersion, &w.dmSpecVersion,
                offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
    name(w.dmFormName, reinterpret_cast<BYTE*>(a.dmFormName));
    std::memcpy(&a.dmLogPixels, &w.dmLogPixels, sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels));
    a.dmSize = WORD(sizeof(DEVMODEA));
    static_assert(offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion) == 38);
    static_assert(sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels) == 54);
    // The private part is capped at kPrivateBytes, so a larger dmDriverExtra cannot make the copy
    // read past it, and the stored count matches the bytes that follow.
    const std::size_t extra = std::min<std::size_t>(w.dmDriverExtra, kPrivateBytes);
    a.dmDriverExtra = WORD(extra);
    std::vector<BYTE> out(sizeof a + extra);
    std::memcpy(out.data(), &a, sizeof a);
    std::memcpy(out.data() + sizeof a, p.devmode.priv, extra);
    return out;
}

// The result is true in either case; a failed append shows only in p.emf.dwFileError.
bool writeJobDevmode(PDEV& p) {
    appendRecord(p, EMFJOB_REC_DEVMODE, ansiDevmode(p));
    return true;
}

bool createJobFile(PDEV& p, const std::string& printerName) {
    if (printerName.empty()) {
        return false;
    }
    p.dwJobId += EMFJOB_NUMBER_BASE;
    bool madeFolder = false;
    HANDLE h = INVALID_HANDLE_VALUE;
    // A number whose job file exists belongs to another job: the next one is tried.
    for (int tries = 0; tries < 100000; ++tries) {
        // CREATE_NEW tests and reserves the name in one step, so two jobs cannot take the same
        // number. Share mode 0 keeps the file exclusive while recording, which removeStaleJobs
        // relies on to spot a live job.
        h = CreateFile(jobFilePath(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            break;
        }
        DWORD e = GetLastError();
        p.emf.dwFileError = e;
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) {
            ++p.dwJobId;
        } else if ((e == ERROR_PATH_NOT_FOUND || e == ERROR_FILE_NOT_FOUND) && !madeFolder &&
                   makeDirectoryPath(p.emf.spoolFolder)) {
            // The same number is tried again, now that the folder exists. The flag allows this
            // once, so a path that stays missing ends the loop.
            madeFolder = true;
        } else {
            return false;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    p.emf.hJobFile = h;
    // A placeholder: finishJobFile overwrites the first four bytes with the page count.
    EMFJOBFILEHEADER head{0, 0};
    bool ok = writeAll(h, &head, sizeof head);
    if (!ok) {
        p.emf.dwFileError = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
    }
    writeJobDevmode(p);
    const std::string printer = printerName.substr(0, base::truncatedUtf8Length(printerName, 259));
    const std::string doc = jobText(p.docName);
    std::vector<BYTE> start(12);
    // Offsets count from the start of the record: 8 header bytes and three 4-byte offsets put the
    // printer name at 20. With printer "Lab" and document "a.txt" the document starts at 20 + 3 +
    // 1 = 24 and the end offset is 24 + 5 + 1 = 30.
    const DWORD offPrinter = 20, offDoc = DWORD(20 + printer.size() + 1);
    const DWORD offEnd = DWORD(offDoc + doc.size() + 1);
    std::memcpy(start.data(), &offPrinter, 4);
    std::memcpy(start.data() + 4, &offDoc, 4);
    std::memcpy(start.data() + 8, &offEnd, 4);
    start.insert(start.end(), printer.begin(), printer.end());
    start.push_back(0);
    start.insert(start.end(), doc.begin(), doc.end());
    start.push_back(0);
    // The end offset points at this zero, so it reads as an empty string.
    start.push_back(0);
    // A failed header write is only acted on here, so both failures share one cleanup. The handle
    // is exclusive and is closed before the file is deleted.
    if (!appendRecord(p, EMFJOB_REC_START, start) || !ok) {
        CloseHandle(h);
        p.emf.hJobFile = nullptr;
        DeleteFile(jobFilePath(p).c_str());
        return false;
    }
    // The page files go into this folder, so a job without it is undone completely.
    if (!makeDirectoryPath(jobFolderPath(p))) {
        p.emf.dwFileError = GetLastError();
        CloseHandle(h);
        p.emf.hJobFile = nullptr;
        DeleteFile(jobFilePath(p).c_str());
        return false;
    }
    return true;
}

// Uses the path that startEmfPage stored in p.emf.w.pageFile. The end-of-page record is attempted
// even when the path record failed, but the result is true only if both were written.
bool writeJobPage(PDEV& p) {
    if (!p.emf.hJobFile) {
        return false;
    }
    std::vector<BYTE> path(p.emf.w.pageFile.begin(), p.emf.w.pageFile.end());
    path.push_back(0);
    bool ok = appendRecord(p, EMFJOB_REC_PAGEFILE, path);
    return appendRecord(p, EMFJOB_REC_ENDPAGE, {}) && ok;
}

bool finishJobFile(PDEV& p) {
    if (!p.emf.hJobFile) {
        return false;
    }
    bool ok = appendRecord(p, EMFJOB_REC_END, {});
    // An overlay job counts as one page however many were started; recordRoute stops recording it
    // after the first.
    DWORD pages = (p.flOverlay & 1) ? 1 : p.cPagesStarted;
    // SetFilePointer returns the new position, so 0 is success here. The count goes over the start
    // of the header, after the last record was appended.
    if (SetFilePointer(p.emf.hJobFile, 0, nullptr, FILE_BEGIN) != 0 ||
        !writeAll(p.emf.hJobFile, &pages, 4)) {
        p.emf.dwFileError = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
        ok = false;
    }
    CloseHandle(p.emf.hJobFile);
    p.emf.hJobFile = nullptr;
    return ok;
}

// RemoveDirectory takes only an empty folder, so page files still inside keep it. The handle is
// closed, but the job file stays on disk.
void removeJobFolder(PDEV& p) {
    if (!p.emf.spoolFolder.empty()) {
        RemoveDirectory(jobFolderPath(p).c_str());
    }
    if (p.emf.hJobFile) {
        CloseHandle(p.emf.hJobFile);
        p.emf.hJobFile = nullptr;
    }
}

namespace {

// The id can be wider than 32 bits, and format() would cut it to unsigned.
std::string fontFilePath(const PDEV& p, ULONG_PTR id) {
    char buf[600];
    std::snprintf(buf, sizeof buf, EMFJOB_FONTFILE_FORMAT, p.emf.spoolFolder.c_str(),
                  unsigned(p.dwJobId), static_cast<unsigned long long>(id));
    return buf;
}

} // namespace

// Stores a font once per job. False also covers a font that is already listed, not only a failure.
bool captureFontFile(PDEV& p, FONTOBJ* font) {
    if (!font || !font->iTTUniq || p.emf.spoolFolder.empty()) {
        return false;
    }
    ULONG size = 0;
    void* image = FONTOBJ_pvTrueTypeFontFile(font, &size);
    if (!image || size == 0) {
        return false;
    }
    const ULONG_PTR id = font->iTTUniq;
    const std::string list = format(EMFJOB_FONTLIST_FORMAT, p.emf.spoolFolder, p.dwJobId);
    HANDLE h = CreateFile(list.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    ULONG_PTR entry = 0;
    DWORD got = 0;
    // The list is a plain run of ids of sizeof(ULONG_PTR) bytes; an incomplete last entry ends the
    // scan.
    while (ReadFile(h, &entry, sizeof entry, &got, nullptr) && got == sizeof entry) {
        if (entry == id) {
            CloseHandle(h);
            return false;
        }
    }
    bool ok = false;
    if (makeDirectoryPath(jobFolderPath(p))) {
        const std::string file = fontFilePath(p, id);
        HANDLE f = CreateFile(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            bool whole = writeAll(f, image, size);
            CloseHandle(f);
            // The id is listed only after the whole image is written, so a listed font has a
            // complete file. A partial file is deleted and stays unlisted.
            if (whole) {
                SetFilePointer(h, 0, nullptr, FILE_END);
                ok = writeAll(h, &id, sizeof id);
            } else {
                DeleteFile(file.c_str());
            }
        }
    }
    CloseHandle(h);
    return ok;
}

// The list names the files, so it is deleted last. False means that there is no list to read.
bool deleteFontFiles(PDEV& p) {
    const std::string list = format(EMFJOB_FONTLIST_FORMAT, p.emf.spoolFolder, p.dwJobId);
    HANDLE h = CreateFile(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    ULONG_PTR id = 0;
    DWORD got = 0;
    while (ReadFile(h, &id, sizeof id, &got, nullptr) && got == sizeof id) {
        DeleteFile(fontFilePath(p, id).c_str());
    }
    CloseHandle(h);
    DeleteFile(list.c_str());
    return true;
}

// The job file must be closed by now, as both callers in the page code make sure. The folder goes
// last because it has to be empty.
void deleteJobFiles(PDEV& p) {
    if (p.emf.spoolFolder.empty()) {
        return;
    }
    deleteFontFiles(p);
    DeleteFile(jobFilePath(p).c_str());
    for (DWORD page = 1; page <= p.cPagesStarted; ++page) {
        DeleteFile(pageFilePath(p, page).c_str());
    }
    RemoveDirectory(jobFolderPath(p).c_str());
}

void removeStaleJobs(PDEV& p) {
    if (p.emf.spoolFolder.empty()) {
        return;
    }
    std::error_code ec;
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& e : fs::directory_iterator(p.emf.spoolFolder, ec)) {
        const std::string name = e.path().filename().string();
        unsigned n = 0;
        char tail[8] = {};
        // "Qzl00123.SPL" gives n = 123 and the tail "SPL". Other names, non-files and anything
        // written within the last 24 hours are passed over.
        if (std::sscanf(name.c_str(), "Qzl%5u.%3s", &n, tail) != 2 || std::string(tail) != "SPL" ||
            !e.is_regular_file(ec) || e.last_write_time(ec) > dayAgo) {
            continue;
        }
        // A job file still open for recording or playing is held exclusively.
        HANDLE h = CreateFile(e.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            continue;
        }
        CloseHandle(h);
        // The path helpers need only the folder and the number, so a blank PDEV carries them for
        // the old job.
        auto stale = std::make_unique<PDEV>();
        stale->emf.spoolFolder = p.emf.spoolFolder;
        stale->dwJobId = n;
        const std::string folder = jobFolderPath(*stale);
        deleteFontFiles(*stale);
        // The old job's page count is not known, so its pages are found by name instead of by
        // counting as deleteJobFiles does.
        for (const auto& f : fs::directory_iterator(folder, ec)) {
            const std::string fn = f.path().filename().string();
            if ((fn.rfind("EMF", 0) == 0 && fn.size() == 12) || fn.rfind("F_", 0) == 0) {
                fs::remove(f.path(), ec);
            }
        }
        RemoveDirectory(folder.c_str());
        // The job file is what this scan looks for, so it goes last: if the cleanup is cut short,
        // the next run finds the job again.
        DeleteFile(e.path().c_str());
    }
}

} // namespace orvia::rendercore::emf
