// The capability table as the source offers it, and the rules that tie a capability to the
// rest of the source (bit depth follows the pixel type, the paper size sets the frame ...).
#include "scan/scansource/capabilities.h"

#include "platform/base/memory.h"

namespace orvia::scan {

// Routes TWAIN capability messages to the container of the capability they name, and builds the
// table of capabilities. The base methods check the message against the answer mask, then pass it
// to the container or fail with TWCC_CAPUNSUPPORTED. Derived classes override single messages:
// some add an effect after a successful base call, others put a rule of their own in place of the
// mask check. These rules reach other capabilities and the source through CapabilityHost, which
// each capability holds by reference, so the host must outlive the set.
TW_UINT16 CTwainCap::Get(TW_CAPABILITY& cap) {
    return Answers(kAnswerGet) ? m_container->Get(cap) : Unsupported();
}
TW_UINT16 CTwainCap::GetCurrent(TW_CAPABILITY& cap) {
    return Answers(kAnswerGetCurrent) ? m_container->GetCurrent(cap) : Unsupported();
}
TW_UINT16 CTwainCap::GetDefault(TW_CAPABILITY& cap) {
    return Answers(kAnswerGetDefault) ? m_container->GetDefault(cap) : Unsupported();
}
TW_UINT16 CTwainCap::Set(TW_CAPABILITY& cap) {
    return Answers(kAnswerSet) ? m_container->Set(cap) : Unsupported();
}
TW_UINT16 CTwainCap::Reset(TW_CAPABILITY& cap) {
    return Answers(kAnswerReset) ? m_container->Reset(cap) : Unsupported();
}

// The old container goes with its list and default. The new one has the value as both current and
// default, so a later Reset returns to it; the answer mask stays as it was.
void CTwainCap::ReplaceWithOneValue(TW_UINT16 itemType, TW_UINT32 value) {
    m_container = std::make_unique<CTwainOneValue>(m_host, itemType, value);
}

BOOL PaperSizeOf(TW_UINT16 supportedSize, float& width, float& height) {
    switch (supportedSize) {
    case TWSS_A4LETTER:
        // A4 is 210 x 297 mm, and 210 / 25.4 = 8.2677 inches, 297 / 25.4 = 11.6929.
        width = 8.2677164f;
        height = 11.692914f;
        return TRUE;
    case TWSS_USLETTER:
        width = 8.5f;
        height = 11.0f;
        return TRUE;
    case TWSS_USLEGAL:
        width = 8.5f;
        height = 14.0f;
        return TRUE;
    default:
        // For other sizes width and height are left unwritten, so callers must test the result
        // first.
        return FALSE;
    }
}

namespace {

// The item of the application's one-value container, or nothing when it has none.
bool oneValueItem(TW_CAPABILITY& cap, TW_UINT32& item) {
    if (cap.ConType != TWON_ONEVALUE || cap.hContainer == nullptr) {
        return false;
    }
    auto* v = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    if (v == nullptr) {
        return false;
    }
    // The size is checked before Item is read, since the handle comes from the application and may
    // be smaller than the structure.
    bool ok = GlobalSize(cap.hContainer) >= sizeof(TW_ONEVALUE);
    item = ok ? v->Item : 0;
    GlobalUnlock(cap.hContainer);
    return ok;
}

class PixelTypeCap : public CTwainCap {
public:
    using CTwainCap::CTwainCap;
    TW_UINT16 Set(TW_CAPABILITY& cap) override {
        TW_UINT16 rc = CTwainCap::Set(cap);
        if (rc != TWRC_SUCCESS) {
            return rc;
        }
        // Taken from the container and not from the message, because the application may have sent
        // an enumeration, where the choice is an index.
        TW_UINT16 type = GetCurrentValue().ToU16();
        if (type == TWPT_BW || type == TWPT_GRAY || type == TWPT_RGB) {
            if (CTwainCap* depth = m_host.GetCapability(ICAP_BITDEPTH)) {
                // The depth is counted per sample: 1 for black and white, 8 for gray and also for
                // RGB, whose pixel is three such samples.
                TW_UINT32 bits = type == TWPT_BW ? 1 : 8;
                // The new list holds just the fitting depth, so a later set to any other depth is
                // refused and Reset returns to this one.
                depth->ReplaceContainer(std::make_unique<CTwainEnumeration>(
                    m_host, TWTY_UINT16, std::vector<TW_UINT32>{bits}, 0, 0));
            }
            m_host.SetApplicationPixelType(type);
        }
        return rc;
    }
};

// The table gives this capability no Set, but the override does not consult the mask. It accepts a
// value that already agrees with the host's feeder flag and stores nothing: with the flag at 1, a
// sent 1 succeeds and a sent 0 fails with TWCC_BADVALUE.
class FeederEnabledCap : public CTwainCap {
public:
    using CTwainCap::CTwainCap;
    TW_UINT16 Set(TW_CAPABILITY& cap) override {
        TW_UINT32 item = 0;
        if (!oneValueItem(cap, item) || TW_UINT16(item) != TW_UINT16(m_host.GetFeederFlag())) {
            return m_host.SetConditionCode(TWCC_BADVALUE);
        }
        return TWRC_SUCCESS;
    }
};

// A missing capability counts as a disabled feeder.
bool feederEnabled(CapabilityHost& host) {
    CTwainCap* enabled = host.GetCapability(CAP_FEEDERENABLED);
    return enabled != nullptr && enabled->GetCurrentValue().ToU32() != 0;
}

// The table names only GetDefault for this one. Get and GetCurrent bypass the mask and depend on
// the feeder being enabled at the time of the call.
class FeederLoadedCap : public CTwainCap {
public:
    using CTwainCap::CTwainCap;
    TW_UINT16 Get(TW_CAPABILITY& cap) override {
        return feederEnabled(m_host) ? m_container->Get(cap) : Unsupported();
    }
    TW_UINT16 GetCurrent(TW_CAPABILITY& cap) override {
        return feederEnabled(m_host) ? m_container->GetCurrent(cap) : Unsupported();
    }
};

// Set is absent from the mask as well; whether it is answered depends on the feeder alone.
class AutoFeedCap : public CTwainCap {
public:
    using CTwainCap::CTwainCap;
    TW_UINT16 Set(TW_CAPABILITY& cap) override {
        return feederEnabled(m_host) ? m_container->Set(cap) : Unsupported();
    }
};

class IndicatorsCap : public CTwainCap {
public:
    using CTwainCap::CTwainCap;
    TW_UINT16 Set(TW_CAPABILITY& cap) override {
        TW_UINT16 rc = CTwainCap::Set(cap);
        TW_UINT32 item = 0;
        if (rc == TWRC_SUCCESS && oneValueItem(cap, item)) {
            // A boolean item is 16 bits wide, so only the low half of the 32-bit Item counts.
            m_host.SetIndicators(int(TW_UINT16(item)));
        }
        return rc;
    }
};

class SupportedSizesCap : public CTwainCap {
public:
    using CTwainCap::CTwainCap;
    TW_UINT16 Set(TW_CAPABILITY& cap) override {
        TW_UINT16 rc = CTwainCap::Set(cap);
        float w = 0, h = 0;
        if (rc != TWRC_SUCCESS || !PaperSizeOf(GetCurrentValue().ToU16(), w, h)) {
            return rc;
        }
        float left = 0, top = 0, right = w, bottom = h;
        float ml = 0, mt = 0, mr = 0, mb = 0;
        if (m_host.GetDeviceMargins(ml, mt, mr, mb)) {
            left += ml;
            top += mt;
            right -= mr;
            bottom -= mb;
        }
        m_host.SetLayoutFrame({Fix32FromFloat(left), Fix32FromFloat(top), Fix32FromFloat(right),
                               Fix32FromFloat(bottom)});
        return rc;
    }
};

// Packs a whole number as a FIX32 word with a zero fraction; the whole part must fit 16 signed
// bits, as the largest used here, 9600, does.
TW_UINT32 fix(int whole) {
    return Fix32Word({TW_INT16(whole), 0});
}

} // namespace

std::map<TW_UINT16, std::unique_ptr<CTwainCap>> BuildCapabilitySet(CapabilityHost& host) {
    std::map<TW_UINT16, std::unique_ptr<CTwainCap>> set;
    auto one = [&](TW_UINT16 type, TW_UINT32 v) {
        return std::make_unique<CTwainOneValue>(host, type, v);
    };
    // The last argument is an index into the list, not a value, and serves as both current and
    // default: index 2 of the pixel types is TWPT_RGB.
    auto en = [&](TW_UINT16 type, std::vector<TW_UINT32> items, TW_UINT32 current) {
        return std::make_unique<CTwainEnumeration>(host, type, std::move(items), current, current);
    };
    // The capability class is a template argument of the lambda, hence the add.operator()<...>
    // spelling for those with rules. emplace keeps the first entry if an identifier is added
    // twice.
    auto add = [&]<class Cap = CTwainCap>(TW_UINT16 id, std::unique_ptr<CTwainContainer> c,
                                          unsigned answers) {
        set.emplace(id, std::make_unique<Cap>(host, std::move(c), answers));
    };
    const unsigned gets = kAnswerGet | kAnswerGetCurrent | kAnswerGetDefault;
    std::vector<TW_UINT32> resolutions;
    for (int r : {75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800, 9600}) {
        resolutions.push_back(fix(r));
    }
    // As a 16-bit signed item 0xFFFF reads as -1, TWAIN's way to say any number of images.
    add(CAP_XFERCOUNT, one(TWTY_INT16, 0xFFFF), kAnswerAll);
    add(ICAP_COMPRESSION, en(TWTY_UINT16, {TWCP_NONE}, 0), gets);
    add.operator()<PixelTypeCap>(ICAP_PIXELTYPE, en(TWTY_UINT16, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, 2),
                                 kAnswerAll);
    add(ICAP_UNITS, en(TWTY_UINT16, {TWUN_INCHES}, 0), kAnswerAll);
    add(ICAP_XFERMECH, en(TWTY_UINT16, {TWSX_NATIVE, TWSX_MEMORY}, 0), kAnswerAll);
    add.operator()<FeederEnabledCap>(CAP_FEEDERENABLED, one(TWTY_BOOL, 1), gets);
    add.operator()<FeederLoadedCap>(CAP_FEEDERLOADED, one(TWTY_BOOL, 1), kAnswerGetDefault);
    // This list is kept by hand beside the add calls; a capability added to or dropped from the
    // table must be changed here too, or applications are told a wrong set.
    std::vector<TW_UINT32> ids = {
        CAP_XFERCOUNT,         ICAP_COMPRESSION,  ICAP_PIXELTYPE,      ICAP_UNITS,
        ICAP_XFERMECH,         CAP_FEEDERENABLED, CAP_FEEDERLOADED,    CAP_SUPPORTEDCAPS,
        CAP_AUTOFEED,          CAP_INDICATORS,    CAP_UICONTROLLABLE,  CAP_AUTOSCAN,
        CAP_ENABLEDSUIONLY,    ICAP_BRIGHTNESS,   ICAP_CONTRAST,       ICAP_PHYSICALWIDTH,
        ICAP_PHYSICALHEIGHT,   ICAP_XRESOLUTION,  ICAP_YRESOLUTION,    ICAP_BITORDER,
        ICAP_PIXELFLAVOR,      ICAP_PLANARCHUNKY, ICAP_SUPPORTEDSIZES, ICAP_BITDEPTH,
        ICAP_BITDEPTHREDUCTION};
    add(CAP_SUPPORTEDCAPS, std::make_unique<CTwainArray>(host, TWTY_UINT16, ids), kAnswerGet);
    add.operator()<AutoFeedCap>(CAP_AUTOFEED, one(TWTY_BOOL, 1), gets | kAnswerReset);
    add.operator()<IndicatorsCap>(CAP_INDICATORS, one(TWTY_BOOL, 1), kAnswerAll);
    add(CAP_UICONTROLLABLE, one(TWTY_BOOL, 1), kAnswerGet);
    add(CAP_AUTOSCAN, one(TWTY_BOOL, 1), kAnswerAll);
    add(CAP_ENABLEDSUIONLY, one(TWTY_BOOL, 1), gets);
    add(ICAP_BRIGHTNESS,
        std::make_unique<CTwainRange>(host, TWTY_FIX32, fix(1), fix(5), fix(1), fix(3), fix(3)),
        kAnswerAll);
    add(ICAP_CONTRAST,
        std::make_unique<CTwainRange>(host, TWTY_FIX32, fix(1), fix(5), fix(1), fix(3), fix(3)),
        kAnswerAll);
    // The fraction counts in 1/65536, so 8 and 32768 make 8.5 inches.
    add(ICAP_PHYSICALWIDTH, one(TWTY_FIX32, Fix32Word({8, 32768})), gets);
    add(ICAP_PHYSICALHEIGHT, one(TWTY_FIX32, fix(14)), gets);
    // Index 3 of the resolutions is 200 dpi, for both axes.
    add(ICAP_XRESOLUTION, en(TWTY_FIX32, resolutions, 3), kAnswerAll);
    add(ICAP_YRESOLUTION, en(TWTY_FIX32, resolutions, 3), kAnswerAll);
    add(ICAP_BITORDER, en(TWTY_UINT16, {TWBO_MSBFIRST}, 0), kAnswerAll);
    add(ICAP_PIXELFLAVOR, one(TWTY_UINT16, TWPF_CHOCOLATE), gets | kAnswerReset);
    add(ICAP_PLANARCHUNKY, one(TWTY_UINT16, TWPC_CHUNKY), gets);
    add.operator()<SupportedSizesCap>(
        ICAP_SUPPORTEDSIZES, en(TWTY_UINT16, {TWSS_A4LETTER, TWSS_USLETTER, TWSS_USLEGAL}, 1),
        kAnswerAll);
    // Starts at 8 to agree with the RGB default above; PixelTypeCap replaces this container when
    // the type is set.
    add(ICAP_BITDEPTH, en(TWTY_UINT16, {8}, 0), kAnswerAll);
    add(ICAP_BITDEPTHREDUCTION, en(TWTY_UINT16, {TWBR_THRESHOLD, TWBR_DIFFUSION}, 0), kAnswerAll);
    return set;
}

} // namespace orvia::scan
