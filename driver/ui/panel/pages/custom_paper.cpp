// The Custom Paper list and editor.
#include "driver/ui/panel/pages/custom_paper.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/support_page.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"
#include "platform/mfc/msgbox.h"

#include <strings.h>

#include <cstring>
#include <utility>

namespace orvia::panel {

namespace {

// Runs two dialogs over the session's store of user papers: a list that adds, edits and deletes
// entries, and the editor it opens for one of them. The list loads the editor's public fields and,
// after IDOK, writes name, unit and size back to the store, saves it and refills its rows. The
// editor holds each size in both units, clamps it to the active limits and remembers the numbers
// its boxes show. Rows refer to entries by store index, so a changed store needs a refill.
constexpr UINT kPaperCaption = 6300;

std::string paperString(const CLocalize& localize, UINT id) {
    std::string text;
    localize.LoadString(id, text);
    return text;
}

std::string paperWindowText(HWND window) {
    char text[256] = {};
    ::GetWindowText(window, text, sizeof text);
    return text;
}

void paperEnable(HWND dialog, int id, bool on) {
    ::EnableWindow(::GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// The name may fill its whole array with no terminating zero, so the field's size bounds the
// length.
std::string entryName(const USERPAPERENTRY& e) {
    return std::string(e.name, strnlen(e.name, sizeof e.name));
}

LRESULT controlHelp(const UISESSION& s, LPARAM lParam) {
    return ShowRequestedHelp(lParam, s.helpFile, s.resources);
}

} // namespace

// ---- CCustomPaperEdit ----

BEGIN_MESSAGE_MAP(CCustomPaperEdit, CLocalDlg)
ON_BN_CLICKED(1020, OnLongPaper)
ON_BN_CLICKED(1022, OnInches)
ON_BN_CLICKED(1023, OnMillimeters)
ON_EN_CHANGE(1015, OnWidthChange)
ON_EN_CHANGE(1018, OnLengthChange)
ON_CONTROL(EN_KILLFOCUS, 1015, OnWidthKillFocus)
ON_CONTROL(EN_KILLFOCUS, 1018, OnLengthKillFocus)
ON_MESSAGE(WM_HELP, OnHelpMessage)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CCustomPaperEdit::CCustomPaperEdit(UISESSION* session, CWnd* parent)
    : CLocalDlg(1000, parent, session->resources), m_session(session),
      m_separator(UserDecimalSeparator()) {}

// The order matters: the separator must be set before a number is written or read back, and the
// long-paper state must be known before applyLimitSet picks the limits.
BOOL CCustomPaperEdit::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    m_nameEdit.SubclassDlgItem(1012, this);
    m_widthEdit.SubclassDlgItem(1015, this);
    m_lengthEdit.SubclassDlgItem(1018, this);
    m_widthEdit.separator = m_lengthEdit.separator = m_separator;
    m_width.separator = m_length.separator = m_separator;
    m_nameEdit.SetLimitText(31);
    // Room for four digits and the separator, as in 11.00 or 215.9.
    m_widthEdit.SetLimitText(UINT(m_separator.size() + 4));
    m_lengthEdit.SetLimitText(UINT(m_separator.size() + 4));

    HWND longBox = ::GetDlgItem(m_hWnd, 1020);
    if (m_hasLong) {
        // Judged on the size as opened; after applyLimitSet a long paper would already be cut down
        // to the normal maximum.
        m_longChecked = NeedsLongPaper(&m_session->binding, m_unit, m_width, m_length);
    } else {
        m_longChecked = false;
        ::ShowWindow(longBox, SW_HIDE);
        ::EnableWindow(longBox, FALSE);
    }
    ::SendMessage(longBox, BM_SETCHECK, m_longChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    updateLongCaption();
    applyLimitSet();
    CheckDlgButton(1022, m_unit ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(1023, m_unit ? BST_CHECKED : BST_UNCHECKED);

    m_nameEdit.SetWindowText(m_name.c_str());
    // An empty name means a new paper. This is settled once here, because OnOK overwrites m_name
    // with the typed text.
    m_new = m_name.empty();
    if (!m_new) {
        m_nameEdit.SetReadOnly(TRUE);
    }
    refresh(false);
    ::SetFocus(m_new ? m_nameEdit.m_hWnd : m_widthEdit.m_hWnd);
    return FALSE;
}

void CCustomPaperEdit::updateLongCaption() {
    // The normal range's longest paper, without trailing zeros, in the current unit.
    std::string number =
        m_unit ? FormatDecimals(paperString(*m_localize, 6314), {m_normal.maxLengthMm})
               : FormatDecimals(paperString(*m_localize, 6313), {m_normal.maxLengthIn});
    // Zeros go first, then a bare point: 14.00 becomes 14, while 355.6 stays. The format has to
    // print decimals, since a plain 100 would be cut to 1.
    while (!number.empty() && number.back() == '0') {
        number.pop_back();
    }
    if (!number.empty() && number.back() == '.') {
        number.pop_back();
    }
    number = base::utf16ToUtf8(LocalizeDecimalPoint(base::utf8ToUtf16(number), m_separator));
    const std::string caption =
        FormatResourceText(paperString(*m_localize, m_unit ? 6310 : 6309), {number});
    ::SetWindowText(::GetDlgItem(m_hWnd, 1020), caption.c_str());
}

// Switching the range can change the size at once, so the caller has to refresh the boxes
// afterwards.
void CCustomPaperEdit::applyLimitSet() {
    m_current = m_longChecked ? m_long : m_normal;
    clampLength();
    clampWidth();
}

void CCustomPaperEdit::clampWidth() {
    ClampToLimits(m_width, m_current.minWidthMm, m_current.maxWidthMm, m_current.minWidthIn,
                  m_current.maxWidthIn);
}

void CCustomPaperEdit::clampLength() {
    ClampToLimits(m_length, m_current.minLengthMm, m_current.maxLengthMm, m_current.minLengthIn,
                  m_current.maxLengthIn);
}

// The user's separator is turned back into a point before parsing: with a comma as separator, 21,5
// reads as 21.5.
double CCustomPaperEdit::shown(int id) const {
    return ParseDecimal(CanonicalizeDecimalPoint(
        base::utf8ToUtf16(paperWindowText(::GetDlgItem(m_hWnd, id))), m_separator));
}

// Writes sizes and allowed ranges in the current unit, then reads the boxes back. The numbers read
// back carry the boxes' rounding, and typed compares against them later. takeOver is set only on a
// unit switch.
void CCustomPaperEdit::refresh(bool takeOver) {
    const bool mm = m_unit != 0;
    // Writing to an edit box raises EN_CHANGE during the call; the flag keeps the change handlers
    // from taking it for typing.
    m_writing = true;
    m_width.UpdateEdit(&m_widthEdit, mm);
    m_length.UpdateEdit(&m_lengthEdit, mm);
    m_writing = false;
    m_shownWidth = shown(1015);
    m_shownLength = shown(1018);
    if (takeOver) {
        // The size in the new unit is what its box shows.
        for (auto [size, number] :
             {std::pair{&m_width, m_shownWidth}, std::pair{&m_length, m_shownLength}}) {
            // If 8.2677 in is displayed as 8.27, the size becomes 8.27, so the user gets the
            // number on show.
            if (size->GetValue(mm) != number) {
                if (mm) {
                    size->SetMillimeters(number, false);
                } else {
                    size->SetInches(number, false);
                }
            }
        }
    }
    const std::string range = paperString(*m_localize, mm ? 6307 : 6308);
    const auto text = [&](double low, double high) {
        return base::utf16ToUtf8(LocalizeDecimalPoint(
            base::utf8ToUtf16(FormatDecimals(range, {low, high})), m_separator));
    };
    ::SetWindowText(::GetDlgItem(m_hWnd, 1019),
                    (mm ? text(m_current.minLengthMm, m_current.maxLengthMm)
                        : text(m_current.minLengthIn, m_current.maxLengthIn))
                        .c_str());
    ::SetWindowText(::GetDlgItem(m_hWnd, 1016),
                    (mm ? text(m_current.minWidthMm, m_current.maxWidthMm)
                        : text(m_current.minWidthIn, m_current.maxWidthIn))
                        .c_str());
}

void CCustomPaperEdit::OnLongPaper() {
    m_longChecked = IsDlgButtonChecked(1020) == BST_CHECKED;
    applyLimitSet();
    refresh(false);
}

// The old unit's numbers are not converted here: each size already holds its inches, and
// refresh(true) rounds them to what the box shows.
void CCustomPaperEdit::OnInches() {
    m_unit = 0;
    updateLongCaption();
    refresh(true);
}

void CCustomPaperEdit::OnMillimeters() {
    m_unit = 1;
    updateLongCaption();
    refresh(true);
}

// Only notes that the user typed. Clamping waits until the box is left, since the 2 of a
// half-typed 210 could be pushed up to the minimum.
void CCustomPaperEdit::OnWidthChange() {
    if (!m_writing) {
        m_widthChanged = true;
    }
}

void CCustomPaperEdit::OnLengthChange() {
    if (!m_writing) {
        m_lengthChanged = true;
    }
}

void CCustomPaperEdit::OnWidthKillFocus() {
    typed(true);
}

void CCustomPaperEdit::OnLengthKillFocus() {
    typed(false);
}

// Takes over one box's number when it loses the focus or on OK. It does nothing unless the text
// changed and its number differs from the one last shown, so retyping the same value cannot
// disturb the stored size. A takeover rewrites both boxes, the other side from its last shown
// number.
void CCustomPaperEdit::typed(bool width) {
    bool& changed = width ? m_widthChanged : m_lengthChanged;
    if (!changed) {
        return;
    }
    changed = false;
    const double number = shown(width ? 1015 : 1018);
    if (number == (width ? m_shownWidth : m_shownLength)) {
        return;
    }
    setValues(width ? number : m_shownWidth, width ? m_shownLength : number);
}

// Out-of-range numbers are corrected without a message, and the boxes then show the result: with a
// maximum of 215.9 mm, 300 becomes 215.9.
void CCustomPaperEdit::setValues(double width, double length) {
    if (m_unit) {
        m_width.SetMillimeters(width, true);
        m_length.SetMillimeters(length, true);
    } else {
        m_width.SetInches(width, true);
        m_length.SetInches(length, true);
    }
    clampWidth();
    clampLength();
    refresh(false);
}

// Puts the focus on the box to correct, and selects the whole text if that is the name. The result
// is always true; leaving OnOK is up to the caller.
bool CCustomPaperEdit::refuse(UINT text, int focus, const std::string& argument) {
    const std::string message = FormatResourceText(paperString(*m_localize, text), {argument});
    ::MessageBox(m_hWnd, message.c_str(), paperString(*m_localize, kPaperCaption).c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
    HWND box = ::GetDlgItem(m_hWnd, focus);
    ::SetFocus(box);
    if (focus == 1012) {
        ::SendMessage(box, EM_SETSEL, 0, -1);
    }
    return true;
}

void CCustomPaperEdit::OnOK() {
    // A number typed but not yet taken over counts as entered.
    typed(true);
    // Normally only the box that still has the focus has something left to take over, for example
    // when Enter is pressed.
    typed(false);
    m_name = paperWindowText(m_nameEdit.m_hWnd);
    if (m_name.empty()) {
        refuse(6302, 1012);
        return;
    }
    // Case is ignored, so a built-in Letter also bars LETTER. The check runs for existing papers
    // too.
    for (const std::string& fixed : FixedPaperNames(&m_session->binding, m_session->resources)) {
        if (strcasecmp(fixed.c_str(), m_name.c_str()) == 0) {
            refuse(6311, 1012);
            return;
        }
    }
    // If the model gives no limits they are all 0, clamping takes every size to 0, and the paper
    // is refused here.
    if (shown(1015) <= 0) {
        refuse(6303, 1015);
        return;
    }
    if (shown(1018) <= 0) {
        refuse(6304, 1018);
        return;
    }
    // An edited paper skips the question, because it would find itself. On Yes the list overwrites
    // the entry of that name.
    if (m_new && m_users && m_users->FindByName(base::utf8ToUtf16(m_name))) {
        const std::string question = FormatResourceText(paperString(*m_localize, 6306), {m_name});
        if (::MessageBox(m_hWnd, question.c_str(), paperString(*m_localize, kPaperCaption).c_str(),
                         MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
            HWND box = m_nameEdit.m_hWnd;
            ::SetFocus(box);
            ::SendMessage(box, EM_SETSEL, 0, -1);
            return;
        }
    }
    if (CheckFileNameChars(m_name)) {
        refuse(6305, 1012, paperString(*m_localize, 4000));
        return;
    }
    CLocalDlg::OnOK();
}

LRESULT CCustomPaperEdit::OnHelpMessage(WPARAM, LPARAM lParam) {
    return controlHelp(*m_session, lParam);
}

void CCustomPaperEdit::OnContextMenu(CWnd* window, CPoint point) {
    if (window) {
        ShowControlHelp(window->m_hWnd, m_session->helpFile, kHelpContextMenu,
                        POINT{point.x, point.y}, m_session->resources);
    }
}

// ---- CCustomPaperlist ----

BEGIN_MESSAGE_MAP(CCustomPaperlist, CLocalDlg)
ON_BN_CLICKED(1063, OnNew)
ON_BN_CLICKED(1064, OnEdit)
ON_BN_CLICKED(1065, OnDelete)
ON_LBN_SELCHANGE(1062, OnSelChange)
ON_BN_CLICKED(23, OnHelpButton)
ON_MESSAGE(WM_HELP, OnHelpMessage)
END_MESSAGE_MAP()

CCustomPaperlist::CCustomPaperlist(UISESSION* session, CWnd* parent, std::uint16_t paperId)
    : CLocalDlg(1050, parent, session->resources), m_selectedId(paperId), m_session(session) {}

// The incoming m_selectedId must be looked up before OnSelChange, which overwrites it. fillList
// needs the separator, and enableNew needs the maximum.
BOOL CCustomPaperlist::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    const LONG_PTR ex = ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_CONTEXTHELP));
    m_listChanged = false;
    m_separator = UserDecimalSeparator();
    fillList();
    CUserPaper* users = m_session->users.get();
    if (const USERPAPERENTRY* e = users ? users->FindById(m_selectedId) : nullptr) {
        selectByName(entryName(*e));
    }
    ::SetFocus(::GetDlgItem(m_hWnd, 1062));
    OnSelChange();
    m_maximum = MaxUserPapers(&m_session->binding);
    enableNew();
    return FALSE;
}

// Refilling drops the selection. Callers select again and call OnSelChange themselves, as a
// selection set by the program sends no LBN_SELCHANGE.
void CCustomPaperlist::fillList() {
    auto* list = static_cast<CListBox*>(GetDlgItem(1062));
    list->ResetContent();
    const CUserPaper* users = m_session->users.get();
    if (!users) {
        return;
    }
    const std::string pattern = paperString(*m_localize, 6312);
    const std::string inch = paperString(*m_localize, 4003), mm = paperString(*m_localize, 4004);
    for (std::size_t i = 0; i < users->Count(); ++i) {
        const int at =
            list->AddString(PaperListLine(*users->At(i), pattern, inch, mm, m_separator).c_str());
        if (at >= 0) {
            // With the store index in the row, rows and entries need not be in the same order.
            list->SetItemData(at, DWORD_PTR(i));
        }
    }
}

// Selects the first row whose entry has exactly this name, case included. Without a match the
// selection stays as it was, which right after fillList means none.
void CCustomPaperlist::selectByName(const std::string& name) {
    auto* list = static_cast<CListBox*>(GetDlgItem(1062));
    const CUserPaper* users = m_session->users.get();
    for (int i = 0; users && i < list->GetCount(); ++i) {
        const USERPAPERENTRY* e = users->At(std::size_t(list->GetItemData(i)));
        if (e && entryName(*e) == name) {
            list->SetCurSel(i);
            return;
        }
    }
}

std::string CCustomPaperlist::lineText(int line) const {
    const auto* list = static_cast<const CListBox*>(GetDlgItem(1062));
    CString text;
    list->GetText(line, text);
    return static_cast<const char*>(text);
}

// With no entry selected the id becomes 0, and both Edit and Delete are disabled.
void CCustomPaperlist::OnSelChange() {
    auto* list = static_cast<CListBox*>(GetDlgItem(1062));
    m_selectedId = 0;
    const int at = list->GetCurSel();
    const USERPAPERENTRY* e = at >= 0 && m_session->users
                                  ? m_session->users->At(std::size_t(list->GetItemData(at)))
                                  : nullptr;
    paperEnable(m_hWnd, 1064, e != nullptr);
    paperEnable(m_hWnd, 1065, e != nullptr);
    if (e) {
        m_selectedId = e->paperId;
    }
}

// A missing store counts as full. With a maximum of 10, New is enabled at 9 papers and disabled at
// 10.
void CCustomPaperlist::enableNew() {
    const std::size_t count = m_session->users ? m_session->users->Count() : m_maximum;
    paperEnable(m_hWnd, 1063, count < m_maximum);
}

// A disabled button holding the focus would leave the keyboard without a target. Call this after
// the buttons are updated.
void CCustomPaperlist::focusOkWhenDisabled(int id) {
    if (!::IsWindowEnabled(::GetDlgItem(m_hWnd, id))) {
        ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
    }
}

// Works on a copy of the entry, so cancelling the editor leaves the store untouched.
void CCustomPaperlist::newOrEdit(bool isNew) {
    CUserPaper* users = m_session->users.get();
    auto* list = static_cast<CListBox*>(GetDlgItem(1062));
    if (!users) {
        return;
    }
    USERPAPERENTRY entry{};
    if (isNew) {
        entry = NewUserPaperEntry(&m_session->binding, m_session->working.priv.wUnits & 0x2);
    } else {
        const int at = list->GetCurSel();
        const USERPAPERENTRY* e = at >= 0 ? users->At(std::size_t(list->GetItemData(at))) : nullptr;
        if (!e) {
            focusOkWhenDisabled(1064);
            return;
        }
        entry = *e;
    }

    CCustomPaperEdit editor(m_session, this);
    // A new entry's name is empty, which puts the editor in its new-paper mode.
    editor.m_name = entryName(entry);
    editor.m_unit = entry.unit ? 1 : 0;
    // The entry stores tenths of a millimetre and hundredths of an inch: 2159 and 850 load as
    // 215.9 mm and 8.5 in. Each unit comes from its own field.
    editor.m_width.SetMillimeters(entry.widthMm10 / 10.0, false);
    editor.m_width.SetInches(entry.widthIn100 / 100.0, false);
    editor.m_length.SetMillimeters(entry.lengthMm10 / 10.0, false);
    editor.m_length.SetInches(entry.lengthIn100 / 100.0, false);
    ReadCustomPaperLimits(&m_session->binding, kNormalPaperLimits, editor.m_normal);
    editor.m_hasLong = ReadCustomPaperLimits(&m_session->binding, kLongPaperLimits, editor.m_long);
    editor.m_users = users;
    if (editor.DoModal() == IDOK) {
        USERPAPERENTRY* target = nullptr;
        if (isNew) {
            // A paper of that name (the user agreed to replace it) keeps its id.
            if (const USERPAPERENTRY* same = users->FindByName(base::utf8ToUtf16(editor.m_name))) {
                target = const_cast<USERPAPERENTRY*>(same);
            } else if (users->Add(&entry)) {
                // Relies on Add appending at the end. If Add fails, target stays null and nothing
                // is stored.
                target = users->At(users->Count() - 1);
            }
        } else {
            const int at = list->GetCurSel();
            target = at >= 0 ? users->At(std::size_t(list->GetItemData(at))) : nullptr;
        }
        if (target) {
            std::memset(target->name, 0, sizeof target->name);
            base::copyTruncatedUtf8(target->name, sizeof target->name, editor.m_name);
            target->unit = std::uint16_t(editor.m_unit);
            StoreEditedSize(*target, editor.m_unit, editor.m_width, editor.m_length);
            // Read back from the entry, because the copy may have been shortened and selectByName
            // compares stored names.
            const std::string name = entryName(*target);
            users->Save(); // a failed save is not reported; the list keeps the change
            fillList();
            selectByName(name);
            OnSelChange();
            m_listChanged = true;
        }
    }
    if (isNew) {
        enableNew();
        focusOkWhenDisabled(1063);
    } else {
        focusOkWhenDisabled(1064);
    }
}

void CCustomPaperlist::OnNew() {
    newOrEdit(true);
}

void CCustomPaperlist::OnEdit() {
    newOrEdit(false);
}

void CCustomPaperlist::OnDelete() {
    CUserPaper* users = m_session->users.get();
    auto* list = static_cast<CListBox*>(GetDlgItem(1062));
    const int line = list->GetCurSel();
    // SIZE_MAX stands for no selection and fails the range check below.
    const std::size_t position = line >= 0 ? std::size_t(list->GetItemData(line)) : SIZE_MAX;
    if (users && position < users->Count()) {
        const std::string question =
            FormatResourceText(paperString(*m_localize, 6301), {lineText(line)});
        if (::MessageBox(m_hWnd, question.c_str(), paperString(*m_localize, kPaperCaption).c_str(),
                         MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES) {
            // The line that takes the selection afterwards.
            std::string next;
            // Deleting the top row selects the one under it; deleting any other, say row 3,
            // selects row 0. If the only row goes, next stays empty.
            const int nextLine = line == 0 ? 1 : 0;
            if (nextLine < list->GetCount()) {
                if (const USERPAPERENTRY* e = users->At(std::size_t(list->GetItemData(nextLine)))) {
                    next = entryName(*e);
                }
            }
            // From here the rows' indices are out of date, so the next name was copied above and
            // the list is refilled below.
            users->RemoveAt(position);
            users->Save();
            // A tray loaded with the deleted paper is loaded with nothing known.
            if (m_session->formTray && m_session->formTray->ValidateUserPapers(users)) {
                // Reached only when the check against the shortened store returns true, so other
                // deletions leave the tray data and the publication alone.
                m_session->formTray->Save();
                UpdatePrinterPublication(m_session->printer);
            }
            fillList();
            selectByName(next);
            OnSelChange();
            m_listChanged = true;
        }
    }
    // Runs after a deletion too, which re-enables New if the store had been full.
    enableNew();
    focusOkWhenDisabled(1065);
}

void CCustomPaperlist::OnHelpButton() {
    ShowHelpTopic(m_hWnd, m_session->helpFile, 1, HelpIdOf(1050));
}

LRESULT CCustomPaperlist::OnHelpMessage(WPARAM, LPARAM lParam) {
    return controlHelp(*m_session, lParam);
}

} // namespace orvia::panel
