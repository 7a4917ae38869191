// What the driver knows of the printer: the driver data file and the helper modules it names,
// printer information through the UI module or devmodefix, paper geometry, and the small text
// and number helpers the other parts share.
#include "driver/rendercore/pdev.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace orvia::rendercore {

namespace {

using PFN_uiGetMyPrinterInfo = DWORD (*)(HANDLE printer, const void* model, int item, int key,
                                         int infoType, void* out, DWORD* size, DWORD* count);

// The data file passes its checks: signature, size word equal to the file size, directory end
// inside the file.
bool dataFileValid(const std::vector<BYTE>& f) {
    // The size test comes first because the header copy below reads that many bytes. An empty
    // vector, which is what a file that could not be opened gives, fails here too.
    if (f.size() < sizeof(DRVDATAHEADER)) {
        return false;
    }
    DRVDATAHEADER h;
    std::memcpy(&h, f.data(), sizeof h);
    return h.dwSignature == DRVDATA_SIGNATURE && h.dwFileSize == f.size() && h.dwDirEnd < f.size();
}

// Module names of the x64 build: item 7 of the file, a count and 24-byte entries {type,
// subtype, name[16]}; index 0 is the first entry of type 20, 1 of type 22, 2 and 3 of type 23.
std::string moduleName(const std::vector<BYTE>& f, int index) {
    // Returns an empty name for a missing item, a missing entry or a name that is not bare, so
    // callers need a single test.
    if (index < 0 || index > 3 || f.size() < sizeof(DRVDATAHEADER)) {
        return {};
    }
    DRVDATAHEADER h;
    std::memcpy(&h, f.data(), sizeof h);
    // The directory is a row of 4-byte offsets for items numbered from 1, so item 7 sits 24 bytes
    // after dwDirOffset.
    std::size_t slot = std::size_t(h.dwDirOffset) + 4 * (MDITEM_MODULES - 1);
    if (slot + 4 > f.size() || slot >= h.dwDirEnd) {
        return {};
    }
    DWORD at = 0;
    std::memcpy(&at, f.data() + slot, 4);
    // A zero offset marks an item the file does not have. The other test keeps the 4-byte count
    // inside the file.
    if (at == 0 || std::size_t(at) + 4 > f.size()) {
        return {};
    }
    DWORD count = 0;
    std::memcpy(&count, f.data() + at, 4);
    const DWORD wanted = index == 0 ? 20 : index == 1 ? 22 : 23;
    int seen = 0;
    for (DWORD i = 0; i < count; ++i) {
        std::size_t e = std::size_t(at) + 4 + 24 * std::size_t(i);
        // The count comes from the file and may exceed the entries it holds, so the walk ends at
        // the first one that does not fit.
        if (e + 24 > f.size()) {
            break;
        }
        DWORD type = 0, subtype = 0;
        std::memcpy(&type, f.data() + e, 4);
        std::memcpy(&subtype, f.data() + e + 4, 4);
        // The counter moves only on entries of the wanted type, as the type test short-circuits.
        // Index 3 therefore passes over the first entry of type 23 and takes the second, while
        // index 2 takes the first.
        if (type != wanted || (index == 3 && seen++ == 0)) {
            continue;
        }
        // A name that fills all 16 bytes has no terminating NUL, hence the bounded length.
        std::string name(reinterpret_cast<const char*>(f.data() + e + 8),
                         strnlen(reinterpret_cast<const char*>(f.data() + e + 8), 16));
        if (std::size_t s = name.find("%s");
            s != std::string::npos && (subtype == 6 || subtype == 7)) {
            name.replace(s, 2, subtype == 6 ? "A6" : "36");
        }
        // Only a bare name: a module is never taken from another folder.
        if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") {
            return {};
        }
        return name;
    }
    return {};
}

// Asks once without a buffer for the size, then again with a buffer of that size; an answer of 0
// means success. Sizes of zero or above 16 MiB give an empty result, and `count` is stored only
// when both calls succeed.
std::vector<BYTE> twoCalls(const std::function<DWORD(void*, DWORD*, DWORD*)>& ask, DWORD* count) {
    DWORD size = 0, n = 0;
    if (ask(nullptr, &size, &n) != 0 || size == 0 || size > (1u << 24)) {
        return {};
    }
    std::vector<BYTE> out(size, 0);
    if (ask(out.data(), &size, &n) != 0) {
        return {};
    }
    // The second call may report another size. The result shrinks to a smaller one but never grows
    // past the bytes that were allocated.
    out.resize(std::min<std::size_t>(size, out.size()));
    if (count) {
        *count = n;
    }
    return out;
}

} // namespace

// Only the UI module can answer here; there is no fallback to the helper module as in queryInfo.
// Without a data file the module is still asked, with a null model.
std::vector<BYTE> enumPrinterInfo(PDEV& p, int infoType, DWORD* count) {
    using PFN_uiEnumMyPrinterInfo = DWORD (*)(HANDLE printer, const void* model, int infoType,
                                              void* out, DWORD* size, DWORD* count);
    if (count) {
        *count = 0;
    }
    auto ui = p.hUiModule
                  ? base::procAs<PFN_uiEnumMyPrinterInfo>(p.hUiModule, "uiEnumMyPrinterInfo")
                  : nullptr;
    if (!ui) {
        return {};
    }
    const void* model = p.dataFile.empty() ? nullptr : p.dataFile.data();
    return twoCalls([&](void* out, DWORD* size,
                        DWORD* n) { return ui(p.hPrinter, model, infoType, out, size, n); },
                    count);
}

// Reads a fixed-width text field: it ends at the first NUL, after `width` bytes or at the end of
// the record, whichever comes first. An offset past the record gives an empty text.
std::string textAt(const std::vector<BYTE>& r, std::size_t off, std::size_t width) {
    if (off >= r.size()) {
        return {};
    }
    width = std::min(width, r.size() - off);
    const char* s = reinterpret_cast<const char*>(r.data() + off);
    return std::string(s, strnlen(s, width));
}

std::string driverFilePath(HANDLE printer) {
    auto* info = static_cast<DRIVER_INFO_2A*>(EngGetPrinterDriver(printer, 2));
    // The path is copied into the string before the block that holds it is freed.
    std::string path = info && info->pDriverPath ? info->pDriverPath : "";
    EngFreeMem(info);
    return path;
}

std::string driverDirectory(HANDLE printer) {
    std::string path = driverFilePath(printer);
    std::size_t cut = path.find_last_of("\\/");
    // The separator stays on, so a file name can be appended directly. A path without one gives an
    // empty text, which loadDriverModule takes as a failure.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

HMODULE loadDriverModule(PDEV& p, int index) {
    // The name comes from p.dataFile, so that must be filled before this call; with an empty file
    // the result is null.
    std::string name = moduleName(p.dataFile, index);
    std::string dir = driverDirectory(p.hPrinter);
    if (name.empty() || dir.empty()) {
        return nullptr;
    }
    return LoadLibrary((dir + name).c_str());
}

// Returns true even when nothing could be loaded. Callers see what is missing from the null
// handles and the empty data file.
bool bindDriverModules(PDEV& p) {
    auto* info = static_cast<DRIVER_INFO_2A*>(EngGetPrinterDriver(p.hPrinter, 2));
    if (info && info->pDataFile) {
        std::ifstream in(base::toNativePath(info->pDataFile), std::ios::binary);
        std::vector<BYTE> f((std::istreambuf_iterator<char>(in)), {});
        // A file that fails the check is dropped and p.dataFile stays as it was.
        if (dataFileValid(f)) {
            p.dataFile = std::move(f);
        }
    }
    EngFreeMem(info);
    // These loads must follow the data file, which names both modules: index 1 is the UI module,
    // index 0 the helper.
    p.hUiModule = loadDriverModule(p, 1);
    p.hHelperModule = loadDriverModule(p, 0);
    return true;
}

void releaseDriverModules(PDEV& p) {
    if (p.hUiModule) {
        FreeLibrary(p.hUiModule);
    }
    if (p.hHelperModule) {
        FreeLibrary(p.hHelperModule);
    }
    // Clearing the handles keeps a second call from freeing the modules again, and makes later
    // queries return empty instead of calling into an unloaded module.
    p.hUiModule = p.hHelperModule = nullptr;
    p.dataFile.clear();
}

// The UI module answers when it is installed; until then devmodefix, which it forwards to,
// answers the same items from the same data file.
std::vector<BYTE> queryInfo(PDEV& p, int item, int subIndex, int infoType, DWORD* count) {
    if (count) {
        *count = 0;
    }
    if (p.dataFile.empty()) {
        return {};
    }
    // The key is narrowed to a signed 16-bit value, so a subIndex of 40000 would be passed as
    // -25536.
    const int key = SHORT(subIndex);
    if (p.hUiModule) {
        // When the UI module exports the function its answer is final, even an empty one. The
        // helper module is asked only when the UI module or this export is absent.
        if (auto ui = base::procAs<PFN_uiGetMyPrinterInfo>(p.hUiModule, "uiGetMyPrinterInfo")) {
            return twoCalls(
                [&](void* out, DWORD* size, DWORD* n) {
                    return ui(p.hPrinter, p.dataFile.data(), SHORT(item), key, infoType, out, size,
                              n);
                },
                count);
        }
    }
    if (!p.hHelperModule) {
        return {};
    }
    auto md = base::procAs<PFN_mdGetMyPrinterInfo>(p.hHelperModule, "mdGetMyPrinterInfo");
    if (!md) {
        return {};
    }
    return twoCalls(
        [&](void* out, DWORD* size, DWORD* n) {
            return md(p.dataFile.data(), SHORT(item), key, infoType, out, size, n);
        },
        count);
}

int printQualityIndex(const PDEV& p) {
    WORD q = p.devmode.p().wQuality;
    // Every other stored quality, 0 included, counts as 2.
    return (q == 1 || q == 3 || q == 4) ? q : 2;
}

namespace {

// Fallback figures for papers 1 and 9, used when the data file has no record. Pixels are at 600
// dpi and the Mm10 fields in tenths of a millimetre: paper 1 is 5100 / 600 = 8.5 inches wide, and
// its printable 4900 pixels make 2074.
bool builtInPaper(int paper, int orientation, PaperRecord& r) {
    if (paper != 1 && paper != 9) {
        return false;
    }
    bool land = orientation == 2;
    r = {};
    r.paperId = WORD(paper);
    LONG pw = paper == 1 ? 4900 : 4760, ph = paper == 1 ? 6400 : 6814;
    LONG mw = paper == 1 ? 2074 : 2015, mh = paper == 1 ? 2709 : 2884;
    LONG fw = paper == 1 ? 5100 : 4960, fh = paper == 1 ? 6600 : 7014;
    if (land) {
        std::swap(pw, ph);
        std::swap(mw, mh);
        std::swap(fw, fh);
    }
    r.printableWidthMm10 = mw;
    r.printableHeightMm10 = mh;
    r.printableWidth = pw;
    r.printableHeight = ph;
    // The margin is 100 on every side (5100 - 4900 = 200), so landscape needs no swap here.
    r.left = r.top = 100;
    r.paperWidth = fw;
    r.paperHeight = fh;
    return true;
}

bool paperRecord(PDEV& p, int paper, int orientation, PaperRecord& r, int* deviceCode) {
    if (deviceCode) {
        // Bit 0 of the first byte says that the code at offset 2 is valid; otherwise 256 is
        // reported.
        auto code = queryInfo(p, MDITEM_PAPERS, paper, 6);
        *deviceCode = !code.empty() && (code[0] & 1) ? u16At(code, 2) : 256;
    }
    if (paper < 1 || paper > 455) {
        return false;
    }
    auto g = queryInfo(p, MDITEM_PAPERS, paper, 4);
    if (g.size() >= 52) {
        // The record holds two blocks of eight 16-bit values, portrait at 12 and landscape at 36.
        // The second ends at byte 52, which is the size required above.
        std::size_t base = orientation == 2 ? 36 : 12;
        r = {};
        r.paperId = WORD(paper);
        r.paperWidth = u16At(g, base);
        r.paperHeight = u16At(g, base + 2);
        r.printableWidthMm10 = u16At(g, base + 4);
        r.printableHeightMm10 = u16At(g, base + 6);
        r.printableWidth = u16At(g, base + 8);
        r.printableHeight = u16At(g, base + 10);
        r.left = u16At(g, base + 12);
        r.top = u16At(g, base + 14);
        return true;
    }
    if (deviceCode) {
        *deviceCode = 256;
    }
    return builtInPaper(paper, orientation, r);
}

} // namespace

// Finds the paper at the data file's base resolution, then scales it to `dpi`. Papers without a
// record are built from the devmode's custom size or replaced by a substitute, and r.paperId then
// names the paper really used. `deviceCode` may be null.
bool getPaperGeometry(PDEV& p, int paper, int orientation, int dpi, PaperRecord& r,
                      int* deviceCode) {
    auto baseRec = queryInfo(p, MDITEM_PAPERS, paper, 2);
    // A missing, zero or negative base resolution becomes 600, so the divisions below never meet
    // zero.
    LONG base = SHORT(u16At(baseRec, 0)) > 0 ? SHORT(u16At(baseRec, 0)) : 600;
    DWORD geometryFlags = u32At(queryInfo(p, MDITEM_PAPERS, 0, 5), 0);
    if (!paperRecord(p, paper, orientation, r, deviceCode)) {
        if (deviceCode) {
            *deviceCode = 256;
        }
        if (paper == 256 || paper > 455) {
            auto round = [](double v) { return LONG(std::floor(v + 0.5)); };
            // The devmode gives tenths of a millimetre and the factor is about 1/254 inch: 2100 at
            // base 600 gives 4961.25, rounded to 4961.
            LONG w = round(base * p.devmode.pub.dmPaperWidth * 0.0039375);
            LONG h = round(base * p.devmode.pub.dmPaperLength * 0.0039375);
            // Both sides lose two margins of 100 below, so a sheet of 200 or less would have no
            // printable area.
            if (w <= 200 || h <= 200) {
                return false;
            }
            if (orientation == 2) {
                std::swap(w, h);
            }
            r = {};
            r.paperId = WORD(paper);
            r.paperWidth = w;
            r.paperHeight = h;
            r.printableWidth = w - 200;
            r.printableHeight = h - 200;
            r.left = r.top = 100;
            auto custom = queryInfo(p, MDITEM_CUSTOMPAPER, 0, 1);
            if (custom.size() >= 32) {
                r.left = u16At(custom, orientation == 2 ? 28 : 20);
                r.top = u16At(custom, orientation == 2 ? 30 : 22);
            }
            // 253.968 is the inverse of the factor above: 4761 printable pixels at 600 come back
            // as 2015.
            r.printableWidthMm10 = round(r.printableWidth * 253.968 / base);
            r.printableHeightMm10 = round(r.printableHeight * 253.968 / base);
        } else {
            auto alias = queryInfo(p, MDITEM_PAPERS, paper, 1);
            bool metric = (p.devmode.p().wUnits & 1) != 0;
            int other = alias.empty() ? 0 : u16At(alias, metric ? 2 : 0);
            // Tries the alias for the user's units first, then paper 9 for metric or 1 for inches,
            // which have built-in figures. An alias equal to `paper` is skipped because that
            // lookup has just failed.
            if (!(other > 0 && other != paper && paperRecord(p, other, orientation, r, nullptr)) &&
                !paperRecord(p, metric ? 9 : 1, orientation, r, nullptr)) {
                return false;
            }
        }
    }
    if (dpi < 1) {
        dpi = base;
    }
    if (geometryFlags & 2) {
        // Goes to a multiple of 32, upwards only from a remainder of 17: 4900 becomes 4896, and so
        // does 4881.
        r.printableWidth = (r.printableWidth + 15) & ~31;
        r.printableHeight = (r.printableHeight + 15) & ~31;
    }
    // Multiplying in 64 bits before dividing avoids overflow and keeps precision; the fraction is
    // dropped.
    auto scale = [&](LONG& v) { v = LONG(std::int64_t(dpi) * v / base); };
    scale(r.printableWidth);
    scale(r.printableHeight);
    scale(r.left);
    scale(r.top);
    scale(r.paperWidth);
    scale(r.paperHeight);
    if (geometryFlags & 2) {
        // Scaling can break the multiple of 32, so it is restored by cutting down: 4896 at 300 dpi
        // of 600 is 2448, then 2432. The millimetre sizes follow from the cut pixels.
        r.printableWidth &= ~31;
        r.printableHeight &= ~31;
        r.printableWidthMm10 = LONG(std::floor(r.printableWidth * 253.968 / dpi + 0.5));
        r.printableHeightMm10 = LONG(std::floor(r.printableHeight * 253.968 / dpi + 0.5));
    }
    if ((geometryFlags & 4) && dpi != base) {
        // Centres the printable area after the cuts above: paper width 2550 with 2432 printable
        // gives a left margin of 59.
        r.left = (r.paperWidth - r.printableWidth + 1) / 2;
        r.top = (r.paperHeight - r.printableHeight + 1) / 2;
    }
    return true;
}

void replaceControlChars(std::string& text, DWORD flags) {
    for (char& ch : text) {
        // Through a signed char, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters.
        auto c = static_cast<unsigned char>(ch);
        // Flags 2, 4, 8 and 16 keep DEL, the double quote, ESC and the other control characters in
        // turn. Each replacement is one byte for one, so the length does not change.
        if ((c == 0x7F && !(flags & 2)) || (c == '"' && !(flags & 4)) ||
            (c == 0x1B && !(flags & 8)) || (c < 0x20 && c != 0x1B && !(flags & 16))) {
            ch = ' ';
        }
    }
}

// `ok` must not be null and turns false only for a missing text; an empty one is accepted. Flag 1
// asks for the cut to `n` bytes, flag 0x20 makes it keep the end, and an `n` of 0 means no cut.
std::string prepareJobText(DWORD flags, std::size_t n, const std::u16string* text, bool* ok) {
    *ok = text != nullptr;
    if (!text) {
        return {};
    }
    std::string a = base::utf16ToUtf8(*text);
    if (a.size() > 259) {
        a.resize(base::truncatedUtf8Length(a, 259));
    }
    replaceControlChars(a, flags);
    if ((flags & 1) && n > 0 && a.size() > n) {
        if (flags & 0x20) {
            // keep the tail, starting at a whole character
            std::size_t start = a.size() - n;
            // Bytes of the form 10xxxxxx continue a character. Skipping them can leave fewer than
            // `n` bytes: the last 3 bytes of two 2-byte characters yield just the second one.
            while (start < a.size() && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) {
                ++start;
            }
            a = a.substr(start);
        } else {
            a.resize(base::truncatedUtf8Length(a, n));
        }
    }
    return a;
}

void setStickyError(PDEV& p, DWORD code) {
    // Once 8, 39 or 112 is stored, no later code replaces it. Any other value gives way to the
    // next call.
    if (p.dwStickyError == 8 || p.dwStickyError == 39 || p.dwStickyError == 112) {
        return;
    }
    p.dwStickyError = code;
}

} // namespace orvia::rendercore
