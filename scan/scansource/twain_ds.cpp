// The source object. Everything runs on the application's thread except the scan-standby
// thread, whose only user-visible act (the communication error message) is handed back to
// the application's thread and shown at its next call.
#include "scan/scansource/twain_ds.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/locale.h"
#include "platform/base/module.h"
#include "platform/kernel/file_mapping.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/scansource/app.h"
#include "scan/scansource/dialog_bases.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/handlers.h"
#include "scan/scansource/net_if.h"
#include "scan/scansource/pattern_if.h"
#include "scan/scansource/preview_dib.h"
#include "scan/scansource/small_dialogs.h"
#include "scan/scansource/texts.h"
#include "scan/scansource/usb_if.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvia::scan {
namespace {

// Width and height in inches: 210 mm / 25.4 = 8.2677 makes the first entry below A4, followed by
// Letter and Legal.
struct Paper {
    float width;
    float height;
};
// By the bit number of the device's paper sizes.
constexpr Paper kPapers[] = {{8.2677164f, 11.692914f}, {8.5f, 11.0f}, {8.5f, 14.0f}};

void copyName(char (&field)[34], const std::string& text) {
    std::memset(field, 0, sizeof(field));
    // The field holds 33 characters and its terminator; a longer name is cut.
    std::strncpy(field, text.c_str(), sizeof(field) - 1);
}

int box(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return MessageBox(owner, text.c_str(), caption.c_str(), type);
}

} // namespace

// The constructing thread is recorded as the one that owns the windows, and PumpMessages and
// UpdateProgress compare against it, so the object must be created on the application's thread.
// The identity is filled in before MakeControlGroup receives it.
CTwainDS::CTwainDS(CMRTR5QSDApp& app) : m_app(app), m_uiThread(std::this_thread::get_id()) {
    TW_IDENTITY identity{};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_USA;
    identity.Version.Country = TWCY_USA;
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 9;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyName(identity.Manufacturer, "Arventa");
    copyName(identity.ProductFamily, "Arventa Orvalis");
    copyName(identity.ProductName,
             app.IsFallbackMode() ? app.GetDeviceDisplayName() : app.GetTwainName());
    m_control = MakeControlGroup(*this, identity);
    m_image = MakeImageGroup(*this);
    // GetCapability looks through m_control, so this can only run once the groups are in place.
    // The value is kept in m_indicators, where 1 lets the progress window appear.
    if (CTwainCap* indicators = GetCapability(CAP_INDICATORS)) {
        m_indicators = int(indicators->GetCurrentValue().ToU16());
    }
}

CTwainDS::~CTwainDS() {
    // The standby thread uses this object and its m_imageIF, so it is joined before anything is
    // released.
    DeleteScanStandbyThread();
    m_appIdentity.reset();
    m_sourceIdentity.reset();
    m_imageIF.reset();
    m_control.reset();
    m_image.reset();
    m_dialog.reset();
    DestroyProgress();
}

// Stores the reason and returns TWRC_FAILURE, so that a handler can fail with a single return
// statement. The code stays until TakeConditionCode reads it.
TW_UINT16 CTwainDS::SetConditionCode(TW_UINT16 code) {
    m_condition = code;
    return TWRC_FAILURE;
}

// Reading the code also resets it, so a failure is reported once and a second query gives
// TWCC_SUCCESS.
TW_UINT16 CTwainDS::TakeConditionCode() {
    TW_UINT16 code = m_condition;
    m_condition = TWCC_SUCCESS;
    return code;
}

TW_UINT16 CTwainDS::Dispatch(const TWTRIPLET& t) {
    // The standby thread cannot show its own error, so a waiting one is shown here, before the
    // application's next operation is carried out.
    ShowPendingStandbyError();
    CTwDG* group = t.dg == DG_CONTROL ? m_control.get()
                   : t.dg == DG_IMAGE ? m_image.get()
                                      : nullptr;
    if (group == nullptr) {
        return SetConditionCode(TWCC_BADPROTOCOL);
    }
    CTwDat* handler = group->Find(t.dat);
    if (handler == nullptr) {
        return SetConditionCode(TWCC_BADPROTOCOL);
    }
    return handler->Dispatch(t);
}

CTwainCap* CTwainDS::GetCapability(TW_UINT16 id) {
    // The cast relies on the DAT_CAPABILITY handler being a CTwDatCapability. The result is null
    // when that handler or the capability is absent, which callers have to expect.
    auto* caps = static_cast<CTwDatCapability*>(GetDatHandler(DAT_CAPABILITY));
    return caps ? caps->Find(id) : nullptr;
}

CTwDat* CTwainDS::GetDatHandler(TW_UINT16 dat) {
    // The control group is searched before the image group. Both may still be null, since
    // m_control is not yet assigned while MakeControlGroup runs with a reference to this object.
    CTwDat* h = m_control ? m_control->Find(dat) : nullptr;
    return h ? h : (m_image ? m_image->Find(dat) : nullptr);
}

CTwDatImageInfo& CTwainDS::ImageInfoHandler() {
    // Needs an image group that contains this handler, as the result is dereferenced unchecked;
    // the layout accessor below has the same precondition.
    return *static_cast<CTwDatImageInfo*>(m_image->Find(DAT_IMAGEINFO));
}

CTwDatImageLayout& CTwainDS::ImageLayoutHandler() {
    return *static_cast<CTwDatImageLayout*>(m_image->Find(DAT_IMAGELAYOUT));
}

bool CTwainDS::IsApplication(const char* manufacturer, const char* product) const {
    // The limit of 34 is the size of the identity's fixed name fields, so the comparison stays
    // inside them even without a terminator. Without an application identity the answer is false.
    return m_appIdentity && std::strncmp(m_appIdentity->Manufacturer, manufacturer, 34) == 0 &&
           std::strncmp(m_appIdentity->ProductName, product, 34) == 0;
}

// Opening and closing.

TW_UINT16 CTwainDS::Open() {
    // The lock keeps a second application out and is taken before any device work. It is released
    // again if the device selection fails; otherwise it stays held until Close.
    if (!m_app.LockSource()) {
        box(nullptr, LoadText(31011), LoadText(31010), MB_ICONINFORMATION);
        return SetConditionCode(TWCC_OPERATIONERROR);
    }
    GetPushScanInfo();
    // Mode 1 starts from the remembered device and asks the user only if needed. The result is a
    // condition code and not a return code, so it goes through SetConditionCode.
    TW_UINT16 code = PullScanDeviceSelect(nullptr, 1);
    if (code != 0) {
        m_app.UnlockSource();
        return SetConditionCode(code);
    }
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainDS::Close() {
    // An application that closes in the middle of a page ends that page first.
    DoEndXfer();
    if (m_nextPageFlag && m_imageIF) {
        m_imageIF->Abort();
    }
    m_snapshot.clear();
    m_app.UnlockSource();
    return 0;
}

void CTwainDS::GetPushScanInfo() {
    // The device manager creates its table under the plain name; our object names are
    // already private to the user's sysroot.
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "TvkDevmanShareMemoryR7Q");
    // Without the device manager's table there is nothing to take over, and m_snapshot stays as it
    // is.
    if (mapping == nullptr) {
        return;
    }
    if (auto* view = static_cast<BYTE*>(
            MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kDeviceTableSize))) {
        // The copy has to come first: the next line zeroes the table's first four bytes for
        // everyone who shares the mapping, and m_snapshot must keep their earlier content.
        m_snapshot.assign(view, view + kDeviceTableSize);
        std::memset(view, 0, 4);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

// Finds a device and makes it the current interface, returning 0 or a condition code. Mode 0 asks
// the user at once, while mode 1 first tries the remembered name. Kind 1 is a USB device known by
// its product id, kind 2 a network device known by its address. The loop at the end repeats until
// a device is online or the user gives up.
TW_UINT16 CTwainDS::PullScanDeviceSelect(HWND parent, int mode) {
    using orvia::devlink::DEVPORTINFO;
    using orvia::devlink::DEVSELECTINFO;
    using GetPortInfoFn = int (*)(const char*, DEVPORTINFO*);
    using CountFn = int (*)(DWORD*);
    std::string name, address;
    WORD productId = 0;
    int kind = 0;
    DWORD count = 0;
    bool select = mode == 0;
    if (mode == 1) {
        if (m_app.IsFallbackMode()) {
            // Without the model table the fallback knows no product id: the maker's first
            // still-image device is the one meant.
            WORD fallbackId = m_app.GetFallbackProductId();
            if (fallbackId == 0) {
                std::string device;
                std::u16string product;
                CUsbScanCtrl::FindFirstDevice(&device, &fallbackId, &product);
            }
            ChangeImageIFDevice(1, m_app.GetDeviceDisplayName(), "", fallbackId);
            m_app.WriteUserProfileString("DeviceName", m_app.GetDeviceDisplayName());
            return ApplyDeviceInfo(nullptr);
        }
        // This one application passes the device's name in its ProductFamily field; for others the
        // name saved by an earlier selection is used. The field is read with a length limit, as it
        // may lack a terminator.
        name = IsApplication("Arventa", "Orvia Scan")
                   ? std::string(m_appIdentity->ProductFamily,
                                 strnlen(m_appIdentity->ProductFamily, 34))
                   : m_app.GetUserProfileString("DeviceName", "");
        if (name.size() > 259) {
            name.resize(259);
        }
        HMODULE picker = m_app.LoadSelectDll();
        auto portInfo =
            picker ? orvia::base::procAs<GetPortInfoFn>(picker, "GetPortInfo") : nullptr;
        auto countFn =
            picker ? orvia::base::procAs<CountFn>(picker, "GetInstallPrinterNumber") : nullptr;
        if (portInfo == nullptr || countFn == nullptr) {
            if (picker) {
                FreeLibrary(picker);
            }
            return TWCC_OPERATIONERROR;
        }
        DEVPORTINFO port{};
        bool known = portInfo(name.c_str(), &port) == 0;
        if (known) {
            kind = int(port.kind);
            if (kind == 2) {
                // For a network port the info bytes hold the address as text, which may fill all
                // 16 bytes without a terminator.
                address.assign(reinterpret_cast<const char*>(port.info),
                               strnlen(reinterpret_cast<const char*>(port.info), 16));
            } else if (kind == 1) {
                // For a USB port the first two info bytes are the product id; copying them avoids
                // reading a WORD from a byte array that may not be aligned for it.
                std::memcpy(&productId, port.info, 2);
            }
        }
        int rc = countFn(&count);
        // A result of 2 is taken as no installed printers; other non-zero results are carried on
        // as the count.
        if (rc != 0) {
            count = rc == 2 ? 0 : DWORD(rc);
        }
        FreeLibrary(picker);
        // The user is asked when the name has no known port, when the count is 1, or when neither
        // kind nor name identifies a device. A known USB port with a count of 3 gives false,
        // false, !(true), so the connection is tried without a question.
        select = !known || count == 1 || !(kind == 1 || kind == 2 || !name.empty());
    }
    for (;;) {
        if (select) {
            DEVSELECTINFO chosen{};
            int rc = m_app.SelectDevice(parent, &chosen);
            // The user's No to the selection's question ends it like a cancel.
            if (rc != 0) {
                return TWCC_OPERATIONERROR;
            }
            HMODULE picker = m_app.LoadSelectDll();
            auto portInfo =
                picker ? orvia::base::procAs<GetPortInfoFn>(picker, "GetPortInfo") : nullptr;
            if (portInfo == nullptr) {
                if (picker) {
                    FreeLibrary(picker);
                }
                return TWCC_OPERATIONERROR;
            }
            DEVPORTINFO port{};
            int portRc = portInfo(chosen.printerName, &port);
            FreeLibrary(picker);
            if (portRc != 0) {
                return TWCC_OPERATIONERROR; // no port known for the chosen printer
            }
            // The choice is taken over only now that its port is known, so a failed lookup leaves
            // the saved device name untouched.
            name = chosen.printerName;
            if (port.kind == 2) {
                kind = 2;
                address.assign(reinterpret_cast<const char*>(port.info),
                               strnlen(reinterpret_cast<const char*>(port.info), 16));
                productId = 0;
            } else {
                // Whatever is not a network port is treated as USB, and the product id stays 0
                // unless the port is really of kind 1.
                kind = 1;
                address.clear();
                productId = 0;
                if (port.kind == 1) {
                    std::memcpy(&productId, port.info, 2);
                }
            }
            // Saved before the device is known to be online, so the next open in mode 1 starts
            // from this choice even if the connection fails now.
            m_app.WriteUserProfileString("DeviceName", name);
        }
        int interfaceKind = kind == 2 ? 2 : 1;
        ChangeImageIFDevice(interfaceKind, name, address, productId);
        if (m_imageIF && m_imageIF->IsOnLine(productId)) {
            return ApplyDeviceInfo(nullptr);
        }
        // From here on the device did not answer. The number of installed printers decides what
        // the user can be offered; results 0 and 2 are usable, others, including -1 for a missing
        // function, end the search.
        m_app.SetDeviceName(name);
        DWORD installed = 0;
        HMODULE picker = m_app.LoadSelectDll();
        auto countFn =
            picker ? orvia::base::procAs<CountFn>(picker, "GetInstallPrinterNumber") : nullptr;
        int rc = countFn ? countFn(&installed) : -1;
        if (picker) {
            FreeLibrary(picker);
        }
        if (rc != 0 && rc != 2) {
            return TWCC_OPERATIONERROR;
        }
        m_severalDevices = rc == 0 && installed >= 2;
        if (TW_UINT16 shown = ShowNotConnected(interfaceKind); shown != 0) {
            return shown;
        }
        // The user asked for another device.
        name.clear();
        address.clear();
        kind = 0;
        // Nothing of the unreachable device is kept, and the next turn begins with the selection
        // dialog.
        select = true;
    }
}

TW_UINT16 CTwainDS::ShowNotConnected(int kind) {
    m_lanDevice = kind == 2;
    // Only this dialog can return 0, which tells PullScanDeviceSelect to let the user choose
    // again. A single USB device leaves nothing to choose, so it gets a plain message and an
    // error.
    if (m_severalDevices || m_lanDevice) {
        CDlgNotConnect dialog(m_severalDevices != FALSE, m_lanDevice != FALSE,
                              m_app.GetInstallFolder());
        return dialog.DoModal() == IDOK ? 0 : TWCC_OPERATIONERROR;
    }
    box(nullptr, LoadText(20001) + "\n\n" + LoadText(20002) + "\n" + LoadText(20003),
        m_imageIF ? m_imageIF->GetName() : std::string(), MB_ICONINFORMATION);
    return TWCC_OPERATIONERROR;
}

void CTwainDS::ChangeImageIFDevice(int kind, const std::string& name, const std::string& address,
                                   WORD productId) {
    // The standby thread holds this lock while it talks to the device, so the interface is not
    // destroyed under it; a change waits until that exchange is over.
    std::lock_guard use(m_imageIFUse);
    // The old interface is destroyed before the new one is built, so the two do not exist
    // together. Any kind other than 1 or 2 ends with no interface, which is why the other methods
    // test the pointer.
    m_imageIF.reset();
    if (kind == 1 || kind == 2) {
        // ORVIA_SCAN_PATTERN puts the test image source in the device's place.
        if (std::getenv("ORVIA_SCAN_PATTERN") != nullptr) {
            m_imageIF = std::make_unique<CTwImgIFPattern>(*this, name, productId);
        } else if (kind == 1) {
            m_imageIF = std::make_unique<CTwImgIFUsb>(*this, name, productId);
        } else {
            m_imageIF =
                std::make_unique<CTwImgIFNW>(*this, name, address, m_app.GetInstallFolder());
        }
        int maxList = m_app.GetUserProfileInt("MaxListCount", 30000);
        int wait = m_app.GetUserProfileInt("ListWaitTime", 10);
        // Both settings are raised to at least 1 before the conversion to unsigned: a wait time of
        // -5 becomes 1, where a direct conversion would give 4294967291.
        m_imageIF->SetListLimits(DWORD(std::max(1, maxList)), DWORD(std::max(1, wait)));
    }
}

// Brings the source's capabilities in line with the device, using the given record or, when it is
// null, asking the interface. Returns 0 or a condition code, and a failed query changes nothing
// here.
TW_UINT16 CTwainDS::ApplyDeviceInfo(const TWIF_DEVINFO* record) {
    TWIF_DEVINFO info{};
    if (record != nullptr) {
        info = *record;
    } else if (!m_imageIF || !m_imageIF->GetDevInfo(&info)) {
        return TWCC_OPERATIONERROR;
    }
    m_feederFlag = (info.documentSources & 2) ? TRUE : FALSE;
    // One feeder bit drives all three capabilities, for the current value as well as the default,
    // so a reset to defaults still matches the device.
    for (TW_UINT16 id : {CAP_AUTOFEED, CAP_FEEDERENABLED, CAP_FEEDERLOADED}) {
        if (CTwainCap* cap = GetCapability(id)) {
            cap->SetCurrentAndDefault(CTwainValue(TW_UINT32(m_feederFlag), TWTY_BOOL));
        }
    }
    // Width and height are maximised separately, so the area may match no single paper: A4 and
    // Letter together give 8.5 by 11.692914 inches. With no known size bit set, both stay 0.
    m_physicalWidth = m_physicalHeight = 0;
    for (int bit = 0; bit < 3; ++bit) {
        if (info.productDocInfo & (1u << bit)) {
            m_physicalWidth = std::max(m_physicalWidth, kPapers[bit].width);
            m_physicalHeight = std::max(m_physicalHeight, kPapers[bit].height);
        }
    }
    if (CTwainCap* w = GetCapability(ICAP_PHYSICALWIDTH)) {
        w->ReplaceWithOneValue(TWTY_FIX32, Fix32Word(Fix32FromFloat(m_physicalWidth)));
    }
    if (CTwainCap* h = GetCapability(ICAP_PHYSICALHEIGHT)) {
        h->ReplaceWithOneValue(TWTY_FIX32, Fix32Word(Fix32FromFloat(m_physicalHeight)));
    }
    return 0;
}

void CTwainDS::SetLayoutFrame(const TW_FRAME& frame) {
    // The whole layout is read and written back so that its document, page and frame numbers
    // survive the change of frame.
    TW_IMAGELAYOUT layout = ImageLayoutHandler().GetLayout();
    layout.Frame = frame;
    ImageLayoutHandler().SetLayout(layout);
}

BOOL CTwainDS::GetDeviceMargins(float& l, float& t, float& r, float& b) {
    // On FALSE the four outputs are left untouched, so callers must check the result before they
    // use them.
    if (!m_imageIF || !m_imageIF->HasMargins()) {
        return FALSE;
    }
    m_imageIF->GetMargins(l, t, r, b);
    return TRUE;
}

// Scans.

BOOL CTwainDS::UpdateTwImageInfo(DWORD& flags) {
    // Rebuilds the stored image info from resolution, frame and pixel type. TRUE means the
    // settings cannot be used, the reverse of the scan methods below. Bit 0 of flags marks a pixel
    // type the device lacks; an unknown type returns TRUE with flags at 0. DispTwainDsErrorMessage
    // picks between its two parameter messages by the same bit.
    flags = 0;
    TW_IMAGELAYOUT layout = ImageLayoutHandler().GetLayout();
    TW_IMAGEINFO info = ImageInfoHandler().GetImageInfo();
    float xres = GetCapability(ICAP_XRESOLUTION)->GetCurrentValue().ToFloat();
    float yres = GetCapability(ICAP_YRESOLUTION)->GetCurrentValue().ToFloat();
    info.XResolution = Fix32FromFloat(xres);
    info.YResolution = Fix32FromFloat(yres);
    float l = Fix32ToFloat(layout.Frame.Left), t = Fix32ToFloat(layout.Frame.Top);
    float r = Fix32ToFloat(layout.Frame.Right), b = Fix32ToFloat(layout.Frame.Bottom);
    // A frame narrower or shorter than a pixel still gives a one-pixel image: every transfer
    // divides by the row's size.
    info.ImageWidth = std::max<TW_INT32>(1, TW_INT32(xres * (r - l) + 0.5f));
    // Adding 0.5 before the cut rounds to the nearest pixel: 300 dpi over 11.692914 inches is
    // 3507.87, which becomes 3508.
    info.ImageLength = std::max<TW_INT32>(1, TW_INT32(yres * (b - t) + 0.5f));
    TW_UINT16 type = GetCapability(ICAP_PIXELTYPE)->GetCurrentValue().ToU16();
    // Bits 0, 1 and 2 stand for black and white, gray and colour. Without an interface no bit is
    // set, so each of these types is reported as unsupported.
    BYTE kinds = m_imageIF ? m_imageIF->GetImageKinds() : 0;
    std::memset(info.BitsPerSample, 0, sizeof(info.BitsPerSample));
    switch (type) {
    case TWPT_BW:
        if (kinds & 1) {
            info.SamplesPerPixel = 1;
            info.BitsPerSample[0] = 1;
            info.BitsPerPixel = 1;
        } else {
            flags |= 1;
        }
        break;
    case TWPT_GRAY:
        if (kinds & 2) {
            info.SamplesPerPixel = 1;
            info.BitsPerSample[0] = 8;
            info.BitsPerPixel = 8;
        } else {
            flags |= 1;
        }
        break;
    case TWPT_RGB:
        if (kinds & 4) {
            info.SamplesPerPixel = 3;
            info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = 8;
            info.BitsPerPixel = 24;
        } else {
            flags |= 1;
        }
        break;
    default:
        // Leaves before SetImageInfo, so the stored info keeps its earlier state for an unknown
        // pixel type.
        return TRUE;
    }
    info.PixelType = TW_INT16(type);
    ImageInfoHandler().SetImageInfo(info);
    return flags != 0;
}

// Fills m_request from the image info, the layout and the capabilities, then passes it to the
// interface, whose answer is the result. A normal scan uses the chosen frame; a preview covers the
// whole physical area at the interface's preview resolution but keeps the current pixel type and
// depth.
BOOL CTwainDS::PrepareScan(BOOL newJob, BOOL preview) {
    // A cancel remains recorded after AbortScan and is cleared only here, when the next scan is
    // prepared.
    m_cancelled = FALSE;
    if (m_dialog && m_dialogShown && !m_dialog->PrepareScan(newJob, preview)) {
        return FALSE;
    }
    m_request = {};
    TW_IMAGEINFO info = ImageInfoHandler().GetImageInfo();
    TWIF_IMAGEPARAM& r = m_request;
    if (!preview) {
        r.xRes = Fix32ToFloat(info.XResolution);
        r.yRes = Fix32ToFloat(info.YResolution);
        r.imageWidth = DWORD(info.ImageWidth);
        r.imageLength = DWORD(info.ImageLength);
        r.deviceOption = m_deviceOption;
    } else if (m_imageIF) {
        m_imageIF->SetPreviewMode(info.PixelType == TWPT_RGB ? 0 : 1);
        DWORD x = 0, y = 0;
        m_imageIF->GetPreviewResolution(x, y);
        r.xRes = float(x);
        r.yRes = float(y);
        // The fraction is cut, and Prescan cuts the same product, so both reach the same size: 8.5
        // inches at 75 dpi is 637.5 and gives 637. A change of rounding has to be made in both
        // places.
        r.imageWidth = DWORD(m_physicalWidth * r.xRes);
        r.imageLength = DWORD(m_physicalHeight * r.yRes);
    }
    r.samplesPerPixel = WORD(info.SamplesPerPixel);
    for (int i = 0; i < info.SamplesPerPixel && i < 8; ++i) {
        r.bitsPerSample[i] = WORD(info.BitsPerSample[i]);
    }
    r.bitsPerPixel = WORD(info.BitsPerPixel);
    r.planar = info.Planar;
    r.pixelType = WORD(info.PixelType);
    r.compression = info.Compression;
    TW_IMAGELAYOUT layout = ImageLayoutHandler().GetLayout();
    if (preview) {
        layout.Frame = {
            {0, 0}, {0, 0}, Fix32FromFloat(m_physicalWidth), Fix32FromFloat(m_physicalHeight)};
    }
    r.frameLeft = Fix32ToFloat(layout.Frame.Left);
    r.frameTop = Fix32ToFloat(layout.Frame.Top);
    r.frameRight = Fix32ToFloat(layout.Frame.Right);
    r.frameBottom = Fix32ToFloat(layout.Frame.Bottom);
    r.documentNumber = layout.DocumentNumber;
    r.pageNumber = layout.PageNumber;
    r.frameNumber = layout.FrameNumber;
    // TWAIN uses -1 for a size not known in advance. Converted to DWORD above it would be
    // 4294967295, so it is replaced by the size computed from the frame.
    if (info.ImageWidth == -1) {
        r.imageWidth = DWORD((r.frameRight - r.frameLeft) * r.xRes + 0.5f);
    }
    if (info.ImageLength == -1) {
        r.imageLength = DWORD((r.frameBottom - r.frameTop) * r.yRes + 0.5f);
    }
    r.brightness = GetCapability(ICAP_BRIGHTNESS)->GetCurrentValue().ToFloat();
    r.contrast = GetCapability(ICAP_CONTRAST)->GetCurrentValue().ToFloat();
    r.gamma = 2.2f;
    r.threshold = 128.0f;
    r.pixelFlavor = 0;
    r.bitDepthReduction = GetCapability(ICAP_BITDEPTHREDUCTION)->GetCurrentValue().ToU16();
    r.physicalWidth = m_physicalWidth;
    r.physicalHeight = m_physicalHeight;
    // A physical size of 0 would give an empty preview; at least one pixel is kept. This has to
    // precede the row size, which is computed from the final width.
    r.imageWidth = std::max<DWORD>(r.imageWidth, 1);
    r.imageLength = std::max<DWORD>(r.imageLength, 1);
    r.bytesPerLine = DibRowBytes(r.imageWidth, r.bitsPerPixel);
    r.outputChannelOrder = 0;
    // One bit per pixel gives 2 entries, eight bits give 256, and 24-bit colour needs none. The
    // cap of 8 keeps the shift small for other depths.
    r.paletteEntries = r.bitsPerPixel == 24 ? 0 : WORD(1u << std::min<WORD>(r.bitsPerPixel, 8));
    return m_imageIF ? m_imageIF->PrepareScan(r, newJob, preview) : FALSE;
}

BOOL CTwainDS::StartScan(BOOL preview) {
    // Set before the interface is started, so a failed start still counts as a running scan and
    // needs EndScan, as Prescan shows; DoEndXfer would clean it up too.
    m_scanning = TRUE;
    if (m_dialog && m_dialogShown) {
        m_dialog->StartScan(preview);
    }
    if (m_progress && m_indicators == 1) {
        m_progress->Show(m_progressCentre, TRUE);
    }
    return m_imageIF ? m_imageIF->StartScan(preview) : FALSE;
}

BOOL CTwainDS::EndScan() {
    BOOL ok = FALSE;
    if (m_imageIF) {
        // The interface's verdict is taken before Close. The dialog can turn a success into FALSE
        // but not a failure into a success, and the remaining steps run in either case.
        ok = m_imageIF->EndScan();
        m_imageIF->Close();
    }
    if (m_dialog && m_dialogShown && !m_dialog->EndScan()) {
        ok = FALSE;
    }
    if (m_progress && m_indicators == 1) {
        m_progress->Hide();
    }
    m_scanning = FALSE;
    return ok;
}

BOOL CTwainDS::AbortScan() {
    BOOL ok = m_imageIF ? m_imageIF->Abort() : FALSE;
    if (m_dialog && m_dialogShown) {
        // The dialog's EndScan stands on the left of && so that it runs even when the abort
        // failed.
        ok = m_dialog->EndScan() && ok;
        if (m_progress) {
            m_progress->Hide();
        }
    }
    // m_scanning is left set: EndScan still has to follow to close the interface, as DoEndXfer
    // does.
    m_cancelled = TRUE;
    return ok;
}

void CTwainDS::DoEndXfer() {
    // Without a running scan this does nothing, so Close can call it at any time; EndScan clears
    // the flag, which makes a second call harmless.
    if (m_scanning) {
        AbortScan();
        EndScan();
    }
}

// Runs a complete preview scan on the calling thread and builds the bitmap from it. Every path
// after a successful PrepareScan ends in EndScan. The result tells whether the picture was built,
// so a scan that broke off early can still return TRUE.
BOOL CTwainDS::Prescan(CPreviewDib& preview, LONG previewWidth, LONG previewHeight) {
    if (!PrepareScan(TRUE, TRUE)) {
        return FALSE;
    }
    // Has to follow PrepareScan, which sets the request's outputChannelOrder to 0.
    SetOutputChannelOrder(5);
    if (!StartScan(TRUE)) {
        EndScan();
        if (m_imageIF && m_imageIF->GetErrStatus() != 0) {
            DispIfErrorMessage(nullptr, m_imageIF->GetErrStatus());
        }
        return FALSE;
    }
    DWORD x = 0, y = 0;
    // m_imageIF needs no test here, because StartScan returns TRUE only when there is an
    // interface.
    m_imageIF->GetPreviewResolution(x, y);
    LONG width = LONG(float(x) * m_physicalWidth);
    LONG height = LONG(float(y) * m_physicalHeight);
    const TWIF_IMAGEPARAM& r = m_request;
    // Room for the 40-byte header and four bytes per palette entry: an 8-bit image takes 40 + 4 *
    // 256 = 1064 bytes.
    std::vector<BYTE> info(40 + 4 * size_t(r.paletteEntries));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    BuildDibHeader(header, width, height, r.bitsPerPixel, float(x), float(y));
    BuildDibPalette(reinterpret_cast<RGBQUAD*>(info.data() + 40), r.paletteEntries, r.pixelType, 0);
    DWORD row = DibRowBytes(DWORD(width), r.bitsPerPixel);
    std::vector<BYTE> bits(header->biSizeImage);
    // The smaller number counts: more lines than height would write outside bits, and the device
    // may announce fewer.
    DWORD lines = std::min<DWORD>(DWORD(height), m_imageIF->GetScanParam()->lines);
    DWORD read = 0;
    for (; read < lines; ++read) {
        WORD rc = m_imageIF->ReadLine(bits.data() + size_t(height - 1 - read) * row);
        if (rc == 1 && m_imageIF->GetErrStatus() != 0) {
            DispIfErrorMessage(nullptr, m_imageIF->GetErrStatus());
        }
        // Any non-zero result ends the reading, but the lines received so far are kept for the
        // picture.
        if (rc != 0) {
            break;
        }
    }
    StopScanStandbyThread();
    // Rows that were not read are filled with 0xFF bytes, which is white in 24-bit colour, so the
    // picture keeps its full height. The progress still runs to the last line.
    for (DWORD line = read; line < DWORD(height); ++line) {
        std::memset(bits.data() + size_t(height - 1 - line) * row, 0xFF, row);
        UpdateProgress(line, DWORD(height));
    }
    auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(info.data());
    // A size given by the caller wins; otherwise the dialog is asked. If neither supplies one, the
    // bitmap is built unscaled.
    if (previewWidth <= 0 && m_dialog && !m_dialog->GetPreviewSize(&previewWidth, &previewHeight)) {
        previewWidth = previewHeight = 0;
    }
    BOOL built = previewWidth > 0 && previewHeight > 0
                     ? preview.BuildScaled(bitmapInfo, bits.data(), previewWidth, previewHeight)
                     : preview.Build(bitmapInfo, bits.data());
    EndScan();
    return built;
}

// Notices to the application through the source manager.

TW_UINT16 CTwainDS::Notify(TW_UINT16 msg) {
    HMODULE dsm = LoadLibrary("TWAIN_32.DLL");
    if (dsm == nullptr) {
        return TWRC_FAILURE;
    }
    auto entry = orvia::base::procAs<DSMENTRYPROC>(dsm, "DSM_Entry");
    TW_UINT16 rc = TWRC_FAILURE;
    if (entry != nullptr && m_sourceIdentity && m_appIdentity) {
        // The source is the origin and the application the destination, the reverse of an ordinary
        // call. Both identities must be set; without them the notice fails and nothing is sent.
        rc = entry(m_sourceIdentity.get(), m_appIdentity.get(), DG_CONTROL, DAT_NULL, msg, nullptr);
    }
    FreeLibrary(dsm);
    return rc;
}

TW_UINT16 CTwainDS::NotifyXferReady() {
    TW_UINT16 rc = Notify(MSG_XFERREADY);
    // State 6 means that a transfer is ready, so it is entered only if the application accepted
    // the notice. The close request below sets state 5 whatever the answer.
    if (rc == TWRC_SUCCESS) {
        m_state = 6;
    }
    return rc;
}

TW_UINT16 CTwainDS::NotifyCloseDSReq() {
    TW_UINT16 rc = Notify(MSG_CLOSEDSREQ);
    m_state = 5;
    return rc;
}

// User interface.

void CTwainDS::SetUI(std::unique_ptr<CTwainDialog> dialog, BOOL uiOnly, int show) {
    m_dialog = std::move(dialog);
    // Only a show value of exactly 1 counts as shown. A hidden dialog still exists, but the scan
    // methods and ProcessEvent then pass it by.
    m_dialogShown = show == 1;
    if (m_dialog) {
        m_dialog->EnableScan(!uiOnly);
        if (m_dialog->GetSafeHwnd()) {
            m_dialog->ShowWindow(m_dialogShown ? SW_SHOW : SW_HIDE);
            if (m_dialogShown) {
                ::SetForegroundWindow(m_dialog->GetSafeHwnd());
            }
        }
    }
    m_state = 5;
}

void CTwainDS::DisableUI() {
    if (m_dialog && m_dialog->GetSafeHwnd()) {
        // Only the window goes; the dialog object stays in m_dialog. That is why other methods
        // test GetSafeHwnd as well as the pointer.
        m_dialog->DestroyWindow();
    }
    m_state = 4;
}

TW_UINT16 CTwainDS::ProcessEvent(void* message) {
    auto* msg = static_cast<MSG*>(message);
    // The progress window gets the message first, then the dialog. TWRC_NOTDSEVENT hands it back
    // to the application for its own processing.
    if (m_progress && m_indicators == 1 && m_progress->GetSafeHwnd() &&
        m_progress->ProcessEvent(msg) == TWRC_DSEVENT) {
        return TWRC_DSEVENT;
    }
    if (m_dialog && m_dialogShown && m_dialog->GetSafeHwnd() &&
        m_dialog->ProcessEvent(msg) == TWRC_DSEVENT) {
        return TWRC_DSEVENT;
    }
    return TWRC_NOTDSEVENT;
}

void CTwainDS::PumpMessages() {
    // Only the application's thread owns the source's windows; a pipeline worker has none.
    if (std::this_thread::get_id() != m_uiThread || (!m_dialog && !m_progress)) {
        return;
    }
    MSG msg{};
    // Takes every waiting message of the thread, the application's own included, so those the
    // source does not use must be dispatched here or they would be lost. Handlers run inside this
    // loop, so a caller in the middle of a scan must expect changes such as a cancel on return.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        bool taken =
            (m_dialog && m_dialog->GetSafeHwnd() && m_dialog->ProcessEvent(&msg) == TWRC_DSEVENT) ||
            (m_progress && m_progress->GetSafeHwnd() &&
             m_progress->ProcessEvent(&msg) == TWRC_DSEVENT);
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void CTwainDS::UpdateProgress(DWORD line, DWORD lines) {
    // The window is touched only on its own thread. PumpMessages makes the same thread check, so a
    // pipeline worker may call this without effect.
    if (m_progress && m_progress->GetSafeHwnd() && std::this_thread::get_id() == m_uiThread) {
        m_progress->SetProgress(line, lines);
    }
    PumpMessages();
}

void CTwainDS::CreateProgress(HWND parent) {
    DestroyProgress();
    auto progress = std::make_unique<CDlgProgress>(*this, CWnd::FromHandle(parent));
    // m_progress is set only if the window was created. After a failure it stays null, and the
    // methods that use it simply show no progress.
    if (progress->CreateIndirect(&ProgressDialogTemplate(), CWnd::FromHandle(parent))) {
        progress->ShowWindow(SW_HIDE);
        m_progress = std::move(progress);
    }
}

void CTwainDS::DestroyProgress() {
    if (m_progress) {
        if (m_progress->GetSafeHwnd()) {
            // The window is destroyed while its C++ object is still whole, so messages sent during
            // destruction reach a live CDlgProgress.
            m_progress->DestroyWindow();
        }
        m_progress.reset();
    }
}

void CTwainDS::ShowProgress(HWND centre) {
    if (m_indicators == 1 && m_progress) {
        m_progress->Show(centre, TRUE);
    }
}

int CTwainDS::DialogHasPreview() {
    return m_dialog ? m_dialog->HasPreview() : 0;
}

// Returns the button pressed, or 0 without a message for a kind other than 2 or 3.
int CTwainDS::DispTwainDsErrorMessage(HWND owner, int kind, DWORD flags) {
    UINT text = 0;
    if (kind == 2) {
        text = 31021;
    } else if (kind == 3) {
        text = (flags & 1) ? 31028 : 31027;
    } else {
        return 0;
    }
    return box(owner, LoadText(text), LoadText(31020), MB_ICONINFORMATION | MB_TOPMOST);
}

// Translates an interface status into a message and returns the button pressed. Busy (4) offers
// Retry and a missing document (8) offers OK or Cancel, so the caller can decide whether to go on.
// Statuses outside the list show nothing and return 0, which is no button's id.
int CTwainDS::DispIfErrorMessage(HWND owner, DWORD status) {
    UINT text = 0, buttons = MB_OK;
    switch (status) {
    case 2:
        text = 31021;
        break;
    case 3:
        text = 31022;
        break;
    case 4:
        text = 31024;
        buttons = MB_RETRYCANCEL;
        break;
    case 5:
        text = 31023;
        break;
    case 7:
        text = 31025;
        break;
    case 8:
        text = 31026;
        buttons = MB_OKCANCEL;
        break;
    default:
        return 0;
    }
    return box(nullptr, LoadText(text), LoadText(31020), buttons | MB_ICONINFORMATION | MB_TOPMOST);
}

BOOL CTwainDS::IsA4Region() const {
    char buffer[16] = {};
    if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, buffer, sizeof(buffer)) == 0) {
        return FALSE;
    }
    int code = std::atoi(buffer);
    // The country code follows telephone prefixes, with 2 for Canada. Codes 1, 2, 50 to 59 and 500
    // to 599 count as Letter countries: 52 gives FALSE, 49 gives TRUE. A failed query above is
    // treated like Letter.
    bool letter =
        code == 1 || code == 2 || (code >= 50 && code <= 59) || (code >= 500 && code <= 599);
    return letter ? FALSE : TRUE;
}

void CTwainDS::AdjustWidthForApplication(DWORD& width, TW_UINT16 pixelType) const {
    if (pixelType == TWPT_BW && IsApplication("Picasa", "Picasa")) {
        // Rounds down to a multiple of eight, so a one-bit row fills whole bytes: 2487 becomes
        // 2480.
        width &= ~7u;
    }
}

// The scan-standby thread.

void CTwainDS::StartScanStandbyThread() {
    // Set before the thread check, because a thread still in its loop needs no restart: it sees
    // the request at its next turn.
    m_standbyRequest = 1;
    {
        std::lock_guard lock(m_standbyLock);
        // Once deleted (the source is going), no thread starts again.
        if (m_standbyClosed || m_standby.joinable()) {
            return;
        }
        // Marked idle before the start so that the wait below can see the new thread set it to 0.
        // That wait lasts at most 10 steps of 10 ms and then goes on regardless.
        m_threadIdle = 1;
        m_standbyStop = false;
        m_standby = std::thread([this] { StandbyThread(); });
    }
    for (int step = 0; step < 10 && m_threadIdle.load() == 1; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Sends the standby while it is requested and repeats it about every five seconds until stopped.
// m_standbyLock guards the stop flag, and m_imageIFUse keeps the interface alive during device
// work. The thread ends by itself when there is no interface or when the sending fails for good.
void CTwainDS::StandbyThread() {
    m_threadIdle = 0;
    std::unique_lock lock(m_standbyLock);
    while (!m_standbyStop) {
        if (m_standbyRequest.load() == 1) {
            // Released during device work so that starting and deleting the thread need not wait
            // for it. The lock is taken again below while m_imageIFUse is held, so no code may
            // take m_imageIFUse while holding m_standbyLock, or the two could deadlock.
            lock.unlock();
            std::lock_guard use(m_imageIFUse);
            CTwainImageIF* imageIF = m_imageIF.get();
            if (imageIF == nullptr) {
                lock.lock();
                break;
            }
            imageIF->Open(0);
            bool sent = false;
            // Once the scan takes the device again (the next page) the standby is not wanted.
            bool wanted = true;
            // Up to three attempts with a pause of one second before the second and the third, so
            // at most two seconds are spent waiting.
            for (int attempt = 0; attempt < 3 && !sent && wanted; ++attempt) {
                if (attempt > 0) {
                    lock.lock();
                    // wait_for returns the predicate's value: true means a stop, false that the
                    // second has passed. The request is then read again, as it may have been
                    // withdrawn meanwhile.
                    bool stop = m_standbyWake.wait_for(lock, std::chrono::milliseconds(1000),
                                                       [this] { return m_standbyStop; });
                    lock.unlock();
                    wanted = m_standbyRequest.load() == 1;
                    if (stop || !wanted) {
                        break;
                    }
                }
                sent = imageIF->SendScanStandby() != FALSE;
            }
            lock.lock();
            // Only a real failure is reported; a withdrawn request or a stop ends quietly. Status
            // 3 is the communication error that ShowPendingStandbyError shows later on the
            // application's thread.
            if (!sent && wanted && !m_standbyStop) {
                imageIF->SetErrStatus(3);
                m_standbyErrorPending = true;
                break;
            }
        }
        // By now m_imageIFUse is free again, so the interface can be exchanged during the pause. A
        // stop ends the wait at once.
        m_standbyWake.wait_for(lock, std::chrono::milliseconds(5000),
                               [this] { return m_standbyStop; });
    }
    m_threadIdle = 1;
}

void CTwainDS::ShowPendingStandbyError() {
    // exchange reads and clears the flag in one step, so each failure is shown once even if the
    // standby thread sets the flag at the same moment.
    if (m_standbyErrorPending.exchange(false)) {
        DispIfErrorMessage(nullptr, 3);
    }
}

void CTwainDS::DeleteScanStandbyThread() {
    std::thread standby;
    {
        std::lock_guard lock(m_standbyLock);
        m_standbyClosed = true;
        m_standbyStop = true;
        // The thread is moved out under the lock but joined after it is released: the thread needs
        // the same lock to see the stop flag, and joining with the lock held would deadlock. A
        // second call finds nothing to join.
        standby = std::move(m_standby);
    }
    m_standbyWake.notify_all();
    if (standby.joinable()) {
        standby.join();
    }
}

} // namespace orvia::scan
