// The Font dialog and the Edit Substitution Table dialog.
#include "driver/ui/panel/pages/font_dialogs.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"
#include "platform/gdi/gdi.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace orvia::panel {

namespace {

constexpr std::uint16_t kFontFeature = 36;
constexpr UINT kDontSubstitute = 5200;

// Without a value list nothing counts as prohibited.
bool fontsProhibited(const UISESSION& s) {
    return s.list && s.list->IsValueProhibited(kFontFeature, 1);
}

void fontEnable(const CWnd* dialog, int id, bool on) {
    ::EnableWindow(::GetDlgItem(dialog->m_hWnd, id), on ? TRUE : FALSE);
}

void fontCheck(const CWnd* dialog, int id, bool on) {
    ::SendMessage(::GetDlgItem(dialog->m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED,
                  0);
}

bool fontChecked(const CWnd* dialog, int id) {
    return ::SendMessage(::GetDlgItem(dialog->m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The field may lack a terminator when it is full, so the scan stops at its size.
std::string fixedName(const BYTE* text, std::size_t size) {
    const char* s = reinterpret_cast<const char*>(text);
    return std::string(s, strnlen(s, size));
}

// What one enumeration collects.
struct FontEnumRun {
    std::string match; // the face (or full) name wanted; empty: every family
    bool byFullName = false;
    // The set filters out faces already seen, while familyNames keeps them in the order of
    // enumeration, each with the first full name reported for it.
    std::set<std::string> families;
    std::vector<std::pair<std::string, std::string>> familyNames; // face, full name
    FontTable fonts;
};

// Works in two ways: with an empty match it gathers the distinct family names, otherwise it adds a
// record for each font whose face or full name equals the match, ignoring case. It returns 1 on
// every path because 0 would end the enumeration.
int collectFont(const LOGFONT* logFont, const TEXTMETRIC*, DWORD type, LPARAM param) {
    auto* run = reinterpret_cast<FontEnumRun*>(param);
    if (!(type & TRUETYPE_FONTTYPE)) {
        return 1;
    }
    // For a TrueType font the LOGFONT is the first member of an ENUMLOGFONTEX, which is where the
    // full name comes from.
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEX*>(logFont);
    const std::string face(logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE));
    const std::string full = fixedName(elf->elfFullName, sizeof elf->elfFullName);
    if (run->match.empty()) {
        if (run->families.insert(face).second) {
            run->familyNames.emplace_back(face, full);
        }
        return 1;
    }
    const std::string& compared = run->byFullName ? full : face;
    if (strcasecmp(compared.c_str(), run->match.c_str()) != 0) {
        return 1;
    }
    FONTRECORD r = MakeFontRecord(full, {});
    r.weight = std::uint32_t(logFont->lfWeight);
    r.italic = logFont->lfItalic;
    r.underline = logFont->lfUnderline;
    r.strikeOut = logFont->lfStrikeOut;
    r.charSet = logFont->lfCharSet;
    // The flag is set per record: a face reported with the ANSI and Greek character sets gives two
    // records, and the ANSI one alone can be substituted.
    if (logFont->lfCharSet == ANSI_CHARSET || logFont->lfCharSet == SYMBOL_CHARSET) {
        r.flags |= kFontSubstitutable;
    }
    run->fonts.push_back(r);
    return 1;
}

// DEFAULT_CHARSET asks for fonts of all character sets, and an empty face for all families. The
// call returns after the last callback, so run may live on the caller's stack.
void enumerateFonts(HDC dc, const std::string& face, FontEnumRun& run) {
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    base::copyTruncatedUtf8(lf.lfFaceName, sizeof lf.lfFaceName, face);
    EnumFontFamiliesEx(dc, &lf, collectFont, reinterpret_cast<LPARAM>(&run), 0);
}

} // namespace

std::uint16_t ChooseFontFlags(std::uint16_t flags, int control, bool checked) {
    unsigned f = flags;
    switch (control) {
    case 362:   // bitmap
    case 363: { // outline
        // Clearing one button means choosing the other: 363 unchecked gives false == false, thus
        // bitmap. With flags 0x5 and 362 checked, adding 0x2 and removing 0x1 gives 0x6, and
        // dropping 0x4 leaves 0x2.
        const bool bitmap = (control == 362) == checked;
        f = (f | (bitmap ? kFontBitmap : kFontOutline)) &
            ~unsigned(bitmap ? kFontOutline : kFontBitmap);
        f &= ~unsigned(kFontChoiceClears);
        break;
    }
    case 364:
        // The bit is stored the other way round: a ticked box clears it.
        f = checked ? f & ~unsigned(kFontNoDeviceFonts) : f | kFontNoDeviceFonts;
        break;
    default:
        break;
    }
    return std::uint16_t(f);
}

// Enumerates twice: first the families, then each family by its face to get a record for every
// character set reported.
FontTable ListInstalledTrueTypeFonts(HDC dc) {
    FontEnumRun families;
    enumerateFonts(dc, {}, families);
    FontTable fonts;
    for (const auto& [face, full] : families.familyNames) {
        FontEnumRun byFace;
        byFace.match = face;
        enumerateFonts(dc, face, byFace);
        // A face that matches nothing when asked for by name gets a second try under its full
        // name.
        if (byFace.fonts.empty() && !full.empty()) {
            FontEnumRun byFull;
            byFull.match = full;
            byFull.byFullName = true;
            enumerateFonts(dc, full, byFull);
            byFace.fonts = std::move(byFull.fonts);
        }
        fonts.insert(fonts.end(), byFace.fonts.begin(), byFace.fonts.end());
    }
    // The stable sort keeps records of the same name, such as one font's character sets, in the
    // order they were enumerated.
    std::stable_sort(fonts.begin(), fonts.end(), [](const FONTRECORD& a, const FONTRECORD& b) {
        return strcasecmp(FontName(a).c_str(), FontName(b).c_str()) < 0;
    });
    return fonts;
}

// ---- CFontDlg ----

BEGIN_MESSAGE_MAP(CFontDlg, CLocalDlg)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_WM_CONTEXTMENU()
ON_BN_CLICKED(23, OnHelpButton)
ON_BN_CLICKED(362, OnBitmapFont)
ON_BN_CLICKED(363, OnOutlineFont)
ON_BN_CLICKED(364, OnUseDeviceFonts)
ON_BN_CLICKED(365, OnSubstitutionTable)
END_MESSAGE_MAP()

CFontDlg::CFontDlg(UISESSION* session, CWnd* parent)
    : CLocalDlg(350, parent, session->resources), m_session(session) {}

BOOL CFontDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    const std::vector<std::uint8_t> download = ModelItem(&m_session->binding, 39, 0, 1);
    // An item shorter than four bytes leaves both kinds allowed, as the members start out. A value
    // of 1 allows outline and disables bitmap.
    if (download.size() >= 4) {
        const std::uint32_t bits = ItemDword(download);
        m_outlineAllowed = bits & 0x1;
        m_bitmapAllowed = bits & 0x2;
    }
    // The table belongs to the user's own defaults, not to one application's document.
    m_substitutionOffered = (m_session->mode & 0x40) != 0;
    ::ShowWindow(::GetDlgItem(m_hWnd, 365), m_substitutionOffered ? SW_SHOW : SW_HIDE);
    updateControls();
    // Comes after updateControls, which sets the enabled state of its controls and would undo an
    // earlier disabling.
    DisableChildWindows(int(m_session->kind), m_session->mode, m_hWnd);
    return TRUE;
}

// Sets the controls from m_flags and the model's limits. Outline is shown whenever the bitmap bit
// is clear, so flags 0 also appear as outline. The table button needs the offer, permission and
// device fonts in use.
void CFontDlg::updateControls() {
    const bool bitmap = m_flags & kFontBitmap;
    fontCheck(this, 362, bitmap);
    fontCheck(this, 363, !bitmap);
    const bool allowed = !fontsProhibited(*m_session);
    fontEnable(this, 363, m_outlineAllowed && allowed);
    fontEnable(this, 362, m_bitmapAllowed && allowed);
    const bool deviceFonts = !(m_flags & kFontNoDeviceFonts);
    fontCheck(this, 364, deviceFonts);
    fontEnable(this, 364, allowed);
    fontEnable(this, 365, m_substitutionOffered && allowed && deviceFonts);
}

// Like the two handlers below, reads the button's new state into m_flags and then lets
// updateControls set the controls from it, which keeps the two download buttons opposite.
void CFontDlg::OnBitmapFont() {
    m_flags = ChooseFontFlags(m_flags, 362, fontChecked(this, 362));
    updateControls();
}

void CFontDlg::OnOutlineFont() {
    m_flags = ChooseFontFlags(m_flags, 363, fontChecked(this, 363));
    updateControls();
}

void CFontDlg::OnUseDeviceFonts() {
    m_flags = ChooseFontFlags(m_flags, 364, fontChecked(this, 364));
    updateControls();
}

void CFontDlg::OnSubstitutionTable() {
    // The table dialog keeps its own file; its answer changes nothing here.
    CFontSubDlg table(m_session, this);
    table.DoModal();
    updateControls();
}

void CFontDlg::OnHelpButton() {
    ShowHelpTopic(m_hWnd, m_session->helpFile, 1, HelpIdOf(350));
}

LRESULT CFontDlg::OnHelpMessage(WPARAM, LPARAM lParam) {
    return ShowRequestedHelp(lParam, m_session->helpFile, m_session->resources);
}

void CFontDlg::OnContextMenu(CWnd* window, CPoint point) {
    if (window) {
        ShowControlHelp(window->m_hWnd, m_session->helpFile, kHelpContextMenu,
                        POINT{point.x, point.y}, m_session->resources);
    }
}

// ---- CFontSubDlg ----

BEGIN_MESSAGE_MAP(CFontSubDlg, CLocalDlg)
ON_BN_CLICKED(369, OnRestoreDefault)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_BN_CLICKED(23, OnHelpButton)
ON_LBN_SELCHANGE(367, OnListSelChange)
ON_CBN_SELCHANGE(368, OnSubstituteChange)
END_MESSAGE_MAP()

CFontSubDlg::CFontSubDlg(UISESSION* session, CWnd* parent)
    : CLocalDlg(366, parent, session->resources), m_session(session) {}

BOOL CFontSubDlg::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    // Takes the question mark button off the title bar.
    const LONG_PTR ex = ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_CONTEXTHELP));

    // The substitute's column starts under its header.
    const int stop = TabStopBetween(m_hWnd, 371, 372);
    SetListTabStops(::GetDlgItem(m_hWnd, 367), &stop, 1);
    m_localize->LoadString(kDontSubstitute, m_dontSubstitute);
    m_deviceFonts = ReadDeviceFonts(&m_session->binding);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(368));
    combo->ResetContent();
    // The entry for no substitute must stay at index 0: syncCombo falls back on that index and
    // begins its search at 1.
    combo->SetItemData(combo->AddString(m_dontSubstitute.c_str()), 0);
    for (const FONTRECORD& d : m_deviceFonts) {
        const int at = combo->AddString(FontName(d).c_str());
        if (at >= 0) {
            combo->SetItemData(at, d.position);
        }
    }

    HDC dc = ::GetDC(m_hWnd);
    m_installed = ListInstalledTrueTypeFonts(dc);
    ::ReleaseDC(m_hWnd, dc);
    m_path = FontMapPath(&m_session->binding);

    // m_installed stays as enumerated, so that Restore Default can begin from it again. The
    // working copy gets the default substitutes first and the saved map after them, so the user's
    // choices are laid over the defaults.
    m_edited = m_installed;
    ApplyDefaultSubstitution(m_edited, m_deviceFonts);
    const FontMapFile file = ReadFontMapFile(m_path);
    // Kept even when the file is not applicable, because OnOK hands these records on when it
    // writes.
    m_fileRecords = file.records;
    if (file.applicable) {
        ApplyFontMap(m_edited, m_fileRecords);
    }
    NormalizeFontTable(m_edited);
    fillList();
    syncCombo();
    return TRUE;
}

// Rebuilds the list from m_edited with drawing switched off, then selects the remembered line
// again. Callers run syncCombo afterwards to bring the combo into line.
void CFontSubDlg::fillList() {
    auto* list = static_cast<CListBox*>(GetDlgItem(367));
    list->SendMessage(WM_SETREDRAW, FALSE);
    list->ResetContent();
    for (const FONTRECORD& r : m_edited) {
        const std::string name = FontName(r);
        // Records without a name get no line, so a list index need not equal a table index. That
        // is why each line carries the record's position as its data.
        if (name.empty()) {
            continue;
        }
        const std::string substitute = FontSubstitute(r);
        const std::string line = name + "\t" + (substitute.empty() ? m_dontSubstitute : substitute);
        const int at = list->AddString(line.c_str());
        if (at >= 0) {
            list->SetItemData(at, r.position);
        }
    }
    // The remembered line is held within the list: selection 4 with three lines becomes 2, and an
    // empty list gives -1, which selects nothing.
    list->SetCurSel(std::min(m_selection, list->GetCount() - 1));
    list->SendMessage(WM_SETREDRAW, TRUE);
}

// Finds the record by the position stored with the selected line, or returns null without a
// selection. The pointer leads into m_edited and must not be kept once that table is replaced.
FONTRECORD* CFontSubDlg::currentRecord() {
    auto* list = static_cast<CListBox*>(GetDlgItem(367));
    const int at = list->GetCurSel();
    if (at < 0) {
        return nullptr;
    }
    const auto position = std::uint32_t(list->GetItemData(at));
    for (FONTRECORD& r : m_edited) {
        if (r.position == position) {
            return &r;
        }
    }
    return nullptr;
}

// Shows the selected record's substitute in the combo and enables it for substitutable records.
// Without a record the combo is disabled and shows entry 0.
void CFontSubDlg::syncCombo() {
    auto* list = static_cast<CListBox*>(GetDlgItem(367));
    auto* combo = static_cast<CComboBox*>(GetDlgItem(368));
    const FONTRECORD* r = currentRecord();
    const bool substitutable = r && (r->flags & kFontSubstitutable);
    fontEnable(this, 373, substitutable);
    fontEnable(this, 368, substitutable);
    int chosen = 0;
    if (r) {
        const std::string substitute = FontSubstitute(*r);
        for (int i = 1; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            // The comparison respects case. A substitute that matches no device font in the combo
            // leaves entry 0 chosen, but the record keeps its name.
            if (substitute == static_cast<const char*>(text)) {
                chosen = i;
                break;
            }
        }
    }
    combo->SetCurSel(chosen);
    // Remembered for fillList, whose reset of the list loses the selection.
    if (list->GetCurSel() >= 0) {
        m_selection = list->GetCurSel();
    }
}

void CFontSubDlg::OnListSelChange() {
    syncCombo();
}

void CFontSubDlg::OnSubstituteChange() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(368));
    FONTRECORD* r = currentRecord();
    if (!r || combo->GetCurSel() < 0) {
        return;
    }
    CString text;
    combo->GetLBText(combo->GetCurSel(), text);
    const std::string chosen = static_cast<const char*>(text);
    // The entry for no substitute is stored as an empty string, not as its localized text;
    // fillList turns the empty string back into that text.
    SetFontSubstitute(*r, strcasecmp(chosen.c_str(), m_dontSubstitute.c_str()) == 0 ? std::string()
                                                                                    : chosen);
    fillList();
    syncCombo();
}

// Resets the tables in memory; the file changes only if the dialog is then closed with OK.
void CFontSubDlg::OnRestoreDefault() {
    m_edited = m_installed;
    ApplyDefaultSubstitution(m_edited, m_deviceFonts);
    NormalizeFontTable(m_edited);
    // The file's records are reset as well, since OnOK passes them to the writer together with
    // m_edited and they would still hold the old choices.
    for (FONTRECORD& f : m_fileRecords) {
        SetFontSubstitute(f, {});
    }
    ApplyDefaultSubstitution(m_fileRecords, m_deviceFonts);
    fillList();
    syncCombo();
}

void CFontSubDlg::OnOK() {
    // A failed write is not reported: the dialog closes all the same. The user's folder is made
    // first, so that a first choice is not lost for want of it.
    if (!m_edited.empty()) {
        CreateDirectoryPath(GetDriverUserFolder(&m_session->binding));
        // With an empty table this is skipped and the file stays as it was.
        WriteFontMapFile(m_path, FontMapRecordsToWrite(m_edited, m_fileRecords, m_deviceFonts,
                                                       m_dontSubstitute));
    }
    CLocalDlg::OnOK();
}

void CFontSubDlg::OnHelpButton() {
    ShowHelpTopic(m_hWnd, m_session->helpFile, 1, HelpIdOf(366));
}

LRESULT CFontSubDlg::OnHelpMessage(WPARAM, LPARAM lParam) {
    return ShowRequestedHelp(lParam, m_session->helpFile, m_session->resources);
}

} // namespace orvia::panel
