// Readers of copies of the older spoolers' files: the NT 4.0, 2000 and XP shadow and EMF spool
// files, and the Windows 9x spool file. Nothing on this platform writes them; they read what a
// caller copied into the spool folder, checked against the bytes like the driver's own file.
#include "driver/emfplay/job_reader.h"
#include "driver/emfplay/messages.h"

#include "platform/base/paths.h"
#include "platform/base/system.h"
#include "platform/base/text.h"
#include "platform/spool/winspool.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace orvia::emfplay {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kCopyLimit = 256u << 20;
constexpr std::size_t kWidePublic = sizeof(DEVMODEW);
static_assert(kWidePublic == 220);

// Reads four bytes at any offset and gives 0 when they are not all inside the buffer. The size
// test subtracts instead of adding, so a huge offset taken from the file cannot wrap round. A
// caller that must tell a missing value from a stored 0 has to check the size itself.
DWORD u32(const std::vector<BYTE>& b, std::size_t at) {
    DWORD v = 0;
    if (at <= b.size() && b.size() - at >= 4) {
        std::memcpy(&v, b.data() + at, 4);
    }
    return v;
}

// A zero-terminated UTF-16 string at `at`, at most `maxUnits` units, as UTF-8.
bool wideAt(const std::vector<BYTE>& b, std::size_t at, std::size_t maxUnits, std::string& out) {
    std::u16string s;
    for (std::size_t i = 0; i < maxUnits; ++i) {
        std::size_t p = at + 2 * i;
        if (p > b.size() || b.size() - p < 2) {
            return false;
        }
        char16_t c;
        std::memcpy(&c, b.data() + p, 2);
        if (c == 0) {
            out = base::utf16ToUtf8(s);
            return true;
        }
        s.push_back(c);
    }
    out = base::utf16ToUtf8(s);
    return true;
}

// Copies UTF-8 text into a fixed field, never splitting a character, always terminated.
void putText(BYTE* field, std::size_t width, const std::string& text) {
    std::memset(field, 0, width);
    std::size_t n = std::min(text.size(), width - 1);
    // Steps back while the first byte left out is a UTF-8 continuation byte. With a width of 32
    // and 30 ASCII bytes followed by a two-byte character, n starts at 31, text[31] is a
    // continuation byte, and n drops to 30, so the character is left out whole.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    std::memcpy(field, text.data(), n);
}

// The spooler's wide devmode, converted to the narrow form the player keeps.
Devmode narrowDevmode(const std::vector<BYTE>& b, std::size_t at) {
    if (at > b.size() || b.size() - at < kWidePublic) {
        return nullptr;
    }
    DEVMODEW w;
    std::memcpy(&w, b.data() + at, kWidePublic);
    if (w.dmSize != kWidePublic ||
        (w.dmDriverExtra != DRVPRIVATE_SIZE && w.dmDriverExtra != DRVPRIVATE908_SIZE) ||
        b.size() - at - kWidePublic < w.dmDriverExtra) {
        return nullptr;
    }
    auto out = std::make_shared<DevmodeBytes>(kPublicSize + w.dmDriverExtra, 0);
    DEVMODEA& a = pubOf(*out);
    // The search ends at 32 units, so a name that fills the field without a zero is taken whole.
    std::u16string name(w.dmDeviceName, std::find(w.dmDeviceName, w.dmDeviceName + 32, u'\0'));
    putText(a.dmDeviceName, 32, base::utf16ToUtf8(name));
    std::u16string form(w.dmFormName, std::find(w.dmFormName, w.dmFormName + 32, u'\0'));
    putText(a.dmFormName, 32, base::utf16ToUtf8(form));
    // Only the two name fields differ in width between the forms, so the members between them and
    // those after the form name are copied as blocks.
    std::memcpy(&a.dmSpecVersion, &w.dmSpecVersion,
                offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
    std::memcpy(&a.dmLogPixels, &w.dmLogPixels, kWidePublic - offsetof(DEVMODEW, dmLogPixels));
    // The block copy above brought over the wide size, so this has to come after it. Each of the
    // two 32-unit names loses 32 bytes: 220 - 64 = 156.
    a.dmSize = WORD(w.dmSize - 64);
    std::memcpy(out->data() + kPublicSize, b.data() + at + kWidePublic, w.dmDriverExtra);
    return out;
}

// The folder must already end with a separator. The number is padded to at least five digits, so
// job 7 with the .SHD pattern gives XLE00007.SHD; larger numbers simply get longer and still fit
// the buffer.
std::string copyName(const std::string& folder, const char* pattern, DWORD job) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, unsigned(job));
    return folder + name;
}

// The shadow and spool file copies of the NT spoolers.
class SpoolCopyReader : public JobReader {
public:
    explicit SpoolCopyReader(DWORD kind) : JobReader(kind) {}
    ~SpoolCopyReader() override { close(); }

    bool openJob(DWORD jobId, DWORD flags) override {
        close();
        m_jobId = jobId;
        m_flags = flags;
        // Both paths are set before anything is read, so the next close, reopening or destruction
        // removes the copies even when this call fails.
        m_shadowPath = copyName(spoolFolder(), "XLE%05u.SHD", jobId);
        m_spoolPath = copyName(spoolFolder(), "XLE%05u.SPL", jobId);
        auto shadow = readWholeFile(m_shadowPath, kCopyLimit);
        if (!shadow) {
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        const bool nt4 = kind() == kKindNT4;
        // These header fields sit four bytes earlier in the NT 4.0 shadow file. The printer, user
        // and devmode fields hold offsets from the start of the file, while the pages field holds
        // the count itself.
        const std::size_t printerAt = nt4 ? 32 : 36, userAt = nt4 ? 20 : 24,
                          devmodeAt = nt4 ? 40 : 44, pagesAt = nt4 ? 84 : 88;
        if (shadow->size() < pagesAt + 4 ||
            !wideAt(*shadow, u32(*shadow, printerAt), 260, m_printerName) ||
            !wideAt(*shadow, u32(*shadow, userAt), 260, m_userName)) {
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        const DWORD nPages = u32(*shadow, pagesAt);
        Devmode first = narrowDevmode(*shadow, u32(*shadow, devmodeAt));
        auto spool = readWholeFile(m_spoolPath, kCopyLimit);
        // Every page needs at least one record with an 8-byte header, so a spool file of 800 bytes
        // can hold no more than 100 pages. Testing this first keeps a damaged count from sizing
        // the page table in parseSpool.
        if (!spool || !first || nPages == 0 || nPages > spool->size() / 8 ||
            !parseSpool(*spool, nPages, first)) {
            m_pages.clear();
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        m_spool = std::move(*spool);
        return true;
    }

    // The entry's offset points at the record header: the size is at +4 and the metafile at +8.
    // The first test also keeps the subtraction in the size test from wrapping. The caller owns
    // the returned handle.
    HENHMETAFILE loadPage(const PageEntry& e) override {
        const std::uint64_t at = e.offset;
        if (!e.hasLocation || at + 8 > m_spool.size()) {
            return nullptr;
        }
        const DWORD size = u32(m_spool, std::size_t(at) + 4);
        if (size > m_spool.size() - at - 8) {
            ShowPlayerMessage(nullptr, kMsgBadData);
            return nullptr;
        }
        return SetEnhMetaFileBits(size, m_spool.data() + at + 8);
    }

    // Deletes the copies from disk as well as dropping the job. The paths are emptied afterwards,
    // so a second call, such as the destructor's, removes nothing more. Failed removals are
    // ignored.
    void close() override {
        std::error_code ec;
        if (!m_spoolPath.empty()) {
            fs::remove(base::toNativePath(m_spoolPath), ec);
        }
        if (!m_shadowPath.empty()) {
            fs::remove(base::toNativePath(m_shadowPath), ec);
        }
        m_spoolPath.clear();
        m_shadowPath.clear();
        m_spool.clear();
        resetBase();
    }

private:
    // Walks the records once and fills one entry per page. It fails if the data ends before the
    // last page is complete or if a page has no metafile. The size in a record header does not
    // count the 8 header bytes, unlike in the 9x file.
    bool parseSpool(const std::vector<BYTE>& b, DWORD nPages, const Devmode& first) {
        if (b.size() < 16) {
            return false;
        }
        const bool checks = kind() != kKindXP;
        if (checks && b[0] == 0x1B) {
            return false; // raw printer data, no metafiles
        }
        const DWORD headerSize = u32(b, 4);
        std::string doc;
        // The result is ignored on purpose of the flow: an unreadable name leaves `doc` empty and
        // the job still opens.
        wideAt(b, u32(b, 8), 260, doc);
        m_documentName = doc;
        m_pages.assign(nPages, PageEntry{});
        m_pages[0].devmode = first;
        m_baseDevmode = first;
        // The devmode in force. It carries over to later pages until a type 3 record replaces it,
        // while the base devmode stays the one from the shadow file.
        Devmode current = first;
        UINT page = 1;
        std::uint64_t at = std::max<DWORD>(headerSize, 16);
        const bool nt4 = kind() == kKindNT4;
        while (page <= nPages) {
            if (at + 8 > b.size()) {
                return false; // the end of the file before the last page
            }
            const DWORD type = u32(b, std::size_t(at)), size = u32(b, std::size_t(at) + 4);
            if (size > b.size() - at - 8) {
                return false;
            }
            PageEntry& e = m_pages[page - 1];
            if (type == 3) {
                current = narrowDevmode(b, std::size_t(at) + 8);
                if (!current) {
                    return false;
                }
                e.devmode = current;
            } else if ((nt4 && type == 1) || (!nt4 && type == 12)) {
                e.offset = at;
                e.hasLocation = true;
                if (!e.devmode) {
                    e.devmode = current;
                }
                if (nt4) {
                    ++page;
                }
            } else if (!nt4 && (type == 13 || type == 14)) {
                if (!e.devmode) {
                    e.devmode = current;
                }
                ++page;
            }
            // Unknown types are skipped here too. Even an empty record moves on by 8 bytes, so the
            // loop ends, and the 64-bit position cannot wrap.
            at += 8 + std::uint64_t(size);
        }
        // A type 13 or 14 record completes a page even when no metafile came before it; such a job
        // is refused here.
        for (const auto& e : m_pages) {
            if (!e.hasLocation) {
                return false;
            }
        }
        return true;
    }

    std::string m_shadowPath, m_spoolPath;
    std::vector<BYTE> m_spool;
};

constexpr DWORD kRecDevmode = 0x02000005;
constexpr DWORD kRecPageFile = 0x024D5446;
constexpr DWORD kRecEndPage = 0x02504E45;
constexpr DWORD kRecStartPage = 0x02505453;
constexpr DWORD kRecEndJob = 0x02444E45;

// The Windows 9x spool file copy: like the driver's own job file, with start-of-page records and
// (without flag 0x02 or 0x20) the page count and document name from the spooler's job.
class Spool9xReader : public JobReader {
public:
    Spool9xReader() : JobReader(kKind9x) {}
    ~Spool9xReader() override { close(); }
    bool hasWorldTransforms() const override { return false; }

    bool openJob(DWORD jobId, DWORD flags) override {
        close();
        m_jobId = jobId;
        m_flags = flags;
        // The flag chooses only the extension here; the same flag makes parse take the page count
        // from the file.
        const char* pattern = (flags & kJobFlagDriverFile) ? "XLE%05u.DAT" : "XLE%05u.SPL";
        char windows[MAX_PATH] = {};
        if (!GetWindowsDirectory(windows, sizeof windows)) {
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        m_tempCopy = copyName(std::string(windows) + "/TEMP/", pattern, jobId);
        // Only the copy in the TEMP folder is read. This second path is kept so that close can
        // delete that file as well.
        m_spoolCopy = copyName(spoolFolder(), pattern, jobId);
        auto bytes = readWholeFile(m_tempCopy, kCopyLimit);
        if (!bytes || !parse(*bytes)) {
            // Once the entries are gone, close still deletes the two copies but no page files.
            m_pages.clear();
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        return true;
    }

    void close() override {
        std::error_code ec;
        // Page files are named by the copy; only those beside it in the copy's folder go.
        for (const auto& p : m_pages) {
            if (p.hasLocation && !m_tempCopy.empty() &&
                fs::path(base::toNativePath(p.location)).parent_path() ==
                    fs::path(base::toNativePath(m_tempCopy)).parent_path()) {
                fs::remove(base::toNativePath(p.location), ec);
            }
        }
        for (const auto* f : {&m_tempCopy, &m_spoolCopy}) {
            if (!f->empty()) {
                fs::remove(base::toNativePath(*f), ec);
            }
        }
        m_tempCopy.clear();
        m_spoolCopy.clear();
        resetBase();
    }

private:
    // Reads the devmode at byte 16, then the page count and document name from the file or the
    // spooler, then the records from `at` on. With a 908-byte private part the records start at 16
    // + 156 + 908 = 1080.
    bool parse(const std::vector<BYTE>& b) {
        if (b.size() < 16 + kPublicSize) {
            return false;
        }
        DEVMODEA pub;
        std::memcpy(&pub, b.data() + 16, kPublicSize);
        if (!isPlayerDevmode(b.data() + 16, b.size() - 16)) {
            return false;
        }
        m_printerName.assign(reinterpret_cast<const char*>(pub.dmDeviceName),
                             strnlen(reinterpret_cast<const char*>(pub.dmDeviceName), 32));
        std::size_t at = 16 + kPublicSize + pub.dmDriverExtra;
        DWORD nPages = 0;
        if (m_flags & (kJobFlagDriverFile | kJobFlagCountsInFile)) {
            nPages = u32(b, 0);
            if (at + 16 > b.size()) {
                return false;
            }
            // The text offsets count from the start of this record. `at` is not moved past it, so
            // the loop below meets the record again and steps over it by its size unless it
            // handles the type.
            const DWORD size = u32(b, at + 4), text = u32(b, at + 8), end = u32(b, at + 12);
            if (size < 16 || size > b.size() - at || text > end || end > size) {
                return false;
            }
            m_documentName.assign(reinterpret_cast<const char*>(b.data() + at + text),
                                  strnlen(reinterpret_cast<const char*>(b.data() + at + text),
                                          std::min<std::size_t>(end - text, 260)));
        } else {
            // If the printer cannot be opened or the job is no longer there, nPages stays 0 and
            // the file is refused below.
            HANDLE printer = nullptr;
            if (OpenPrinter(m_printerName.c_str(), &printer, nullptr)) {
                DWORD needed = 0;
                // The first call only asks for the size. The strings of the job information lie in
                // the same buffer, so the name is copied out while `buf` still exists.
                GetJob(printer, m_jobId, 1, nullptr, 0, &needed);
                std::vector<BYTE> buf(std::max<DWORD>(needed, sizeof(JOB_INFO_1A)));
                if (needed && GetJob(printer, m_jobId, 1, buf.data(), DWORD(buf.size()), &needed)) {
                    const auto* j = reinterpret_cast<const JOB_INFO_1A*>(buf.data());
                    m_documentName = j->pDocument && *j->pDocument ? j->pDocument : "Untitled";
                    nPages = j->TotalPages;
                }
                ClosePrinter(printer);
            }
        }
        if (nPages == 0 || nPages > b.size() / 8) {
            return false;
        }
        m_pages.assign(nPages, PageEntry{});
        Devmode first = copyDevmode(b.data() + 16);
        m_pages[0].devmode = first;
        m_baseDevmode = first;
        Devmode last = first;
        // True while the page being read already has its own devmode, as page 1 does from the
        // header. An end-of-page record clears it, and a start-of-page record then gives the page
        // the last devmode read.
        bool devmodeSeen = true;
        UINT page = 1;
        while (page <= nPages) {
            if (at + 8 > b.size()) {
                return false;
            }
            const DWORD type = u32(b, at), size = u32(b, at + 4);
            // The size here includes the 8 header bytes. A smaller value would make size - 8 wrap,
            // and a size of 0 would keep the loop on the same record for ever.
            if (size < 8 || size > b.size() - at) {
                return false;
            }
            PageEntry& e = m_pages[page - 1];
            if (type == kRecDevmode) {
                if (!isPlayerDevmode(b.data() + at + 8, size - 8)) {
                    return false;
                }
                last = copyDevmode(b.data() + at + 8);
                e.devmode = last;
                devmodeSeen = true;
            } else if (type == kRecPageFile) {
                const char* p = reinterpret_cast<const char*>(b.data() + at + 8);
                const std::size_t n = strnlen(p, size - 8);
                // The name must be closed by a zero inside its record; n equal to size - 8 means
                // none was found.
                if (n == size - 8 || n == 0) {
                    return false;
                }
                e.location.assign(p, n);
                e.hasLocation = true;
                // The page file record completes the page, so the end-of-page record after it
                // already finds `e` on the next page. After the last page the loop stops without
                // reading that record.
                ++page;
            } else if (type == kRecEndPage) {
                devmodeSeen = false;
            } else if (type == kRecStartPage) {
                if (!devmodeSeen) {
                    e.devmode = last;
                }
            } else if (type == kRecEndJob) {
                // Ending early is not an error in itself, but pages not reached have no location
                // and fail the check below.
                break;
            }
            at += size;
        }
        for (auto& e : m_pages) {
            if (!e.devmode) {
                e.devmode = last;
            }
            if (!e.hasLocation) {
                return false;
            }
        }
        return true;
    }

    std::string m_tempCopy, m_spoolCopy;
};

} // namespace

// Any kind other than NT 4.0 is read with the later shadow offsets and record types.
std::unique_ptr<JobReader> makeSpoolCopyReader(DWORD kind) {
    return std::make_unique<SpoolCopyReader>(kind);
}

std::unique_ptr<JobReader> make9xReader() {
    return std::make_unique<Spool9xReader>();
}

// Picks the reader from the running system's version and gives null when the version is unknown or
// unsupported, so callers must check. The flags only matter here from version 5 on: NT 4.0 uses
// the spool copies regardless, and the 9x reader looks at them in openJob.
std::unique_ptr<JobReader> makeReader(DWORD flags) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionEx(&v)) {
        return nullptr;
    }
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        return v.dwMajorVersion > 3 ? make9xReader() : nullptr;
    }
    if (v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion < 4) {
        return nullptr;
    }
    if (v.dwMajorVersion == 4) {
        return makeSpoolCopyReader(kKindNT4);
    }
    if (flags & kJobFlagDriverFile) {
        return makeDriverFileReader();
    }
    // Version 5.0 gets the 2000 kind; 5.1 and everything later gets the XP kind, for which
    // parseSpool leaves out the raw data test.
    return makeSpoolCopyReader(v.dwMajorVersion == 5 && v.dwMinorVersion == 0 ? kKind2K : kKindXP);
}

} // namespace orvia::emfplay
