// The source dialog: its settings, lists and buttons. The preview area and the scan area's
// mouse handling are in dlg_main_area.cpp.
#include "scan/scansource/dlg_main.h"

#include "common/HtmlHelpCtrl.h"
#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/kernel/file_mapping.h"
#include "platform/mfc/controls.h"
#include "platform/window/window.h"
#include "scan/scansource/app.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/small_dialogs.h"
#include "scan/scansource/texts.h"
#include "scan/scansource/twain_ds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvia::scan {
namespace {

// Keeps the user's scan settings in members and turns them into m_request before a scan or preview
// starts. OnInitDialog loads the members from the user profile and the device's description; after
// that the handlers pull the controls into them with ReadControls, recompute with
// UpdateScanSettings and push them back with WriteControls. The resolution list must be filled
// before UpdateScanSettings runs, because the dpi comes from the selected entry's item data. Areas
// are held in inches whatever unit is shown, and the settings reach the profile on Scan or Apply.
struct ModeInfo {
    WORD samples;
    WORD bits;
    WORD bitsPerPixel;
    WORD pixelType;
    // Meaningful for black and white only. TWAIN's TWBR_THRESHOLD is itself 0, so a 0 here does
    // not tell threshold from grey or colour; pixelType does.
    WORD reduction;
};
// Indexed by the scan mode, in the order of the radio buttons. bitsPerPixel must equal samples
// times bits, as in 3 * 8 = 24 for colour; modes 0 and 1 differ only in their reduction.
constexpr ModeInfo kModes[4] = {{1, 1, 1, TWPT_BW, TWBR_THRESHOLD},
                                {1, 1, 1, TWPT_BW, TWBR_DIFFUSION},
                                {1, 8, 8, TWPT_GRAY, 0},
                                {3, 8, 24, TWPT_RGB, 0}};

struct StandardSize {
    UINT text;
    // The bit that must be set in the device's productDocInfo for the size to be offered. It also
    // serves as the row's key in UpdateScanSettings, so no two rows may share a bit.
    DWORD mask;
    // In inches; A4 is 210 by 297 mm, and 210 / 25.4 gives 8.2677.
    float width, height;
};
// In the order the list shows them.
constexpr StandardSize kSizes[] = {
    {1001, 2, 8.5f, 11.0f}, {1002, 1, 8.267716f, 11.692914f}, {1003, 4, 8.5f, 14.0f}};
// Half the difference between letter and A4 width, (8.5 - 8.267716) / 2 = 0.11614 inch. As the
// left edge it centres A4 on the letter width; it applies only while m_leftAligned is set.
constexpr float kA4LeftAligned = 0.1161417f;

constexpr const char* kSection = "IDD_MAIN";
// The layout entries in their order; -1 is a static control without an id of its own.
constexpr int kLayoutControls[] = {3022, 3024, 3023, 3002, 3001, 3025, 3012, -1,   3042, 3011,
                                   3026, 3013, 3016, 3017, 3018, 3019, -1,   3027, 3003, 3028,
                                   3029, -1,   3030, 3004, 3031, 3032, -1,   3033, 3005, -1,
                                   3034, 3006, 3043, 3036, 3008, 3038, 3007, 3037, 3009, 3039,
                                   3010, 3035, 3014, 3015, -1,   3040, 3020, 3041, 3000, 3049};
constexpr const char* kLayoutKeys[] = {
    "IDC_BTNSCAN",       "IDC_BTNCLOSE",      "IDC_BTNAPPLY",      "IDC_BTNDEFAULT",
    "IDC_BTNHELP",       "IDC_FRMPREVIEW",    "IDC_IMGPREVIEW",    "IDC_STATIC",
    "IDC_LBLSCANSIZE",   "IDC_TXTFILESIZE",   "IDC_FRMSCANMODE",   "IDC_IMGSCANMODE",
    "IDC_RADTEXT",       "IDC_RADHALFTONE",   "IDC_RADGRAYSCALE",  "IDC_RADCOLOR",
    "IDC_STATIC",        "IDC_LBLBRIGHTNESS", "IDC_SLDBRIGHTNESS", "IDC_LBLDARK",
    "IDC_LBLLIGHT",      "IDC_STATIC",        "IDC_LBLCONTRAST",   "IDC_SLDCONTRAST",
    "IDC_LBLLOW",        "IDC_LBLHIGH",       "IDC_STATIC",        "IDC_LBLRESOLUTION",
    "IDC_CMBRESOLUTION", "IDC_STATIC",        "IDC_LBLPAPERSIZE",  "IDC_CMBPAPERSIZE",
    "IDC_FRMSCANAREA",   "IDC_LBLLEFT",       "IDC_EDTLEFT",       "IDC_LBLTOP",
    "IDC_EDTTOP",        "IDC_LBLWIDTH",      "IDC_EDTWIDTH",      "IDC_LBLHEIGHT",
    "IDC_EDTHEIGHT",     "IDC_FRMUNIT",       "IDC_RADMM",         "IDC_RADINCH",
    "IDC_STATIC",        "IDC_LBLTARGET",     "IDC_TXTTARGET",     "IDC_BTNSELECT",
    "IDC_BTNPREVIEW",    "IDC_BTNPREVIEW_B"};
// The two tables are paired by index. This catches an entry added to one of them only, but not two
// entries in a different order.
static_assert(std::size(kLayoutControls) == 50 && std::size(kLayoutKeys) == 50);

// SetTexts receives a bare pointer without a count, so the zero pair has to stay last as the end
// mark.
const CTwainDialog::TextPair kTexts[] = {
    {3022, 11205}, {3024, 11206}, {3023, 11203}, {3002, 11202}, {3001, 11201}, {3025, 10101},
    {3042, 11101}, {3026, 10201}, {3016, 10301}, {3017, 10302}, {3018, 10303}, {3019, 10304},
    {3027, 10401}, {3028, 10402}, {3029, 10403}, {3030, 10501}, {3031, 10502}, {3032, 10503},
    {3033, 10601}, {3034, 10701}, {3043, 10901}, {3036, 10902}, {3038, 10904}, {3037, 10903},
    {3039, 10905}, {3035, 10801}, {3014, 10802}, {3015, 10803}, {3040, 11001}, {3041, 11002},
    {3000, 11204}, {3049, 11204}, {0, 0}};

// Puts the dpi into the loaded text. A pattern without %d, an empty one included, gives way to the
// built-in one, so 300 becomes "300 dpi"; a longer result is cut to 63 characters.
std::string format(const std::string& pattern, DWORD value) {
    char text[64];
    std::snprintf(text, sizeof text,
                  pattern.find("%d") != std::string::npos ? pattern.c_str() : "%d dpi", int(value));
    return text;
}

} // namespace

// The area fields react when they lose the focus and not on each keystroke, so a half-typed number
// is not taken as a value.
BEGIN_MESSAGE_MAP(CDlgMain, CTwainDialog)
ON_BN_CLICKED(IDC_BTNSCAN, OnBtnscan)
ON_BN_CLICKED(IDC_BTNPREVIEW, OnBtnpreview)
ON_BN_CLICKED(IDC_BTNPREVIEW_B, OnBtnpreview)
ON_BN_CLICKED(IDC_BTNSELECT, OnBtnseldev)
ON_BN_CLICKED(IDC_BTNDEFAULT, OnBtndefault)
ON_BN_CLICKED(IDC_BTNAPPLY, OnBtnapply)
ON_BN_CLICKED(IDC_BTNHELP, OnBtnhelp)
ON_BN_CLICKED(IDC_BTNCLOSE, OnCancel)
ON_BN_CLICKED(IDC_RADTEXT, OnModeChanged)
ON_BN_CLICKED(IDC_RADHALFTONE, OnModeChanged)
ON_BN_CLICKED(IDC_RADGRAYSCALE, OnModeChanged)
ON_BN_CLICKED(IDC_RADCOLOR, OnModeChanged)
ON_BN_CLICKED(IDC_RADMM, OnUnitChanged)
ON_BN_CLICKED(IDC_RADINCH, OnUnitChanged)
ON_CBN_SELCHANGE(IDC_CMBRESOLUTION, OnResolutionChanged)
ON_CBN_SELCHANGE(IDC_CMBPAPERSIZE, OnSizeChanged)
ON_EN_KILLFOCUS(IDC_EDTLEFT, OnLeftEdited)
ON_EN_KILLFOCUS(IDC_EDTTOP, OnTopEdited)
ON_EN_KILLFOCUS(IDC_EDTWIDTH, OnWidthEdited)
ON_EN_KILLFOCUS(IDC_EDTHEIGHT, OnHeightEdited)
ON_WM_HSCROLL()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CDlgMain::CDlgMain(CTwainDS& ds, CWnd* parent)
    : CTwainDialog(&MainDialogTemplate(), ds, parent), m_help(std::make_unique<CHtmlHelpCtrl>()) {
    m_area.left = 0;
    m_area.top = 0;
    m_area.width = 8.5f;
    m_area.height = 11.0f;
}

// The suspend notices are created without a parent, so they do not go down with this dialog's
// window. They are destroyed here, while their objects still exist.
CDlgMain::~CDlgMain() {
    for (auto& s : m_suspend) {
        if (s->GetSafeHwnd()) {
            s->DestroyWindow();
        }
    }
}

// Builds the lists first, then checks the stored choices against them, then derives the request.
// Without an image interface info stays zeroed, which means no colour, no listed sizes and an area
// taken from the profile.
BOOL CDlgMain::OnInitDialog() {
    CDialog::OnInitDialog();
    CMRTR5QSDApp& app = m_ds.App();
    CTwainImageIF* imageIF = m_ds.GetImageIF();
    // 1. Layout and texts.
    std::vector<_res_def> entries;
    for (size_t i = 0; i < std::size(kLayoutControls); ++i) {
        entries.push_back({unsigned(kLayoutControls[i]), kSection, kLayoutKeys[i]});
    }
    const _res_def font{0, kSection, "ID_FONT"}, title{0, kSection, "ID_TITLE"};
    ApplyDialogLayout(&font, &m_dialogFont, &title, entries.data(), int(entries.size()), this);
    SetTexts(kTexts);
    // 2. What the device tells about itself.
    TWIF_DEVINFO info{};
    if (imageIF != nullptr) {
        // A failed query does not stop the set-up; the message appears only if the device left an
        // error status.
        if (!imageIF->GetDevInfo(&info) && imageIF->GetErrStatus() != 0) {
            m_ds.DispIfErrorMessage(GetSafeHwnd(), imageIF->GetErrStatus());
        }
        imageIF->Close();
    }
    // 3 and 4. The scan mode.
    m_scanMode = app.GetUserProfileInt("ScanMode", 3);
    // Keeps the mode a valid index into kModes and a valid offset from IDC_RADTEXT.
    if (m_scanMode < 0 || m_scanMode > 3) {
        m_scanMode = 3;
    }
    // A pixel type set by the application wins over the stored mode. For black and white the
    // reduction decides: 0 gives mode 0 and 3, TWBR_DIFFUSION, gives mode 1; another value leaves
    // the mode as it was.
    switch (m_ds.GetApplicationPixelType()) {
    case TWPT_GRAY:
        m_scanMode = 2;
        break;
    case TWPT_RGB:
        m_scanMode = 3;
        break;
    case TWPT_BW:
        if (CTwainCap* cap = m_ds.GetCapability(ICAP_BITDEPTHREDUCTION)) {
            TW_UINT16 reduction = cap->GetCurrentValue().ToU16();
            m_scanMode = reduction == 0 ? 0 : reduction == 3 ? 1 : m_scanMode;
        }
        break;
    default:
        break;
    }
    // Without the colour bit the button disappears, and mode 3 must go with it, or the dialog
    // would hold a choice the user cannot see.
    bool colour = (info.imageKinds & 4) != 0;
    if (!colour) {
        GetDlgItem(IDC_RADCOLOR)->ShowWindow(SW_HIDE);
        if (m_scanMode == 3) {
            m_scanMode = 0;
        }
    }
    // 5. Resolutions.
    DWORD resolution = DWORD(app.GetUserProfileInt("Resolution", colour ? 200 : 300));
    FillResolutionList(m_scanMode, resolution);
    // 6. Sizes.
    m_sizes.clear();
    m_sizeBits.clear();
    CComboBox* sizes = static_cast<CComboBox*>(GetDlgItem(IDC_CMBPAPERSIZE));
    for (const StandardSize& s : kSizes) {
        // m_sizeBits runs parallel to the combo box, which has no CBS_SORT and so keeps the order
        // of insertion. If productDocInfo is 5, the list is A4 and legal and m_sizeBits holds {1,
        // 4}.
        if (info.productDocInfo & s.mask) {
            sizes->AddString(LoadText(s.text).c_str());
            m_sizeBits.push_back(int(s.mask));
        }
    }
    // Counts the standard sizes only. An index equal to this count means the user-defined entry,
    // which ShowUserDefineEntry appends after them.
    m_sizeCount = int(m_sizeBits.size());
    int defaultSize = m_ds.IsA4Region() ? 1 : 0;
    m_sizeIndex = app.GetUserProfileInt("PaperSize", defaultSize);
    // A stored index of the user-defined entry is turned down as well, because that entry joins
    // the list only after a valid preview.
    if (m_sizeIndex < 0 || m_sizeIndex >= m_sizeCount) {
        m_sizeIndex = defaultSize;
    }
    // 7. Sliders.
    for (int id : {IDC_SLDBRIGHTNESS, IDC_SLDCONTRAST}) {
        static_cast<CSliderCtrl*>(GetDlgItem(id))->SetRange(1, 5);
    }
    m_brightness = app.GetUserProfileInt("Brightness", 3);
    m_contrast = app.GetUserProfileInt("Contrast", 3);
    if (m_brightness < 1 || m_brightness > 5) {
        m_brightness = 3;
    }
    if (m_contrast < 1 || m_contrast > 5) {
        m_contrast = 3;
    }
    // 8 and 9. Unit and the stored area.
    m_unit = app.GetUserProfileInt("Unit", m_ds.IsA4Region() ? 0 : 1);
    if (m_unit != 0 && m_unit != 1) {
        m_unit = 1;
    }
    m_unitFactor = m_unit == 0 ? 25.4f : 1.0f;
    // The profile keeps lengths as whole numbers in 1/65536 inch: the default width 0x88000 /
    // 65536 is 8.5 and the default height 0xB0000 / 65536 is 11.
    m_area.left = float(app.GetUserProfileInt("CustomSizeLeft", 0)) / 65536.0f;
    m_area.top = float(app.GetUserProfileInt("CustomSizeTop", 0)) / 65536.0f;
    m_area.width = float(app.GetUserProfileInt("CustomSizeWidth", 0x88000)) / 65536.0f;
    m_area.height = float(app.GetUserProfileInt("CustomSizeHeight", 0xB0000)) / 65536.0f;
    // 10 to 14.
    UpdateScanSettings(false);
    if (imageIF != nullptr) {
        int maxList = app.GetUserProfileInt("MaxListCount", 30000);
        int wait = app.GetUserProfileInt("ListWaitTime", 10);
        imageIF->SetListLimits(DWORD(std::max(1, maxList)), DWORD(std::max(1, wait)));
        m_deviceText = imageIF->GetName();
    }
    // Needed again although UpdateScanSettings has already written the controls, since
    // m_deviceText was set after that call.
    WriteControls();
    LayoutPreviewArea();
    m_request.planar = 0;
    m_request.compression = TWCP_NONE;
    m_request.gamma = 2.2f;
    m_request.threshold = 128.0f;
    m_request.pixelFlavor = 0;
    // 15. The Select button: only with two or more devices to choose from.
    GetDlgItem(IDC_BTNPREVIEW_B)->ShowWindow(SW_HIDE);
    if (app.IsFallbackMode()) {
        GetDlgItem(IDC_BTNSELECT)->ShowWindow(SW_HIDE);
    } else {
        using CountFn = int (*)(DWORD*);
        HMODULE picker = app.LoadSelectDll();
        auto count =
            picker ? orvia::base::procAs<CountFn>(picker, "GetInstallPrinterNumber") : nullptr;
        DWORD devices = 0;
        int rc = count ? count(&devices) : -1;
        // Released only after the call, because count points into this library.
        if (picker) {
            FreeLibrary(picker);
        }
        if (rc == 2) {
            devices = 0;
        } else if (rc != 0) {
            return FALSE;
        }
        if (devices < 2) {
            GetDlgItem(IDC_BTNSELECT)->ShowWindow(SW_HIDE);
        }
    }
    // 16. The frame paints the picture of the mode whenever it paints, from its first paint on.
    ShowContrastControls();
    DrawScanModePicture();
    return TRUE;
}

// Rebuilds the list for a mode. Only mode 1 narrows it to the device's range, and then wanted is
// pulled into that range for the caller too: with a list ending at 400, a wanted 600 becomes 400.
// If no entry equals wanted, m_resolutionIndex keeps its former value.
void CDlgMain::FillResolutionList(int mode, DWORD& wanted) {
    std::vector<DWORD> list(std::begin(kResolutions), std::end(kResolutions));
    CTwainImageIF* imageIF = m_ds.GetImageIF();
    if (mode == 1 && imageIF != nullptr) {
        DWORD minX = 0, minY = 0, maxX = 0, maxY = 0;
        imageIF->GetUIResolutionRange(minX, minY, maxX, maxY);
        // One dpi serves both axes, so only the overlap counts: 100 to 600 across and 200 to 400
        // down leave 200 to 400.
        DWORD low = std::max(minX, minY), high = std::min(maxX, maxY);
        list.clear();
        for (DWORD r : kResolutions) {
            if (r >= low && r <= high) {
                list.push_back(r);
            }
        }
        // front and back must not be called on an empty list, and the clamp relies on the list
        // being in ascending order.
        if (!list.empty()) {
            wanted = std::clamp(wanted, list.front(), list.back());
        }
    }
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CMBRESOLUTION));
    combo->ResetContent();
    std::string pattern = LoadText(501);
    for (size_t i = 0; i < list.size(); ++i) {
        int at = combo->AddString(format(pattern, list[i]).c_str());
        // The number travels with the entry, so SelectedResolution need not parse the translated
        // text.
        combo->SetItemData(at, list[i]);
        if (list[i] == wanted) {
            m_resolutionIndex = int(i);
        }
    }
    combo->SetCurSel(m_resolutionIndex);
}

// Gives 0 when nothing valid is selected, such as index -1 from GetCurSel; UpdateScanSettings then
// arrives at an image length of 0.
DWORD CDlgMain::SelectedResolution() const {
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CMBRESOLUTION));
    if (m_resolutionIndex < 0 || m_resolutionIndex >= combo->GetCount()) {
        return 0;
    }
    return DWORD(combo->GetItemData(m_resolutionIndex));
}

// Converts to the shown unit, one decimal for mm and two for inches: 8.5 becomes "215.9" or
// "8.50". The rounding touches the text only, not m_area.
std::string CDlgMain::AreaText(float inches) const {
    char text[32];
    std::snprintf(text, sizeof text, m_unit == 0 ? "%.1f" : "%.2f", double(inches * m_unitFactor));
    return text;
}

// Overwrites the members with what the controls show, without recomputing anything. The area
// fields go to m_areaTexts alone; m_area stays as it was. A radio group with nothing checked
// reports 0 and leaves its member unchanged.
void CDlgMain::ReadControls() {
    auto* resolution = static_cast<CComboBox*>(GetDlgItem(IDC_CMBRESOLUTION));
    auto* size = static_cast<CComboBox*>(GetDlgItem(IDC_CMBPAPERSIZE));
    m_resolutionIndex = resolution->GetCurSel();
    m_sizeIndex = size->GetCurSel();
    m_brightness = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLDBRIGHTNESS))->GetPos();
    m_contrast = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLDCONTRAST))->GetPos();
    int mode = GetCheckedRadioButton(IDC_RADTEXT, IDC_RADCOLOR);
    if (mode != 0) {
        m_scanMode = mode - IDC_RADTEXT;
    }
    int unit = GetCheckedRadioButton(IDC_RADMM, IDC_RADINCH);
    if (unit != 0) {
        m_unit = unit - IDC_RADMM;
    }
    const int edits[4] = {IDC_EDTLEFT, IDC_EDTTOP, IDC_EDTWIDTH, IDC_EDTHEIGHT};
    for (int i = 0; i < 4; ++i) {
        CString text;
        GetDlgItemText(edits[i], text);
        m_areaTexts[i] = static_cast<const char*>(text);
    }
}

// The counterpart of ReadControls. Setting a selection, slider position or radio button from code
// sends none of the notifications mapped above, so this does not set off the handlers again.
void CDlgMain::WriteControls() {
    static_cast<CComboBox*>(GetDlgItem(IDC_CMBRESOLUTION))->SetCurSel(m_resolutionIndex);
    static_cast<CComboBox*>(GetDlgItem(IDC_CMBPAPERSIZE))->SetCurSel(m_sizeIndex);
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLDBRIGHTNESS))->SetPos(m_brightness);
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLDCONTRAST))->SetPos(m_contrast);
    SetDlgItemText(IDC_TXTTARGET, m_deviceText.c_str());
    SetDlgItemText(IDC_TXTFILESIZE, m_fileSizeText.c_str());
    CheckRadioButton(IDC_RADTEXT, IDC_RADCOLOR, IDC_RADTEXT + m_scanMode);
    CheckRadioButton(IDC_RADMM, IDC_RADINCH, IDC_RADMM + m_unit);
    const int edits[4] = {IDC_EDTLEFT, IDC_EDTTOP, IDC_EDTWIDTH, IDC_EDTHEIGHT};
    for (int i = 0; i < 4; ++i) {
        SetDlgItemText(edits[i], m_areaTexts[i].c_str());
    }
}

// The single place where the members become area, texts and request. Pass true when the user
// changed a control, false when the caller has just changed members, because reading the controls
// would overwrite them with the old values.
void CDlgMain::UpdateScanSettings(bool readControls) {
    if (readControls) {
        ReadControls();
    }
    if (m_sizeIndex >= 0 && m_sizeIndex < m_sizeCount) {
        for (const StandardSize& s : kSizes) {
            // Matched by mask and not by position, since list and table differ when the device
            // lacks a size: with A4 and legal only, index 0 stands for the table's second row.
            if (int(s.mask) != m_sizeBits[size_t(m_sizeIndex)]) {
                continue;
            }
            m_area.left = s.mask == 1 && m_leftAligned ? kA4LeftAligned : 0;
            m_area.top = 0;
            m_area.width = s.width;
            m_area.height = s.height;
        }
        CTwainImageIF* imageIF = m_ds.GetImageIF();
        // Margins come off only after the area was reset from the table, so repeated calls do not
        // shrink it further. Margins of 0.1 left and right turn a width of 8.5 into 8.3, starting
        // at 0.1.
        if (imageIF != nullptr && imageIF->HasMargins()) {
            float l = 0, t = 0, r = 0, b = 0;
            imageIF->GetMargins(l, t, r, b);
            m_area.left += l;
            m_area.top += t;
            m_area.width -= l + r;
            m_area.height -= t + b;
        }
    }
    m_areaTexts[0] = AreaText(m_area.left);
    m_areaTexts[1] = AreaText(m_area.top);
    m_areaTexts[2] = AreaText(m_area.width);
    m_areaTexts[3] = AreaText(m_area.height);
    const ModeInfo& mode = kModes[std::clamp(m_scanMode, 0, 3)];
    DWORD dpi = SelectedResolution();
    m_fileSizeText = FileSizeText(dpi, m_area.width, m_area.height, mode.bitsPerPixel);
    WriteControls();
    TWIF_IMAGEPARAM& r = m_request;
    r.xRes = r.yRes = float(dpi);
    // Adding 0.5 rounds to the nearest pixel: 8.267716 * 300 = 2480.3 gives 2480.
    DWORD width = DWORD(m_area.width * float(dpi) + 0.5f);
    m_ds.AdjustWidthForApplication(width, mode.pixelType);
    r.imageWidth = width;
    r.imageLength = DWORD(m_area.height * float(dpi) + 0.5f);
    r.samplesPerPixel = mode.samples;
    std::memset(r.bitsPerSample, 0, sizeof r.bitsPerSample);
    for (int i = 0; i < mode.samples; ++i) {
        r.bitsPerSample[i] = mode.bits;
    }
    r.bitsPerPixel = mode.bitsPerPixel;
    r.pixelType = mode.pixelType;
    r.frameLeft = m_area.left;
    r.frameTop = m_area.top;
    r.frameRight = m_area.left + m_area.width;
    r.frameBottom = m_area.top + m_area.height;
    r.documentNumber = r.pageNumber = r.frameNumber = 1;
    r.brightness = float(m_brightness);
    r.contrast = float(m_contrast);
    r.bitDepthReduction = mode.reduction;
    // Rows are padded to whole 32-bit units, so this must follow the setting of imageWidth. For
    // 2480 pixels at 1 bit, (2480 + 31) >> 5 = 78, times 4 is 312 bytes, where 310 hold pixels.
    r.bytesPerLine = ((DWORD(mode.bitsPerPixel) * r.imageWidth + 31) >> 5) * 4;
    r.deviceOption = m_sizeIndex == m_sizeCount ? 1 : 0;
}

// Saves the members, not the controls, so callers read the controls first. The resolution is
// stored as dpi because its list position can change with the mode; lengths are rounded to 1/65536
// inch, the form OnInitDialog reads.
void CDlgMain::WriteUserValues() {
    CMRTR5QSDApp& app = m_ds.App();
    app.WriteUserProfileString("ScanMode", m_scanMode);
    app.WriteUserProfileString("Resolution", int(SelectedResolution()));
    app.WriteUserProfileString("PaperSize", m_sizeIndex);
    app.WriteUserProfileString("CustomSizeLeft", int(m_area.left * 65536.0f + 0.5f));
    app.WriteUserProfileString("CustomSizeTop", int(m_area.top * 65536.0f + 0.5f));
    app.WriteUserProfileString("CustomSizeWidth", int(m_area.width * 65536.0f + 0.5f));
    app.WriteUserProfileString("CustomSizeHeight", int(m_area.height * 65536.0f + 0.5f));
    if (CTwainImageIF* imageIF = m_ds.GetImageIF()) {
        app.WriteUserProfileString("DeviceName", imageIF->GetName());
    }
    app.WriteUserProfileString("Brightness", m_brightness);
    app.WriteUserProfileString("Contrast", m_contrast);
    app.WriteUserProfileString("Unit", m_unit);
}

void CDlgMain::EnableApply(BOOL enable) {
    GetDlgItem(IDC_BTNAPPLY)->EnableWindow(enable);
}

void CDlgMain::EnableScan(BOOL enable) {
    if (GetSafeHwnd()) {
        GetDlgItem(IDC_BTNSCAN)->EnableWindow(enable);
    }
}

// Depends on m_scanMode and m_deviceText, so it has to run after either has changed.
void CDlgMain::ShowContrastControls() {
    bool hide = m_scanMode == 0 && COrvInfo().GetDevBwContrastInfo(m_deviceText.c_str());
    for (int id : {IDC_SLDCONTRAST, IDC_LBLCONTRAST, IDC_LBLLOW, IDC_LBLHIGH}) {
        GetDlgItem(id)->ShowWindow(hide ? SW_HIDE : SW_SHOW);
    }
}

// Looks the entry up before acting, so repeated calls neither add it twice nor remove another one.
// Being appended, it gets the index m_sizeCount.
void CDlgMain::ShowUserDefineEntry(bool show) {
    auto* sizes = static_cast<CComboBox*>(GetDlgItem(IDC_CMBPAPERSIZE));
    std::string text = LoadText(1004);
    int at = sizes->FindStringExact(-1, text.c_str());
    if (show && at < 0) {
        sizes->AddString(text.c_str());
    } else if (!show && at >= 0) {
        sizes->DeleteString(UINT(at));
    }
}

void CDlgMain::OnBtnscan() {
    // State 5 is TWAIN's enabled state; a click in another state is dropped.
    if (m_ds.GetState() != 5) {
        return;
    }
    UpdateScanSettings(true);
    WriteUserValues();
    EnableApply(FALSE);
    Scan();
}

void CDlgMain::OnBtnhelp() {
    std::string path =
        std::string(static_cast<const char*>(COrvInfo().GetInstPath())) + "\\Orvia.chm";
    constexpr UINT kHelpContext = 15; // HH_HELP_CONTEXT
    m_help->ShowHelpFile(GetSafeHwnd(), kHelpContext, 10012, path.c_str());
}

void CDlgMain::OnBtnapply() {
    ReadControls();
    WriteUserValues();
    EnableApply(FALSE);
}

void CDlgMain::OnBtnpreview() {
    if (m_ds.GetState() != 5) {
        return;
    }
    // The request must be current before Prescan. The second update below is needed because
    // m_leftAligned may change after the preview and shifts the A4 area.
    UpdateScanSettings(true);
    Prescan();
    ShowUserDefineEntry(m_previewValid != 0);
    for (int id : {IDC_EDTLEFT, IDC_EDTTOP, IDC_EDTWIDTH, IDC_EDTHEIGHT}) {
        GetDlgItem(id)->EnableWindow(m_previewValid != 0);
    }
    if (CTwainImageIF* imageIF = m_ds.GetImageIF()) {
        m_leftAligned = imageIF->IsLeftAligned();
    }
    UpdateScanSettings(false);
}

void CDlgMain::OnBtnseldev() {
    m_ds.App().SetDeviceName(m_deviceText);
    // A result other than 0 leaves the dialog's settings as they were.
    if (m_ds.PullScanDeviceSelect(GetSafeHwnd(), 0) != 0) {
        return;
    }
    CTwainImageIF* imageIF = m_ds.GetImageIF();
    if (imageIF == nullptr) {
        return;
    }
    imageIF->Close();
    TWIF_DEVINFO info{};
    imageIF->GetDevInfo(&info);
    m_ds.ApplyDeviceInfo(&info);
    bool colour = (info.imageKinds & 4) != 0;
    GetDlgItem(IDC_RADCOLOR)->ShowWindow(colour ? SW_SHOW : SW_HIDE);
    if (!colour && m_scanMode == 3) {
        m_scanMode = 0;
    }
    EnableApply();
    m_deviceText = imageIF->GetName();
    WriteControls();
    UpdateScanSettings(false);
    ShowContrastControls();
}

void CDlgMain::OnBtndefault() {
    // Drawn with the old area here and with the new one below, so this call has to come before
    // m_area changes.
    DrawSelection(m_area);
    CTwainImageIF* imageIF = m_ds.GetImageIF();
    bool colour = imageIF != nullptr && (imageIF->GetImageKinds() & 4) != 0;
    m_scanMode = colour ? 3 : 0;
    DWORD resolution = colour ? 200 : 300;
    FillResolutionList(m_scanMode, resolution);
    bool a4 = m_ds.IsA4Region() != FALSE;
    m_sizeIndex = a4 ? 1 : 0;
    // These letter values last only if the chosen index is not in the size list; otherwise
    // UpdateScanSettings replaces them from kSizes.
    m_area.left = 0;
    m_area.top = 0;
    m_area.width = 8.5f;
    m_area.height = 11.0f;
    m_brightness = 3;
    m_contrast = 3;
    m_unit = a4 ? 0 : 1;
    m_unitFactor = a4 ? 25.4f : 1.0f;
    WriteControls();
    UpdateScanSettings(false);
    DrawSelection(m_area);
    DrawScanModePicture();
    EnableApply();
    if (m_previewValid) {
        RepaintPreviewArea();
    }
    ShowContrastControls();
}

void CDlgMain::OnModeChanged() {
    UpdateScanSettings(true);
    // Taken before the list is rebuilt, since FillResolutionList empties the combo box that holds
    // the number.
    DWORD wanted = SelectedResolution();
    FillResolutionList(m_scanMode, wanted);
    WriteControls();
    EnableApply();
    const ModeInfo& mode = kModes[std::clamp(m_scanMode, 0, 3)];
    m_request.samplesPerPixel = mode.samples;
    std::memset(m_request.bitsPerSample, 0, sizeof m_request.bitsPerSample);
    for (int i = 0; i < mode.samples; ++i) {
        m_request.bitsPerSample[i] = mode.bits;
    }
    m_request.bitsPerPixel = mode.bitsPerPixel;
    DrawScanModePicture();
    ShowContrastControls();
}

void CDlgMain::OnUnitChanged() {
    ReadControls();
    EnableApply();
    // Must precede the update, which formats the area texts with this factor. As m_area stays in
    // inches, switching units back and forth loses no precision.
    m_unitFactor = m_unit == 0 ? 25.4f : 1.0f;
    UpdateScanSettings(false);
}

void CDlgMain::OnResolutionChanged() {
    UpdateScanSettings(true);
    EnableApply();
}

void CDlgMain::OnSizeChanged() {
    DrawSelection(m_area);
    UpdateScanSettings(true);
    EnableApply();
    DrawSelection(m_area);
    if (m_previewValid) {
        RepaintPreviewArea();
    }
}

// Accepts the two sliders only; a null scrollBar, the window's own bar, matches neither. The new
// positions reach m_request at the next UpdateScanSettings, at the latest when Scan or Preview is
// clicked.
void CDlgMain::OnHScroll(UINT, UINT, CWnd* scrollBar) {
    HWND from = scrollBar ? scrollBar->GetSafeHwnd() : nullptr;
    if (from != GetDlgItem(IDC_SLDBRIGHTNESS)->GetSafeHwnd() &&
        from != GetDlgItem(IDC_SLDCONTRAST)->GetSafeHwnd()) {
        return;
    }
    ReadControls();
    EnableApply();
}

LRESULT CDlgMain::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_POWERBROADCAST && wParam == PBT_APMQUERYSUSPEND) {
        // The system may not suspend while the dialog exists; the user is told. One notice
        // serves every query, so a flood of queries cannot pile up windows.
        if (m_suspend.empty()) {
            auto notice = std::make_unique<CDlgSuspend>();
            // If the window cannot be created the notice is dropped, and a later query tries
            // again; the answer is a denial either way.
            if (notice->CreateIndirect(&SuspendDialogTemplate(), nullptr)) {
                m_suspend.push_back(std::move(notice));
            }
        }
        if (!m_suspend.empty()) {
            m_suspend.front()->ShowWindow(SW_SHOW);
            m_suspend.front()->SetWindowPos(CWnd::FromHandle(HWND_TOPMOST), 0, 0, 0, 0,
                                            SWP_NOMOVE | SWP_NOSIZE);
        }
        return BROADCAST_QUERY_DENY;
    }
    if (msg == WM_ACTIVATE) {
        constexpr WORD WA_INACTIVE = 0;
        // The base class handles the message first, and its result is returned unchanged. Only the
        // low word holds the activation state; the high word tells whether the window is
        // minimised.
        LRESULT r = CTwainDialog::WindowProc(msg, wParam, lParam);
        if (LOWORD(wParam) == WA_INACTIVE) {
            Invalidate(TRUE);
        }
        return r;
    }
    if (msg == 0x8002) { // a page-end notice: numbers only
        if (CTwainImageIF* imageIF = m_ds.GetImageIF()) {
            if (wParam == 2) {
                // Only the low byte of lParam counts, so 0x101 also means that another page
                // follows.
                imageIF->SetNextPageExist((lParam & 0xFF) == 1 ? TRUE : FALSE);
            } else if (wParam == 3) {
                imageIF->SetErrStatus(7);
            }
        }
        return 1;
    }
    return CTwainDialog::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::scan
