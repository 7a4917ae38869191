// The base of the job readers: model queries, work folder, page list, collections, printer DC
// of the first collection, the job's fonts, and the paper geometry the layout works with.
#include "driver/emfplay/job_reader.h"

#include "driver/emfplay/messages.h"
#include "driver/include/emfjob.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"
#include "platform/gdi/gdi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::emfplay {

namespace fs = std::filesystem;

// The type and size checks run on the opened descriptor, not on the path, so they hold for the
// very file that is read. O_NOFOLLOW refuses a link only as the last part of the path. An empty
// file gives an empty vector, not nullopt, so a caller that needs content tests for both, as
// loadFonts does.
std::optional<std::vector<BYTE>> readWholeFile(const std::string& path, std::uint64_t limit) {
    int fd = ::open(base::toNativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<BYTE> bytes(std::size_t(st.st_size));
    std::size_t got = 0;
    // read may return fewer bytes than asked for, so the loop goes on from `got`. It ends at the
    // size fstat gave, even if the file has grown since.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            break;
        }
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

namespace {
// The directory is joined on without a separator, so the work folder must already end in one:
// "/w/" gives "/w/spool/", while "/w" would give "/wspool/". setWorkFolder adds it.
std::string spoolOf(const std::string& workFolder) {
    return workFolder + EMFJOB_SPOOL_DIR + "/";
}
} // namespace

std::string jobFilePath(const std::string& workFolder, DWORD jobId) {
    char name[MAX_PATH + 32];
    std::snprintf(name, sizeof name, EMFJOB_FILE_FORMAT, spoolOf(workFolder).c_str(),
                  unsigned(jobId));
    return name;
}

std::string jobFolderPath(const std::string& workFolder, DWORD jobId) {
    char name[MAX_PATH + 32];
    std::snprintf(name, sizeof name, EMFJOB_FOLDER_FORMAT, spoolOf(workFolder).c_str(),
                  unsigned(jobId));
    return name;
}

JobReader::~JobReader() {
    if (m_overlay) {
        DeleteEnhMetaFile(m_overlay);
    }
    if (m_currentEmf) {
        DeleteEnhMetaFile(m_currentEmf);
    }
}

HENHMETAFILE JobReader::getPage(UINT n) {
    if (n != m_currentPage) {
        selectPage(n);
    }
    // selectPage sets no upper bound, so the page number is checked here before it indexes
    // m_pages. A failed load leaves m_currentEmf null, and the next call for the same page tries
    // again.
    if (!m_currentEmf && m_currentPage >= 1 && m_currentPage <= m_pages.size()) {
        m_currentEmf = loadPage(m_pages[m_currentPage - 1]);
    }
    return m_currentEmf;
}

HENHMETAFILE JobReader::loadPage(const PageEntry& page) {
    return page.hasLocation ? GetEnhMetaFile(page.location.c_str()) : nullptr;
}

// Drops what belongs to one job, freeing both metafiles the reader owns. The job number, work
// folder, model query and printer features are not touched and carry over.
void JobReader::resetBase() {
    if (m_currentEmf) {
        DeleteEnhMetaFile(m_currentEmf);
        m_currentEmf = nullptr;
    }
    if (m_overlay) {
        DeleteEnhMetaFile(m_overlay);
        m_overlay = nullptr;
    }
    m_overlayName.clear();
    m_collections.clear();
    m_pages.clear();
    m_baseDevmode.reset();
    m_currentPage = 0;
    m_flags = 0;
    m_printerName.clear();
    m_documentName.clear();
    m_userName.clear();
}

void JobReader::close() {
    resetBase();
}

// The query keeps the bare dataFile pointer and the module's function, so both must outlive the
// reader's queries. If the module lacks the function, the query is cleared and queryPrinterItem
// answers ERROR_PROC_NOT_FOUND.
void JobReader::setModules(HMODULE devmodeModule, const void* dataFile) {
    auto fn = base::procAs<PFN_mdGetMyPrinterInfo>(devmodeModule, "mdGetMyPrinterInfo");
    if (!fn) {
        m_query = nullptr;
        return;
    }
    m_query = [fn, dataFile](int item, int key, int type, void* out, DWORD* size, DWORD* count) {
        return fn(dataFile, item, key, type, out, size, count);
    };
}

DWORD JobReader::queryPrinterItem(int item, int key, int infoType, void* out, DWORD* size,
                                  DWORD* count) const {
    if (!m_query) {
        return ERROR_PROC_NOT_FOUND;
    }
    return m_query(item, key, infoType, out, size, count);
}

// Fits an answer of any length to the caller's buffer: a 2-byte answer read into 4 bytes leaves
// the last two 0, and a longer one is cut. On false the buffer is left as it was.
bool JobReader::queryFixed(int item, int key, int infoType, void* out, DWORD size) const {
    std::vector<BYTE> all = queryAll(item, key, infoType);
    if (all.empty()) {
        return false;
    }
    std::memset(out, 0, size);
    std::memcpy(out, all.data(), std::min<std::size_t>(size, all.size()));
    return true;
}

// The first call, without a buffer, asks for the size and the second fetches the data. Failure,
// size 0 and a size above 1 MiB all give an empty vector, which queryFixed takes as no answer.
std::vector<BYTE> JobReader::queryAll(int item, int key, int infoType, DWORD* count) const {
    DWORD size = 0, n = 0;
    if (queryPrinterItem(item, key, infoType, nullptr, &size, &n) != ERROR_SUCCESS || size == 0 ||
        size > (1u << 20)) {
        return {};
    }
    std::vector<BYTE> out(size, 0);
    if (queryPrinterItem(item, key, infoType, out.data(), &size, &n) != ERROR_SUCCESS) {
        return {};
    }
    // The second call may change the size; the smaller of the two keeps the result within what was
    // allocated.
    out.resize(std::min<std::size_t>(out.size(), size));
    if (count) {
        *count = n;
    }
    return out;
}

void JobReader::loadPrinterInfo() {
    DWORD v = 0;
    flPlayerFeatures = queryFixed(MDITEM_OVERLAY, 0, 1, &v, 4) ? v : 0;
    DWORD item29[4] = {};
    dwItem29 = queryFixed(MDITEM_BOOKLET, 0, 1, item29, sizeof item29) ? item29[0] : 0;
    DWORD item19[3] = {};
    bItem19 = queryFixed(MDITEM_LANGUAGE, 0, 3, item19, sizeof item19) && item19[2] == 1;
    v = 0;
    flPlayerFeatures2 = queryFixed(MDITEM_WATERMARK, 0, 1, &v, 4) ? v : 0;
}

void JobReader::setWorkFolder(const std::string& folder) {
    if (!folder.empty()) {
        m_workFolder = folder;
    } else {
        // The rendering driver's rule: the user's low-integrity application data folder and
        // the three folder names of the model.
        std::string f = (base::userProfileDirectory() / "AppData" / "LocalLow").string() + "/";
        // These names come from the model query, so with an empty folder it must be set first.
        // Without it each name is empty and skipped, and the path stays at LocalLow.
        for (int item : {MDITEM_WORKFOLDER1, MDITEM_WORKFOLDER2, MDITEM_WORKFOLDER3}) {
            std::vector<BYTE> text = queryAll(item, 0, 1);
            std::string name(reinterpret_cast<const char*>(text.data()),
                             strnlen(reinterpret_cast<const char*>(text.data()), text.size()));
            if (!name.empty()) {
                f += name + "/";
            }
        }
        m_workFolder = f;
    }
    if (!m_workFolder.empty() && m_workFolder.back() != '/' && m_workFolder.back() != '\\') {
        m_workFolder += '/';
    }
    m_folderCopy = m_workFolder;
}

std::string JobReader::spoolFolder() const {
    return spoolOf(m_folderCopy);
}

// Only chooses the page; getPage loads its metafile later. Choosing the current page again keeps
// the loaded metafile, while another page frees it, so a handle from getPage must not be used
// after that.
bool JobReader::selectPage(UINT n) {
    if (n == 0 || m_pages.empty()) {
        return false;
    }
    if (n != m_currentPage && m_currentEmf) {
        DeleteEnhMetaFile(m_currentEmf);
        m_currentEmf = nullptr;
    }
    m_currentPage = n;
    return true;
}

const DevmodeBytes* JobReader::pageDevmode(UINT n) const {
    if (n == 0 || n > m_pages.size()) {
        return nullptr;
    }
    return m_pages[n - 1].devmode.get();
}

bool JobReader::buildCollections() {
    if (m_pages.empty()) {
        return false;
    }
    m_collections.clear();
    for (UINT i = 0; i < m_pages.size(); ++i) {
        const DevmodeBytes* d = m_pages[i].devmode.get();
        const DevmodeBytes* p = i ? m_pages[i - 1].devmode.get() : nullptr;
        // Each page is compared only with the one before it, so collections are runs of
        // neighbouring pages. If, of four pages, only the third differs, collections start at
        // indexes 0 and 2.
        if (m_collections.items.empty() || needsNewCollection(d, p)) {
            if (!m_collections.add(*this, i)) {
                return false;
            }
        }
        m_collections.countPage();
    }
    return m_collections.layoutAll();
}

HDC JobReader::createPrinterDC() {
    if (m_collections.items.empty()) {
        return nullptr;
    }
    PageCollection& c = *m_collections.items.front();
    // nFirstPage counts from 0, while selectPage takes page numbers from 1.
    if (!c.selectPage(c.nFirstPage + 1)) {
        return nullptr;
    }
    Devmode dm = c.buildDevmode();
    if (!dm) {
        return nullptr;
    }
    HDC hdc = CreateDC(nullptr, m_printerName.c_str(), nullptr,
                       reinterpret_cast<const DEVMODEA*>(dm->data()));
    if (!hdc) {
        return nullptr;
    }
    // dcDevmode shares the buffer the DC was created from. firstDcDevmode gets a copy of its own,
    // and only once, so later DCs do not replace it.
    c.dcDevmode = dm;
    if (!c.firstDcDevmode) {
        c.firstDcDevmode = std::make_shared<DevmodeBytes>(*dm);
    }
    SetGraphicsMode(hdc, GM_ADVANCED);
    c.followDevice(hdc);
    return hdc;
}

int JobReader::setJobUser(int) {
    // The replay job keeps the user who submits it: a name read from the job file would let
    // the file's writer print under another user's name.
    return 1;
}

// Fonts must be installed before the first page is drawn, and are removed before their files are
// deleted. A failed print still goes through both clean-up steps; only its result is passed on.
bool JobReader::printCollections(HDC& hdc) {
    loadFonts();
    bool ok = m_collections.print(hdc);
    removeFonts();
    deleteFontFiles();
    return ok;
}

namespace {
std::string fontListPath(const std::string& spool, DWORD job) {
    char name[MAX_PATH + 32];
    std::snprintf(name, sizeof name, EMFJOB_FONTLIST_FORMAT, spool.c_str(), unsigned(job));
    return name;
}
std::string fontFilePath(const std::string& spool, DWORD job, std::uint64_t id) {
    char name[MAX_PATH + 64];
    std::snprintf(name, sizeof name, EMFJOB_FONTFILE_FORMAT, spool.c_str(), unsigned(job),
                  static_cast<unsigned long long>(id));
    return name;
}
constexpr std::uint64_t kFontFileLimit = 64u << 20;
constexpr std::size_t kFontIdSize = sizeof(void*); // the font id is pointer-sized
} // namespace

void JobReader::loadFonts() {
    m_fonts.clear();
    m_fontFiles.clear();
    auto list = readWholeFile(fontListPath(spoolFolder(), m_jobId), 1u << 20);
    if (!list) {
        return;
    }
    // The list is a packed array of ids, and an incomplete one at the end is ignored: with 8-byte
    // pointers, 20 bytes give two ids.
    for (std::size_t at = 0; at + kFontIdSize <= list->size(); at += kFontIdSize) {
        std::uint64_t id = 0;
        std::memcpy(&id, list->data() + at, kFontIdSize);
        const std::string path = fontFilePath(spoolFolder(), m_jobId, id);
        // Noted before the file is read, so deleteFontFiles also removes a font that could not be
        // loaded.
        m_fontFiles.push_back(path);
        HANDLE h = nullptr;
        if (auto bytes = readWholeFile(path, kFontFileLimit); bytes && !bytes->empty()) {
            DWORD installed = 0;
            h = AddFontMemResourceEx(bytes->data(), DWORD(bytes->size()), nullptr, &installed);
        }
        m_fonts.push_back(h);
    }
}

void JobReader::removeFonts() {
    for (HANDLE h : m_fonts) {
        if (h) {
            RemoveFontMemResourceEx(h);
        }
    }
    m_fonts.clear();
}

// Uses the paths loadFonts gathered, and m_jobId must still be that job's to find the list file.
// Errors go to `ec` and are ignored, so a file already gone does not stop the rest.
void JobReader::deleteFontFiles() {
    std::error_code ec;
    for (const auto& f : m_fontFiles) {
        fs::remove(base::toNativePath(f), ec);
    }
    m_fontFiles.clear();
    fs::remove(base::toNativePath(fontListPath(spoolFolder(), m_jobId)), ec);
}

// Works in dots at the table's base resolution, then scales to the requested one. In v, 0 and 1
// are the paper size, 2 and 3 the printable size in 0.1 mm, 4 and 5 the printable size in dots, 6
// and 7 the left and top margins. Null means that neither the paper table nor the custom paper
// limits answered; `out` is then unchanged.
PaperGeometry* JobReader::paperGeometry(int paperSize, int width, int length, int orientation,
                                        int resolution, PaperGeometry& out) const {
    if (resolution <= 0) {
        resolution = 600;
    }
    WORD base16 = 0;
    // A missing or zero base becomes 600, as the base is a divisor below.
    int base = queryFixed(MDITEM_PAPERS, 0, 2, &base16, 2) && base16 ? base16 : 600;
    DWORD tableFlags = 0;
    if (!queryFixed(MDITEM_PAPERS, 0, 5, &tableFlags, 4)) {
        tableFlags = 0;
    }
    const bool landscape = orientation == DMORIENT_LANDSCAPE;
    const bool userSize = paperSize == DMPAPER_USER || paperSize >= 456;
    MDPAPERINFO info{};
    int v[8] = {};
    bool fromTable = paperSize > 0 && queryFixed(MDITEM_PAPERS, paperSize, 4, &info, sizeof info);
    int marginX = 0, marginY = 0;
    if (fromTable) {
        // Reads eight shorts in a row from the chosen field, so the portrait and landscape blocks
        // of MDPAPERINFO must each stay contiguous and in the order of v.
        const short* block = landscape ? &info.sLandWidthDots : &info.sWidthDots;
        for (int i = 0; i < 8; ++i) {
            v[i] = block[i];
        }
        marginX = v[6];
        marginY = v[7];
    } else {
        MDPAPERLIMITS limits{};
        if (!queryFixed(MDITEM_CUSTOMPAPER, 0, 1, &limits, sizeof limits)) {
            return nullptr;
        }
        // Portrait margins at offsets 16 and 18, landscape at 24 and 26.
        WORD m[4];
        std::memcpy(m, reinterpret_cast<const BYTE*>(&limits) + 16, 4);
        std::memcpy(m + 2, reinterpret_cast<const BYTE*>(&limits) + 24, 4);
        marginX = landscape ? m[2] : m[0];
        marginY = landscape ? m[3] : m[1];
    }
    // A user size found in the table keeps only the table's margins. At base 600, 2100 x 2970
    // becomes 4961 x 7016 dots; margins of 100 leave 4761 x 6816 printable. Landscape swaps the
    // paper sides but not the margins, which were already picked for the orientation.
    if (!fromTable || userSize) {
        // A user size is given in 0.1 mm; the table's values are dots at its base resolution.
        int pw = int(std::lround(width * double(base) / 254.0));
        int ph = int(std::lround(length * double(base) / 254.0));
        if (landscape) {
            std::swap(pw, ph);
        }
        v[0] = pw;
        v[1] = ph;
        v[4] = pw - 2 * marginX;
        v[5] = ph - 2 * marginY;
        v[6] = marginX;
        v[7] = marginY;
        v[2] = v[4] * 254 / base;
        v[3] = v[5] * 254 / base;
    }
    const bool align32 = (tableFlags & 2) != 0;
    if (align32) {
        // Rounds to the nearest multiple of 32, a remainder of 16 going down: 4761 becomes 4768.
        v[4] = (v[4] + 15) & ~31;
        v[5] = (v[5] + 15) & ~31;
    }
    for (int& x : v) {
        // The product is taken in 64 bits, as dots times resolution can exceed an int. The
        // division drops the fraction: 4961 at 600 becomes 2480 at 300.
        x = int(std::int64_t(x) * resolution / base);
    }
    // Scaling can break the multiple of 32, so the size is cut down again: 4768 at 600 scales to
    // 2384 at 300 and becomes 2368. The 0.1 mm sizes are then derived anew from the final dots,
    // here 2004.
    if (align32) {
        v[4] &= ~31;
        v[5] &= ~31;
        v[2] = v[4] * 254 / resolution;
        v[3] = v[5] * 254 / resolution;
    }
    // Centres the printable area on the scaled paper in place of the scaled margins, with an odd
    // dot going to the left or top: (2480 - 2368 + 1) / 2 gives 56.
    if ((tableFlags & 4) && resolution != base) {
        v[6] = (v[0] - v[4] + 1) / 2;
        v[7] = (v[1] - v[5] + 1) / 2;
    }
    out.paperWidth = v[0];
    out.paperHeight = v[1];
    out.printWidthMm10 = v[2];
    out.printHeightMm10 = v[3];
    out.w = v[4];
    out.h = v[5];
    out.left = v[6];
    out.top = v[7];
    return &out;
}

} // namespace orvia::emfplay
