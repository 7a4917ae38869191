// Device capabilities and the job query: answers built from the UI module's lists and
// capability record, with a driver devmode built for the call where an index needs one.
#include "driver/drventry64/drventry.h"
#include "driver/drventry64/entry_core.h"

#include "platform/base/text.h"
#include "platform/spool/driver_ui.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace orvia::drventry {

namespace {

// Internal sentinel of capability(). It has the same bits as GDI_ERROR, so recordAnswer turns it
// into the fallback for the index before it reaches a caller.
constexpr DWORD kNotAnswered = 0xFFFFFFFF;
constexpr DWORD kGdiError = 0xFFFFFFFF; // GDI_ERROR

// The capability record of list type 8.
struct CapabilityRecord {
    // Bits the caller wants on the way in; the UI module sets the bits it filled in answered. From
    // duplex (0x1) to maxExtent (0x800), bit n belongs to the field at byte 8 + 4n, so
    // orientation, 0x4, lies at byte 16.
    DWORD request;
    DWORD answered;
    DWORD duplex;
    DWORD copies;
    DWORD orientation;
    DWORD colorDevice;
    DWORD printerMemory;
    DWORD printRate;
    DWORD printRateUnit;
    DWORD pagesPerMinute;
    DWORD staple;
    DWORD collate;
    DWORD minExtent;
    DWORD maxExtent;
};
// The record crosses the module boundary as raw bytes, so its layout is fixed: fourteen DWORDs,
// the last at byte 52.
static_assert(sizeof(CapabilityRecord) == 56 && offsetof(CapabilityRecord, maxExtent) == 52);

// These values are passed as the type argument of uiEnumMyPrinterInfo, so they must keep the
// numbers the UI module knows.
enum ListType : int {
    kPapers = 1,
    kMediaTypes = 2,
    kSources = 3,
    kResolutions = 6,
    kCapabilities = 8,
    kNup = 9,
    kReadyMedia = 10,
    kFontCaps = 11,
};

// The three fields are read together: data holds entries only when read is true, while result can
// hold a count without them.
struct List {
    DWORD result = 0; // the answer for a call without output: the entry count
    std::vector<BYTE> data;
    bool read = false;
};

// The list in the size-then-data protocol. `entry` is the entry size the count is made of.
List readList(const DriverBinding& b, int type, std::size_t entry) {
    List list;
    auto fn = b.uiExport<PFN_uiEnumMyPrinterInfo>("uiEnumMyPrinterInfo");
    if (!fn)
        return list;
    DWORD size = 0, count = 0;
    // A non-zero return means failure. Whatever count the module left becomes the answer, which is
    // 0 when it wrote none.
    if (fn(b.printer(), b.dataFile(), type, nullptr, &size, &count) != 0) {
        list.result = count;
        return list;
    }
    // The count comes from the byte size, not from the module's count: 308 bytes of 154-byte
    // papers give 2.
    list.result = DWORD(size / entry);
    list.data.assign(size, 0);
    // The module gets a copy of the size, so the buffer length, and with it the entry count, stays
    // that of the first call.
    DWORD got = size;
    count = 0;
    if (fn(b.printer(), b.dataFile(), type, list.data.data(), &got, &count) != 0) {
        list.data.clear();
        return list;
    }
    list.read = true;
    return list;
}

// One capability of the record; kNotAnswered when the query failed or left it out.
DWORD capability(const DriverBinding& b, DWORD mask, std::size_t field) {
    auto fn = b.uiExport<PFN_uiEnumMyPrinterInfo>("uiEnumMyPrinterInfo");
    // The capability query is not tried without a data file.
    if (!fn || !b.dataFile())
        return kNotAnswered;
    DWORD size = 0, count = 0;
    if (fn(b.printer(), b.dataFile(), kCapabilities, nullptr, &size, &count) != 0)
        return kNotAnswered;
    // At least a whole record is allocated, so the copy in and the field read at up to byte 52
    // stay inside the buffer even when the module reports a smaller size.
    std::vector<BYTE> buf(std::max<std::size_t>(size, sizeof(CapabilityRecord)), 0);
    CapabilityRecord rec{};
    rec.request = mask;
    std::memcpy(buf.data(), &rec, sizeof rec);
    size = sizeof(CapabilityRecord);
    if (fn(b.printer(), b.dataFile(), kCapabilities, buf.data(), &size, &count) != 0)
        return kNotAnswered;
    std::memcpy(&rec, buf.data(), sizeof rec);
    // A successful call can still leave a capability out; its field then holds nothing the module
    // vouched for.
    if (!(rec.answered & mask))
        return kNotAnswered;
    DWORD v;
    // The field argument is a byte offset made by fieldOffset, so one function serves all the
    // DWORD fields.
    std::memcpy(&v, buf.data() + field, 4);
    return v;
}

// Writes `count` entries, each taking the field of `width` bytes at `offset` of a list entry.
template <class Put> void eachEntry(const List& l, std::size_t entry, Put put) {
    // Division drops a trailing partial entry, so put receives whole entries only: 320 bytes of
    // 154-byte entries give 2.
    const std::size_t n = l.data.size() / entry;
    for (std::size_t i = 0; i < n; ++i)
        put(i, l.data.data() + i * entry);
}

// A list answer: the count without output, else the entries written and their count.
template <class Put>
DWORD listAnswer(const DriverBinding& b, int type, std::size_t entry, void* out, Put put) {
    // The list is read afresh on each call. The output comes without a size, so the caller must
    // have sized it from an earlier call with a null output.
    List l = readList(b, type, entry);
    if (!out || !l.read)
        return l.result;
    // The callback gets the start of the output and the index, and works out its own output
    // position, because the output entry size differs per capability.
    eachEntry(l, entry, [&](std::size_t i, const BYTE* e) { put(static_cast<BYTE*>(out), i, e); });
    return DWORD(l.data.size() / entry);
}

// A name field copied with truncation to `width` characters, always terminated.
void putName(BYTE* dst, const BYTE* src, std::size_t srcChars, std::size_t width) {
    // The characters go through an aligned array, so the source needs neither alignment nor a
    // terminator.
    std::vector<char16_t> text(srcChars, u'\0');
    std::memcpy(text.data(), src, srcChars * 2);
    std::size_t n = 0;
    // Stops at the terminator, the source's end or width - 1, whichever comes first; a
    // 64-character field without a terminator yields 63 characters.
    while (n < srcChars && n < width - 1 && text[n])
        ++n;
    // Clearing the whole field first supplies the terminator and leaves no old bytes behind a
    // short name.
    std::memset(dst, 0, width * 2);
    std::memcpy(dst, text.data(), n * 2);
}

// Turns a member pointer into a byte offset, so the switch can name record fields instead of
// numbers; duplex gives 8.
std::size_t fieldOffset(DWORD CapabilityRecord::*field) {
    CapabilityRecord r{};
    return std::size_t(reinterpret_cast<const BYTE*>(&(r.*field)) -
                       reinterpret_cast<const BYTE*>(&r));
}

// The fallback depends on the index: 0 reads as "not supported" for duplex, copies, colour and
// staple, while the others report GDI_ERROR. The mask and the field must describe the same
// capability.
DWORD recordAnswer(const DriverBinding& b, DWORD mask, DWORD CapabilityRecord::*field,
                   DWORD notAnswered) {
    DWORD v = capability(b, mask, fieldOffset(field));
    return v == kNotAnswered ? notAnswered : v;
}

// Indexes whose answer reads the devmode. For the others dm stays zeroed and the caller's devmode
// is ignored, so a new case that reads dm must be listed here.
bool needsDevmode(WORD index) {
    switch (index) {
    case DC_FIELDS:
    case DC_SIZE:
    case DC_EXTRA:
    case DC_VERSION:
    case DC_DRIVER:
    case DC_TRUETYPE:
    case DC_ORIENTATION:
        return true;
    default:
        return false;
    }
}

// Tested before the DriverBinding is made, so a refused index loads no driver module.
bool declined(WORD index) {
    return index < 1 || index > 35 || index == DC_FILEDEPENDENCIES ||
           (index >= DC_BINADJUST && index <= DC_DATATYPE_PRODUCED) || index == DC_MANUFACTURER ||
           index == DC_MODEL;
}

// A string view must not be built from a null pointer, so a missing name becomes an empty view.
std::u16string_view wideText(LPCWSTR text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The answer is 1 on every path; the output is written only when both calls to uiGetMyPrinterInfo
// succeed.
DWORD personality(const DriverBinding& b, void* out) {
    if (!out)
        return 1;
    auto fn = b.uiExport<PFN_uiGetMyPrinterInfo>("uiGetMyPrinterInfo");
    DWORD size = 0, count = 0;
    if (!fn || fn(b.printer(), b.dataFile(), 14, 0, 2, nullptr, &size, &count) != 0 || size == 0)
        return 1;
    // The extra zero byte keeps the text terminated even when the module fills all the bytes it
    // asked for.
    std::vector<char> text(size + 1, 0);
    if (fn(b.printer(), b.dataFile(), 14, 0, 2, text.data(), &size, &count) != 0)
        return 1;
    std::u16string wide =
        base::utf8ToUtf16(std::string_view(text.data(), strnlen(text.data(), size)));
    // 31 characters at most, so the cleared 32-character output keeps its terminator.
    wide.resize(std::min<std::size_t>(wide.size(), 31));
    auto* dst = static_cast<char16_t*>(out);
    std::memset(dst, 0, 32 * 2);
    std::copy(wide.begin(), wide.end(), dst);
    return 1;
}

} // namespace

// Refuses unsupported indexes, binds the driver, builds a devmode where the index needs one, then
// answers by index. The binding lives for this one call, and its modules are released on return.
DWORD DeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD index, void* out,
                         const DEVMODEW* devmode) {
    if (declined(index))
        return kGdiError;
    DriverBinding b(printer);
    DRVDEVMODEW dm{};
    if (needsDevmode(index) && !BuildCallDevmode(b, dm, wideText(deviceName), devmode))
        return kGdiError;
    switch (index) {
    case DC_FIELDS:
        return dm.dm.dmFields;
    case DC_SIZE:
        return dm.dm.dmSize;
    case DC_EXTRA:
        return dm.dm.dmDriverExtra;
    case DC_VERSION:
        return dm.dm.dmSpecVersion;
    case DC_DRIVER:
        return dm.dm.dmDriverVersion;
    case DC_PAPERS:
        // A 154-byte paper entry holds the id in its first 2 bytes, a 64-character name from byte
        // 2, and width and length as shorts at bytes 130 and 132.
        return listAnswer(b, kPapers, 154, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            std::memcpy(o + 2 * i, e, 2);
        });
    case DC_PAPERSIZE:
        return listAnswer(b, kPapers, 154, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            short w, l;
            std::memcpy(&w, e + 130, 2);
            std::memcpy(&l, e + 132, 2);
            // The 16-bit sizes are widened, because each output entry is a pair of LONGs, 8 bytes
            // in all.
            const LONG pair[2] = {w, l};
            std::memcpy(o + 8 * i, pair, 8);
        });
    case DC_PAPERNAMES:
        return listAnswer(b, kPapers, 154, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            putName(o + 128 * i, e + 2, 64, 64);
        });
    case DC_BINS:
        // A 50-byte source entry is a 2-byte id followed by a 24-character name.
        return listAnswer(b, kSources, 50, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            std::memcpy(o + 2 * i, e, 2);
        });
    case DC_BINNAMES:
        return listAnswer(b, kSources, 50, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            putName(o + 48 * i, e + 2, 24, 24);
        });
    case DC_ENUMRESOLUTIONS:
        return listAnswer(b, kResolutions, 8, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            DWORD x, y;
            std::memcpy(&x, e, 4);
            std::memcpy(&y, e + 4, 4);
            // Only the low 16 bits of each DWORD are passed on as the resolution.
            const LONG pair[2] = {LONG(x & 0xFFFF), LONG(y & 0xFFFF)};
            std::memcpy(o + 8 * i, pair, 8);
        });
    case DC_NUP:
        return listAnswer(b, kNup, 4, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            DWORD v;
            std::memcpy(&v, e, 4);
            v &= 0xFFFF;
            std::memcpy(o + 4 * i, &v, 4);
        });
    case DC_MEDIAREADY:
        return listAnswer(b, kReadyMedia, 128, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            putName(o + 128 * i, e, 64, 64);
        });
    case DC_MEDIATYPENAMES:
        // A 132-byte media type entry is a 4-byte id followed by a 64-character name.
        return listAnswer(b, kMediaTypes, 132, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            putName(o + 128 * i, e + 4, 64, 64);
        });
    case DC_MEDIATYPES:
        return listAnswer(b, kMediaTypes, 132, out, [](BYTE* o, std::size_t i, const BYTE* e) {
            std::memcpy(o + 4 * i, e, 4);
        });
    case DC_MINEXTENT:
        return recordAnswer(b, 0x400, &CapabilityRecord::minExtent, kGdiError);
    case DC_MAXEXTENT:
        return recordAnswer(b, 0x800, &CapabilityRecord::maxExtent, kGdiError);
    case DC_DUPLEX:
        return recordAnswer(b, 0x1, &CapabilityRecord::duplex, 0);
    case DC_COPIES:
        return recordAnswer(b, 0x2, &CapabilityRecord::copies, 0);
    case DC_COLORDEVICE:
        return recordAnswer(b, 0x8, &CapabilityRecord::colorDevice, 0);
    case DC_PRINTERMEM:
        return recordAnswer(b, 0x10, &CapabilityRecord::printerMemory, kGdiError);
    case DC_PRINTRATE:
        return recordAnswer(b, 0x20, &CapabilityRecord::printRate, kGdiError);
    case DC_PRINTRATEUNIT:
        return recordAnswer(b, 0x40, &CapabilityRecord::printRateUnit, kGdiError);
    case DC_PRINTRATEPPM:
        return recordAnswer(b, 0x80, &CapabilityRecord::pagesPerMinute, kGdiError);
    case DC_STAPLE:
        return recordAnswer(b, 0x100, &CapabilityRecord::staple, 0);
    case DC_COLLATE:
        return recordAnswer(b, 0x200, &CapabilityRecord::collate, kGdiError);
    case DC_ORIENTATION: {
        DWORD v = capability(b, 0x4, fieldOffset(&CapabilityRecord::orientation));
        if (v == kNotAnswered)
            return 0;
        const DRVPRIVATE& p = dm.priv;
        WORD rotate;
        // The rotation setting is read by its byte position in the private part; memcpy avoids any
        // alignment demand.
        std::memcpy(&rotate, reinterpret_cast<const BYTE*>(&p) + 62, 2);
        // 270 replaces the record's angle only when both capability flags are set and the rotation
        // setting is 1.
        if ((p.dwCaps1 & 2) && (p.dwOptionCaps & 2) && rotate == 1)
            return 270;
        return v;
    }
    case DC_TRUETYPE: {
        if (!(dm.dm.dmFields & DM_TTOPTION))
            return 0;
        List l = readList(b, kFontCaps, 8);
        if (!l.read || l.data.empty())
            return 4;
        // Starts from 4 and adds separate bits taken from the first byte of the font list: a byte
        // of 5 gives 4 + 2 + 1 = 7, a byte of 4 gives 5.
        DWORD v = 4;
        if (l.data[0] & 3)
            v += 2;
        if (l.data[0] & 4)
            v += 1;
        return v;
    }
    case DC_PERSONALITY:
        return personality(b, out);
    default:
        return kGdiError;
    }
}

// Checks the job's devmode against the driver. Without a devmode there is nothing to refuse, so
// the answer is TRUE.
BOOL QueryPrint(DEVQUERYPRINT_INFO* info) {
    if (!info)
        return FALSE;
    if (!info->pDevMode)
        return TRUE;
    // Cuts the message to the caller's buffer but reports the full length with its terminator.
    // "Invalid resolution" has 18 characters: a buffer of 8 receives "Invalid", and cchNeeded
    // becomes 19.
    auto fail = [info](std::u16string_view message) {
        if (info->pszErrorStr && info->cchErrorStr > 0) {
            const std::size_t n = std::min<std::size_t>(message.size(), info->cchErrorStr - 1);
            std::copy_n(message.begin(), n, info->pszErrorStr);
            info->pszErrorStr[n] = u'\0';
        }
        info->cchNeeded = DWORD(message.size() + 1);
        return FALSE;
    };
    DriverBinding b(info->hPrinter);
    std::unique_ptr<DRVDEVMODEW> dm;
    try {
        dm = std::make_unique<DRVDEVMODEW>();
    } catch (const std::bad_alloc&) {
        return fail(u"Memory allocation failed");
    }
    // The caller's devmode is merged over the defaults, so the later checks see a complete devmode
    // in this driver's layout.
    if (!FillDefaultDevmode(b, *dm, u"") || !MergeDevmode(b, *dm, info->pDevMode))
        return fail(u"Invalid DEVMODE structure");
    List res = readList(b, kResolutions, 8);
    bool matched = false;
    eachEntry(res, 8, [&](std::size_t, const BYTE* e) {
        DWORD x;
        std::memcpy(&x, e, 4);
        // Only the horizontal value is compared with dmPrintQuality. The result accumulates
        // because eachEntry cannot stop early.
        matched = matched || LONG(x) == dm->dm.dmPrintQuality;
    });
    if (!res.read || !matched)
        return fail(u"Invalid resolution");
    using PFN_uiDevQueryPrintEx = BOOL (*)(DEVQUERYPRINT_INFO*);
    auto query = b.uiExport<PFN_uiDevQueryPrintEx>("uiDevQueryPrintEx");
    // Without this export there is no further check to make, and the job is accepted.
    if (!query)
        return TRUE;
    DEVMODEW* given = info->pDevMode;
    // The module sees the merged devmode in place of the caller's. The pointer must be put back
    // before returning, because dm is freed here.
    info->pDevMode = &dm->dm;
    BOOL answer = query(info);
    info->pDevMode = given;
    return answer;
}

} // namespace orvia::drventry
