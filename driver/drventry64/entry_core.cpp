/*
 * Binds a printer to its driver's data file and helper modules, and builds the devmode that a
 * driver call works with. BuildCallDevmode shows the main path: defaults from the UI module, then
 * the caller's devmode or else the printer's stored one merged over them, then the paper fields
 * matched to a form. Merging first converts the incoming devmode into a scratch copy of the
 * driver's own layout, and CopyDevmodeOut uses the same conversion to hand a result back. The
 * functions share no state beyond the binding, which must outlive the exports taken from it.
 */
#include "driver/drventry64/entry_core.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>

namespace orvia::drventry {

namespace {

// Each version belongs to the public devmode size in its name; specVersionFor pairs them.
constexpr WORD kSpec188 = 0x320, kSpec212 = 0x400, kSpec220 = 0x401;
constexpr std::size_t kPaperEntry = 154;

// A known size decides the version, whatever the devmode states. Any other size keeps its own
// version, and 0 then makes ConvertDevmode refuse the target.
WORD specVersionFor(WORD size, WORD own) {
    return size == 188 ? kSpec188 : size == 212 ? kSpec212 : size == 220 ? kSpec220 : own;
}

// A source needs either a known public size or a non-zero version to be taken as a devmode.
bool acceptedSource(const DEVMODEW* dm) {
    return dm->dmSize == 188 || dm->dmSize == 212 || dm->dmSize == 220 || dm->dmSpecVersion != 0;
}

// Zeroes the field and copies at most width - 1 characters, so the result is terminated and
// carries no old text; width must be at least 1.
void copyName(WCHAR* field, std::size_t width, std::u16string_view text) {
    std::fill_n(field, width, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), width - 1), field);
}

// A fixed-width text field up to its terminator or its end.
std::u16string_view fieldText(const WCHAR* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n])
        ++n;
    // The view points into the field itself, so it must be used before the field is overwritten.
    return {field, n};
}

// Folds only the letters A to Z: "LETTER" equals "Letter", but accented letters must match
// exactly.
bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The name is an owned copy, because the buffer filled by EnumForms is gone once enumForms
// returns.
struct Form {
    std::u16string name;
    LONG cx = 0, cy = 0; // thousandths of a millimetre
};

std::vector<Form> enumForms(HANDLE printer) {
    DWORD needed = 0, returned = 0;
    // This call only asks for the size, so its result is ignored; no size means no forms.
    EnumForms(printer, 1, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return {};
    std::vector<BYTE> buf(needed, 0);
    if (!EnumForms(printer, 1, buf.data(), needed, &needed, &returned))
        return {};
    // Limits the count to the records that the reported bytes can hold, so the loop does not trust
    // the count alone.
    returned = std::min<DWORD>(returned, DWORD(needed / sizeof(FORM_INFO_1A)));
    std::vector<Form> forms;
    const auto* info = reinterpret_cast<const FORM_INFO_1A*>(buf.data());
    // The spooler's order is kept, because MatchDevmodeForm derives a paper number from a form's
    // position.
    for (DWORD i = 0; i < returned; ++i)
        forms.push_back({base::utf8ToUtf16(info[i].pName ? info[i].pName : ""), info[i].Size.cx,
                         info[i].Size.cy});
    return forms;
}

} // namespace

// The data file comes before the modules, because they are looked up through it. A failed step
// leaves the later members unset, so users must test dataFile() and each export they fetch.
DriverBinding::DriverBinding(HANDLE printer) : m_printer(printer) {
    auto info = panel::GetPrinterDriverInfo(printer);
    if (!info)
        return;
    m_folder = panel::DriverFolderOf(info->driverPath);
    m_dataFile = panel::LoadDataFileAt(info->dataFile);
    if (m_dataFile.empty())
        return;
    m_ui = panel::LoadDriverModuleFrom(info->driverPath, m_dataFile, panel::kModuleUi);
    m_devmode =
        panel::LoadDriverModuleFrom(info->driverPath, m_dataFile, panel::kModuleDevmodeHelper);
}

// Unloading the modules ends the validity of every function pointer taken from them through this
// binding.
DriverBinding::~DriverBinding() {
    if (m_ui)
        FreeLibrary(m_ui);
    if (m_devmode)
        FreeLibrary(m_devmode);
}

FARPROC DriverBinding::uiProc(const char* name) const {
    return GetProcAddress(m_ui, name);
}

// Writes the header before asking the UI module to fill in the rest, so even a false return leaves
// the sizes and versions set.
bool FillDefaultDevmode(const DriverBinding& b, DRVDEVMODEW& dm, std::u16string_view device) {
    std::memset(&dm, 0, sizeof dm);
    dm.dm.dmSpecVersion = kSpec220;
    dm.dm.dmDriverVersion = DRVDEVMODE_DRIVERVERSION_UI;
    dm.dm.dmSize = sizeof(DEVMODEW);
    dm.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    copyName(dm.dm.dmDeviceName, CCHDEVICENAME, device);
    if (!b.dataFile())
        return false;
    auto revise = b.uiExport<PFN_uiReviseDevmodeEx>("uiReviseDevmodeEx");
    // Without the export the devmode gets a usable quality and scale but still counts as failed.
    if (!revise) {
        dm.dm.dmPrintQuality = 600;
        dm.dm.dmScale = 100;
        return false;
    }
    // A null source asks for plain defaults; 0 from the module means success.
    return revise(b.printer(), b.dataFile(), nullptr, &dm.dm, kReviseFill) == 0;
}

// The target's header must be set beforehand, since its sizes and versions choose the layout to
// convert to. Returns the number of bytes copied, or -1 when either side is unusable.
long ConvertDevmode(const DEVMODEW* source, std::size_t sourceCapacity, DEVMODEW* target,
                    std::size_t targetCapacity) {
    if (!source || !target || !acceptedSource(source))
        return -1;
    const WORD spec = specVersionFor(target->dmSize, target->dmSpecVersion);
    if (spec == 0)
        return -1;
    // Saved because the copy below overwrites the target's header with the source's.
    const WORD driverVersion = target->dmDriverVersion, size = target->dmSize,
               extra = target->dmDriverExtra;
    // What either side states is bounded by what it really holds.
    const std::size_t srcPublic = std::min<std::size_t>(source->dmSize, sourceCapacity);
    const std::size_t dstPublic = std::min<std::size_t>(size, targetCapacity);
    // The smallest bound wins: a 188-byte source into a 220-byte target copies 188 bytes and
    // leaves the target's last 32 public bytes as they were.
    const std::size_t publicBytes = std::min({srcPublic, dstPublic, sizeof(DEVMODEW)});
    std::memmove(target, source, publicBytes);
    target->dmSpecVersion = spec;
    target->dmDriverVersion = driverVersion;
    target->dmSize = size;
    target->dmDriverExtra = extra;
    // The private part follows the public part on each side, so its offset can change: in the same
    // example it moves from byte 188 to byte 220. srcPublic is already capped by the capacity, so
    // the subtraction cannot wrap.
    const std::size_t srcPrivate =
        std::min<std::size_t>(source->dmDriverExtra, sourceCapacity - srcPublic);
    const std::size_t dstPrivate = std::min<std::size_t>(extra, targetCapacity - dstPublic);
    const std::size_t privateBytes = std::min(srcPrivate, dstPrivate);
    std::memmove(reinterpret_cast<BYTE*>(target) + dstPublic,
                 reinterpret_cast<const BYTE*>(source) + srcPublic, privateBytes);
    return long(publicBytes + privateBytes);
}

// A null incoming devmode is a success that changes nothing.
bool MergeDevmode(const DriverBinding& b, DRVDEVMODEW& target, const DEVMODEW* incoming) {
    if (!incoming)
        return true;
    // Starting from the target keeps its values in the fields that a shorter incoming devmode does
    // not reach.
    DRVDEVMODEW scratch = target;
    if (ConvertDevmode(incoming, devmodeBytes(incoming), &scratch.dm, sizeof scratch) <= 0)
        return false;
    auto revise = b.uiExport<PFN_uiReviseDevmodeEx>("uiReviseDevmodeEx");
    // Without the UI module the incoming settings are not merged; the target only gets a valid
    // quality and scale, and the merge counts as failed.
    if (!revise || !b.dataFile()) {
        if (target.dm.dmPrintQuality <= 0)
            target.dm.dmPrintQuality = 600;
        if (target.dm.dmScale != 100)
            target.dm.dmScale = 100;
        return false;
    }
    return revise(b.printer(), b.dataFile(), &scratch.dm, &target.dm, kReviseMerge) == 0;
}

// Ties the paper fields to a spooler form by dimensions, by paper number or by form name, in that
// order of preference. When no forms can be listed, nothing changes, not even for a paper number.
void MatchDevmodeForm(const DriverBinding& b, DRVDEVMODEW& dm) {
    const auto forms = enumForms(b.printer());
    if (forms.empty())
        return;
    DEVMODEW& p = dm.dm;
    const Form* found = nullptr;
    if ((p.dmFields & DM_PAPERWIDTH) && (p.dmFields & DM_PAPERLENGTH) && p.dmPaperWidth > 0 &&
        p.dmPaperLength > 0) {
        // Devmode sizes are tenths of a millimetre and forms thousandths, so A4's width of 2100
        // becomes 210000. The tolerance of 1000 is one millimetre, and the first form within it
        // wins.
        const long w = long(p.dmPaperWidth) * 100, l = long(p.dmPaperLength) * 100;
        for (const Form& f : forms)
            if (std::labs(f.cx - w) <= 1000 && std::labs(f.cy - l) <= 1000) {
                found = &f;
                break;
            }
    } else if ((p.dmFields & DM_PAPERSIZE) && p.dmPaperSize >= 1 && p.dmPaperSize <= 118) {
        // A paper number takes its dimensions from the UI module's paper list, not from the forms.
        auto list = b.uiExport<PFN_uiEnumMyPrinterInfo>("uiEnumMyPrinterInfo");
        DWORD size = 0, count = 0;
        if (!list || list(b.printer(), b.dataFile(), 1, nullptr, &size, &count) != 0 || size == 0)
            return;
        std::vector<BYTE> papers(size, 0);
        if (list(b.printer(), b.dataFile(), 1, papers.data(), &size, &count) != 0)
            return;
        // The bound admits whole entries only, so the reads at bytes 130 and 132 stay inside the
        // buffer.
        for (std::size_t at = 0; at + kPaperEntry <= papers.size(); at += kPaperEntry) {
            WORD id;
            short width, length;
            std::memcpy(&id, &papers[at], 2);
            std::memcpy(&width, &papers[at + 130], 2);
            std::memcpy(&length, &papers[at + 132], 2);
            if (id != WORD(p.dmPaperSize))
                continue;
            // An entry without positive dimensions leaves the devmode's width and length as they
            // are.
            if (width > 0 && length > 0) {
                p.dmPaperWidth = width;
                p.dmPaperLength = length;
            }
            break;
        }
        return;
    } else if (p.dmFields & DM_FORMNAME) {
        const std::u16string_view name = fieldText(p.dmFormName, CCHFORMNAME);
        for (const Form& f : forms)
            if (equalNoCase(f.name, name)) {
                found = &f;
                break;
            }
    }
    // A paper number the devmode already states takes precedence, so a form found by dimensions is
    // then not written back.
    if (!found || (p.dmFields & DM_PAPERSIZE))
        return;
    p.dmPaperWidth = short(found->cx / 100);
    p.dmPaperLength = short(found->cy / 100);
    // The number is the form's one-based position in the list: the third form gives 3.
    p.dmPaperSize = short(found - forms.data() + 1);
    copyName(p.dmFormName, CCHFORMNAME, found->name);
    p.dmFields |= DM_FORMNAME;
}

// Works out the recording flag afresh from the final settings, so it belongs after the devmode has
// been merged.
void DecideEmfRecording(DRVDEVMODEW& dm) {
    DRVPRIVATE& v = dm.priv;
    // A job that is itself a replay must not be recorded again.
    if (v.dwJobFlags & DRVJOB_EMF_REPLAY) {
        v.dwJobFlags &= ~DRVJOB_RECORD_EMF;
        return;
    }
    const BYTE* raw = reinterpret_cast<const BYTE*>(&v);
    // Reads a 16-bit setting at a byte offset in the private part; memcpy avoids any alignment
    // demand.
    auto u16 = [raw](std::size_t at) {
        WORD x;
        std::memcpy(&x, raw + at, 2);
        return x;
    };
    const DWORD caps1 = v.dwCaps1, caps2 = v.dwCaps2;
    const WORD layout = u16(256);
    const DEVMODEW& p = dm.dm;
    // One true term is enough. Most terms pair a capability bit with the setting it covers. Three
    // collated copies, with both field bits set, record when bit 0x8000 of dwCaps1 is clear; when
    // it is set, the word at byte 90 must also be 1.
    const bool record =
        ((p.dmFields & DM_COPIES) && (p.dmFields & DM_COLLATE) && p.dmCollate == 1 &&
         p.dmCopies > 1 && (!(caps1 & 0x8000) || u16(90) == 1)) ||
        ((caps2 & (1u << 19)) && (raw[520] & 3)) || ((caps2 & (1u << 18)) && (raw[384] & 3)) ||
        ((caps2 & (1u << 2)) && layout == 2 && (p.dmFields & DM_DUPLEX) && p.dmDuplex == 3) ||
        ((caps2 & (1u << 3)) && layout == 1) || ((caps2 & (1u << 4)) && layout == 4) ||
        ((caps2 & 1u) && layout == 8 && u16(56) != 0) || ((caps1 & (1u << 12)) && u16(82) != 0) ||
        ((caps2 & (1u << 1)) && layout == 16) ||
        ((caps1 & (1u << 21)) &&
         (((caps1 & (1u << 22)) && (raw[102] & 1)) || ((caps1 & (1u << 23)) && (raw[102] & 2))));
    // The flag is written both ways, so one left over from an incoming devmode does not survive.
    if (record)
        v.dwJobFlags |= DRVJOB_RECORD_EMF;
    else
        v.dwJobFlags &= ~DRVJOB_RECORD_EMF;
}

long CopyDevmodeOut(const DRVDEVMODEW& working, const DEVMODEW* in, std::size_t inCapacity,
                    DEVMODEW* out, std::size_t outCapacity, bool keepPrivate) {
    if (!out)
        return -1;
    // Without a caller's devmode there is no older layout to respect, so the working devmode goes
    // out whole, cut to the output's capacity.
    if (!in) {
        const std::size_t n = std::min(devmodeBytes(&working.dm), outCapacity);
        std::memcpy(out, &working, std::min(n, sizeof working));
        return long(n);
    }
    (void)inCapacity;
    const DEVMODEW& w = working.dm;
    // The smaller public size wins and brings its version along, so a caller with a 188-byte
    // devmode gets 188 bytes back. The private size follows the same rule, unless keepPrivate asks
    // for the driver's own.
    const DEVMODEW& sizeFrom = in->dmSize < w.dmSize ? *in : w;
    const DEVMODEW& extraFrom = in->dmDriverExtra < w.dmDriverExtra && !keepPrivate ? *in : w;
    // The header must be in place before the conversion, which reads the target's layout from it.
    out->dmSpecVersion = sizeFrom.dmSpecVersion;
    out->dmSize = sizeFrom.dmSize;
    out->dmDriverVersion = extraFrom.dmDriverVersion;
    out->dmDriverExtra = extraFrom.dmDriverExtra;
    return ConvertDevmode(&working.dm, sizeof working, out, outCapacity);
}

// When this returns false, dm may be only partly filled and must not be used.
bool BuildCallDevmode(const DriverBinding& b, DRVDEVMODEW& dm, std::u16string_view device,
                      const DEVMODEW* incoming) {
    if (!FillDefaultDevmode(b, dm, device))
        return false;
    if (incoming) {
        if (!MergeDevmode(b, dm, incoming))
            return false;
    } else {
        DRVDEVMODEW stored{};
        // A printer without a readable stored devmode is no error and keeps the defaults; one that
        // is read but cannot be merged is.
        if (panel::GetPrinterDevmode(b.printer(), &stored) && !MergeDevmode(b, dm, &stored.dm))
            return false;
    }
    // Comes last because it reads the paper fields that the merge has settled.
    MatchDevmodeForm(b, dm);
    return true;
}

} // namespace orvia::drventry
