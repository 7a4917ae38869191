// Test side of recorded jobs: driver devmodes with layout settings, page metafiles that draw
// black boxes, job files as the rendering driver writes them (built from the shared record
// definitions), and a reader that serves pages from memory with a small paper table.
#pragma once

#include "driver/emfplay/job_reader.h"
#include "driver/include/emfjob.h"
#include "platform/emf/records.h"
#include "platform/emf/writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace emfplaytest {

namespace fs = std::filesystem;
using orvia::emfplay::Devmode;
using orvia::emfplay::DevmodeBytes;

// An A4 portrait devmode of the current form at `dpi` on printer `printer`.
inline Devmode makeDevmode(int dpi = 600, const char* printer = "Office") {
    auto d = std::make_shared<DevmodeBytes>(sizeof(DRVDEVMODEA), 0);
    auto* dm = reinterpret_cast<DRVDEVMODEA*>(d->data());
    std::snprintf(reinterpret_cast<char*>(dm->dm.dmDeviceName), 32, "%s", printer);
    dm->dm.dmSpecVersion = DM_SPECVERSION;
    dm->dm.dmSize = sizeof(DEVMODEA);
    dm->dm.dmDriverExtra = sizeof(DRVPRIVATE);
    dm->dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX;
    dm->dm.dmOrientation = 1;
    dm->dm.dmPaperSize = DMPAPER_A4;
    dm->dm.dmCopies = 1;
    dm->dm.dmScale = 100;
    dm->dm.dmPrintQuality = short(dpi);
    dm->dm.dmDuplex = DMDUP_SIMPLEX;
    dm->priv.dwSignature = DRVPRIVATE_SIGNATURE;
    dm->priv.dwPrivVersion = DRVPRIVATE_VERSION64;
    dm->priv.wQuality = 2;
    dm->priv.wGraphicsMode = 1;
    return d;
}

// The same devmode cut to the older 908-byte private part.
inline Devmode toOlderForm(const Devmode& d) {
    auto o = std::make_shared<DevmodeBytes>(d->begin(), d->begin() + 156 + 908);
    orvia::emfplay::pubOf(*o).dmDriverExtra = 908;
    return o;
}

inline DRVDEVMODEA& drv(const Devmode& d) {
    return *reinterpret_cast<DRVDEVMODEA*>(d->data());
}

// A page of cx x cy pixels at `dpi` with the given black boxes.
inline std::vector<BYTE> pageEmf(int cx, int cy, int dpi, const std::vector<RECT>& boxes) {
    const SIZE um{LONG(std::int64_t(cx) * 25400 / dpi), LONG(std::int64_t(cy) * 25400 / dpi)};
    const RECT frame{0, 0, um.cx / 10, um.cy / 10};
    orvia::emf::EmfWriter w(
        SIZE{cx, cy}, um, frame,
        orvia::emf::EmfWriter::unitsOf(std::string_view("Tvk_EMF Ver 1.00", 16)));
    w.record(orvia::emf::EMR_CREATEBRUSHINDIRECT, {1, 0, 0, 0});
    w.record(orvia::emf::EMR_SELECTOBJECT, {1});
    w.record(orvia::emf::EMR_SELECTOBJECT, {std::int32_t(0x80000008)}); // no pen
    for (const RECT& r : boxes) {
        w.record(orvia::emf::EMR_RECTANGLE, {r.left, r.top, r.right, r.bottom});
        w.touch(r);
    }
    w.setHandles(2);
    return w.finish();
}

inline void writeFile(const fs::path& p, const std::vector<BYTE>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<BYTE> readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(f)), {});
}

struct JobPage {
    Devmode devmode;  // written before the page when set
    std::string path; // empty: the page's own file in the job folder
    std::vector<BYTE> emf;
};

// Appends a record {type, size, data} to a job file image.
inline void appendRecord(std::vector<BYTE>& out, DWORD type, const void* data, std::size_t n) {
    EMFJOBRECORD r{type, DWORD(8 + n)};
    const auto* p = reinterpret_cast<const BYTE*>(&r);
    out.insert(out.end(), p, p + 8);
    const auto* q = static_cast<const BYTE*>(data);
    out.insert(out.end(), q, q + n);
}

// The job file image: header, devmode, start record, pages, end.
inline std::vector<BYTE> jobFileImage(const std::string& printer, const std::string& document,
                                      const Devmode& first, const std::vector<JobPage>& pages,
                                      const std::vector<std::string>& paths, DWORD pageCount) {
    std::vector<BYTE> out(8, 0);
    std::memcpy(out.data(), &pageCount, 4);
    appendRecord(out, EMFJOB_REC_DEVMODE, first->data(), first->size());
    EMFJOBSTART s{};
    s.hdr.dwType = EMFJOB_REC_START;
    s.offPrinterName = 20;
    s.offDocumentName = DWORD(20 + printer.size() + 1);
    s.offEnd = DWORD(s.offDocumentName + document.size() + 1);
    s.hdr.cbSize = s.offEnd + 1;
    const std::size_t at = out.size();
    out.resize(at + s.hdr.cbSize, 0);
    std::memcpy(out.data() + at, &s, sizeof s);
    std::memcpy(out.data() + at + 20, printer.c_str(), printer.size());
    std::memcpy(out.data() + at + s.offDocumentName, document.c_str(), document.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].devmode && i > 0) {
            appendRecord(out, EMFJOB_REC_DEVMODE, pages[i].devmode->data(),
                         pages[i].devmode->size());
        }
        appendRecord(out, EMFJOB_REC_PAGEFILE, paths[i].c_str(), paths[i].size() + 1);
        appendRecord(out, EMFJOB_REC_ENDPAGE, nullptr, 0);
    }
    appendRecord(out, EMFJOB_REC_END, nullptr, 0);
    return out;
}

// Writes the job's files below `work` (which ends with '/'); the page count written is the
// number of pages unless given.
inline void writeJob(const std::string& work, DWORD job, const std::string& printer,
                     const std::string& document, const std::vector<JobPage>& pages,
                     long pageCount = -1) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "spool/Qzl%05u", unsigned(job));
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string path = pages[i].path;
        if (path.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/EMF%05u.DAT", unsigned(i + 1));
            path = work + folder + name;
            writeFile(path, pages[i].emf);
        }
        paths.push_back(path);
    }
    fs::create_directories(work + folder);
    const Devmode first = pages.empty() || !pages[0].devmode ? makeDevmode() : pages[0].devmode;
    writeFile(work + folder + ".SPL",
              jobFileImage(printer, document, first, pages, paths,
                           pageCount < 0 ? DWORD(pages.size()) : DWORD(pageCount)));
}

// Paper table of the layout tests: A4 at 600 dpi, printable 4800 x 6800 dots.
inline DWORD fakeModel(int item, int key, int type, void* out, DWORD* size, DWORD* count) {
    std::vector<BYTE> answer;
    if (item == MDITEM_PAPERS && type == 2) {
        WORD dpi = 600;
        answer.assign(reinterpret_cast<BYTE*>(&dpi), reinterpret_cast<BYTE*>(&dpi) + 2);
    } else if (item == MDITEM_PAPERS && type == 4 && key == DMPAPER_A4) {
        MDPAPERINFO p{};
        p.wId = DMPAPER_A4;
        const short portrait[8] = {4960, 7016, 2032, 2878, 4800, 6800, 80, 108};
        const short landscape[8] = {7016, 4960, 2878, 2032, 6800, 4800, 108, 80};
        std::memcpy(&p.sWidthDots, portrait, sizeof portrait);
        std::memcpy(&p.sLandWidthDots, landscape, sizeof landscape);
        answer.assign(reinterpret_cast<BYTE*>(&p), reinterpret_cast<BYTE*>(&p) + sizeof p);
    } else {
        return ERROR_NOT_SUPPORTED;
    }
    if (count) {
        *count = 1;
    }
    if (!out) {
        *size = DWORD(answer.size());
        return ERROR_SUCCESS;
    }
    if (*size < answer.size()) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, answer.data(), answer.size());
    *size = DWORD(answer.size());
    return ERROR_SUCCESS;
}

// Pages in memory, with the fake paper table.
class MemoryReader : public orvia::emfplay::JobReader {
public:
    MemoryReader() : JobReader(orvia::emfplay::kKindXP) { setQuery(fakeModel); }
    void addPage(Devmode d) {
        orvia::emfplay::PageEntry e;
        e.devmode = d ? d : (m_pages.empty() ? makeDevmode() : m_pages.back().devmode);
        m_pages.push_back(e);
    }
    bool openJob(DWORD, DWORD) override { return true; }
    void setPageFile(UINT n, const std::string& path) {
        m_pages[n - 1].location = path;
        m_pages[n - 1].hasLocation = true;
    }
    void setFlags(DWORD flags) { m_flags = flags; }
};

} // namespace emfplaytest
