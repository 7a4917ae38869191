// The readers of a recorded job: one per source of pages (the driver's own job file, and the
// older spooler copies), all giving the player the printer, document and user names, the page
// count and each page's devmode and metafile. The base holds what printing needs besides: the
// model queries, the work folder, the page collections, the overlay cache and the job's fonts.
#pragma once

#include "driver/emfplay/collections.h"
#include "driver/emfplay/devmode_bytes.h"
#include "driver/include/drvdata.h"
#include "platform/emf/emf.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvia::emfplay {

inline constexpr DWORD kKind9x = 0x80000001;
inline constexpr DWORD kKindNT4 = 1;
inline constexpr DWORD kKind2K = 2;
inline constexpr DWORD kKindXP = 3;

// Job block flags.
inline constexpr DWORD kJobFlagDriverFile = 0x02;
inline constexpr DWORD kJobFlagAskOverlayName = 0x04;
inline constexpr DWORD kJobFlagPrintToFile = 0x10;
inline constexpr DWORD kJobFlagCountsInFile = 0x20;

// mdGetMyPrinterInfo bound to a data file.
using PrinterQuery =
    std::function<DWORD(int item, int key, int infoType, void* out, DWORD* size, DWORD* count)>;

struct PageEntry {
    std::string location;    // the page's metafile file (driver file and 9x readers)
    std::uint64_t offset{0}; // the page's record in the spool copy (NT readers)
    bool hasLocation{false};
    Devmode devmode;
};

class JobReader {
public:
    explicit JobReader(DWORD kind) : m_kind(kind) {}
    virtual ~JobReader();
    JobReader(const JobReader&) = delete;
    JobReader& operator=(const JobReader&) = delete;

    DWORD kind() const { return m_kind; }
    virtual bool hasWorldTransforms() const { return true; }
    virtual bool openJob(DWORD jobId, DWORD flags) = 0;
    // The metafile of page n (1-based), kept by the reader until another page is asked for.
    HENHMETAFILE getPage(UINT n);
    virtual void close();

    // The devmode helper's query on the data file, or any query (tests).
    void setModules(HMODULE devmodeModule, const void* dataFile);
    void setQuery(PrinterQuery query) { m_query = std::move(query); }
    DWORD queryPrinterItem(int item, int key, int infoType, void* out, DWORD* size,
                           DWORD* count) const;
    // A fixed-size answer; false when the model gives none.
    bool queryFixed(int item, int key, int infoType, void* out, DWORD size) const;
    // The whole answer of a two-call query.
    std::vector<BYTE> queryAll(int item, int key, int infoType, DWORD* count = nullptr) const;
    void loadPrinterInfo();

    void setWorkFolder(const std::string& folder);
    const std::string& workFolder() const { return m_folderCopy; }
    // The job's spool folder: the work folder followed by "spool/".
    std::string spoolFolder() const;

    bool selectPage(UINT n);
    const DevmodeBytes* pageDevmode(UINT n) const;
    UINT pageCount() const { return UINT(m_pages.size()); }
    UINT currentPage() const { return m_currentPage; }
    const std::string& printerName() const { return m_printerName; }
    const std::string& documentName() const { return m_documentName; }
    const std::string& userName() const { return m_userName; }
    DWORD jobId() const { return m_jobId; }
    DWORD flags() const { return m_flags; }

    bool buildCollections();
    PageCollections& collections() { return m_collections; }
    // Creates the printer DC of the first collection.
    HDC createPrinterDC();
    int setJobUser(int newJobId);
    // Loads the job's fonts, prints every collection, removes the fonts and deletes their files.
    bool printCollections(HDC& hdc);

    // The overlay of a pass (Part of the overlay cache; see overlay.cpp).
    HENHMETAFILE loadOverlay(UINT pass, const DevmodeBytes& devmode, OverlayHeader& header);

    PaperGeometry* paperGeometry(int paperSize, int width, int length, int orientation,
                                 int resolution, PaperGeometry& out) const;

    bool bCancelled{false};
    DWORD flPlayerFeatures{0};
    DWORD dwItem29{0};
    DWORD flPlayerFeatures2{0};
    bool bItem19{false};

protected:
    // Builds a page's metafile from where the reader's source keeps it; the base reads the
    // page's own file.
    virtual HENHMETAFILE loadPage(const PageEntry& page);
    void resetBase();
    // Adds a page; pages without a devmode of their own take the last one.
    std::vector<PageEntry> m_pages;
    Devmode m_baseDevmode;
    DWORD m_jobId{0};
    DWORD m_flags{0};
    UINT m_currentPage{0};
    std::string m_printerName, m_documentName, m_userName;
    HENHMETAFILE m_currentEmf{};

private:
    void loadFonts();
    void removeFonts();
    void deleteFontFiles();

    DWORD m_kind;
    std::string m_workFolder, m_folderCopy;
    PrinterQuery m_query;
    PageCollections m_collections;
    HENHMETAFILE m_overlay{};
    std::string m_overlayName;
    std::vector<HANDLE> m_fonts;
    std::vector<std::string> m_fontFiles;
};

// The reader for the running system and the job block's flags; null for none.
std::unique_ptr<JobReader> makeReader(DWORD flags);

// Readers by source (exposed for tests).
std::unique_ptr<JobReader> makeDriverFileReader();
std::unique_ptr<JobReader> makeSpoolCopyReader(DWORD kind); // kKindNT4, kKind2K, kKindXP
std::unique_ptr<JobReader> make9xReader();

// The job file's path and the job folder, from the work folder and the job number.
std::string jobFilePath(const std::string& workFolder, DWORD jobId);
std::string jobFolderPath(const std::string& workFolder, DWORD jobId);

// The file's bytes (regular files only, links not followed), at most `limit` bytes; nullopt
// when it cannot be read or is larger.
std::optional<std::vector<BYTE>> readWholeFile(const std::string& path,
                                               std::uint64_t limit = std::uint64_t(1) << 31);

} // namespace orvia::emfplay
