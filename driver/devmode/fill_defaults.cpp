// Fill defaults: a fresh driver devmode from the model data, public part first, then
// the private part and its capability words.
#include "driver/devmode/devmode_revise.h"

#include "driver/include/drvdata.h"

#include <type_traits>

namespace orvia::devmode {
namespace {

// Field bits that hold for every model. fillDefaults adds DM_YRESOLUTION, DM_COLLATE and
// DM_MEDIATYPE by what the model reports; scale, paper width and length, dither type and log
// pixels get values without a bit here.
constexpr DWORD kBaseFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE |
                              DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_TTOPTION | DM_ICMMETHOD |
                              DM_ICMINTENT;

// The installable option kinds (35, 36, 25, 27) that the model has.
struct OptionKinds {
    bool amount{false}, memory{false}, duplex{false}, output{false};

    // A kind counts as present if the option list names it or if its own item exists, so a failed
    // list query still leaves the second source.
    explicit OptionKinds(const ModelQuery& m) {
        std::vector<std::uint8_t> kinds;
        DWORD n = 0;
        if (m.ask(MDITEM_OPTIONS, 0, 1, kinds, &n) == 0) {
            for (DWORD i = 0; i < n; ++i) {
                std::uint16_t kind;
                // List entries are 4 bytes apart with the kind in the first word; memcpy avoids an
                // unaligned read from the byte buffer.
                std::memcpy(&kind, kinds.data() + 4 * i, 2);
                amount |= kind == 35, memory |= kind == 36, duplex |= kind == 25,
                    output |= kind == 27;
            }
        }
        amount = amount || m.present(MDITEM_AMOUNT);
        duplex = duplex || m.present(MDITEM_DUPLEX);
        output = output || m.present(MDITEM_OUTPUTUNITS);
        memory = memory || m.present(MDITEM_MEMORY);
    }

    // The option that a job type needs (second dword: 1 item 35, 2 item 36, 4 item 25,
    // 8 item 27) is 0 or one that the model has.
    bool has(std::uint32_t needed) const {
        if (needed == 0)
            return true;
        // A requirement bit outside the four known ones can't be met, so the job type is refused.
        if (needed & ~0xFu)
            return false;
        // All the requested options must be there, not just one: needed = 5 asks for both item 35
        // and item 25.
        return (!(needed & 1) || amount) && (!(needed & 2) || memory) &&
               (!(needed & 4) || duplex) && (!(needed & 8) || output);
    }
};

// A job type is offered when bit 0 of its item is set and the options named in its second dword
// are present.
bool jobType(const ModelQuery& m, const OptionKinds& kinds, int item) {
    return m.bit(item, 0) && kinds.has(m.dword(item, 1, 4));
}

struct Caps {
    DWORD caps1{0}, caps2{0}, caps3{0}, optionCaps{0};
};

// Builds the capability words for one of the two private forms; `current` selects DRVPRIVATE,
// whose bits 1 and 25 to 29 of caps1 are worked out differently. The set helper only turns bits
// on, so a false condition never clears one.
Caps buildCaps(const ModelQuery& m, bool current) {
    Caps c;
    OptionKinds kinds(m);
    auto set = [](DWORD& w, int b, bool on) {
        if (on)
            w |= DWORD(1) << b;
    };
    DWORD& c1 = c.caps1;
    set(c1, 0, m.bit(MDITEM_MIRROR, 0));
    set(c1, 1, current ? m.bit(72, 1) : ((m.dword(MDITEM_PAPERS, 5, 0) & 1) != 0));
    set(c1, 3, m.bit(MDITEM_IMAGEREDUCTION, 0));
    set(c1, 4, m.bit(MDITEM_FIRSTPAGE, 2));
    set(c1, 5, m.bit(MDITEM_FIRSTPAGE, 3));
    set(c1, 8, m.bit(MDITEM_FEATUREFLAGS, 4));
    // Bit 9 needs one flag from each pair: 0x5 sets it, 0x3 or 0xC alone does not.
    DWORD duplex = m.flags(MDITEM_DUPLEX);
    set(c1, 9, (duplex & 0x3) && (duplex & 0xC));
    c1 |= (1u << 10) | (1u << 11) | (1u << 13) | (1u << 15);
    set(c1, 12, m.bit(MDITEM_REVERSEORDER, 0));
    set(c1, 14, m.bit(MDITEM_BLANKPAGES, 0));
    set(c1, 16, m.entries(MDITEM_STAPLE) > 0);
    set(c1, 17, m.entries(MDITEM_OUTPUTTRAYS, 2) > 0);
    bool punch = m.entries(MDITEM_PUNCH) > 0;
    set(c1, 18, punch);
    set(c1, 19, punch);
    set(c1, 20, m.dword(MDITEM_SORT, 2, 0) != 0);
    if (m.present(MDITEM_COVERS)) {
        set(c1, 21, true);
        set(c1, 22, m.bit(MDITEM_COVERS, 0));
        set(c1, 23, m.bit(MDITEM_COVERS, 1));
    }
    set(c1, 24, m.bit(MDITEM_CHECKPRINT, 0));
    // The older form has no bits of its own for memory print and confidential print, so they are
    // folded into bits 25 and 26 there. The current form keeps the four apart, using bits 28 and
    // 29.
    bool memoryPrint = jobType(m, kinds, MDITEM_MEMORYPRINT);
    bool confidential = jobType(m, kinds, MDITEM_CONFIDENTIAL);
    bool mailbox = jobType(m, kinds, MDITEM_MAILBOX);
    bool secure = jobType(m, kinds, MDITEM_SECUREMAILBOX);
    set(c1, 25, current ? mailbox : (mailbox || memoryPrint));
    set(c1, 26, current ? secure : (secure || confidential));
    set(c1, 27, m.bit(MDITEM_JOBINFO, 0));
    if (current) {
        set(c1, 28, memoryPrint);
        set(c1, 29, confidential);
    }

    DWORD& c2 = c.caps2;
    set(c2, 0, m.bit(MDITEM_FITTOPAPER, 0));
    set(c2, 1, m.bit(MDITEM_ZOOM, 0));
    set(c2, 2, m.bit(MDITEM_BOOKLET, 0));
    set(c2, 3, m.bit(MDITEM_NUP, 0));
    set(c2, 4, m.bit(MDITEM_POSTER, 0));
    // Bits 5 to 8 all hang on this record; a model without it leaves them clear.
    MDCOLORINFO color{};
    if (m.record(MDITEM_COLORRECORD, 1, color)) {
        set(c2, 5, (color.dwFlags & 0x6) != 0);
        set(c2, 6, true);
        set(c2, 8, true);
        set(c2, 7, color.dwMatchingModes != 0);
    }
    set(c2, 9, m.bit(MDITEM_DENSITY, 0));
    set(c2, 10, m.bit(MDITEM_TEXTASBLACK, 0));
    c2 |= 1u << 11;
    set(c2, 12, m.present(MDITEM_FONTS));
    set(c2, 14, m.flags(46) != 0);
    set(c2, 15, m.bit(52, 0));
    set(c2, 16, m.present(MDITEM_GRAPHICSMODE));
    set(c2, 17, m.present(MDITEM_HALFTONES));
    set(c2, 18, m.flags(MDITEM_OVERLAY) != 0);
    set(c2, 19, m.flags(MDITEM_WATERMARK) != 0);
    c2 |= 1u << 20;
    set(c2, 21, m.flags(MDITEM_AMOUNT) != 0);
    set(c2, 22, m.flags(MDITEM_MEMORY) != 0);
    set(c2, 23, m.entries(MDITEM_OUTPUTUNITS) > 0);
    set(c2, 24, punch);
    {
        std::vector<std::uint8_t> units;
        DWORD n = 0;
        // Bit 25 is set when any of the 4-byte unit entries starts with id 5.
        bool unit5 = false;
        if (m.ask(MDITEM_OPTIONUNITS, 0, 1, units, &n) == 0)
            for (DWORD i = 0; i < n; ++i) {
                std::uint16_t id;
                std::memcpy(&id, units.data() + 4 * i, 2);
                unit5 |= id == 5;
            }
        set(c2, 25, unit5);
    }
    c2 |= 1u << 26;
    set(c2, 27, m.bit(MDITEM_FEATUREFLAGS, 5));
    set(c2, 28, m.bit(MDITEM_CONTRAST, 0));
    set(c2, 29, m.bit(MDITEM_FEATUREFLAGS, 8));

    c.caps3 = 0x3;
    set(c.caps3, 2, m.bit(53, 0));
    set(c.caps3, 3, m.bit(71, 0));
    set(c.caps3, 4, m.bit(MDITEM_DUPLEX, 4));

    // Bits 0, 1 and 3 are copied from caps1, so this must follow its completion. Bit 2 is not
    // copied: it comes from bit 0 of the first page item, whereas caps1 took bits 2 and 3 of that
    // item.
    c.optionCaps = (c1 & 0x3) | (c1 & 0x8);
    set(c.optionCaps, 2, m.bit(MDITEM_FIRSTPAGE, 0));
    return c;
}

// A layout margin in dots at resolution `r` from the type 1 to 3 records of items 29 and 67.
bool layoutMargin(const ModelQuery& m, int item, WORD r, bool metric, std::uint32_t mmOffset,
                  std::uint32_t inchOffset, WORD& margin) {
    // Three sources are tried in rising priority, each overwriting the one before: half the
    // resolution, the type 2 value, the type 3 value. If none answers, margin keeps what the
    // caller had.
    bool found = false;
    std::vector<std::uint8_t> buf;
    if (m.ask(item, 0, 1, buf) == 0) {
        margin = r / 2;
        found = true;
    }
    if (m.ask(item, 0, 2, buf) == 0 && buf.size() >= 6) {
        std::int16_t v;
        std::memcpy(&v, buf.data() + 4, 2);
        // The value counts hundredths of an inch: 20 at 600 dpi gives 120 dots. A negative one
        // keeps the half-inch default.
        if (v >= 0)
            margin = static_cast<WORD>(std::int64_t(r) * v / 100);
        found = true;
    }
    if (m.ask(item, 0, 3, buf) == 0 && buf.size() >= std::max(mmOffset, inchOffset) + 2) {
        std::int16_t v;
        std::memcpy(&v, buf.data() + (metric ? mmOffset : inchOffset), 2);
        // 567/144000 is close to 1/254, so the metric value counts tenths of a millimetre: 50 at
        // 600 dpi gives 118 dots. The product is formed in 64 bits because 600 * 32767 * 567 would
        // overflow 32.
        std::int64_t dots = metric ? std::int64_t(r) * v * 567 / 144000 : std::int64_t(r) * v / 100;
        if (dots >= 0)
            margin = static_cast<WORD>(dots);
        found = true;
    }
    return found;
}

// Maps 1 to 0 and 2 to 1; every other value, 0 included, becomes 2.
WORD layoutMode(std::uint32_t v) {
    return v == 1 ? 0 : v == 2 ? 1 : 2;
}

// One body serves both private forms, with `if constexpr` around the members that only one of them
// has. The public part must be finished first, since source, media type and print quality are read
// from dm. The caller passes p zeroed, so members skipped here stay 0.
template <class Priv>
void fillPrivate(const ModelQuery& m, DEVMODEA* dm, Priv& p, WORD quality, const Environment& env) {
    constexpr bool current = std::is_same_v<Priv, DRVPRIVATE>;
    p.dwSignature = DRVPRIVATE_SIGNATURE;
    p.dwPrivVersion = sizeof(void*) == 8 ? DRVPRIVATE_VERSION64 : DRVPRIVATE_VERSION32;
    Caps caps = buildCaps(m, current);
    p.dwCaps1 = caps.caps1;
    p.dwCaps2 = caps.caps2;
    p.dwCaps3 = caps.caps3;
    p.dwOptionCaps = caps.optionCaps;
    p.wFirstPageSource = static_cast<WORD>(dm->dmDefaultSource);
    p.dwFirstPageMedia = dm->dmMediaType;
    p.wUnits = env.metric ? 3 : 0;
    p.wResolution = static_cast<WORD>(dm->dmPrintQuality);
    DWORD duplex = m.flags(MDITEM_DUPLEX);
    // Either flag 0x2 or flag 0x40 is enough. wDuplexType and wAutoDuplex then always hold
    // opposite values.
    bool autoDuplex = (duplex & 0x2) || (duplex & 0x40);
    p.wDuplexType = autoDuplex ? 0 : 1;
    p.wAutoDuplex = autoDuplex ? 1 : 0;
    p.wOption80 = 1;
    p.wReverseOrder = m.dword(MDITEM_REVERSEORDER, 2, 4) == 1 ? 1 : 0;
    p.wSkipBlankPages = m.word(MDITEM_BLANKPAGES, 1, 4) == 2 ? 1 : 0;
    p.wSortMethod = static_cast<WORD>(m.dword(MDITEM_SORT, 2, 4));
    if (m.bit(MDITEM_JOBINFO, 2))
        p.bDeptFlags |= 1;

    // Set before the two layoutMargin calls below, which convert their margins at this resolution.
    p.wLayoutResolution = static_cast<WORD>(dm->dmPrintQuality);
    p.wNupPages = 2;
    p.wNupBorder = 1;
    p.wNup266 = 1;
    std::vector<std::uint8_t> buf;
    if (m.ask(MDITEM_NUP, 0, 2, buf) == 0 && buf.size() >= 8) {
        // The border is taken as it stands, even 0, while a 0 in the next word keeps the preset 1.
        std::memcpy(&p.wNupBorder, buf.data() + 4, 2);
        WORD v;
        std::memcpy(&v, buf.data() + 6, 2);
        if (v > 0)
            p.wNup266 = v;
    }
    p.wBookletBinding = 1;
    layoutMargin(m, MDITEM_BOOKLET, p.wLayoutResolution, env.metric, 12, 8, p.wBookletMargin);
    p.wZoom = 100;
    p.wZoomAnchor = 4;
    if (m.ask(MDITEM_ZOOM, 0, 2, buf) == 0 && buf.size() >= 6)
        std::memcpy(&p.wZoomAnchor, buf.data() + 4, 2);
    p.wPosterColumns = 2;
    p.wPosterRows = 2;
    layoutMargin(m, MDITEM_POSTER, p.wLayoutResolution, env.metric, 8, 4, p.wPosterOverlap);
    if constexpr (current) {
        // The size test makes sure that the dword at offset 20 exists. With a shorter record the
        // mode stays 0 instead of passing through layoutMode.
        if (m.ask(MDITEM_NUP, 0, 3, buf) == 0 && buf.size() >= 24)
            p.wNupMode = layoutMode(m.dword(MDITEM_NUP, 3, 20));
        if (m.ask(MDITEM_BOOKLET, 0, 3, buf) == 0 && buf.size() >= 24)
            p.wBookletMode = layoutMode(m.dword(MDITEM_BOOKLET, 3, 20));
    }

    MDCOLORINFO color{};
    if (m.record(MDITEM_COLORRECORD, 1, color)) {
        // Values out of range fall back one by one instead of rejecting the record: a colour mode
        // of 7 becomes 2, a matching value of 4 becomes 0.
        p.wColorMode = color.wColorMode >= 1 && color.wColorMode <= 3 ? color.wColorMode : 2;
        p.wColorMatching = color.wColorMatching <= 3 ? color.wColorMatching : 0;
        p.wColor302 = color.wColor302 <= 1 ? color.wColor302 : 1;
        p.wAdjustModeA =
            color.wAdjustModeA >= 1 && color.wAdjustModeA <= 3 ? color.wAdjustModeA : 1;
        // The nine values of group A are spread over three members: index 0, then 1 to 4, then 5
        // to 8.
        p.wAdjustA0 = color.wAdjustA[0];
        for (int i = 0; i < 4; ++i) {
            p.wAdjustA1[i] = color.wAdjustA[1 + i];
            p.wAdjustA5[i] = color.wAdjustA[5 + i];
        }
        // Only the older form carries group B.
        if constexpr (!current) {
            p.wAdjustModeB =
                color.wAdjustModeB >= 1 && color.wAdjustModeB <= 3 ? color.wAdjustModeB : 1;
            p.wAdjustB0 = color.wAdjustB[0];
            for (int i = 0; i < 8; ++i)
                p.wAdjustB1[i] = color.wAdjustB[1 + i];
            p.wAdjustB9 = color.wAdjustB9;
        }
    }
    p.wDensity = m.word(MDITEM_DENSITY, 2, 6);
    p.wContrast = m.word(MDITEM_CONTRAST, 1, 12);
    p.wQuality = quality;

    // 10 is 8 | 2, the same result as a font item with flag 0x2 and no device fonts.
    p.wFontMode = 10;
    if (m.present(MDITEM_FONTS)) {
        std::uint32_t fonts = m.flags(MDITEM_FONTS);
        WORD mode = 2;
        // Flag 0x2 wins over 0x1, and 0x1 over 0x4, but 0x80 together with 0x1 overrides them all:
        // 0x83 first gives 2, then 1.
        if (fonts & 0x2)
            mode = 2;
        else if (fonts & 0x1)
            mode = 1;
        else if (fonts & 0x4)
            mode = 4;
        if ((fonts & 0x81) == 0x81)
            mode = 1;
        // Read as signed, so a negative word also counts as below 1 and adds the 8.
        std::int16_t deviceFonts = static_cast<std::int16_t>(m.word(MDITEM_FONTS, 1, 6));
        if (deviceFonts < 1 || (fonts & 0x100))
            mode |= 8;
        p.wFontMode = mode;
    }
    p.wReserved364 = 0xFFFF;
    p.wImageReduction = m.word(MDITEM_IMAGEREDUCTION, 1, 4);
    p.wGraphicsMode = m.bit(MDITEM_GRAPHICSMODE, 2) ? 1 : 0;
    p.wHalftone = m.word(MDITEM_HALFTONES, 1, 0);
    p.dwOption35 = m.dword(MDITEM_AMOUNT, 1, 0);
    p.dwMemory = m.dword(MDITEM_MEMORY, 1, 0);
    p.wChangeTray = m.bit(MDITEM_FEATUREFLAGS, 5) ? 1 : 0;
    p.wOption842 = 1;
    if (m.present(53))
        p.wOption842 = m.word(53, 1, 4);
    if constexpr (current) {
        std::uint32_t features = m.flags(MDITEM_FEATUREFLAGS);
        // The two lowest feature bits change places: 0x1 becomes 0x2 and 0x2 becomes 0x1.
        p.dwJobInfoFlags = ((features >> 1) & 1) | ((features & 1) << 1);
    }
}

} // namespace

void fillPaperSize(const ModelQuery& m, DEVMODEA* dm) {
    // Going through WORD turns a negative id into a large one, so -1 becomes 65535 and is turned
    // away by the range test. Width and length are left alone then, and also when the model has no
    // record for the id.
    WORD paper = static_cast<WORD>(dm->dmPaperSize);
    if (paper < 1 || paper > 455 || paper == DMPAPER_USER)
        return;
    MDPAPERINFO info{};
    if (m.record(MDITEM_PAPERS, 4, info, paper)) {
        dm->dmPaperWidth = info.sWidth;
        dm->dmPaperLength = info.sLength;
    }
}

// dmSize and dmDriverExtra must already be set and the buffer must hold both parts. They lie
// before dmFields, so the clearing below spares them. A model without default paper or source ends
// the call early with its error, leaving dmFields at 0.
DWORD fillDefaults(const ModelQuery& m, DEVMODEA* dm, const Environment& env) {
    const bool current = dm->dmDriverExtra == DRVPRIVATE_SIZE;
    BYTE* bytes = reinterpret_cast<BYTE*>(dm);
    std::memset(bytes + offsetof(DEVMODEA, dmFields), 0,
                dm->dmSize + dm->dmDriverExtra - offsetof(DEVMODEA, dmFields));

    DWORD fields = kBaseFields;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    std::vector<std::uint8_t> buf;
    if (DWORD e = m.ask(MDITEM_PAPERS, 0, 1, buf))
        return e;
    // The record holds the default paper for inch countries first, then the one for metric
    // countries.
    std::int16_t inch, metric;
    std::memcpy(&inch, buf.data(), 2);
    std::memcpy(&metric, buf.data() + 2, 2);
    dm->dmPaperSize = env.metric ? metric : inch;
    fillPaperSize(m, dm);
    dm->dmScale = 100;
    dm->dmCopies = 1;
    if (DWORD e = m.ask(MDITEM_SOURCES, 0, 2, buf))
        return e;
    std::memcpy(&dm->dmDefaultSource, buf.data(), 2);

    // Resolution: the default print quality, else the default resolution, else 600 dpi.
    WORD quality = 2;
    bool found = false;
    dm->dmPrintQuality = 600;
    dm->dmYResolution = 600;
    if (m.ask(MDITEM_QUALITIES, 0, 2, buf) == 0) {
        WORD index;
        std::memcpy(&index, buf.data(), 2);
        // A default index of 0 is taken as the first quality.
        if (index == 0)
            index = 1;
        MDQUALITYINFO q{};
        if (m.record(MDITEM_QUALITIES, 1, q, index)) {
            dm->dmPrintQuality = static_cast<short>(q.dwXdpi);
            dm->dmYResolution = static_cast<short>(q.dwYdpi);
            quality = index;
            found = true;
        }
    }
    // Reached when the quality list gives no usable record. An id outside 1 to 4 becomes quality
    // 2; if this record is missing too, 600 dpi and quality 2 stand.
    if (!found) {
        MDRESOLUTIONINFO r{};
        if (m.record(MDITEM_RESOLUTIONS, 1, r)) {
            quality = r.dwId >= 1 && r.dwId <= 4 ? static_cast<WORD>(r.dwId) : 2;
            dm->dmPrintQuality = static_cast<short>(r.dwXdpi);
            dm->dmYResolution = static_cast<short>(r.dwYdpi);
            found = true;
        }
    }
    // The older form marks the y resolution only when it differs from x: 1200 x 600 sets the bit,
    // 600 x 600 does not. The current form marks it whenever the model supplied a resolution.
    if (found && (current || dm->dmPrintQuality != dm->dmYResolution))
        fields |= DM_YRESOLUTION;

    dm->dmColor = m.flags(MDITEM_COLOR) != 0 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm->dmDuplex = DMDUP_SIMPLEX;
    dm->dmTTOption = DMTT_DOWNLOAD;
    // The value is set on every model; only the field bit tells whether the model collates.
    dm->dmCollate = DMCOLLATE_TRUE;
    if (m.flags(MDITEM_COLLATE) != 0)
        fields |= DM_COLLATE;
    dm->dmICMMethod = DMICMMETHOD_NONE;
    dm->dmICMIntent = DMICM_CONTRAST;
    MDCOLORINFO color{};
    if (m.record(MDITEM_COLORRECORD, 1, color)) {
        // System colour matching needs both the model's mode bit 0x8 and a default matching value
        // of 3.
        if ((color.dwMatchingModes & 0x8) && color.wColorMatching == 3)
            dm->dmICMMethod = DMICMMETHOD_SYSTEM;
        // Any other intent, or 4 on Windows 95, keeps DMICM_CONTRAST from above.
        if (color.wIcmIntent >= 1 && color.wIcmIntent <= 3)
            dm->dmICMIntent = color.wIcmIntent;
        else if (color.wIcmIntent == 4 && !env.windows95)
            dm->dmICMIntent = 4;
    }
    if (m.ask(MDITEM_MEDIATYPES, 0, 2, buf) == 0) {
        std::int16_t media;
        std::memcpy(&media, buf.data(), 2);
        // Sign extension keeps a negative id intact in the wider field: -1 becomes 0xFFFFFFFF.
        dm->dmMediaType = static_cast<DWORD>(static_cast<std::int32_t>(media));
        fields |= DM_MEDIATYPE;
        // Bit 0 of the type 8 answer withdraws the media type again, both value and field bit.
        if (m.dword(MDITEM_MEDIATYPES, 8, 0) & 1) {
            dm->dmMediaType = 0;
            fields &= ~DM_MEDIATYPE;
        }
    }
    dm->dmDitherType = DMDITHER_NONE;
    dm->dmLogPixels = static_cast<WORD>(dm->dmPrintQuality);
    dm->dmFields = fields;

    // Built in an aligned local copy, then moved as bytes, because the private part behind dmSize
    // may be unaligned. dmDriverExtra gives the length of whichever form was filled.
    PrivateCopy priv{};
    if (current)
        fillPrivate(m, dm, priv.current, quality, env);
    else
        fillPrivate(m, dm, priv.older, quality, env);
    std::memcpy(privatePart(dm), priv.bytes, dm->dmDriverExtra);
    return ERROR_SUCCESS;
}

} // namespace orvia::devmode
