// The Overlay dialog: the user's overlay files, the mode, the print options and the preview.
// The preview reaches the metafile layer through the module loader when it first plays a file:
// the driver's UI module is loaded by programs that do not carry that layer, from a driver
// folder where it cannot be found beside the module.
#include "driver/ui/panel/pages/overlay_dialog.h"

#include "driver/emfplay/overlay_file.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/emf/emf.h"
#include "platform/mfc/msgbox.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::panel {

namespace {

namespace fs = std::filesystem;

// The name label and edit belong to make mode; the options group, page and layer controls belong
// to print mode. updateControls shows one set and hides the other.
constexpr int kPrintRadio = 412, kMakeRadio = 413, kFileList = 415, kDeleteButton = 416,
              kNameLabel = 417, kNameEdit = 418, kOptionsGroup = 419, kPageLabel = 420,
              kPageCombo = 421, kLayerLabel = 422, kLayerCombo = 423, kPreviewItem = 424;
// If both bits are set, make wins: updateControls tests it first, and the print tests elsewhere
// also ask that kMake is clear.
constexpr std::uint32_t kMake = 1, kPrint = 2;
// DrawPreview posts this to the dialog so that the message box opens from the message queue and
// not in the middle of a paint.
constexpr UINT kReportBroken = WM_APP + 45;
// Overlay files are pictures of one page: anything larger is not one.
constexpr std::uintmax_t kOverlayFileLimit = 64u << 20;

// The third number runs 0, 2, 1, 3, 4, so a row's position cannot stand in for it. The handlers
// read the selected entry's data and not its index.
const COMBOTABLEENTRY kOverlayPages[] = {
    {5400, 0, 0, 0}, {5401, 0, 2, 0}, {5402, 0, 1, 0}, {5403, 0, 3, 0}, {5404, 0, 4, 0}};
const COMBOTABLEENTRY kOverlayLayers[] = {{5405, 0, 0, 0}, {5406, 0, 1, 0}};

// The length test comes first, so the subtraction cannot wrap and a bare ".POL" does not count as
// a named file. "a.pol" passes: five characters, and the case of the extension is ignored.
bool hasPolExtension(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".POL") == 0;
}

// Reads the header in one piece, so a file shorter than the header fails here. The signature is
// compared as four raw bytes without a terminator. On false the header may already be partly or
// wholly filled, so callers must not use it.
bool readOverlayHeader(const std::string& path, emfplay::OverlayHeader& header) {
    std::ifstream in(path, std::ios::binary);
    return in && in.read(reinterpret_cast<char*>(&header), sizeof header) &&
           std::memcmp(header.signature, "WKTD", 4) == 0 &&
           header.dwVersion == emfplay::kOverlayVersion;
}

// The length is bounded by the field, so 64 characters without a terminator still give a valid
// string and nothing past the array is read.
std::string overlayField(const char (&field)[64]) {
    return std::string(field, strnlen(field, sizeof field));
}

// The whole field is cleared first, so no tail of a longer earlier name is left behind the new
// one. The text arrives as a separate string and is not touched by the clearing.
void storeOverlayField(char (&field)[64], const std::string& text) {
    std::memset(field, 0, sizeof field);
    base::copyTruncatedUtf8(field, sizeof field, text);
}

// The metafile layer's calls, null when it cannot be loaded.
struct MetafileCalls {
    // decltype needs just the declared types, so the calls keep their checked signatures while
    // this module takes no link-time reference to the functions.
    decltype(&::SetEnhMetaFileBits) fromBits = nullptr;
    decltype(&::PlayEnhMetaFile) play = nullptr;
    decltype(&::DeleteEnhMetaFile) release = nullptr;
};

// Loads the layer on the first call and keeps the answer for the life of the process, a failed
// load included. The library is not freed here, because the stored pointers lead into it.
const MetafileCalls& metafileCalls() {
    static const MetafileCalls calls = [] {
        MetafileCalls c;
        if (HMODULE layer = ::LoadLibrary("liborvia_emf.so")) {
            // The functions are looked up by their C++ symbol names, which encode the parameter
            // types. Changing a signature in the layer changes its symbol, so these strings must
            // be changed with it.
            c.fromBits =
                orvia::base::procAs<decltype(c.fromBits)>(layer, "_Z18SetEnhMetaFileBitsjPKh");
            c.play = orvia::base::procAs<decltype(c.play)>(
                layer, "_Z15PlayEnhMetaFileP5HDC__P14HENHMETAFILE__PK4RECT");
            c.release = orvia::base::procAs<decltype(c.release)>(
                layer, "_Z17DeleteEnhMetaFileP14HENHMETAFILE__");
        }
        return c;
    }();
    return calls;
}

} // namespace

// The names come in directory order, which is unspecified. A missing or unreadable folder gives an
// empty list.
std::vector<std::string> ListOverlayFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The constructor and the increment both report through the error code instead of throwing,
    // and an error ends the loop with the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        // The name without its extension has to fit a 64-byte field with its terminator: 63 bytes
        // before ".POL" are accepted, 64 are skipped.
        if (!hasPolExtension(file) || file.size() - 4 >= 64) {
            continue;
        }
        emfplay::OverlayHeader header{};
        if (readOverlayHeader(it->path().string(), header)) {
            names.push_back(file.substr(0, file.size() - 4));
        }
    }
    return names;
}

BEGIN_MESSAGE_MAP(COverlayPreview, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void COverlayPreview::Attach(COverlay* dialog) {
    // The dialog is borrowed, not owned. The static must already be subclassed when this runs,
    // since its window handle is used on the next line.
    m_dialog = dialog;
    PaintThroughWmPaint(m_hWnd);
}

void COverlayPreview::OnPaint() {
    // Constructed before any test, because it validates the update region. Without it an
    // unattached or empty preview would be sent WM_PAINT again and again.
    CPaintDC paint(this);
    RECT item{};
    GetClientRect(&item);
    if (m_dialog && item.right > 0 && item.bottom > 0) {
        m_dialog->DrawPreview(paint.m_hDC, item);
    }
}

BEGIN_MESSAGE_MAP(COverlay, CLocalDlg)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(23, OnHelpButton)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_BN_CLICKED(kDeleteButton, OnDelete)
ON_BN_CLICKED(kMakeRadio, OnMakeMode)
ON_BN_CLICKED(kPrintRadio, OnPrintMode)
ON_LBN_SELCHANGE(kFileList, OnFileSelChange)
ON_EN_CHANGE(kNameEdit, OnNameChange)
ON_EN_KILLFOCUS(kNameEdit, OnNameKillFocus)
ON_CBN_SELCHANGE(kPageCombo, OnPagesChange)
ON_CBN_SELCHANGE(kLayerCombo, OnLayerChange)
ON_MESSAGE(kReportBroken, OnReportBroken)
END_MESSAGE_MAP()

COverlay::COverlay(UINT templateId, CWnd* parent)
    : CLocalDlg(templateId, parent,
                parent && dynamic_cast<CPropPage*>(parent) &&
                        static_cast<CPropPage*>(parent)->Session()
                    ? static_cast<CPropPage*>(parent)->Session()->resources
                    : nullptr) {}

// Callers append the name and ".POL" directly, so the returned folder has to end with a separator.
// Without a session it is empty.
std::string COverlay::folder() const {
    return m_session ? GetDriverUserFolder(&m_session->binding) : std::string();
}

std::string COverlay::text(UINT id) const {
    std::string t;
    m_localize->LoadString(id, t);
    return t;
}

// The order matters. The base call comes before the controls are subclassed, and the list and
// combos are filled before updateControls selects in them.
BOOL COverlay::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE,
                       ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
    m_list.SubclassDlgItem(kFileList, this);
    m_name.SubclassDlgItem(kNameEdit, this);
    m_pageCombo.SubclassDlgItem(kPageCombo, this);
    m_layerCombo.SubclassDlgItem(kLayerCombo, this);
    m_preview.SubclassDlgItem(kPreviewItem, this);
    m_preview.Attach(this);
    // 63 leaves room for the terminator in the 64-byte name field. The limit applies to typing; a
    // name set by the program is cut by storeOverlayField instead.
    m_name.SendMessage(EM_LIMITTEXT, 63);
    fillOverlayList();
    HINSTANCE resources = m_session ? m_session->resources : nullptr;
    FillComboFromTable(resources, &m_pageCombo, kOverlayPages, int(std::size(kOverlayPages)));
    FillComboFromTable(resources, &m_layerCombo, kOverlayLayers, int(std::size(kOverlayLayers)));
    updateControls();
    // Done last, because updateControls enables controls and would undo an earlier disabling.
    if (m_session && IsReadOnlySession(*m_session)) {
        DisableChildWindows(1, 0x20, m_hWnd);
    }
    return TRUE;
}

// Refilling drops the selection; a following updateControls finds it again from m_printName.
void COverlay::fillOverlayList() {
    m_list.ResetContent();
    for (const std::string& name : ListOverlayFiles(folder())) {
        // The row is taken from AddString, since a sorted list may insert the name anywhere. The
        // data value 1 marks a row that stands for a file, which OnFileSelChange and OnDelete
        // test.
        const int at = m_list.AddString(name.c_str());
        m_list.SetItemData(at, 1);
    }
}

void COverlay::repaintPreview() {
    // No background erase is asked for, because DrawPreview fills the whole item itself; erasing
    // first would just add flicker.
    m_preview.Invalidate(FALSE);
}

// Brings the list selection and m_printName into agreement. A stored name that is in the list
// selects its row; a name that is not there is replaced by one from the list; with no name, print
// mode falls back to the first file.
void COverlay::syncSelection() {
    const int count = m_list.GetCount();
    const bool print = (m_flags & kPrint) && !(m_flags & kMake);
    // Selecting a row from code sends no LBN_SELCHANGE, so the handler is called directly. That
    // leads back here through updateControls, but by then a row is selected and the test fails,
    // which ends the recursion.
    const auto selectFirst = [&] {
        if (print && m_list.GetCurSel() < 0 && count > 0) {
            m_list.SetCurSel(0);
            OnFileSelChange();
        }
    };
    if (m_printName[0] == 0) {
        // In make mode an empty print name also removes the highlight, so the list does not
        // suggest a chosen file.
        if (!print) {
            m_list.SetCurSel(-1);
        }
        selectFirst();
        return;
    }
    int match = -1;
    for (int i = 0; i < count; ++i) {
        CString line;
        m_list.GetText(i, line);
        if (strcasecmp(static_cast<const char*>(line), m_printName) == 0) {
            match = i;
            break;
        }
    }
    if (match >= 0) {
        m_list.SetCurSel(match);
    } else if (count > 0) {
        // The stored file is no longer listed, so the name of the current row is taken. Without a
        // selection GetCurSel gives -1, which max turns into row 0.
        CString line;
        m_list.GetText(std::max(0, m_list.GetCurSel()), line);
        storeOverlayField(m_printName, static_cast<const char*>(line));
    }
    selectFirst();
}

// Sets the controls from the flags and fields, so handlers change the members first and then call
// this. With neither flag set, the two radio buttons are all it updates, apart from clearing the
// print name when the list is empty.
void COverlay::updateControls() {
    if (m_list.GetCount() == 0) {
        std::memset(m_printName, 0, sizeof m_printName);
    }
    const auto show = [this](int id, bool shown, bool enabled) {
        HWND c = ::GetDlgItem(m_hWnd, id);
        ::ShowWindow(c, shown ? SW_SHOW : SW_HIDE);
        ::EnableWindow(c, enabled ? TRUE : FALSE);
    };
    ::EnableWindow(::GetDlgItem(m_hWnd, kPrintRadio), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kMakeRadio), TRUE);
    CheckDlgButton(kPrintRadio, (m_flags & kPrint) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kMakeRadio, (m_flags & kMake) ? BST_CHECKED : BST_UNCHECKED);
    if (m_flags & kMake) {
        syncSelection();
        show(kNameLabel, true, true);
        show(kNameEdit, true, true);
        const std::string name = overlayField(m_makeName);
        char shown[256] = {};
        ::GetWindowText(m_name.m_hWnd, shown, int(sizeof shown));
        // Written when it differs, because setting the text moves the caret and can raise
        // EN_CHANGE, which would disturb someone typing.
        if (name != shown) {
            m_name.SetWindowText(name.c_str());
        }
        for (int id : {kOptionsGroup, kPageLabel, kLayerLabel, kPageCombo, kLayerCombo}) {
            show(id, false, false);
        }
        ::EnableWindow(::GetDlgItem(m_hWnd, kDeleteButton), m_list.GetCurSel() >= 0);
    } else if (m_flags & kPrint) {
        syncSelection();
        show(kNameLabel, false, false);
        show(kNameEdit, false, false);
        // Read after syncSelection, which may have just selected a row. Without a selected file
        // the print options stay visible but disabled.
        const bool selected = m_list.GetCurSel() >= 0;
        for (int id : {kOptionsGroup, kPageLabel, kLayerLabel, kPageCombo, kLayerCombo}) {
            show(id, true, selected);
        }
        SelectComboByData(&m_pageCombo, m_pages);
        SelectComboByData(&m_layerCombo, m_layer);
        ::EnableWindow(::GetDlgItem(m_hWnd, kDeleteButton), selected);
    }
}

void COverlay::OnFileSelChange() {
    const int line = m_list.GetCurSel();
    CString name;
    if (line >= 0) {
        m_list.GetText(line, name);
    }
    if (line >= 0 && m_list.GetItemData(line) != 0) {
        // Arms one error message for this selection; DrawPreview disarms it when it posts the
        // message.
        m_reportBroken = 1;
        storeOverlayField(m_printName, static_cast<const char*>(name));
    } else {
        std::memset(m_printName, 0, sizeof m_printName);
    }
    // The chosen name is offered for make mode too, so picking an existing file fills the name
    // edit. With no row selected the string is empty and clears the field.
    storeOverlayField(m_makeName, static_cast<const char*>(name));
    updateControls();
    repaintPreview();
}

void COverlay::OnMakeMode() {
    // The names are cleared when make mode is entered. Clicking the radio button again while it is
    // already on keeps what was typed.
    if (!(m_flags & kMake)) {
        std::memset(m_makeName, 0, sizeof m_makeName);
        std::memset(m_printName, 0, sizeof m_printName);
    }
    m_flags = (m_flags & ~kPrint) | kMake;
    updateControls();
    repaintPreview();
}

void COverlay::OnPrintMode() {
    // The print name is left as it is. If make mode had emptied it, syncSelection picks the first
    // file of the list.
    m_flags = (m_flags & ~kMake) | kPrint;
    updateControls();
    repaintPreview();
}

// Stores the text at each change but does not write it back, since that would move the caret
// during typing. OnNameKillFocus shows the stored form later.
void COverlay::OnNameChange() {
    char typed[256] = {};
    ::GetWindowText(m_name.m_hWnd, typed, int(sizeof typed));
    storeOverlayField(m_makeName, typed);
}

void COverlay::OnNameKillFocus() {
    char typed[256] = {};
    ::GetWindowText(m_name.m_hWnd, typed, int(sizeof typed));
    // Shows what the stored name kept of the typed one.
    if (overlayField(m_makeName) != typed) {
        m_name.SetWindowText(overlayField(m_makeName).c_str());
    }
}

void COverlay::OnPagesChange() {
    // The stored value is the entry's data, and updateControls selects the combo entry by that
    // same value.
    m_pages = std::uint16_t(GetComboSelData(&m_pageCombo));
    updateControls();
}

void COverlay::OnLayerChange() {
    m_layer = std::uint16_t(GetComboSelData(&m_layerCombo));
    updateControls();
}

void COverlay::OnDelete() {
    const int line = m_list.GetCurSel();
    // Requires a selected row that stands for a file; otherwise nothing is asked or deleted.
    if (line < 0 || m_list.GetItemData(line) == 0 || m_list.GetCount() == 0) {
        return;
    }
    std::string question = text(5412);
    // The name is put in by search and replace and not by a format call, so a percent sign in it
    // stays plain text.
    if (const auto at = question.find("%s"); at != std::string::npos) {
        question.replace(at, 2, overlayField(m_printName));
    }
    if (::MessageBox(m_hWnd, question.c_str(), text(5411).c_str(),
                     MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    // Only a name the list shows, which is a bare file name of the folder.
    const std::string name = overlayField(m_printName);
    // With an error code, remove returns false instead of throwing. If the file is missing or
    // cannot be deleted, the list and the chosen name stay unchanged.
    std::error_code error;
    if (name.empty() || name.find('/') != std::string::npos ||
        !fs::remove(folder() + name + ".POL", error)) {
        return;
    }
    fillOverlayList();
    // Stays empty when the last file was deleted, and storing it then clears the print name.
    // Otherwise the first remaining file becomes the chosen one and updateControls highlights it.
    CString first;
    if (m_list.GetCount() > 0) {
        m_list.GetText(0, first);
    }
    storeOverlayField(m_printName, static_cast<const char*>(first));
    updateControls();
    repaintPreview();
}

void COverlay::OnOK() {
    // Print mode without a file means no overlay: flags of 2 with an empty name become 0, and the
    // dialog still closes.
    if ((m_flags & kPrint) && !(m_flags & kMake) && m_printName[0] == 0) {
        m_flags &= ~kPrint;
    }
    // Each early return skips the base OnOK, so the dialog stays open with the focus in the name
    // edit.
    if (m_flags & kMake) {
        const std::string name = overlayField(m_makeName);
        if (name.empty()) {
            ::MessageBox(m_hWnd, text(5414).c_str(), text(5415).c_str(),
                         MB_OK | MB_ICONEXCLAMATION);
            m_name.SetFocus();
            return;
        }
        if (CheckFileNameChars(name)) {
            std::string message = text(5413);
            if (const auto at = message.find("%s"); at != std::string::npos) {
                message.replace(at, 2, text(4000));
            }
            ::MessageBox(m_hWnd, message.c_str(), text(5415).c_str(), MB_OK | MB_ICONEXCLAMATION);
            m_name.SetFocus();
            // Selects the whole name, so the next key typed replaces it.
            m_name.SendMessage(EM_SETSEL, 0, -1);
            m_name.SendMessage(EM_SCROLLCARET);
            return;
        }
    }
    CLocalDlg::OnOK();
}

// Centres the page in the largest square of the item, scaled so that the largest paper takes at
// most 80 percent of the side. For a 100 by 100 item, limits of 2970 by 4318 and a 2100 by 2970
// portrait page, the scale is min(26, 18) = 18, the half sizes are 18 and 26, and the result is
// 32, 24, 68, 76.
RECT COverlay::PreviewPageRect(const RECT& item, int maxWidth, int maxLength, int width, int length,
                               bool portrait) {
    const int side = std::min(item.right - item.left, item.bottom - item.top);
    const int squareLeft = item.left + (item.right - item.left - side) / 2;
    const int squareTop = item.top + (item.bottom - item.top - side) / 2;
    if (!portrait) {
        // The page and its limits turn together. The same example in landscape gives 24, 32, 76,
        // 68, at the same scale.
        std::swap(maxWidth, maxLength);
        std::swap(width, length);
    }
    // Keeps the divisions below from dividing by zero. The empty rectangle makes DrawPreview skip
    // playing the file.
    if (maxWidth <= 0 || maxLength <= 0 || side <= 0) {
        return RECT{};
    }
    const long scale = std::min(long(side) * 800 / maxWidth, long(side) * 800 / maxLength);
    const int halfWidth = int(scale * width / 1000 / 2),
              halfHeight = int(scale * length / 1000 / 2);
    const int cx = squareLeft + side / 2, cy = squareTop + side / 2;
    return RECT{cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight};
}

// Checks the file, works out the page rectangle, plays the picture into a bitmap and copies it to
// the screen. A failure in the file or the layer ends at the placeholder. Without a chosen name or
// a session the plain background counts as success.
bool COverlay::DrawPreview(HDC dc, const RECT& item) {
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &item, face);
    ::DeleteObject(face);
    const std::string name = overlayField(m_printName);
    if (name.empty() || !m_session) {
        return true;
    }
    bool played = false;
    const std::string path = folder() + name + ".POL";
    std::error_code error;
    const std::uintmax_t fileSize = fs::file_size(path, error);
    emfplay::OverlayHeader header{};
    // The order of the tests matters. A header that was read shows the file is at least that long,
    // so the subtraction cannot wrap, and the size limit then bounds the buffer allocated from
    // dwDataSize.
    if (!error && fileSize <= kOverlayFileLimit && readOverlayHeader(path, header) &&
        header.dwDataSize <= fileSize - sizeof header) {
        const SpecBinding* b = &m_session->binding;
        std::uint16_t width = header.wPaperWidth, length = header.wPaperLength;
        const int paper = std::int16_t(header.wPaperSize);
        // Codes from 456 up with both sizes set use the header's own dimensions. Other nonzero
        // codes are looked up for the model, and code 0 keeps the header's values.
        const bool userSized = paper >= 456 && width != 0 && length != 0;
        if (paper != 0 && !userSized) {
            GetPaperSizeDimensions(b, paper, &width, &length);
        }
        std::uint16_t maxWidth = 2970, maxLength = 4318;
        GetPrintableLimits(b, &maxWidth, &maxLength, false);
        // A page beyond the first limits is measured against the second set and clamped to it, so
        // it cannot outgrow the scale computed from those limits.
        if (width > maxWidth || length > maxLength) {
            GetPrintableLimits(b, &maxWidth, &maxLength, true);
            width = std::min(width, maxWidth);
            length = std::min(length, maxLength);
        }
        const RECT page = PreviewPageRect(item, maxWidth, maxLength, width, length,
                                          std::int16_t(header.wOrientation) == 1);
        const int pw = page.right - page.left, ph = page.bottom - page.top;
        std::vector<BYTE> bits(header.dwDataSize);
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(sizeof header));
        if (pw > 0 && ph > 0 && !bits.empty() &&
            in.read(reinterpret_cast<char*>(bits.data()), std::streamsize(bits.size()))) {
            const MetafileCalls& layer = metafileCalls();
            // All three calls must be there before a metafile is created, because one without the
            // release call could not be freed.
            HENHMETAFILE emf = layer.fromBits && layer.play && layer.release
                                   ? layer.fromBits(UINT(bits.size()), bits.data())
                                   : nullptr;
            HDC memory = ::CreateCompatibleDC(dc);
            // Made from the target dc and not from the memory one: a new memory dc holds a
            // monochrome bitmap, and the picture would lose its colours.
            HBITMAP image = ::CreateCompatibleBitmap(dc, pw, ph);
            HGDIOBJ old = ::SelectObject(memory, image);
            const RECT whole{0, 0, pw, ph};
            HBRUSH window = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
            ::FillRect(memory, &whole, window);
            ::DeleteObject(window);
            // The frame is drawn before the file is played, so the picture lies over it.
            HPEN border = ::CreatePen(PS_SOLID, 2, RGB(0, 0, 160));
            HGDIOBJ oldPen = ::SelectObject(memory, border);
            HGDIOBJ oldBrush = ::SelectObject(memory, ::GetStockObject(HOLLOW_BRUSH));
            ::Rectangle(memory, 0, 0, pw, ph);
            ::SelectObject(memory, oldBrush);
            ::SelectObject(memory, oldPen);
            ::DeleteObject(border);
            // Playing goes off screen, so a file that fails halfway leaves the item background
            // intact for the placeholder.
            played = emf && layer.play(memory, emf, &whole);
            if (played) {
                ::BitBlt(dc, page.left, page.top, pw, ph, memory, 0, 0, SRCCOPY);
            }
            ::SelectObject(memory, old);
            ::DeleteObject(image);
            ::DeleteDC(memory);
            if (emf) {
                layer.release(emf);
            }
        }
    }
    if (played) {
        return true;
    }
    if (HBITMAP placeholder = ::LoadBitmap(m_session->resources, MAKEINTRESOURCE(2680))) {
        BITMAP info{};
        ::GetObject(placeholder, sizeof info, &info);
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, placeholder);
        ::BitBlt(dc, (item.left + item.right - info.bmWidth) / 2,
                 (item.top + item.bottom - info.bmHeight) / 2, info.bmWidth, info.bmHeight, memory,
                 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        ::DeleteObject(placeholder);
    }
    // Cleared before the message is posted: the box can uncover the preview and cause another
    // failed paint, which must not post a second one.
    if (m_reportBroken) {
        // Told once per selection, after the paint rather than inside it.
        m_reportBroken = 0;
        ::PostMessage(m_hWnd, kReportBroken, 0, 0);
    }
    return false;
}

LRESULT COverlay::OnReportBroken(WPARAM, LPARAM) {
    ::MessageBox(m_hWnd, text(5416).c_str(), text(5411).c_str(), MB_OK | MB_ICONSTOP);
    return 0;
}

void COverlay::OnHelpButton() {
    // Having neither mode set opens the same topic as make mode.
    const bool print = (m_flags & kPrint) && !(m_flags & kMake);
    if (m_session) {
        ShowHelpTopic(nullptr, m_session->helpFile, 1, HelpIdOf(print ? 400 : 401));
    }
}

// F1 over a control: its own topic.
LRESULT COverlay::OnHelpMessage(WPARAM, LPARAM lParam) {
    return m_session ? ShowRequestedHelp(lParam, m_session->helpFile, m_session->resources) : TRUE;
}

HBRUSH COverlay::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // A null brush means the control is not a read-only edit, and the base class chooses the
    // colours.
    if (HBRUSH face = ReadOnlyEditColour(dc, control)) {
        return face;
    }
    return CLocalDlg::OnCtlColor(dc, control, kind);
}

} // namespace orvia::panel
