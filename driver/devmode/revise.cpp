// Revise: merges a devmode from outside onto the model's defaults and corrects every setting the
// model cannot serve. Also the paper, source and media checks that both modes use.
#include "driver/devmode/devmode_revise.h"

#include "driver/include/drvdata.h"

#include <memory>
#include <new>
#include <type_traits>

namespace orvia::devmode {
namespace {

// 1/600 inch to 0.1 mm, truncating at each step.
int from600(int v) {
    // Dividing by 6 first gives hundredths of an inch: 5100 becomes 850, then 215900 / 100 = 2159.
    // What is left over from the 6 is dropped, so 5105 gives 2159 as well.
    return ((v / 6) * 254) / 100;
}

// The record states each limit in two units, and the wider reading of the two wins. With a
// wMinWidth of 900 and a wMinWidth600 of 2125, which converts to 899, a width of 899 still passes.
// Both ends are inclusive, and a model without the record accepts no size.
bool withinLimits(const ModelQuery& m, int item, int width, int length) {
    MDPAPERLIMITS l{};
    if (!m.record(item, 1, l))
        return false;
    int minW = std::min<int>(l.wMinWidth, from600(l.wMinWidth600));
    int maxW = std::max<int>(l.wMaxWidth, from600(l.wMaxWidth600));
    int minL = std::min<int>(l.wMinLength, from600(l.wMinLength600));
    int maxL = std::max<int>(l.wMaxLength, from600(l.wMaxLength600));
    return width >= minW && width <= maxW && length >= minL && length <= maxL;
}

// How many elements of a list item carry `id` (field 0 of its 4-byte {id, value} records).
int countIds(const ModelQuery& m, int item, int infoType, std::uint16_t id) {
    std::vector<std::uint8_t> buf;
    DWORD n = 0;
    // A refused question counts as no match, so callers cannot tell a missing list from a list
    // without the id.
    if (m.ask(item, 0, infoType, buf, &n))
        return 0;
    int found = 0;
    for (DWORD i = 0; i < n; ++i) {
        std::uint16_t v;
        std::memcpy(&v, buf.data() + 4 * i, 2);
        // Counts on past the first hit because the callers differ: checkPaper needs at least one
        // match, while sourceAccepted and mediaAccepted need exactly one.
        found += v == id;
    }
    return found;
}

bool oneOf(WORD v, std::initializer_list<WORD> allowed) {
    for (WORD a : allowed)
        if (v == a)
            return true;
    return false;
}

// The permitted low bytes depend on the high byte, so this cannot be a plain range test: 0x0303
// passes, but 0x0203 and 0x0100 do not.
bool validOutputTray(WORD v) {
    return oneOf(v, {0x0000, 0x0001, 0x0002, 0x0101, 0x0102, 0x0201, 0x0202, 0x0301, 0x0302, 0x0303,
                     0x0401, 0x0402, 0x0403});
}

// The 4 is the size of the DWORD fields this is asked about. dmICMMethod starts at offset 124, so
// it counts as present from a dmSize of 128 on.
bool fieldInside(const DEVMODEA* dm, size_t offset) {
    return offset + 4 <= dm->dmSize;
}

// These limits hold when the model gives no usable range of its own.
struct ZoomRange {
    WORD min{25}, max{400};
};

ZoomRange zoomRange(const ModelQuery& m) {
    ZoomRange z;
    std::vector<std::uint8_t> buf;
    if (m.ask(MDITEM_ZOOM, 0, 1, buf) == 0 && buf.size() >= 8) {
        DWORD flags;
        WORD lo, hi;
        std::memcpy(&flags, buf.data(), 4);
        std::memcpy(&lo, buf.data() + 4, 2);
        std::memcpy(&hi, buf.data() + 6, 2);
        // The model's range replaces the default only as a pair: flag bit 0 must be set and the
        // limits must be ascending. 50 to 200 is taken, while 100 to 100 leaves 25 to 400 in
        // force.
        if ((flags & 1) && lo >= 1 && lo < hi)
            z.min = lo, z.max = hi;
    }
    return z;
}

// `quality` holds IN's quality index (0 when IN has none) and returns OUT's.
void revisePublic(const ModelQuery& m, const DEVMODEA* in, WORD& quality, WORD defQuality,
                  DEVMODEA* out, const DEVMODEA* def, const Environment& env) {
    // Only settings flagged in IN are touched; for the others OUT keeps its value and its flag. A
    // flagged value that fails its check is mostly replaced by the model's default, not moved to
    // the nearest limit.
    const DWORD f = in->dmFields;
    const bool current = out->dmDriverExtra == DRVPRIVATE_SIZE;
    if (f & DM_ORIENTATION) {
        out->dmOrientation = in->dmOrientation == 1 || in->dmOrientation == 2 ? in->dmOrientation
                                                                              : def->dmOrientation;
        out->dmFields |= DM_ORIENTATION;
    }
    if (f & (DM_PAPERSIZE | DM_FORMNAME)) {
        WORD paper = static_cast<WORD>(in->dmPaperSize);
        int result = 0;
        // With both dimensions flagged and positive, the paper is judged together with its size.
        // If only DM_FORMNAME is set and no usable size comes with it, result stays 0 and the
        // default paper is taken.
        if ((f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && in->dmPaperLength > 0 &&
            in->dmPaperWidth > 0)
            result = checkPaper(m, paper, in->dmPaperWidth, in->dmPaperLength);
        else if (f & DM_PAPERSIZE) {
            result = checkPaper(m, paper, 0, 0);
            // The second try matters for the custom paper id: without a size it is looked up in
            // the paper list, with one it is measured against the limits. The dimensions are used
            // here even though they are not both flagged.
            if (result == 0)
                result = checkPaper(m, paper, in->dmPaperWidth, in->dmPaperLength);
        }
        // Cleared first, so that flags left in OUT from an earlier paper cannot outlive it. Only a
        // custom size (result 2) sets the two dimension flags again.
        out->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
        out->dmFields |= DM_PAPERSIZE;
        if (result == 1) {
            out->dmPaperSize = in->dmPaperSize;
            out->dmPaperLength = 0;
            out->dmPaperWidth = 0;
        } else if (result == 2) {
            out->dmPaperSize = in->dmPaperSize;
            out->dmPaperLength = in->dmPaperLength;
            out->dmPaperWidth = in->dmPaperWidth;
            out->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        } else {
            out->dmPaperSize = def->dmPaperSize;
            out->dmPaperLength = def->dmPaperLength;
            out->dmPaperWidth = def->dmPaperWidth;
        }
        fillPaperSize(m, out);
    }
    if (f & DM_SCALE) {
        out->dmScale = in->dmScale >= 1 && in->dmScale <= 1000 ? in->dmScale : def->dmScale;
        out->dmFields |= DM_SCALE;
    }
    if (f & DM_COPIES) {
        std::vector<std::uint8_t> buf;
        int maxCopies = 1;
        if (m.ask(MDITEM_COPIES, 0, 1, buf) == 0) {
            WORD v;
            std::memcpy(&v, buf.data(), 2);
            maxCopies = v;
            // A request above the maximum is not clamped: with a maximum of 99, 100 copies become
            // the default count.
            out->dmCopies =
                in->dmCopies >= 1 && in->dmCopies <= maxCopies ? in->dmCopies : def->dmCopies;
        } else {
            out->dmCopies = 1;
        }
        out->dmFields |= DM_COPIES;
    }
    if (f & DM_DEFAULTSOURCE) {
        out->dmDefaultSource =
            sourceAccepted(m, in->dmDefaultSource) ? in->dmDefaultSource : def->dmDefaultSource;
        out->dmFields |= DM_DEFAULTSOURCE;
    }
    if (f & DM_PRINTQUALITY) {
        // The resolution is looked up by quality index; IN's own dpi values are not used. An index
        // outside 1 to 4, including the 0 of an IN without a signature, leads to the default
        // resolution.
        WORD index = quality;
        bool found = false;
        if (index >= 1 && index <= 4) {
            MDQUALITYINFO q{};
            MDRESOLUTIONENTRY r{};
            if (m.record(MDITEM_QUALITIES, 1, q, index)) {
                out->dmPrintQuality = static_cast<short>(q.dwXdpi);
                out->dmYResolution = static_cast<short>(q.dwYdpi);
                found = true;
            } else if (m.record(MDITEM_RESOLUTIONS, 2, r, index)) {
                out->dmPrintQuality = static_cast<short>(r.dwXdpi);
                out->dmYResolution = static_cast<short>(r.dwYdpi);
                found = true;
            }
        }
        if (!found) {
            out->dmPrintQuality = def->dmPrintQuality;
            out->dmYResolution = def->dmYResolution;
            index = defQuality;
        }
        // Handed back so that the caller can store the index that belongs to the dpi just written.
        // Otherwise the private part could name a different quality than the public part.
        quality = index;
        out->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        // The older form flags the vertical resolution only when it differs: 600 x 600 leaves
        // DM_PRINTQUALITY alone, 1200 x 600 keeps both flags.
        if (!current && out->dmPrintQuality == out->dmYResolution)
            out->dmFields &= ~DM_YRESOLUTION;
    }
    if (f & DM_COLOR) {
        out->dmColor = in->dmColor == 1 || in->dmColor == 2 ? in->dmColor : def->dmColor;
        out->dmFields |= DM_COLOR;
    }
    if (f & DM_DUPLEX) {
        out->dmDuplex = in->dmDuplex >= 1 && in->dmDuplex <= 3 ? in->dmDuplex : def->dmDuplex;
        out->dmFields |= DM_DUPLEX;
    }
    if (f & DM_TTOPTION) {
        out->dmTTOption = in->dmTTOption;
        out->dmFields |= DM_TTOPTION;
    }
    if (f & DM_COLLATE) {
        out->dmCollate = in->dmCollate == 0 || in->dmCollate == 1 ? in->dmCollate : def->dmCollate;
        out->dmFields |= DM_COLLATE;
    }
    if (f & DM_LOGPIXELS) {
        // IN's value is ignored. This has to follow the quality block, because it takes the
        // horizontal resolution that block has settled.
        out->dmLogPixels = static_cast<WORD>(out->dmPrintQuality);
        out->dmFields |= DM_LOGPIXELS;
    }
    const std::pair<DWORD, DWORD DEVMODEA::*> display[] = {
        {DM_BITSPERPEL, &DEVMODEA::dmBitsPerPel},
        {DM_PELSWIDTH, &DEVMODEA::dmPelsWidth},
        {DM_PELSHEIGHT, &DEVMODEA::dmPelsHeight},
        {DM_DISPLAYFLAGS, &DEVMODEA::dmDisplayFlags},
        {DM_DISPLAYFREQUENCY, &DEVMODEA::dmDisplayFrequency}};
    for (auto& [bit, field] : display)
        if (f & bit) {
            out->*field = in->*field;
            out->dmFields |= bit;
        }
    // IN's copy is zero beyond its dmSize, so without the size test a flag for a field IN does not
    // hold would put the default into OUT. With it OUT stays as it was. The same holds for the
    // three fields below.
    if ((f & DM_ICMMETHOD) && fieldInside(in, offsetof(DEVMODEA, dmICMMethod))) {
        out->dmICMMethod =
            in->dmICMMethod == 1 || in->dmICMMethod == 2 ? in->dmICMMethod : def->dmICMMethod;
        out->dmFields |= DM_ICMMETHOD;
    }
    if ((f & DM_ICMINTENT) && fieldInside(in, offsetof(DEVMODEA, dmICMIntent))) {
        DWORD v = in->dmICMIntent;
        // Intent 4, absolute colorimetric, is refused on Windows 95 and replaced by the default
        // there.
        bool ok = (v >= 1 && v <= 3) || (v == 4 && !env.windows95);
        out->dmICMIntent = ok ? v : def->dmICMIntent;
        out->dmFields |= DM_ICMINTENT;
    }
    if ((f & DM_MEDIATYPE) && fieldInside(in, offsetof(DEVMODEA, dmMediaType))) {
        out->dmMediaType = mediaAccepted(m, in->dmMediaType) ? in->dmMediaType : def->dmMediaType;
        out->dmFields |= DM_MEDIATYPE;
    }
    if ((f & DM_DITHERTYPE) && fieldInside(in, offsetof(DEVMODEA, dmDitherType))) {
        DWORD v = in->dmDitherType;
        // 6 to 9 are reserved in the Windows headers, and values from 256 up are left to drivers.
        bool ok = (v >= 1 && v <= 5) || v == 10 || v >= 256;
        out->dmDitherType = ok ? v : def->dmDitherType;
        out->dmFields |= DM_DITHERTYPE;
    }
}

// One body serves both private layouts, so a field used outside the `if constexpr` must exist in
// both. `p` starts as IN's private part and is corrected in place, with `d` as the fallback. It
// must run after revisePublic, since it reads the paper, resolution and flags settled in `out`.
template <class Priv>
void revisePrivate(const ModelQuery& m, DEVMODEA* out, Priv& p, const Priv& d) {
    constexpr bool current = std::is_same_v<Priv, DRVPRIVATE>;
    // The settings are checked against the model's capabilities, not against the words that
    // came with the devmode: a devmode from outside cannot switch its own checks off.
    p.dwCaps1 = d.dwCaps1;
    p.dwCaps2 = d.dwCaps2;
    p.dwCaps3 = d.dwCaps3;
    p.dwReserved24 = d.dwReserved24;
    p.dwOptionCaps = d.dwOptionCaps;
    const DWORD c1 = d.dwCaps1, c2 = d.dwCaps2, c3 = d.dwCaps3;
    auto keep = [](auto& field, auto fallback, bool ok) {
        if (!ok)
            field = fallback;
    };

    if (c1 & (1u << 5))
        keep(p.wFirstPageSource, d.wFirstPageSource, sourceAccepted(m, p.wFirstPageSource));
    if (c1 & (1u << 4))
        keep(p.dwFirstPageMedia, d.dwFirstPageMedia, mediaAccepted(m, p.dwFirstPageMedia));

    // Unlike the capability bits around it, this bit is state: it says that the output paper has
    // its own width and length. It is therefore recomputed on every path below instead of keeping
    // the model's value.
    constexpr DWORD kCustomOutput = 1u << 6;
    if (p.wOutputPaper != 0 && p.wLayout != 0) {
        int r = checkPaper(m, p.wOutputPaper, p.wOutputPaperWidth, p.wOutputPaperLength);
        if (r == 1)
            p.dwCaps1 &= ~kCustomOutput;
        else if (r == 2)
            p.dwCaps1 |= kCustomOutput;
        else {
            p.dwCaps1 &= ~kCustomOutput;
            p.wOutputPaper = p.wOutputPaperWidth = p.wOutputPaperLength = 0;
        }
    } else if (p.wOutputPaper != 0) {
        // Without a layout the output paper follows the page paper already revised in `out`.
        // DM_PAPERLENGTH stands for both dimensions here, as revisePublic sets and clears the two
        // flags together.
        p.wOutputPaper = static_cast<WORD>(out->dmPaperSize);
        if (out->dmFields & DM_PAPERLENGTH) {
            p.dwCaps1 |= kCustomOutput;
            p.wOutputPaperWidth = static_cast<WORD>(out->dmPaperWidth);
            p.wOutputPaperLength = static_cast<WORD>(out->dmPaperLength);
        } else {
            p.dwCaps1 &= ~kCustomOutput;
        }
    } else {
        p.dwCaps1 &= ~kCustomOutput;
    }

    p.wUnits = d.wUnits;
    // Zero means no separate resolution was chosen, so the horizontal resolution of the public
    // part is filled in. wLayoutResolution is treated the same way below.
    if (p.wResolution == 0)
        p.wResolution = static_cast<WORD>(out->dmPrintQuality);
    if (c1 & (1u << 8))
        keep(p.wOption74, d.wOption74, p.wOption74 <= 1);
    if (c1 & (1u << 9))
        keep(p.wDuplexType, d.wDuplexType, p.wDuplexType <= 1);
    if (c1 & (1u << 12))
        keep(p.wReverseOrder, d.wReverseOrder, p.wReverseOrder <= 1);
    if (c1 & (1u << 0))
        keep(p.wMirror, d.wMirror, p.wMirror <= 2);
    if (c1 & (1u << 16))
        keep(p.wStaple, d.wStaple, p.wStaple <= 6);
    if (c1 & (1u << 17))
        keep(p.wOutputTray, d.wOutputTray, validOutputTray(p.wOutputTray));
    if (c1 & (1u << 18))
        keep(p.wPunch, d.wPunch, p.wPunch <= 3);
    if (c1 & (1u << 20))
        keep(p.wSortMethod, d.wSortMethod, p.wSortMethod <= 5);

    keep(p.wLayout, d.wLayout, oneOf(p.wLayout, {0, 1, 2, 4, 8, 16}));
    if (p.wLayoutResolution == 0)
        p.wLayoutResolution = static_cast<WORD>(out->dmPrintQuality);
    if (c2 & (1u << 3)) {
        keep(p.wNupOrder, d.wNupOrder, p.wNupOrder <= 3);
        keep(p.wNupBorder, d.wNupBorder, p.wNupBorder <= 2);
    }
    if (c2 & (1u << 2))
        keep(p.wBookletBinding, d.wBookletBinding, p.wBookletBinding <= 2);
    if (c2 & (1u << 1)) {
        ZoomRange z = zoomRange(m);
        keep(p.wZoom, d.wZoom, p.wZoom >= z.min && p.wZoom <= z.max);
        // Only the low four bits are judged and the higher ones pass through: 0x18 is kept, 0x19
        // falls back to the default.
        keep(p.wZoomAnchor, d.wZoomAnchor, (p.wZoomAnchor & 0xF) <= 8);
    }
    if (c2 & (1u << 7)) {
        keep(p.wColorMatching, d.wColorMatching, p.wColorMatching <= 3);
        // Any matching choice but 3 turns ICM off in the public part, overriding the method
        // revisePublic may have taken from IN.
        if ((out->dmFields & DM_ICMMETHOD) && fieldInside(out, offsetof(DEVMODEA, dmICMMethod)) &&
            p.wColorMatching != 3)
            out->dmICMMethod = DMICMMETHOD_NONE;
    }
    if (c2 & (1u << 9)) {
        // 1 to 5 holds unless the model reports an ascending range starting at 1 or more.
        WORD lo = 1, hi = 5;
        std::vector<std::uint8_t> buf;
        if (m.bit(MDITEM_DENSITY, 0) && m.ask(MDITEM_DENSITY, 0, 2, buf) == 0) {
            WORD a, b;
            std::memcpy(&a, buf.data(), 2);
            std::memcpy(&b, buf.data() + 2, 2);
            if (a >= 1 && a < b)
                lo = a, hi = b;
        }
        keep(p.wDensity, d.wDensity, p.wDensity >= lo && p.wDensity <= hi);
    }
    if (c2 & (1u << 10))
        keep(p.wTextAsBlack, d.wTextAsBlack, p.wTextAsBlack <= 1);
    // The branch is dropped when the older layout is instantiated, so that layout needs no
    // wContrast member.
    if constexpr (current) {
        if ((c2 & (1u << 28)) && m.bit(MDITEM_CONTRAST, 0)) {
            WORD lo = m.word(MDITEM_CONTRAST, 1, 4), hi = m.word(MDITEM_CONTRAST, 1, 6);
            keep(p.wContrast, d.wContrast, p.wContrast >= lo && p.wContrast <= hi);
        }
    }
    if (c2 & (1u << 15))
        keep(p.wGray368, d.wGray368, p.wGray368 <= 2);
    if (c2 & (1u << 16))
        keep(p.wGraphicsMode, d.wGraphicsMode, p.wGraphicsMode <= 1);
    // The capability bit is part of the condition here. Without it the value is reset to the
    // default, whereas the checks guarded by an `if` leave the value as it came.
    keep(p.wFinePatterns, d.wFinePatterns, (c2 & (1u << 29)) && p.wFinePatterns <= 1);
    if (c3 & (1u << 1))
        keep(p.wOption840, d.wOption840, p.wOption840 <= 3);
    if (c3 & (1u << 2))
        keep(p.wOption842, d.wOption842, p.wOption842 >= 1 && p.wOption842 <= 3);
}

// The public part is read at the narrow offsets: dmSize must cover dmFields and may not claim
// more than the narrow record, or the private part would be looked for in the wrong place.
bool plausibleSize(const DEVMODEA* dm) {
    return dm->dmSize >= offsetof(DEVMODEA, dmFormName) && dm->dmSize <= sizeof(DEVMODEA);
}

} // namespace

// Returns 1 for a paper the model lists, 2 for a size within its custom or long paper limits, and
// 0 for a refusal. A listed id such as 9 (A4) gives 1 whatever dimensions come with it.
int checkPaper(const ModelQuery& m, WORD paper, int width, int length) {
    if (paper == 0)
        return 0;
    bool sized = width > 0 && length > 0;
    if (paper <= 455 && (!sized || paper != DMPAPER_USER))
        return countIds(m, MDITEM_PAPERS, 3, paper) > 0 ? 1 : 0;
    // Paper 1 to 455 is handled above; only the custom paper id 256 and ids above 455 remain.
    if (withinLimits(m, MDITEM_CUSTOMPAPER, width, length) ||
        withinLimits(m, MDITEM_LONGPAPER, width, length))
        return 2;
    return 0;
}

bool sourceAccepted(const ModelQuery& m, int source) {
    // dmDefaultSource is signed, so an id with the top bit set arrives negative: 0x8001 comes in
    // as -32767 and the cast restores it.
    std::uint16_t id = static_cast<std::uint16_t>(source);
    if (countIds(m, MDITEM_SOURCES, 1, id) == 1)
        return true;
    // A source that is not listed exactly once may still be a tray of an option unit. Each unit is
    // a 32-byte record with its tray count at offset 14 and the ids from offset 24.
    std::vector<std::uint8_t> units;
    DWORD n = 0;
    if (m.ask(MDITEM_OPTIONUNITS, 0, 2, units, &n))
        return false;
    for (DWORD u = 0; u < n; ++u) {
        const std::uint8_t* rec = units.data() + 32 * u;
        std::uint16_t trays;
        std::memcpy(&trays, rec + 14, 2);
        // Four 2-byte ids from offset 24 fill the record to its end, so the cap keeps a larger
        // count from running into the next record.
        for (std::uint16_t t = 0; t < trays && t < 4; ++t) {
            std::uint16_t tray;
            std::memcpy(&tray, rec + 24 + 2 * t, 2);
            if (tray == id)
                return true;
        }
    }
    return false;
}

bool mediaAccepted(const ModelQuery& m, DWORD media) {
    // Ids are 16-bit in the model; a larger value names no media type of it.
    if (media > 0xFFFF)
        return false;
    return countIds(m, MDITEM_MEDIATYPES, 1, static_cast<std::uint16_t>(media)) == 1;
}

DWORD reviseDevmode(const void* model, const DEVMODEA* in, DEVMODEA* out, int mode,
                    const Environment& env) {
    if (mode != MDREVISE_FILL && mode != MDREVISE_MERGE)
        return ERROR_NOT_SUPPORTED;
    ModelQuery m(model);
    if (mode == MDREVISE_FILL) {
        if (!model)
            return ERROR_INVALID_DATA;
        // The caller must set dmSize and dmDriverExtra beforehand, since they tell which form to
        // fill. IN is not looked at in this mode.
        if (!out || !isDriverExtra(out->dmDriverExtra) || !plausibleSize(out))
            return ERROR_INVALID_PARAMETER;
        return fillDefaults(m, out, env);
    }
    // Both records must have the same private form, because the private parts are copied below
    // with one common length.
    if (!in || !out || !isDriverExtra(out->dmDriverExtra) ||
        in->dmDriverExtra != out->dmDriverExtra || !plausibleSize(in) || !plausibleSize(out))
        return ERROR_INVALID_PARAMETER;
    const size_t total = size_t(out->dmSize) + out->dmDriverExtra;
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[total]());
    if (!work)
        return ERROR_OUTOFMEMORY;
    auto* def = reinterpret_cast<DEVMODEA*>(work.get());
    // The header brings dmSize and dmDriverExtra along, so the defaults are built in OUT's form
    // and their private part is found at the same place.
    std::memcpy(def, out, offsetof(DEVMODEA, dmFields));
    if (!model)
        return ERROR_INVALID_DATA;
    // OUT has not been written up to here, so every error return in merge mode leaves it
    // unchanged.
    if (DWORD e = fillDefaults(m, def, env))
        return e;

    const WORD extra = out->dmDriverExtra;
    // The signature and wQuality are read through `current` for either form, so they must sit at
    // the same offset in both layouts. IN's private bytes are also taken before OUT changes, as
    // the two may be one record.
    PrivateCopy inPriv{}, defPriv{}, outPriv{};
    std::memcpy(inPriv.bytes, privatePart(in), extra);
    std::memcpy(defPriv.bytes, privatePart(def), extra);
    const bool inSigned = inPriv.current.dwSignature == DRVPRIVATE_SIGNATURE;
    // IN's public part is read from a copy, so IN and OUT may be one record.
    DEVMODEA inPublic{};
    // plausibleSize has bounded dmSize by sizeof(DEVMODEA), so the copy fits. Fields past a
    // shorter dmSize read as zero.
    std::memcpy(&inPublic, in, in->dmSize);

    WORD quality = inSigned ? inPriv.current.wQuality : 0;
    revisePublic(m, &inPublic, quality, defPriv.current.wQuality, out, def, env);
    // Without the signature IN's private part is not the driver's: OUT keeps its own.
    if (!inSigned)
        return ERROR_SUCCESS;
    outPriv = inPriv;
    // Replaces IN's index with the one revisePublic settled on, to match the resolution now in
    // OUT.
    outPriv.current.wQuality = quality;
    if (extra == DRVPRIVATE_SIZE)
        revisePrivate(m, out, outPriv.current, defPriv.current);
    else
        revisePrivate(m, out, outPriv.older, defPriv.older);
    std::memcpy(privatePart(out), outPriv.bytes, extra);
    return ERROR_SUCCESS;
}

} // namespace orvia::devmode
