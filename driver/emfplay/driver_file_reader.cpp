// The reader of the driver's own job file ("Qzl<N>.SPL" in the spool folder): a devmode record,
// the start record with the printer and document names, then per page an optional devmode
// record, a page-file record and an end-of-page record, and the end record. Every count,
// offset, size and path is checked against the file; page files are taken only from the job's
// own folder.
#include "driver/emfplay/job_reader.h"
#include "driver/emfplay/messages.h"
#include "driver/include/emfjob.h"

#include "platform/base/paths.h"

#include <cctype>
#include <cstring>
#include <filesystem>

namespace orvia::emfplay {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kRecDevmode = EMFJOB_REC_DEVMODE;
constexpr DWORD kRecPageFile = EMFJOB_REC_PAGEFILE;
constexpr DWORD kRecEndJob = EMFJOB_REC_END;
constexpr std::uint64_t kJobFileLimit = 64u << 20;
constexpr std::size_t kMaxText = 260;

DWORD u32At(const std::vector<BYTE>& b, std::size_t at) {
    DWORD v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A zero-terminated text inside [at, end), cut to `max` bytes; false without its terminator.
bool textAt(const std::vector<BYTE>& b, std::size_t at, std::size_t end, std::string& out,
            std::size_t max) {
    if (at > end || end > b.size()) {
        return false;
    }
    const BYTE* p = b.data() + at;
    const BYTE* z = static_cast<const BYTE*>(std::memchr(p, 0, end - at));
    if (!z) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(p), std::min<std::size_t>(std::size_t(z - p), max));
    return true;
}

class DriverFileReader : public JobReader {
public:
    DriverFileReader() : JobReader(kKindXP) {}
    ~DriverFileReader() override { close(); }

    bool openJob(DWORD jobId, DWORD flags) override {
        close();
        m_jobId = jobId;
        m_flags = flags;
        m_jobFolder.clear();
        m_jobFile.clear();
        if (!(flags & kJobFlagDriverFile)) {
            return false;
        }
        m_jobFile = jobFilePath(workFolder(), jobId);
        m_jobFolder = jobFolderPath(workFolder(), jobId);
        auto bytes = readWholeFile(m_jobFile, kJobFileLimit);
        if (!bytes) {
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        if (!parse(*bytes)) {
            m_pages.clear();
            ShowPlayerMessage(nullptr, kMsgBadData);
            return false;
        }
        return true;
    }

    void close() override {
        if (m_currentEmf) {
            DeleteEnhMetaFile(m_currentEmf);
            m_currentEmf = nullptr;
        }
        std::error_code ec;
        for (const auto& p : m_pages) {
            if (p.hasLocation) {
                fs::remove(base::toNativePath(p.location), ec);
            }
        }
        if (!m_jobFolder.empty()) {
            fs::remove(base::toNativePath(m_jobFolder), ec); // only an empty folder goes
        }
        if (!m_jobFile.empty()) {
            fs::remove(base::toNativePath(m_jobFile), ec);
        }
        m_jobFolder.clear();
        m_jobFile.clear();
        resetBase();
    }

private:
    // A page path is taken only when it names a page file directly in this job's folder.
    bool isOwnPageFile(const std::string& path) const {
        const fs::path p = fs::path(base::toNativePath(path)).lexically_normal();
        const fs::path folder = fs::path(base::toNativePath(m_jobFolder)).lexically_normal();
        if (p.parent_path() != folder) {
            return false;
        }
        const std::string name = p.filename().string();
        if (name.size() != 12) {
            return false;
        }
        auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
        for (int i = 0; i < 3; ++i) {
            if (upper(name[std::size_t(i)]) != "EMF"[i]) {
                return false;
            }
        }
        for (int i = 3; i < 8; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[std::size_t(i)]))) {
                return false;
            }
        }
        std::string tail = name.substr(8);
        for (char& c : tail) {
            c = upper(c);
        }
        return tail == ".DAT";
    }

    bool parse(const std::vector<BYTE>& b) {
        if (b.size() < 16) {
            return false;
        }
        const DWORD nPages = u32At(b, 0);
        // Every page takes at least a page-file record: a count beyond that is not this file's.
        if (nPages == 0 || nPages > b.size() / 8) {
            return false;
        }
        // The devmode record.
        const DWORD dmRecordSize = u32At(b, 12);
        if (dmRecordSize < 8 || dmRecordSize > b.size() - 8 ||
            !isPlayerDevmode(b.data() + 16, dmRecordSize - 8)) {
            return false;
        }
        Devmode first = copyDevmode(b.data() + 16);
        // The start record.
        std::size_t at = 8 + dmRecordSize;
        if (at + 20 > b.size()) {
            return false;
        }
        const DWORD headerSize = u32At(b, at + 4);
        const DWORD text1 = u32At(b, at + 8), text2 = u32At(b, at + 12), end = u32At(b, at + 16);
        if (headerSize < 20 || headerSize > b.size() - at || text1 < 20 || text1 > text2 ||
            text2 > end || end > headerSize) {
            return false;
        }
        if (!textAt(b, at + text1, at + text2, m_printerName, kMaxText) ||
            !textAt(b, at + text2, at + std::min<std::size_t>(end + 1, headerSize), m_documentName,
                    kMaxText)) {
            return false;
        }
        at += headerSize;
        m_pages.assign(nPages, PageEntry{});
        m_pages[0].devmode = first;
        m_baseDevmode = first;
        Devmode last = first;
        UINT page = 1;
        bool ended = false;
        while (at + 8 <= b.size() && page <= nPages) {
            const DWORD type = u32At(b, at), size = u32At(b, at + 4);
            if (size < 8 || size > b.size() - at) {
                return false;
            }
            if (type == kRecDevmode) {
                if (!isPlayerDevmode(b.data() + at + 8, size - 8)) {
                    return false;
                }
                last = copyDevmode(b.data() + at + 8);
                m_pages[page - 1].devmode = last;
            } else if (type == kRecPageFile) {
                PageEntry& e = m_pages[page - 1];
                if (!textAt(b, at + 8, at + size, e.location, kMaxText) ||
                    !isOwnPageFile(e.location)) {
                    return false;
                }
                e.hasLocation = true;
                if (!e.devmode) {
                    e.devmode = last;
                }
                ++page;
            } else if (type == kRecEndJob) {
                ended = true;
                break;
            }
            at += size;
        }
        (void)ended;
        // A page the file announces but does not record has no metafile: the job is damaged,
        // and printing it would stop half-way.
        return page > nPages;
    }

    std::string m_jobFile, m_jobFolder;
};

} // namespace

std::unique_ptr<JobReader> makeDriverFileReader() {
    return std::make_unique<DriverFileReader>();
}

} // namespace orvia::emfplay
