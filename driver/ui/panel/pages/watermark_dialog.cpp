// The Watermark dialog and its use of the store.
#include "driver/ui/panel/pages/watermark_dialog.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"
#include "platform/mfc/color_dialog.h"
#include "platform/mfc/font_dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/icons.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvia::panel {

namespace {

// Keeps one edit record, m_edit, at the centre of the dialog. It is loaded from the session's
// working devmode, changed by the control handlers and pushed back into the controls by
// UpdateControls. Handlers finish through edited(), which marks the record as modified and
// refreshes; m_updating keeps the refresh from being taken for user input. m_stored holds the
// named records, and saving or deleting changes that list first and then writes it as a whole. The
// devmode changes only when ApplyToDevmode is called, not while the user edits.
constexpr int kList = 461, kDelete = 462, kName = 464, kSave = 465, kText = 467, kFace = 469,
              kFontButton = 470, kSize = 472, kSizeSpin = 473, kAngle = 476, kAngleSpin = 477,
              kColourSample = 480, kColourButton = 481, kTransparent = 482, kOutline = 483,
              kNone = 485, kCircle = 486, kSquare = 487, kPages = 490, kLayer = 492, kPreview = 493,
              kVertical = 494, kHorizontal = 495, kCenter = 496;
// Whole points and whole degrees. The record keeps angles in tenths, so its own upper limit is
// 3600.
constexpr int kSizeMin = 8, kSizeMax = 500, kAngleMin = 0, kAngleMax = 360;

// The third numbers run 0, 2, 1, 3, 4, out of list order, so the dialog selects and reads these
// entries by item data and not by line.
const COMBOTABLEENTRY kWatermarkPages[] = {
    {5521, 0, 0, 0}, {5522, 0, 2, 0}, {5523, 0, 1, 0}, {5524, 0, 3, 0}, {5525, 0, 4, 0}};
const COMBOTABLEENTRY kWatermarkLayers[] = {{5526, 0, 0, 0}, {5527, 0, 1, 0}};

// The length is bounded by the field, so a name or text that fills all 64 bytes without a
// terminator is still read correctly.
std::string watermarkField(const char (&field)[64]) {
    return std::string(field, strnlen(field, sizeof field));
}

// The zeroed buffer gives an empty string when the window has no text; text past 1023 bytes is
// cut.
std::string windowString(HWND window) {
    char buffer[1024] = {};
    ::GetWindowText(window, buffer, int(sizeof buffer));
    return buffer;
}

// The whole of a number box's text as an integer; 0 when it is not one.
int boxNumber(HWND box) {
    const std::string text = windowString(box);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol must stop at the terminator, so "12a" gives 0 and not 12. The clamp keeps the value
    // within int and leaves room for OnAngleChange to multiply it by 10.
    return end && *end == 0 && !text.empty() ? int(std::clamp(value, -100000L, 100000L)) : 0;
}

// Writing an edit box sends EN_CHANGE and moves the caret, so a box that already shows the text is
// left alone.
void setBox(HWND box, const std::string& text) {
    if (windowString(box) != text) {
        ::SetWindowText(box, text.c_str());
    }
}

} // namespace

// Size and angle also have a focus handler because their ranges are applied only when the box is
// left, not on each keystroke.
BEGIN_MESSAGE_MAP(CWaterMarkDlg, CLocalDlg)
ON_EN_CHANGE(kName, OnNameChange)
ON_EN_CHANGE(kText, OnTextChange)
ON_EN_CHANGE(kSize, OnSizeChange)
ON_EN_KILLFOCUS(kSize, OnSizeKillFocus)
ON_EN_CHANGE(kAngle, OnAngleChange)
ON_EN_KILLFOCUS(kAngle, OnAngleKillFocus)
ON_BN_CLICKED(kFontButton, OnFont)
ON_BN_CLICKED(kColourButton, OnColour)
ON_BN_CLICKED(kTransparent, OnTransparent)
ON_BN_CLICKED(kOutline, OnOutline)
ON_CONTROL_RANGE(BN_CLICKED, kNone, kSquare, OnBorder)
ON_CBN_SELCHANGE(kPages, OnPages)
ON_CBN_SELCHANGE(kLayer, OnLayer)
ON_BN_CLICKED(kCenter, OnCenter)
ON_LBN_SELCHANGE(kList, OnListChange)
ON_BN_CLICKED(kSave, OnSave)
ON_BN_CLICKED(kDelete, OnDelete)
ON_BN_CLICKED(23, OnHelpButton)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CWaterMarkDlg::CWaterMarkDlg(UISESSION* session, CWnd* parent)
    : CLocalDlg(450, parent, session ? session->resources : nullptr), m_session(session) {
    // Without a session the record stays zeroed and the capabilities keep the defaults set in the
    // header.
    if (!m_session) {
        return;
    }
    const DRVPRIVATE& p = m_session->working.priv;
    // Bit 2 is set here whether or not the devmode had it, and ApplyToDevmode writes it back with
    // the other flags.
    m_switches = p.dwWatermarkFlags | 2;
    std::memcpy(&m_edit, p.Watermark, sizeof m_edit);
    const SpecBinding* b = &m_session->binding;
    // Worked out once from the working devmode. The masks decide which style and border controls
    // are usable and how FindStoredRecord compares.
    m_masks = HalftoneWatermarkMasks(b, m_session->working);
    readCapabilities();
}

void CWaterMarkDlg::readCapabilities() {
    const std::vector<std::uint8_t> item = ModelItem(&m_session->binding, 58, 0, 1);
    if (item.size() < 4) {
        return; // everything allowed; new records opaque and behind
    }
    std::memcpy(&m_caps, item.data(), 4);
    // The opaque bit is a capability, while the record's style bit means transparent, so the sense
    // is reversed: with 0x100 set a new record gets style 0, otherwise the transparent bit.
    m_newStyle = m_caps & kWatermarkNewOpaque ? 0 : kWatermarkTransparent;
    m_newLayer = m_caps & kWatermarkNewInFront ? 1 : 0;
}

// Returned by value, so text(id).c_str() inside a call stays valid until that call returns.
std::string CWaterMarkDlg::text(UINT id) const {
    std::string t;
    m_localize->LoadString(id, t);
    return t;
}

// Builds a record without touching m_edit; the caller assigns it. The name stays empty, so Save is
// disabled until the user types one.
WATERMARKRECORD CWaterMarkDlg::SetDefaults() const {
    WATERMARKRECORD r{};
    r.points = 32;
    // Tenths of a degree: 450 is 45 degrees.
    r.font.lfEscapement = r.font.lfOrientation = 450;
    // 1 is DEFAULT_CHARSET, which leaves the character set to the font and the system.
    r.font.lfCharSet = 1;
    r.colour = 0xDFDFDF;
    r.style = m_newStyle;
    r.layer = m_newLayer;
    base::copyTruncatedUtf8(r.font.lfFaceName, sizeof r.font.lfFaceName, text(5519));
    base::copyTruncatedUtf8(r.text, sizeof r.text, text(3330));
    return r;
}

// Replaces the whole list, so changes not yet written are dropped, and pointers from
// FindStoredRecord no longer hold.
int CWaterMarkDlg::LoadWatermarkFile() {
    m_stored = m_session ? LoadWatermarkStore(&m_session->binding) : std::vector<WATERMARKRECORD>{};
    return 1;
}

int CWaterMarkDlg::SaveWatermarkFile() {
    return m_session && SaveWatermarkStore(&m_session->binding, m_stored) ? 1 : 0;
}

// The result points into m_stored and holds only until that list is loaded again, extended or
// shortened.
const WATERMARKRECORD* CWaterMarkDlg::FindStoredRecord(const WATERMARKRECORD& record) const {
    const int at = FindStoredWatermark(m_stored, record, m_masks);
    return at >= 0 ? &m_stored[std::size_t(at)] : nullptr;
}

// Version and size are stamped on a copy, so the edit record itself stays as it was. The switches
// and the record are written together.
void CWaterMarkDlg::ApplyToDevmode(DRVDEVMODEW& dm) const {
    dm.priv.dwWatermarkFlags = m_switches;
    WATERMARKRECORD r = m_edit;
    r.version = 1;
    r.size = kWatermarkRecordSize;
    std::memcpy(dm.priv.Watermark, &r, sizeof r);
}

BOOL CWaterMarkDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE,
                       ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
    // The controls exist only once the dialog window does, and the members must be bound to them
    // before anything below fills or reads them.
    m_list.SubclassDlgItem(kList, this);
    m_name.SubclassDlgItem(kName, this);
    m_text.SubclassDlgItem(kText, this);
    m_size.SubclassDlgItem(kSize, this);
    m_angle.SubclassDlgItem(kAngle, this);
    m_sizeSpin.SubclassDlgItem(kSizeSpin, this);
    m_angleSpin.SubclassDlgItem(kAngleSpin, this);
    m_colour.SubclassDlgItem(kColourSample, this);
    m_preview.SubclassDlgItem(kPreview, this);
    m_pages.SubclassDlgItem(kPages, this);
    m_layer.SubclassDlgItem(kLayer, this);
    m_vertical.SubclassDlgItem(kVertical, this);
    m_horizontal.SubclassDlgItem(kHorizontal, this);

    // Both lists must be filled before UpdateControls, which selects their lines by item data.
    FillComboFromTable(m_session->resources, &m_pages, kWatermarkPages,
                       int(std::size(kWatermarkPages)));
    FillComboFromTable(m_session->resources, &m_layer, kWatermarkLayers,
                       int(std::size(kWatermarkLayers)));
    // UDS_SETBUDDYINT makes each arrow control write its number into its edit box, so a click on
    // the arrows reaches the same change handlers as typing.
    for (auto [spin, edit, low, high] :
         {std::tuple{&m_sizeSpin, &m_size, kSizeMin, kSizeMax},
          std::tuple{&m_angleSpin, &m_angle, kAngleMin, kAngleMax}}) {
        ::SetWindowLongPtr(spin->m_hWnd, GWL_STYLE,
                           ::GetWindowLongPtr(spin->m_hWnd, GWL_STYLE) | UDS_SETBUDDYINT);
        spin->SetBuddy(edit);
        spin->SetRange32(low, high);
    }
    // The limits leave room for a terminator: 31 matches the 32 bytes OnOK gives a derived name,
    // and 63 the 64-byte text field. Three digits cover 500 points and 360 degrees. They bind
    // typing only, not text set by the program.
    m_name.SendMessage(EM_LIMITTEXT, 31);
    m_text.SendMessage(EM_LIMITTEXT, 63);
    m_size.SendMessage(EM_LIMITTEXT, 3);
    m_angle.SendMessage(EM_LIMITTEXT, 3);
    m_angle.negativeAllowed = 0;
    for (int id : {kFace, kColourSample}) {
        HWND c = ::GetDlgItem(m_hWnd, id);
        ::SetWindowLongPtr(c, GWL_EXSTYLE, ::GetWindowLongPtr(c, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    }
    m_colour.Paint();
    // The centre button shows icon 2180 (its text while the resources have no such icon).
    if (HICON centre = ::LoadIcon(m_session->resources, MAKEINTRESOURCE(2180))) {
        ::SendMessage(::GetDlgItem(m_hWnd, kCenter), BM_SETIMAGE, IMAGE_ICON,
                      reinterpret_cast<LPARAM>(centre));
    }
    // The centre button at least 36 x 40 pixels, grown left and up into the scroll bars' ends.
    GROWTH grown;
    if (GrowControlToSize(m_hWnd, ::GetDlgItem(m_hWnd, kCenter), 36, 40, &grown, 4)) {
        ShiftWindowRect(m_hWnd, m_horizontal.m_hWnd, GROWTH{0, 0, -grown.left, 0}, 1);
        for (HWND shortened : {m_vertical.m_hWnd, m_preview.m_hWnd}) {
            ShiftWindowRect(m_hWnd, shortened, GROWTH{0, 0, 0, -grown.top}, 2);
        }
    }
    m_preview.Attach(this);
    m_preview.SetPaper(&m_session->binding, m_session->working);
    // The same limits as in SetPosition, so a position it has clamped can be shown by the bars.
    m_vertical.SetScrollRange(-50, 50);
    m_horizontal.SetScrollRange(-50, 50);

    // The order matters: the lines come from the loaded records, and the edit record must be final
    // before a matching line is looked for.
    LoadWatermarkFile();
    fillList();
    // A record without text counts as no watermark yet and is replaced whole by the defaults.
    if (m_edit.text[0] == 0) {
        m_edit = SetDefaults();
    }
    selectMatching();

    m_tips.Create(this, 0);
    m_tips.Activate(TRUE);
    m_tips.AddTool(GetDlgItem(kCenter), text(5501).c_str());

    // Comes after the list selection, because the state of Save and Delete depends on it.
    UpdateControls();
    // Done last, since UpdateControls enables controls as it goes and would undo an earlier
    // disabling.
    if (IsReadOnlySession(*m_session)) {
        DisableChildWindows(1, 0x20, m_hWnd);
    }
    return TRUE;
}

// Each line carries its index in m_stored as item data, which OnListChange and OnDelete read back.
// Clearing the list also loses the selection, so callers follow with selectMatching.
void CWaterMarkDlg::fillList() {
    m_list.ResetContent();
    for (std::size_t i = 0; i < m_stored.size(); ++i) {
        const int at = m_list.AddString(watermarkField(m_stored[i].name).c_str());
        m_list.SetItemData(at, DWORD_PTR(i));
    }
}

// The first stored record equal to the edit record wins; with none, -1 clears the list's
// selection.
void CWaterMarkDlg::selectMatching() {
    m_selected = -1;
    for (std::size_t i = 0; i < m_stored.size(); ++i) {
        if (IsSameWatermark(m_stored[i], m_edit)) {
            m_selected = int(i);
            break;
        }
    }
    m_list.SetCurSel(m_selected);
}

// Returns at once without a window, so the class can also be used without being shown.
void CWaterMarkDlg::UpdateControls() {
    if (!m_hWnd) {
        return;
    }
    // Setting text sends EN_CHANGE before the call returns. Without this flag the handlers would
    // read half-refreshed controls back into the record and call this method again.
    m_updating = true;
    // A changed record is no longer the stored one. The selection must go before it is read below
    // for Save and Delete.
    if (m_modified) {
        m_list.SetCurSel(-1);
    }
    setBox(m_name.m_hWnd, watermarkField(m_edit.name));
    setBox(m_text.m_hWnd, watermarkField(m_edit.text));
    SetDlgItemText(
        kFace,
        std::string(m_edit.font.lfFaceName, strnlen(m_edit.font.lfFaceName, LF_FACESIZE)).c_str());
    // Compares numbers, so a typed "012" is left alone while the record holds 12. An empty box
    // also reads as 0, hence the separate test, which makes a cleared box show 0.
    if (boxNumber(m_size.m_hWnd) != m_edit.points || windowString(m_size.m_hWnd).empty()) {
        setBox(m_size.m_hWnd, std::to_string(m_edit.points));
    }
    const int angle = m_edit.font.lfEscapement / 10;
    // While the user is in the angle box its text is not rewritten, so it can be cleared and
    // retyped; OnAngleKillFocus puts it right afterwards.
    if (::GetFocus() != m_angle.m_hWnd && (boxNumber(m_angle.m_hWnd) != angle ||
                                           windowString(m_angle.m_hWnd) != std::to_string(angle))) {
        setBox(m_angle.m_hWnd, std::to_string(angle));
    }
    m_vertical.SetScrollPos(m_edit.y);
    m_horizontal.SetScrollPos(m_edit.x);

    const auto check = [this](int id, bool on, bool enabled) {
        CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enabled ? TRUE : FALSE);
    };
    // A masked style shows as off and disabled, but its bit stays in the record.
    check(kOutline, (m_edit.style & kWatermarkOutline) && !m_masks.outline,
          (m_caps & kWatermarkOutlineAllowed) && !m_masks.outline);
    check(kTransparent, (m_edit.style & kWatermarkTransparent) && !m_masks.transparent,
          !m_masks.transparent);
    SelectComboByData(&m_layer, m_edit.layer);
    m_layer.EnableWindow((m_caps & kWatermarkLayerAllowed) ? TRUE : FALSE);
    SelectComboByData(&m_pages, m_edit.pages);
    m_pages.EnableWindow((m_caps & kWatermarkPagesAllowed) ? TRUE : FALSE);
    // With borders masked, None appears checked whatever border the record holds.
    check(kNone, m_edit.border == 0 || m_masks.border, !m_masks.border);
    check(kCircle, m_edit.border == 1 && !m_masks.border, !m_masks.border);
    check(kSquare, m_edit.border == 2 && !m_masks.border, !m_masks.border);

    // Save needs a name and a text that are not blank, and something to store: a changed record or
    // one with no line selected. A stored record just picked from the list leaves it disabled.
    const bool named = m_edit.name[0] && !IsBlankString(m_edit.name);
    const bool texted = m_edit.text[0] && !IsBlankString(m_edit.text);
    const bool selected = m_list.GetCurSel() >= 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kSave),
                   named && texted && (m_modified || !selected) ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDelete), selected ? TRUE : FALSE);

    m_preview.Redraw();
    m_colour.background = m_edit.colour;
    m_colour.Invalidate(FALSE);
    m_updating = false;
}

// The flag is set first because UpdateControls uses it to clear the list selection and to decide
// on Save.
void CWaterMarkDlg::edited() {
    m_modified = true;
    UpdateControls();
}

void CWaterMarkDlg::takeEditText(int id, char (&field)[64]) {
    // Clears the whole field, since records are copied as raw bytes and the tail of a longer
    // earlier text would otherwise remain after the terminator.
    std::memset(field, 0, sizeof field);
    base::copyTruncatedUtf8(field, sizeof field, windowString(::GetDlgItem(m_hWnd, id)));
}

void CWaterMarkDlg::OnNameChange() {
    if (m_updating) {
        return;
    }
    // The refresh may rewrite the box when the field could not hold all of its text, which would
    // move the caret, so the selection is kept and restored.
    DWORD start = 0, end = 0;
    m_name.SendMessage(EM_GETSEL, WPARAM(&start), LPARAM(&end));
    takeEditText(kName, m_edit.name);
    edited();
    m_name.SendMessage(EM_SETSEL, start, end);
}

void CWaterMarkDlg::OnTextChange() {
    if (m_updating) {
        return;
    }
    // The caret is kept across the refresh, as for the name.
    DWORD start = 0, end = 0;
    m_text.SendMessage(EM_GETSEL, WPARAM(&start), LPARAM(&end));
    takeEditText(kText, m_edit.text);
    edited();
    m_text.SendMessage(EM_SETSEL, start, end);
}

void CWaterMarkDlg::OnSizeChange() {
    if (m_updating) {
        return;
    }
    // Taken without a range check, because typing 12 passes through 1, which is below the minimum.
    m_edit.points = boxNumber(m_size.m_hWnd);
    edited();
}

// Applies the range once typing is over: 5 becomes 8 and 600 becomes 500. A value already in range
// does not mark the record as modified.
void CWaterMarkDlg::OnSizeKillFocus() {
    const int held = std::clamp<int>(m_edit.points, kSizeMin, kSizeMax);
    if (held != m_edit.points) {
        m_edit.points = held;
        edited();
    }
}

void CWaterMarkDlg::OnAngleChange() {
    if (m_updating) {
        return;
    }
    // Degrees to tenths, 45 to 450. Both font fields are kept equal.
    m_edit.font.lfEscapement = m_edit.font.lfOrientation = boxNumber(m_angle.m_hWnd) * 10;
    edited();
}

void CWaterMarkDlg::OnAngleKillFocus() {
    // Clamped in tenths: a typed 400 is stored as 4000, held at 3600 and shown as 360.
    const LONG held = std::clamp<LONG>(m_edit.font.lfEscapement, kAngleMin * 10, kAngleMax * 10);
    if (held != m_edit.font.lfEscapement) {
        m_edit.font.lfEscapement = m_edit.font.lfOrientation = held;
    }
    edited();
    // The box shows the held angle once it is left: while this notification runs the focus may
    // still be reported on the box, which UpdateControls leaves alone then.
    const std::string shown = std::to_string(m_edit.font.lfEscapement / 10);
    if (windowString(m_angle.m_hWnd) != shown) {
        // Keeps OnAngleChange from taking this text as a new entry.
        m_updating = true;
        setBox(m_angle.m_hWnd, shown);
        m_updating = false;
    }
}

void CWaterMarkDlg::OnFont() {
    HDC printer = ::CreateDC("WINSPOOL", m_session->printerName.c_str(), nullptr, nullptr);
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) {
        ::ReleaseDC(nullptr, screen);
    }
    LOGFONT font = m_edit.font;
    // A negative height asks for character height without internal leading. 32 points at 96 dpi
    // give 32 * 96 / 72 = 42 after integer division, so -42.
    font.lfHeight = -(m_edit.points * (dpi > 0 ? dpi : 96) / 72);
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_hWnd;
    choose.hDC = printer;
    choose.lpLogFont = &font;
    choose.Flags =
        CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVECTORFONTS | CF_TTONLY | CF_NOVERTFONTS;
    // The font dialog works on a LOGFONT of its own choosing, so the watermark's angle is set
    // aside and put back afterwards.
    const LONG escapement = m_edit.font.lfEscapement, orientation = m_edit.font.lfOrientation;
    // Cancelling leaves the record untouched. The chosen size comes in tenths of a point, so 320
    // becomes 32.
    if (ChooseFontA(&choose)) {
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        m_edit.font = font;
        m_edit.font.lfEscapement = escapement;
        m_edit.font.lfOrientation = orientation;
        // The font dialog's size is taken as it is, beyond the box's range too.
        m_edit.points = choose.iPointSize / 10;
        edited();
    }
    if (printer) {
        ::DeleteDC(printer);
    }
}

void CWaterMarkDlg::OnColour() {
    static_assert(sizeof(COLORREF) == 4);
    // ChooseColor requires this array. It is local, so custom colours start black each time and
    // last only while the dialog is open.
    COLORREF custom[16] = {};
    CHOOSECOLORA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_hWnd;
    choose.rgbResult = m_edit.colour;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (ChooseColorA(&choose)) {
        m_edit.colour = choose.rgbResult;
        edited();
    }
}

void CWaterMarkDlg::OnTransparent() {
    // Only the transparent bit changes; the outline and any other style bits are kept.
    m_edit.style = IsDlgButtonChecked(kTransparent) == BST_CHECKED
                       ? std::uint16_t(m_edit.style | kWatermarkTransparent)
                       : std::uint16_t(m_edit.style & ~kWatermarkTransparent);
    edited();
}

void CWaterMarkDlg::OnOutline() {
    m_edit.style = IsDlgButtonChecked(kOutline) == BST_CHECKED
                       ? std::uint16_t(m_edit.style | kWatermarkOutline)
                       : std::uint16_t(m_edit.style & ~kWatermarkOutline);
    edited();
}

void CWaterMarkDlg::OnBorder(UINT id) {
    // Relies on the three button ids being consecutive: 485, 486 and 487 give 0, 1 and 2, the
    // values UpdateControls tests.
    m_edit.border = std::uint16_t(id - kNone);
    edited();
}

void CWaterMarkDlg::OnPages() {
    // No selection gives -1, and then there is no item data to read.
    if (m_pages.GetCurSel() >= 0) {
        m_edit.pages = std::uint16_t(GetComboSelData(&m_pages));
        edited();
    }
}

void CWaterMarkDlg::OnLayer() {
    if (m_layer.GetCurSel() >= 0) {
        m_edit.layer = std::uint16_t(GetComboSelData(&m_layer));
        edited();
    }
}

// The one place that limits the position. The scroll bars, the centre button and dragging in the
// preview all come through here.
void CWaterMarkDlg::SetPosition(int x, int y) {
    m_edit.x = std::clamp(x, -50, 50);
    m_edit.y = std::clamp(y, -50, 50);
    edited();
}

void CWaterMarkDlg::OnCenter() {
    SetPosition(0, 0);
}

// Returns the wanted position without limiting it: a page up from -45 gives -55, which SetPosition
// holds at -50.
int CWaterMarkDlg::scrolled(UINT code, UINT position, int current) {
    switch (code) {
    case SB_LINEUP:
        return current - 1;
    case SB_LINEDOWN:
        return current + 1;
    case SB_PAGEUP:
        return current - 10;
    case SB_PAGEDOWN:
        return current + 10;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position arrives as 16 unsigned bits, so -20 comes in as 65516; the cast
        // brings the sign back.
        return int(std::int16_t(position));
    case SB_TOP:
        return -50;
    case SB_BOTTOM:
        return 50;
    default:
        return current;
    }
}

void CWaterMarkDlg::OnHScroll(UINT code, UINT position, CWnd* bar) {
    if (bar && bar->m_hWnd == m_horizontal.m_hWnd) {
        SetPosition(scrolled(code, position, m_edit.x), m_edit.y);
    }
}

void CWaterMarkDlg::OnVScroll(UINT code, UINT position, CWnd* bar) {
    // The arrow controls also send WM_VSCROLL to the dialog, so the sender is compared before the
    // position is moved.
    if (bar && bar->m_hWnd == m_vertical.m_hWnd) {
        SetPosition(m_edit.x, scrolled(code, position, m_edit.y));
    }
}

void CWaterMarkDlg::OnListChange() {
    const int line = m_list.GetCurSel();
    if (line < 0) {
        return;
    }
    const std::size_t index = std::size_t(m_list.GetItemData(line));
    // Guards the index against a line without a valid record number; a failed lookup gives -1,
    // which is huge as size_t.
    if (index >= m_stored.size()) {
        return;
    }
    // The picked record replaces the edit record, and unsaved edits are lost.
    m_edit = m_stored[index];
    fillList();
    selectMatching();
    // Must be cleared before the refresh, which would otherwise remove the selection just made.
    m_modified = false;
    UpdateControls();
}

void CWaterMarkDlg::storeChanged(bool written) {
    if (!written) {
        ::MessageBox(m_hWnd, text(5518).c_str(), text(5512).c_str(), MB_OK | MB_ICONERROR);
        // Reads the store again, so the list no longer holds a change that was not written.
        LoadWatermarkFile();
    }
}

void CWaterMarkDlg::OnSave() {
    const std::string name = watermarkField(m_edit.name);
    // A nonzero result means the name has characters that are not allowed; the user returns to the
    // name with all of it selected.
    if (CheckFileNameChars(name)) {
        std::string message = text(6305);
        const std::string forbidden = text(4000);
        if (const auto at = message.find("%s"); at != std::string::npos) {
            message.replace(at, 2, forbidden);
        }
        ::MessageBox(m_hWnd, message.c_str(), text(5512).c_str(), MB_OK | MB_ICONEXCLAMATION);
        m_name.SetFocus();
        m_name.SendMessage(EM_SETSEL, 0, -1);
        return;
    }
    auto same = std::find_if(m_stored.begin(), m_stored.end(), [&](const WATERMARKRECORD& r) {
        // Names are compared without regard to ASCII case, so saving "DRAFT" asks to replace
        // "Draft".
        return strncasecmp(r.name, m_edit.name, sizeof r.name) == 0;
    });
    bool written = false;
    if (same != m_stored.end()) {
        std::string question = text(5515);
        if (const auto at = question.find("%s"); at != std::string::npos) {
            question.replace(at, 2, name);
        }
        // No is the default button, so pressing Enter does not overwrite the stored record.
        if (::MessageBox(m_hWnd, question.c_str(), text(5512).c_str(),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            m_name.SetFocus();
            return;
        }
        *same = m_edit;
    } else {
        m_stored.push_back(m_edit);
    }
    written = SaveWatermarkFile() != 0;
    storeChanged(written);
    // After a failed write the record stays modified, so Save remains available for another try.
    if (written) {
        m_modified = false;
    }
    // The vector may have grown or been read again, so the lines and their indices are rebuilt
    // before a match is selected.
    fillList();
    selectMatching();
    UpdateControls();
    m_list.SetFocus();
}

void CWaterMarkDlg::OnDelete() {
    const int line = m_list.GetCurSel();
    if (line < 0) {
        return;
    }
    const std::size_t index = std::size_t(m_list.GetItemData(line));
    if (index >= m_stored.size()) {
        return;
    }
    std::string question = text(5511);
    if (const auto at = question.find("%s"); at != std::string::npos) {
        question.replace(at, 2, watermarkField(m_stored[index].name));
    }
    if (::MessageBox(m_hWnd, question.c_str(), text(5510).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        m_list.SetFocus();
        return;
    }
    // Later records move down by one, so the old item data no longer fits until fillList runs
    // below.
    m_stored.erase(m_stored.begin() + std::ptrdiff_t(index));
    storeChanged(SaveWatermarkFile() != 0);
    // Chosen after storeChanged, which may have read the list again. The first stored record takes
    // over, or the defaults when none is left.
    m_edit = m_stored.empty() ? SetDefaults() : m_stored.front();
    m_modified = false;
    fillList();
    selectMatching();
    UpdateControls();
    m_list.SetFocus();
}

void CWaterMarkDlg::OnOK() {
    if (m_edit.name[0] == 0) {
        std::memset(m_edit.name, 0, sizeof m_edit.name);
        // An empty name is taken from the text, cut to 31 bytes and a terminator.
        base::copyTruncatedUtf8(m_edit.name, 32, watermarkField(m_edit.text));
        // The name is filled in by the program, so OnNameChange must not count it as an edit.
        m_updating = true;
        m_name.SetWindowText(watermarkField(m_edit.name).c_str());
        m_updating = false;
    }
    // Runs after the name was derived, so a text with forbidden characters is caught here too.
    if (CheckFileNameChars(watermarkField(m_edit.name))) {
        std::string message = text(6305);
        if (const auto at = message.find("%s"); at != std::string::npos) {
            message.replace(at, 2, text(4000));
        }
        ::MessageBox(m_hWnd, message.c_str(), text(5500).c_str(), MB_OK | MB_ICONEXCLAMATION);
        m_name.SetFocus();
        m_name.SendMessage(EM_SETSEL, 0, -1);
        return;
    }
    if (m_edit.text[0] == 0 || IsBlankString(m_edit.text)) {
        ::MessageBox(m_hWnd, text(5516).c_str(), text(5500).c_str(), MB_OK | MB_ICONEXCLAMATION);
        m_text.SetFocus();
        return;
    }
    // Closes the dialog with the edit record kept in the object; neither the store nor the devmode
    // is written here.
    CLocalDlg::OnOK();
}

void CWaterMarkDlg::OnHelpButton() {
    ShowHelpTopic(nullptr, m_session->helpFile, 1, HelpIdOf(450));
}

// F1 over a control: its own topic.
LRESULT CWaterMarkDlg::OnHelpMessage(WPARAM, LPARAM lParam) {
    return m_session ? ShowRequestedHelp(lParam, m_session->helpFile, m_session->resources) : TRUE;
}

} // namespace orvia::panel
