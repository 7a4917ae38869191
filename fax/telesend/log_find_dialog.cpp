// The find dialog's rows: which columns each offers, which input set shows, and the checks of
// Find.
#include "fax/telesend/log_find_dialog.h"

#include "fax/app/dial_choices.h"

#include "fax/telesend/telesend_app.h"
#include "platform/base/timing.h"
#include "platform/mfc/msgbox.h"

#include <charconv>

using namespace orvia::faxapp;

namespace {

// Runs the search dialog with its three condition rows, where the column chosen in a row decides
// which one of six input sets is visible. OnInitDialog loads the controls from m_set, the dialog's
// own copy of the conditions. Each column change then updates m_set.activeRows and the column
// lists of the other two rows. OnFind reads the controls back into m_set, checks the open rows and
// closes the dialog only if none is refused. Rows open in order: the second needs a column in the
// first, the third one in the second.
constexpr UINT kFindCaption = 12300, kFindTypeCondition = 12303, kFindChooseCondition = 12304,
               kTypeOrChooseCondition = 12305, kFindInvalidDate = 12306, kFindDateFormat = 12309;
// These are the values of FindColumn::kind. hideInputs counts from the first to the last of them,
// so they must stay without gaps, with text lowest and number highest.
constexpr int kFindKindText = 0, kFindKindChoice = 1, kFindKindTextList = 2, kFindKindDate = 3,
              kFindKindTime = 4, kFindKindNumber = 5;

// The dashes and colons between the edits belong to the sets, so they appear and vanish with them.
// Kind -1, a row without a column, gives an empty list and therefore shows nothing.
std::vector<int> findInputsOf(const CLogFindDialog::RowIds& r, int kind) {
    switch (kind) {
    case kFindKindText:
        return {r.text};
    case kFindKindChoice:
        return {r.choice};
    case kFindKindTextList:
        return {r.textList};
    case kFindKindDate:
        return {r.dateFrom, r.dateDash, r.dateTo};
    case kFindKindTime:
        return {r.hourFrom, r.colon1, r.minuteFrom, r.timeDash, r.hourTo, r.colon2, r.minuteTo};
    case kFindKindNumber:
        return {r.countFrom, r.countDash, r.countTo};
    default:
        return {};
    }
}

// Besides today's date as the user would type it, this delivers the order of day, month and year
// and the pattern. OnFind needs the first to read dates and the second to name the expected form
// in a refusal.
std::string findToday(DATEORDER* order, std::string* pattern) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return FormatDateForInput(
        LocalePictures{}, COleDateTime(now.wYear, now.wMonth, now.wDay, 0, 0, 0), order, pattern);
}

} // namespace

// The ids are tied to the message map below: the column lists 9023, 9025 and 9029 have their own
// entries there, and the count edits must lie within 9030 to 9037. An id changed here has to be
// changed there too.
const std::array<CLogFindDialog::RowIds, 3> CLogFindDialog::kRows = {{
    {9033, 9023, 9024, 9040, 9073, 9067, 9043, 9068, 9058, 9019, 9059, 9064, 9010, 9018, 9011, 9030,
     9026, 9032},
    {9038, 9025, 9027, 9041, 9074, 9069, 9044, 9070, 9060, 9021, 9061, 9065, 9012, 9017, 9013, 9034,
     9028, 9035},
    {9039, 9029, 9031, 9042, 9075, 9071, 9045, 9072, 9062, 9022, 9063, 9066, 9014, 9016, 9015, 9036,
     9046, 9037},
}};

BEGIN_MESSAGE_MAP(CLogFindDialog, CHelpTopicDialog)
ON_COMMAND(orvia::telesend::kHelpFinderCommand, OnHelp)
ON_CBN_SELCHANGE(9023, OnColumn1Change)
ON_CBN_SELCHANGE(9025, OnColumn2Change)
ON_CBN_SELCHANGE(9029, OnColumn3Change)
ON_BN_CLICKED(CLogFindDialog::kFind, OnFind)
ON_CONTROL_RANGE(EN_KILLFOCUS, 9030, 9037, OnNumberKillFocus)
END_MESSAGE_MAP()

CLogFindDialog::CLogFindDialog(CWnd* owner, std::vector<FindColumn> columns,
                               std::vector<FindChoice> choices, const FindConditionSet& conditions)
    : CHelpTopicDialog(IDD, owner, orvia::telesend::kHelpTopicBase + IDD),
      m_columns(std::move(columns)), m_choices(std::move(choices)), m_set(conditions) {}

std::string CLogFindDialog::itemText(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return std::string(text);
}

// Gives -1 both for a row without a column and for an index beyond the columns offered. The same
// -1 in m_kindShown stands for no visible inputs.
int CLogFindDialog::kindOf(int r) const {
    const int column = m_set.rows[std::size_t(r)].column;
    return column >= 0 && column < int(m_columns.size()) ? m_columns[std::size_t(column)].kind : -1;
}

// Rebuilds one row's list from the columns OfferedColumns allows beside the choices of the other
// rows. Each item carries its column index, because positions differ from it: if columns 0, 2 and
// 3 are offered, column 3 stands at position 3 after the blank, but column 0 at position 1.
void CLogFindDialog::fillColumnList(int r) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kRows[std::size_t(r)].column));
    if (!list)
        return;
    list->ResetContent();
    list->SetItemData(list->AddString(" "), DWORD_PTR(-1));
    std::array<int, 3> chosen{};
    for (int i = 0; i < 3; ++i)
        chosen[std::size_t(i)] = m_set.rows[std::size_t(i)].column;
    int select = -1;
    for (int i : OfferedColumns(r, chosen, int(m_columns.size()))) {
        const int at = list->AddString(m_columns[std::size_t(i)].title.c_str());
        list->SetItemData(at, DWORD_PTR(i));
        if (i == chosen[std::size_t(r)])
            select = at;
    }
    // Without a chosen column this is -1, which leaves nothing selected. Setting the selection
    // from code sends no change message, so refilling a list does not call onColumnChange again.
    list->SetCurSel(select);
}

// Drops the values of a row that its kind does not use and keeps those it does, so a repeated
// search opens with the last input. An inactive row loses everything and gets today's date at both
// ends.
void CLogFindDialog::resetRow(int r, bool active) {
    FindRow& row = m_set.rows[std::size_t(r)];
    // This also sets m_order and m_pattern, so it has to run for rows that have nothing to do with
    // dates as well.
    const std::string date = findToday(&m_order, &m_pattern);
    if (!active) {
        row.text.clear();
        row.choiceIndex = -1;
        row.typedFrom = row.typedTo = date;
    } else {
        switch (kindOf(r)) {
        case kFindKindText:
            row.choiceIndex = -1;
            row.typedFrom = row.typedTo = date;
            break;
        case kFindKindChoice:
            row.text.clear();
            row.typedFrom = row.typedTo = date;
            break;
        case kFindKindDate:
            row.text.clear();
            row.choiceIndex = -1;
            break;
        // Text list, time, number and a row without a column leave here untouched; the clearing
        // below would otherwise wipe the hours and counts just entered.
        default:
            return;
        }
    }
    row.hourFrom.clear();
    row.minuteFrom.clear();
    row.hourTo.clear();
    row.minuteTo.clear();
    row.countFrom = row.countTo = 0;
}

// Visible and hidden inputs are switched alike, so showInputs need not enable anything. OnFind
// later takes the state of the column list as the sign that a row is open.
void CLogFindDialog::enableRow(int r, bool enable) {
    const RowIds& ids = kRows[std::size_t(r)];
    for (int id :
         {ids.frame, ids.column, ids.text, ids.choice, ids.textList, ids.dateFrom, ids.dateTo,
          ids.hourFrom, ids.minuteFrom, ids.hourTo, ids.minuteTo, ids.countFrom, ids.countTo})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
}

void CLogFindDialog::hideInputs(int r) {
    for (int kind = kFindKindText; kind <= kFindKindNumber; ++kind)
        for (int id : findInputsOf(kRows[std::size_t(r)], kind))
            if (CWnd* control = GetDlgItem(id))
                control->ShowWindow(SW_HIDE);
    // Records that nothing is visible. Without it showInputs would take the old set for still
    // shown and return without showing it.
    m_kindShown[std::size_t(r)] = -1;
}

void CLogFindDialog::showInputs(int r) {
    const int kind = kindOf(r);
    if (kind == m_kindShown[std::size_t(r)])
        return;
    hideInputs(r);
    for (int id : findInputsOf(kRows[std::size_t(r)], kind))
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(SW_SHOW);
    m_kindShown[std::size_t(r)] = kind;
}

// Fills all input sets, hidden ones too, so a set that appears later already holds its values. The
// text goes into both the plain edit and the list edit, and the counts become at least "0", which
// OnFind needs to read them as numbers.
void CLogFindDialog::showRow(int r) {
    const RowIds& ids = kRows[std::size_t(r)];
    const FindRow& row = m_set.rows[std::size_t(r)];
    SetDlgItemText(ids.text, row.text.c_str());
    if (auto* choice = static_cast<CComboBox*>(GetDlgItem(ids.choice)))
        choice->SetCurSel(row.choiceIndex);
    SetDlgItemText(ids.textList, row.text.c_str());
    SetDlgItemText(ids.dateFrom, row.typedFrom.c_str());
    SetDlgItemText(ids.dateTo, row.typedTo.c_str());
    SetDlgItemText(ids.hourFrom, row.hourFrom.c_str());
    SetDlgItemText(ids.minuteFrom, row.minuteFrom.c_str());
    SetDlgItemText(ids.hourTo, row.hourTo.c_str());
    SetDlgItemText(ids.minuteTo, row.minuteTo.c_str());
    SetDlgItemText(ids.countFrom, std::to_string(row.countFrom).c_str());
    SetDlgItemText(ids.countTo, std::to_string(row.countTo).c_str());
}

void CLogFindDialog::setFindEnabled(bool enable) {
    if (CWnd* find = GetDlgItem(kFind))
        find->EnableWindow(enable);
}

BOOL CLogFindDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_closed = false;
    for (int r = 0; r < 3; ++r) {
        fillColumnList(r);
        // Before a first search the blank entry is selected instead of none at all.
        if (m_set.activeRows == 0)
            static_cast<CComboBox*>(GetDlgItem(kRows[std::size_t(r)].column))->SetCurSel(0);
    }
    for (int r = 0; r < 3; ++r) {
        const RowIds& ids = kRows[std::size_t(r)];
        m_set.rows[std::size_t(r)].code = -1;
        auto* choice = static_cast<CComboBox*>(GetDlgItem(ids.choice));
        auto* textList = static_cast<CComboBox*>(GetDlgItem(ids.textList));
        // The choice is later taken by its position in the list, not by its item data, so the list
        // must keep the order of m_choices.
        for (std::size_t i = 0; i < m_choices.size(); ++i) {
            choice->SetItemData(choice->AddString(m_choices[i].text.c_str()), DWORD_PTR(i));
            textList->AddString(m_choices[i].text.c_str());
        }
        const int digits[6] = {ids.countFrom,  ids.countTo, ids.hourFrom,
                               ids.minuteFrom, ids.hourTo,  ids.minuteTo};
        // The first two edits are the counts, with up to 3 digits (999 at most); the other four
        // are hours and minutes with 2. An edit that already has a window is not subclassed a
        // second time.
        for (int i = 0; i < 6; ++i) {
            CCharFilterEdit& edit = m_digitEdits[std::size_t(r)][std::size_t(i)];
            if (!edit.m_hWnd)
                edit.SubclassWindow(::GetDlgItem(m_hWnd, digits[i]));
            edit.SetKind(orvia::faxapp::kFilterDigits);
            edit.LimitText(i < 2 ? 3 : 2);
        }
        FindRow& row = m_set.rows[std::size_t(r)];
        row.timeFrom.clear();
        row.timeTo.clear();
        hideInputs(r);
    }
    // The second and third row start closed; the switch opens as many as activeRows says.
    enableRow(1, false);
    enableRow(2, false);
    switch (m_set.activeRows) {
    case 0:
        // 0 means that no search has been made yet. The first row is open in any case, so the
        // number of open rows becomes 1.
        m_set.activeRows = 1;
        setFindEnabled(false);
        for (int r = 0; r < 3; ++r)
            resetRow(r, false);
        break;
    case 1:
        showInputs(0);
        setFindEnabled(true);
        resetRow(0, true);
        resetRow(1, false);
        resetRow(2, false);
        break;
    case 2:
        enableRow(1, true);
        showInputs(0);
        showInputs(1);
        setFindEnabled(true);
        resetRow(0, true);
        resetRow(1, true);
        resetRow(2, false);
        break;
    default:
        enableRow(1, true);
        enableRow(2, true);
        for (int r = 0; r < 3; ++r) {
            showInputs(r);
            resetRow(r, true);
        }
        setFindEnabled(true);
        break;
    }
    // Find needs a column in the first row, and a set with one active row may still lack it.
    if (m_set.activeRows == 1 && m_set.rows[0].column < 0)
        setFindEnabled(false);
    // Comes after the resets, so that the controls receive the cleaned values.
    for (int r = 0; r < 3; ++r)
        showRow(r);
    return TRUE;
}

void CLogFindDialog::onColumnChange(int r) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kRows[std::size_t(r)].column));
    const int at = list->GetCurSel();
    // Position 0 is the blank entry and -1 means no selection; both count as no column.
    const int picked = at > 0 ? int(list->GetItemData(at)) : -1;
    FindRow& row = m_set.rows[std::size_t(r)];
    row.column = picked;
    const int others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    if (r == 0) {
        if (picked < 0) {
            setFindEnabled(false);
            enableRow(1, false);
            enableRow(2, false);
            m_set.activeRows = 1;
            hideInputs(0);
        } else {
            setFindEnabled(true);
            enableRow(1, true);
            m_set.activeRows = 2;
            // The second row may still hold its column from before the first was cleared. Clearing
            // the first sets activeRows to 1; picking a column there again brings it straight back
            // to 3 in that case, otherwise to 2.
            if (m_set.rows[1].column >= 0) {
                enableRow(2, true);
                m_set.activeRows = 3;
            }
        }
    } else if (r == 1) {
        // The third row depends on this one: a column here makes 3 open rows, the blank entry 2. A
        // change in the third row itself leaves the number alone.
        enableRow(2, picked >= 0);
        m_set.activeRows = picked >= 0 ? 3 : 2;
        if (picked < 0)
            hideInputs(1);
    } else if (picked < 0) {
        hideInputs(2);
    }
    // A column picked or given up here changes what the other two rows may offer, so both of their
    // lists are rebuilt, after row.column has been set.
    fillColumnList(others[r][0]);
    fillColumnList(others[r][1]);
    if (picked >= 0)
        showInputs(r);
}

// Copies the inputs as typed, whatever the row's kind; only the text has two possible sources and
// comes from the one that kind shows. The counts are left out because OnFind stores them while
// parsing.
void CLogFindDialog::takeRow(int r) {
    const RowIds& ids = kRows[std::size_t(r)];
    FindRow& row = m_set.rows[std::size_t(r)];
    row.text = itemText(kindOf(r) == kFindKindTextList ? ids.textList : ids.text);
    row.choiceIndex = static_cast<CComboBox*>(GetDlgItem(ids.choice))->GetCurSel();
    row.typedFrom = itemText(ids.dateFrom);
    row.typedTo = itemText(ids.dateTo);
    row.hourFrom = itemText(ids.hourFrom);
    row.minuteFrom = itemText(ids.minuteFrom);
    row.hourTo = itemText(ids.hourTo);
    row.minuteTo = itemText(ids.minuteTo);
}

// Puts the argument in place of the first "%s", if the text has one, and moves the focus to the
// faulty input once the box is closed. The result is false in every case.
bool CLogFindDialog::refuse(unsigned textId, int focus, const std::string& argument) {
    std::string text = CTelesendApp::LoadText(textId);
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    ::MessageBox(m_hWnd, text.c_str(), CTelesendApp::LoadText(kFindCaption).c_str(),
                 MB_OK_INFORMATION);
    if (CWnd* control = GetDlgItem(focus))
        control->SetFocus();
    return false;
}

void CLogFindDialog::OnFind() {
    // Numbers first: a number edit that holds no number stops the search.
    for (int r = 0; r < 3; ++r) {
        const RowIds& ids = kRows[std::size_t(r)];
        // The counts of all three rows are read, even hidden or closed ones. They pass because
        // showRow fills them and OnNumberKillFocus puts a "0" into an emptied one.
        for (int id : {ids.countFrom, ids.countTo}) {
            const std::string text = itemText(id);
            int value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be a number: "12" passes, "12a" stops before its end, and an
            // empty text is an error.
            if (error != std::errc() || end != text.data() + text.size()) {
                ::MessageBox(m_hWnd, "Please enter an integer.",
                             CTelesendApp::LoadText(kFindCaption).c_str(), MB_OK_INFORMATION);
                GetDlgItem(id)->SetFocus();
                return;
            }
            (id == ids.countFrom ? m_set.rows[std::size_t(r)].countFrom
                                 : m_set.rows[std::size_t(r)].countTo) = value;
        }
        takeRow(r);
    }
    for (int r = 0; r < 3; ++r) {
        const RowIds& ids = kRows[std::size_t(r)];
        // A closed row may still hold an old column and is not checked. The first row has no such
        // test, since it is never closed.
        if (r > 0 && !GetDlgItem(ids.column)->IsWindowEnabled())
            continue;
        FindRow& row = m_set.rows[std::size_t(r)];
        switch (kindOf(r)) {
        case kFindKindText:
            if (row.text.empty())
                return (void)refuse(kFindTypeCondition, ids.text);
            break;
        case kFindKindChoice:
            if (row.choiceIndex < 0 || row.choiceIndex >= int(m_choices.size()))
                return (void)refuse(kFindChooseCondition, ids.choice);
            row.code = m_choices[std::size_t(row.choiceIndex)].code;
            break;
        case kFindKindTextList:
            if (row.text.empty())
                return (void)refuse(kTypeOrChooseCondition, ids.textList);
            break;
        case kFindKindDate: {
            // Either end may stay empty and then sets no limit; its result is cleared first, so no
            // date of an earlier search remains. Result 1 is refused as an invalid date, any other
            // nonzero result as a wrong form, with the expected pattern in the message.
            const std::pair<const std::string*, int> dates[2] = {{&row.typedFrom, ids.dateFrom},
                                                                 {&row.typedTo, ids.dateTo}};
            std::string* results[2] = {&row.dateFrom, &row.dateTo};
            for (int end = 0; end < 2; ++end) {
                results[end]->clear();
                if (dates[end].first->empty())
                    continue;
                const ParsedDate parsed = ParseFindDate(*dates[end].first, m_order, end == 1);
                if (parsed.result == 1)
                    return (void)refuse(kFindInvalidDate, dates[end].second);
                if (parsed.result != 0)
                    return (void)refuse(kFindDateFormat, dates[end].second, m_pattern);
                *results[end] = parsed.text;
            }
            break;
        }
        case kFindKindTime: {
            const TimeRange range =
                CheckTimeRange(row.hourFrom, row.minuteFrom, row.hourTo, row.minuteTo);
            // The refusal is itself the id of the text to show, and focus picks one of the four
            // edits; the clamp keeps that index within 0 to 3.
            if (range.refusal != 0) {
                const int focus[4] = {ids.hourFrom, ids.minuteFrom, ids.hourTo, ids.minuteTo};
                return (void)refuse(range.refusal, focus[std::clamp(range.focus, 0, 3)]);
            }
            row.timeFrom = range.from;
            row.timeTo = range.to;
            break;
        }
        // Numbers were already checked in the first loop, and a row without a column sets no
        // condition.
        default:
            break;
        }
    }
    m_closed = true;
    EndDialog(kFind);
}

// Puts "0" into a count edit left empty, which OnFind would refuse. The message range spans 8 ids
// but only 6 are count edits, hence the comparison with each row's ids.
void CLogFindDialog::OnNumberKillFocus(UINT id) {
    for (const RowIds& ids : kRows)
        if ((int(id) == ids.countFrom || int(id) == ids.countTo) && itemText(int(id)).empty())
            SetDlgItemText(int(id), "0");
}

// What was changed in m_set needs no undoing, because the caller takes the conditions only after
// Find.
void CLogFindDialog::OnCancel() {
    m_closed = true;
    CDialog::OnCancel();
}
