/*
 * Makes an incoming devmode fit the printer by having the helper module revise a narrow copy and
 * then correcting the widened result field by field. UiReviseDevmodeEx gathers what one call needs
 * and hands it to ReviseUiDevmode, which runs the steps in a fixed order: helper, owner stamps,
 * installed options, private fields, constraints, paper dimensions, EMF flag. The target is input
 * as well as output, so each step sees what the earlier ones left in it. CopyIntoDriverShape and
 * AdoptDefaultsPrivate shape a foreign devmode so that it can serve as the source of a merge.
 */
#include "driver/ui/panel/core/ui_revise.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/job_info.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/user_paper.h"
#include "platform/base/module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace orvia::panel {

namespace {

constexpr DWORD kOutputUnitBits = 0x70000; // staple, output tray and punch
// Bytes per record in the paper list; the id is read at offset 0, the width at 8 and the length at
// 10, 16 bits each.
constexpr std::size_t kPaperRecord = 160;

// Lets a unique_ptr own the helper module, so that it is freed on every way out of
// UiReviseDevmodeEx.
struct Unload {
    void operator()(HMODULE__* m) const { FreeLibrary(m); }
};

// One unit of slack either way: 2099 and 2101 match 2100, 2102 does not.
bool within1(int a, int b) {
    return std::abs(a - b) <= 1;
}

// A failed query gives 0, so callers that test bits in the answer take the feature as absent.
std::uint32_t firstU32(const SpecBinding* b, int item) {
    std::vector<std::uint8_t> r;
    return querySpec(b, item, 0, 1, r) == 0 ? readAt<std::uint32_t>(r, 0) : 0;
}

// Media and source go back to the defaults together with the paper. The width and length values
// stay stale here; ReviseSourcePaper looks them up afterwards.
void useDefaultPaper(const SpecBinding* b, DEVMODEA& s, const DRVDEVMODEA& defaults) {
    s.dmPaperSize = short(GetDefaultPaperSize(b, (defaults.priv.wUnits & 2) != 0));
    s.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    s.dmDefaultSource = defaults.dm.dmDefaultSource;
    s.dmMediaType = defaults.dm.dmMediaType;
}

// Width and length of a model paper from the full record list; false when it is not listed.
bool modelPaperSize(const std::vector<std::uint8_t>& records, DWORD count, int id,
                    std::uint16_t& width, std::uint16_t& length) {
    // Bounded by the bytes received as well as by the count: a count of 3 with 400 bytes reads two
    // records, because the third would end at 480.
    for (DWORD i = 0; i < count && (i + 1) * kPaperRecord <= records.size(); ++i) {
        if (readAt<std::uint16_t>(records, i * kPaperRecord) == id) {
            width = readAt<std::uint16_t>(records, i * kPaperRecord + 8);
            length = readAt<std::uint16_t>(records, i * kPaperRecord + 10);
            return true;
        }
    }
    return false;
}

// The comparison ends at a common terminator, so leftover bytes behind it make no difference, and
// n bounds a field that has no terminator.
bool equalText(const char* a, const char* b, std::size_t n) {
    return strncmp(a, b, n) == 0;
}

} // namespace

// Both sizes must match exactly and the signature must be present; the option and constraint steps
// run only on a devmode that passes.
bool IsDriverDevmode(const DRVDEVMODEW& dm) {
    return dm.dm.dmSize == sizeof(DEVMODEW) && dm.dm.dmDriverExtra == DRVPRIVATE_SIZE &&
           dm.priv.dwSignature == DRVPRIVATE_SIGNATURE;
}

// An explicit size is matched first against the model's papers, then the user's, and otherwise
// gives way to the default. Without one the id decides: a user id is sized from the user's list,
// any other from the model's. The field bits tell the two apart afterwards, since a model paper
// leaves with the width and length bits cleared and a user paper found by its id leaves with them
// set.
void ReviseSourcePaper(const SpecBinding* b, const CUserPaper* users, DEVMODEA& s,
                       const DRVDEVMODEA& defaults) {
    std::vector<std::uint8_t> records;
    DWORD count = 0;
    querySpec(b, MDITEM_PAPERS, 0, 4, records, &count);
    // Either dimension bit is enough, but both measures must be positive. The id is compared as a
    // signed short, so one above 32767 is negative and does not count as a given size.
    const bool sizeGiven = (s.dmFields & DM_PAPERSIZE) && s.dmPaperSize >= 257 &&
                           (s.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && s.dmPaperWidth > 0 &&
                           s.dmPaperLength > 0;
    if (sizeGiven) {
        for (DWORD i = 0; i < count && (i + 1) * kPaperRecord <= records.size(); ++i) {
            const std::size_t at = i * kPaperRecord;
            const int id = readAt<std::uint16_t>(records, at);
            const int w = readAt<std::uint16_t>(records, at + 8);
            const int l = readAt<std::uint16_t>(records, at + 10);
            // Model papers are tried before user papers, and listed ids in the user range are
            // passed over. A request for 2101 by 2969 becomes the model's 2100 by 2970, and the id
            // alone then names the size.
            if (id < kFirstUserPaperId && within1(w, s.dmPaperWidth) &&
                within1(l, s.dmPaperLength)) {
                s.dmPaperSize = short(id);
                s.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
                s.dmPaperWidth = short(w);
                s.dmPaperLength = short(l);
                return;
            }
        }
        const USERPAPERENTRY* match = nullptr;
        // Several user papers may share a size, so the search goes on after a match until it meets
        // the requested id. If 460 and 461 have the same size, asking for 460 gives 460, while
        // asking for 470 gives 461, the last match.
        for (std::size_t i = 0; users && i < users->Count(); ++i) {
            const USERPAPERENTRY* u = users->At(i);
            if (!within1(u->widthMm10, s.dmPaperWidth) || !within1(u->lengthMm10, s.dmPaperLength))
                continue;
            match = u;
            if (u->paperId == std::uint16_t(s.dmPaperSize))
                break;
        }
        if (match) {
            s.dmPaperSize = short(match->paperId);
            s.dmPaperWidth = short(match->widthMm10);
            s.dmPaperLength = short(match->lengthMm10);
            return;
        }
        useDefaultPaper(b, s, defaults);
    }
    // Read only now because useDefaultPaper may just have replaced the id and cleared the
    // dimension bits. The unsigned form keeps ids above 32767 in the user range.
    const int id = std::uint16_t(s.dmPaperSize);
    if (id >= kFirstUserPaperId && !(s.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH))) {
        std::uint16_t w = 0, l = 0;
        if (users && users->GetSize(std::uint16_t(id), &w, &l)) {
            s.dmPaperWidth = short(w);
            s.dmPaperLength = short(l);
            // The bits make the size travel with the id, as a user paper is unknown to the model's
            // list.
            s.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
            return;
        }
        useDefaultPaper(b, s, defaults);
    } else if (id == 256) {
        return;
    } else if (!(s.dmFields & DM_PAPERSIZE)) {
        useDefaultPaper(b, s, defaults);
    }
    std::uint16_t w = 0, l = 0;
    // An unlisted id falls back to the default paper, which needs a lookup of its own for its
    // size. If the default is not listed either, the old dimensions stay and DM_PAPERSIZE is not
    // added.
    if (!modelPaperSize(records, count, std::uint16_t(s.dmPaperSize), w, l)) {
        useDefaultPaper(b, s, defaults);
        if (!modelPaperSize(records, count, std::uint16_t(s.dmPaperSize), w, l))
            return;
    }
    s.dmPaperWidth = short(w);
    s.dmPaperLength = short(l);
    s.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    s.dmFields |= DM_PAPERSIZE;
}

// Works on narrow copies of source and target, because the helper's export takes the ANSI
// structure. The result is widened into the target whatever the helper answers, so callers must go
// by the return value and not by whether the target changed.
DWORD ReviseWithHelper(const SpecBinding* binding, const CUserPaper* users,
                       const DRVDEVMODEW* source, DRVDEVMODEW* target, DWORD mode) {
    if (!target)
        return 8;
    if (!binding || !binding->module)
        return 1157;
    auto revise =
        base::procAs<PFN_mdReviseDevmode>(static_cast<HMODULE>(binding->module), "mdReviseDevmode");
    if (!revise)
        return 127;
    auto narrowIn = std::make_unique<DRVDEVMODEA>();
    auto narrowOut = std::make_unique<DRVDEVMODEA>();
    if (source) {
        NarrowDriverDevmode(*source, *narrowIn);
        if (source->dm.dmDriverExtra == DRVPRIVATE_SIZE)
            narrowIn->dm.dmDriverExtra = DRVPRIVATE_SIZE;
        // A first call in fill mode produces the model's defaults, which the paper repair needs
        // for its fallback. It has to come before the real call, which reads the repaired source;
        // if it fails, the source keeps its paper as given.
        auto defaults = std::make_unique<DRVDEVMODEA>();
        defaults->dm.dmSize = sizeof(DEVMODEA);
        defaults->dm.dmDriverExtra = DRVPRIVATE_SIZE;
        if (revise(binding->dataFile, &narrowIn->dm, &defaults->dm, int(kReviseFill)) == 0)
            ReviseSourcePaper(binding, users, narrowIn->dm, *defaults);
    }
    NarrowDriverDevmode(*target, *narrowOut);
    narrowOut->dm.dmDriverExtra = DRVPRIVATE_SIZE;
    const DWORD answer =
        revise(binding->dataFile, source ? &narrowIn->dm : nullptr, &narrowOut->dm, int(mode));
    // The device name and the driver's version stay the caller's: the narrow form may have cut
    // the name, and the version is the stamp of the module that asked.
    const DRVDEVMODEW before = *target;
    WidenDriverDevmode(&narrowOut->dm, sizeof *narrowOut, *target);
    std::memcpy(target->dm.dmDeviceName, before.dm.dmDeviceName, sizeof target->dm.dmDeviceName);
    target->dm.dmDriverVersion = before.dm.dmDriverVersion;
    std::vector<std::uint8_t> units;
    DWORD count = 0;
    // Follows the widening, which writes the target and could otherwise undo these bits.
    if (querySpec(binding, MDITEM_OUTPUTUNITS, 0, 1, units, &count) == 0 && count > 0)
        target->priv.dwCaps1 |= kOutputUnitBits;
    return answer;
}

// All three bits of 0x51 are required: an answer of 0x71 adds the flag, 0x50 does not.
std::uint32_t GetJobInfoFlags(const SpecBinding* binding, std::uint32_t flags) {
    const std::uint32_t v = firstU32(binding, MDITEM_JOBINFO);
    if ((v & 0x51) == 0x51)
        flags |= kJobInfoDeptFlagSet;
    return flags;
}

// A fill stamps the devmode with the current user, computer and install time. A merge compares the
// stamps instead, and on a difference swaps the job information for the current user's own.
void ReviseOwnerStamps(const ReviseContext& c, const DRVDEVMODEW*, DRVDEVMODEW& target,
                       DWORD mode) {
    DRVPRIVATE& p = target.priv;
    const PrinterContext printer{c.printer, c.binding};
    if (mode == kReviseFill) {
        ReadUserName(p.szOwnerUser);
        ReadComputerName(p.szOwnerComputer);
        static const SYSTEMTIME zero{};
        // A time already in the target is kept; only an all-zero one is fetched.
        if (std::memcmp(&p.OwnerTime, &zero, sizeof zero) == 0)
            GetInstalledTime(printer, &p.OwnerTime, true);
        return;
    }
    char user[32] = {}, computer[32] = {};
    ReadUserName(user);
    ReadComputerName(computer);
    SYSTEMTIME installed{};
    GetInstalledTime(printer, &installed, false);
    // One difference is enough: the same user on the same computer with another install time still
    // counts as foreign.
    if (equalText(user, p.szOwnerUser, 32) && equalText(computer, p.szOwnerComputer, 32) &&
        std::memcmp(&installed, &p.OwnerTime, sizeof installed) == 0)
        return;
    // Someone else's devmode: its settings stay, its job information does not.
    const std::uint32_t flags = GetJobInfoFlags(c.binding, kJobInfoAll);
    // With the new stamps in place the next merge finds a match and leaves the job information
    // alone.
    std::memcpy(p.szOwnerUser, user, 32);
    std::memcpy(p.szOwnerComputer, computer, 32);
    p.OwnerTime = installed;
    // When no stored information can be loaded the fields are cleared, so the previous owner's
    // values do not stay behind.
    if (!LoadJobInfoFromUserDevmode(printer, &p, flags))
        ClearJobFields(p, 4, flags);
}

// Brings each private field into its valid range. A fill also resets several fields to fixed
// starting values, where a merge keeps what is valid.
void ReviseUiPrivateFields(const ReviseContext& c, DRVDEVMODEW& target, DWORD mode) {
    DRVPRIVATE& p = target.priv;
    DEVMODEW& d = target.dm;
    p.bDeptFlags |= 0x02;
    // Set provisionally; the duplex check further down clears this bit again when dmDuplex is 1.
    p.dwBindingFlags |= 1;
    if (p.dwCaps1 & (1u << 27)) {
        const std::uint32_t v = firstU32(c.binding, MDITEM_JOBINFO);
        // A fill needs only the bits of 0x50, a merge needs 0x20 as well: an answer of 0x50 sets
        // the flag on a fill only, 0x70 in both modes.
        if ((v & 0x50) == 0x50 && (mode == kReviseFill || (v & 0x20)))
            p.bDeptFlags |= 0x04;
    }
    // These three may change the target, and the zoom range below is worked out from it, so they
    // come first.
    ReviseOutputPaperSize(c.printer, c.binding, c.users, target);
    ReviseFitToPaperLayout(target);
    OrderPosterGrid(target);
    std::uint16_t minimum = 0, maximum = 0;
    // std::clamp is undefined for reversed bounds, hence the order test. With a range of 25 to
    // 400, a zoom of 500 becomes 400.
    if (GetZoomRange(c.binding, c.users, target, d.dmPrintQuality, &minimum, &maximum) &&
        minimum <= maximum)
        p.wZoom = std::clamp(p.wZoom, minimum, maximum);
    // Zero means no cover media was chosen, and the cover then takes the media type of the body.
    if (p.dwFrontCoverMedia == 0)
        p.dwFrontCoverMedia = DWORD(d.dmMediaType);
    if (p.dwBackCoverMedia == 0)
        p.dwBackCoverMedia = DWORD(d.dmMediaType);
    if (mode == kReviseFill) {
        p.wFrontCoverSource = 4;
        p.wBackCoverSource = 4;
        p.wOverlay390 = 0;
        // The index comes to 214. The byte starts at 0 and becomes 1 only if the model's watermark
        // word has bit 0x400, so a failed query leaves it 0.
        p.Watermark[742 - 528] = 0;
        if (firstU32(c.binding, MDITEM_WATERMARK) & 0x400)
            p.Watermark[742 - 528] = 1;
    }
    // The accepted numbers have gaps, so membership is tested instead of a range: 0x103 is not
    // listed and becomes 0.
    static constexpr WORD kTrays[] = {0,     1,     2,     0x101, 0x102, 0x201, 0x202,
                                      0x301, 0x302, 0x303, 0x401, 0x402, 0x403};
    if (std::find(std::begin(kTrays), std::end(kTrays), p.wOutputTray) == std::end(kTrays))
        p.wOutputTray = 0;
    if (p.wStaple > 6)
        p.wStaple = 0;
    if (p.wPunch > 3)
        p.wPunch = 0;
    if (p.wColorMode < 1 || p.wColorMode > 3)
        p.wColorMode = 2;
    // Must follow the colour mode correction. A mode of 7 with matching 3 first becomes mode 2,
    // keeps its matching and ends with ICM method 2, while a genuine mode 3 loses the matching.
    if (p.wColorMode == 3 && p.wColorMatching == 3)
        p.wColorMatching = 0;
    if (p.wColorMatching != 0 && p.wColorMatching != 3)
        p.wColorMatching = 0;
    // Both fields are derived from the colour mode and matching, so any incoming values are
    // overwritten.
    if (p.wColorMode == 1) {
        p.wColor302 = 1;
        d.dmICMMethod = 1;
    } else {
        p.wColor302 = 0;
        d.dmICMMethod = p.wColorMatching == 3 ? 2 : 1;
    }
    if (p.wAdjustModeA == 0 || p.wAdjustModeA >= 4)
        p.wAdjustModeA = 1;
    // The first group defaults to 0 and the second to 1. A fill sets the defaults; a merge keeps
    // only the exact opposite value, so a stray 5 becomes 0 in the first group and 1 in the
    // second.
    WORD* zeroOrOne[] = {&p.wAdjustModeB, &p.wAdjustSwitch332, &p.wAdjustB1[1], &p.wAdjustB1[2]};
    WORD* oneOrZero[] = {&p.wAdjustB0, &p.wAdjustB1[0]};
    for (WORD* w : zeroOrOne)
        *w = (mode == kReviseMerge && *w == 1) ? 1 : 0;
    for (WORD* w : oneOrZero)
        *w = (mode == kReviseMerge && *w == 0) ? 0 : 1;
    if (d.dmDuplex == 1)
        p.dwBindingFlags &= ~1u;
    // Converts the model's margin to 1/600 inch, from tenths of a millimetre at offset 4 or
    // hundredths of an inch at offset 0. A raw 100 in metric gives 236, a raw 25 in inches gives
    // 150, and a negative value gives 0.
    if (mode == kReviseFill && p.wDuplexMargin == 0) {
        std::vector<std::uint8_t> r;
        if (querySpec(c.binding, MDITEM_DUPLEX, 0, 4, r) == 0 && r.size() >= 6) {
            const double inches = (p.wUnits & 2) ? readAt<std::int16_t>(r, 4) / 10.0 / 25.4
                                                 : readAt<std::int16_t>(r, 0) / 100.0;
            p.wDuplexMargin = WORD(std::lround(std::max(0.0, inches) * 600.0));
        }
    }
    if ((d.dmFields & DM_COLLATE) && (p.dwCaps1 & (1u << 20))) {
        // With collation in the public part, the odd methods 1, 3 and 5 become 0, 2 and 4.
        if (p.wSortMethod == 1 || p.wSortMethod == 3 || p.wSortMethod == 5)
            --p.wSortMethod;
    }
    // Overlay names become file names when the job prints: a name holding characters a stored
    // name may not contain is dropped.
    for (char* name : {p.szOverlayFile, p.szOverlayName}) {
        // A length of 64 means the field has no terminator; such a name is dropped too.
        const std::size_t n = strnlen(name, 64);
        if (n == 64 || CheckFileNameChars(std::string_view(name, n)))
            std::memset(name, 0, 64);
    }
}

// Decides afresh on each call, so a recording bit left from earlier settings does not survive.
// Returns 1 when the job is to be recorded.
int ReviseEmfFlag(DRVDEVMODEW& target) {
    DRVPRIVATE& p = target.priv;
    const DEVMODEW& d = target.dm;
    // A replayed job is never recorded, whatever the settings below would ask for.
    if (p.dwJobFlags & DRVJOB_EMF_REPLAY) {
        p.dwJobFlags &= ~DRVJOB_RECORD_EMF;
        return 0;
    }
    const DWORD a = p.dwCaps1, b = p.dwCaps2, layout = p.wLayout;
    auto bit = [](DWORD v, int n) { return (v >> n) & 1; };
    // The copies and collate fields count only when their dmFields bits are set. Where capability
    // bit 15 is present, wCopyMode must also be 1.
    const bool collated = (d.dmFields & DM_COPIES) && (d.dmFields & DM_COLLATE) &&
                          d.dmCollate == 1 && d.dmCopies > 1 && (!bit(a, 15) || p.wCopyMode == 1);
    // Each further term pairs a setting with the capability bit that enables it, and one match is
    // enough. Layout 4 causes recording only with bit 4 of dwCaps2; the cover terms need bit 21 of
    // dwCaps1 besides their own.
    const bool record = collated || (bit(b, 19) && (p.dwWatermarkFlags & 3)) ||
                        (bit(b, 18) && (p.dwOverlayFlags & 3)) ||
                        (bit(b, 2) && layout == 2 && (d.dmFields & DM_DUPLEX) && d.dmDuplex == 3) ||
                        (bit(b, 3) && layout == 1) || (bit(b, 4) && layout == 4) ||
                        (bit(b, 0) && layout == 8 && p.wOutputPaper) ||
                        (bit(a, 12) && p.wReverseOrder) || (bit(b, 1) && layout == 16) ||
                        (bit(a, 21) && bit(a, 22) && (p.wCoverFlags & 1)) ||
                        (bit(a, 21) && bit(a, 23) && (p.wCoverFlags & 2));
    if (record)
        p.dwJobFlags |= DRVJOB_RECORD_EMF;
    else
        p.dwJobFlags &= ~DRVJOB_RECORD_EMF;
    return record ? 1 : 0;
}

// Without a data file the result is 13, yet the UI's steps still run if the target has a valid
// private part. Their outcome does not alter the helper's answer.
DWORD ReviseUiDevmode(const ReviseContext& c, const DRVDEVMODEW* source, DRVDEVMODEW* target,
                      DWORD mode) {
    if (!c.binding || !target)
        return 0;
    const DWORD result =
        c.binding->dataFile ? ReviseWithHelper(c.binding, c.users, source, target, mode) : 13;
    // The UI's own steps need the driver's private part; a target without one is left as the
    // helper made it rather than written behind its public part.
    if (target->dm.dmDriverExtra != DRVPRIVATE_SIZE ||
        target->priv.dwSignature != DRVPRIVATE_SIGNATURE)
        return result != 0 ? result : 13;
    // May load stored job information into the private part, so it runs ahead of the range checks
    // on that part.
    ReviseOwnerStamps(c, source, *target, mode);
    const bool driver = IsDriverDevmode(*target);
    if (driver && c.features) {
        if (mode == kReviseFill)
            ReviseDevmodeByOptions(*c.features, target);
        else if (c.features->options)
            MergeDevmodeByOptions(*c.features, target);
    }
    ReviseUiPrivateFields(c, *target, mode);
    // Only a merge is checked against the constraints, and only after the fields have valid
    // values.
    if (mode == kReviseMerge && driver && c.list)
        c.list->Evaluate(target, 1);
    std::uint16_t w = 0, l = 0;
    // Constraint evaluation can write to the target, so the dimensions are taken from the paper id
    // as it now stands. An id without known dimensions keeps the old ones.
    if (GetPaperSizeDimensions(c.binding, target->dm.dmPaperSize, &w, &l)) {
        target->dm.dmPaperWidth = short(w);
        target->dm.dmPaperLength = short(l);
    }
    if (target->priv.wPriorCheck != 0 && (target->priv.dwCaps3 & 8) &&
        !IsQueryablePort(c.binding, c.port))
        target->priv.wPriorCheck = 0;
    // Last of the decisions, because it reads copies, duplex, layout, covers and overlays in their
    // final form.
    ReviseEmfFlag(*target);
    target->priv.wMetafileSpooling = 1;
    return result;
}

// The numbers returned here are Win32 error codes: 13 without data, 87 without a target, 1157 when
// the driver information or the helper cannot be had.
DWORD UiReviseDevmodeEx(HANDLE printer, const void* dataFile, const DRVDEVMODEW* source,
                        DRVDEVMODEW* target, DWORD mode) {
    if (!dataFile)
        return 13;
    if (!target)
        return 87;
    auto info = GetPrinterDriverInfo(printer);
    // Declared ahead of the binding, options and lists, so it is destroyed after them and the
    // module stays loaded while they exist.
    std::unique_ptr<HMODULE__, Unload> helper(
        info ? LoadDriverModuleFrom(info->driverPath, static_cast<const std::uint8_t*>(dataFile),
                                    DeclaredDataFileSize(dataFile), kModuleDevmodeHelper)
             : nullptr);
    if (!helper)
        return 1157;
    const SpecBinding binding = BindSpec(helper.get(), dataFile);
    SpoolPrinterData data(printer);
    CInstalledOptions options(&data, &binding);
    const FeatureContext features{&binding, &options};
    std::unique_ptr<CUserPaper> users;
    std::unique_ptr<CKinsokuList> list;
    // The constraint list is built from the target as passed in, before the helper changes it. A
    // fill goes without both objects, so a user paper id in its source falls back to the default
    // paper.
    if (mode == kReviseMerge) {
        users = std::make_unique<CUserPaper>();
        users->SetFolder(GetDriverUserFolder(&binding));
        users->Load();
        list = BuildAllKinsoku(features, users.get(), target);
    }
    // The context only borrows these locals and must not outlive this call.
    ReviseContext context{printer, &binding, &features, list.get(), users.get(), {}};
    GetFullPortName(printer, context.port);
    return ReviseUiDevmode(context, source, target, mode);
}

// `held` is the number of bytes the caller's buffer really has; the sizes stated inside the
// devmode are cut to it before anything is copied.
DRVDEVMODEW CopyIntoDriverShape(const DEVMODEW* dm, std::size_t held, bool& hadPrivate) {
    DRVDEVMODEW out{};
    hadPrivate = false;
    // dmSize and dmDriverExtra lie just before dmFields, so a shorter buffer could not supply them
    // and is ignored.
    if (dm && held >= offsetof(DEVMODEW, dmFields)) {
        const std::size_t publicBytes = std::min<std::size_t>({dm->dmSize, held, sizeof(DEVMODEW)});
        std::memcpy(&out.dm, dm, publicBytes);
        // With 300 bytes held, a dmSize of 220 and a claimed 500 private bytes, 80 are taken.
        const std::size_t privateHeld =
            held > dm->dmSize ? std::min<std::size_t>(held - dm->dmSize, dm->dmDriverExtra) : 0;
        const auto* priv = reinterpret_cast<const std::uint8_t*>(dm) + dm->dmSize;
        // Copied out bytewise, since the private part may begin at an unaligned address.
        DWORD signature = 0;
        if (privateHeld >= sizeof signature)
            std::memcpy(&signature, priv, sizeof signature);
        if (signature == DRVPRIVATE_SIGNATURE) {
            std::memcpy(&out.priv, priv, std::min<std::size_t>(privateHeld, DRVPRIVATE_SIZE));
            hadPrivate = true;
        }
    }
    // Written after the copy so that the header describes the new shape and not the incoming one.
    // A null devmode thus yields a zeroed one with a valid header.
    out.dm.dmSpecVersion = 0x401;
    out.dm.dmDriverVersion = DRVDEVMODE_DRIVERVERSION_UI;
    out.dm.dmSize = sizeof(DEVMODEW);
    out.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    return out;
}

// A source with no private part takes the defaults' whole. One that fails the signature or size
// test keeps its private settings and gets only the words that describe the printer.
void AdoptDefaultsPrivate(DRVDEVMODEW& source, bool hadPrivate, const DRVDEVMODEW& defaults) {
    if (!hadPrivate)
        source.priv = defaults.priv;
    if (source.priv.dwSignature != DRVPRIVATE_SIGNATURE ||
        source.dm.dmDriverExtra != DRVPRIVATE_SIZE) {
        source.priv.dwSignature = DRVPRIVATE_SIGNATURE;
        source.priv.dwCaps1 = defaults.priv.dwCaps1;
        source.priv.dwCaps2 = defaults.priv.dwCaps2;
        source.priv.dwCaps3 = defaults.priv.dwCaps3;
        source.priv.dwReserved24 = defaults.priv.dwReserved24;
        source.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    }
}

// Sets just these header fields; the rest of the caller's devmode goes to the helper as it stands.
// Any nonzero answer, including the 13 for a missing private signature, makes this false.
bool BuildDefaultDevmode(HANDLE printer, const void* dataFile, DRVDEVMODEW* out) {
    if (!dataFile || !out)
        return false;
    out->dm.dmSpecVersion = 0x401;
    out->dm.dmDriverVersion = DRVDEVMODE_DRIVERVERSION_UI;
    out->dm.dmSize = sizeof(DEVMODEW);
    out->dm.dmDriverExtra = DRVPRIVATE_SIZE;
    return UiReviseDevmodeEx(printer, dataFile, nullptr, out, kReviseFill) == 0;
}

} // namespace orvia::panel
