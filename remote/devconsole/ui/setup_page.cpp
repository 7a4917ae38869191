// The Setup page: the device clock's date and time pickers with "Set from PC clock", the list
// of setup items, Modify (the Modify Feature dialog), Refresh and Apply.
#include "remote/devconsole/setup_edit.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_pages.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"
#include "remote/devconsole/ui/prop_sheet.h"
#include "remote/devconsole/ui/setup_one_dlg.h"

#include "platform/base/locale.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/geometry.h"

#include <array>
#include <ctime>

using namespace orvia::devconsole;

namespace {

// Identifies the timer that setFromPcClock() starts; WindowProc() matches WM_TIMER against it and
// stops it.
constexpr UINT_PTR kClockTimer = 2;
// Five updates a second, so the shown time trails the PC clock by about a fifth of a second while
// messages are being handled.
constexpr UINT kClockPeriod = 200; // ms

// The value column of a setup item.
std::string setupItemValue(const SETUPITEM& item) {
    if (SetupItemOf(item.number) == kPasswordItem)
        return "****"; // never the password, nor its length
    // The type decides which field of the item holds its value: an option index, a time, a number
    // or plain text.
    switch (item.type) {
    case 0:
        // The value is an index into the option texts. With three options, 0 to 2 give a text,
        // while -1 or 3 gives an empty cell instead of reading outside the vector.
        return item.value >= 0 && size_t(item.value) < item.optionTexts.size()
                   ? item.optionTexts[size_t(item.value)]
                   : std::string();
    case 2: {
        char text[64] = "";
        std::tm local{};
        // The time is shown in the PC's local time zone. If it cannot be converted, text keeps its
        // initial empty string.
        if (localtime_r(&item.time, &local))
            std::strftime(text, sizeof text, "%c", &local);
        return text;
    }
    case 4:
        return std::to_string(item.value);
    default:
        return item.text;
    }
}

// Compares down to whole seconds. The weekday and the milliseconds are left out, so a difference
// in those alone does not count as a changed clock.
bool sameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// Weekday and milliseconds stay 0 from the initialisation; the month counts from 1, as SYSTEMTIME
// has it.
SYSTEMTIME setupTime(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME t{};
    t.wYear = WORD(year);
    t.wMonth = WORD(month);
    t.wDay = WORD(day);
    t.wHour = WORD(hour);
    t.wMinute = WORD(minute);
    t.wSecond = WORD(second);
    return t;
}

} // namespace

// The column order is a contract: rows() builds its cells in this order, and Modify() rewrites
// columns 1 to 3 by position.
CBasicPage::CBasicPage()
    : CConsoleListPage(res::IDD_BASIC, "IDD_PROPPAGE_BASIC", res::IDC_L_BASIC,
                       {{"IDC_LIST_GROUP", "Group", 80},
                        {"IDC_LIST_NUMBER", "No.", 40},
                        {"IDC_LIST_FEATURE", "Feature", 150},
                        {"IDC_LIST_STATUS", "Status", 150}}) {
    if (CDevconsoleApp* app = ConsoleApp()) {
        CDeviceData& data = app->GetData();
        // This total includes the clock item, unlike m_nListed, which load() takes from the rows
        // actually listed.
        for (int g = 0; g < data.GetGroupCount(); ++g)
            m_nItemTotal += data.GetGroupItemCount(g);
    }
}

void CBasicPage::DoDataExchange(CDataExchange* dx) {
    CConsoleListPage::DoDataExchange(dx);
    DDX_Control(dx, res::IDC_FUNCTION, m_function);
    DDX_Control(dx, res::IDC_SETCLOCK, m_setFromPc);
    DDX_Control(dx, res::IDC_EDIT2, m_edit2);
    DDX_Control(dx, res::IDC_EDIT1, m_edit1);
    DDX_Control(dx, res::IDC_TIMEPICKER, m_timePicker);
    DDX_Control(dx, res::IDC_DATEPICKER, m_datePicker);
    DDX_Text(dx, res::IDC_EDIT1, m_strEdit1);
    DDX_Text(dx, res::IDC_EDIT2, m_strEdit2);
    DDX_Check(dx, res::IDC_SETCLOCK, m_bSetFromPc);
}

BOOL CBasicPage::OnInitDialog() {
    // The base call comes first because the picker and list members used below must already be
    // attached to their controls.
    CConsoleListPage::OnInitDialog();
    ApplyIniLayout(*this, GetSection(),
                   {{res::IDC_S_DATE, "IDC_S_DATE"},
                    {res::IDC_DATEPICKER, "IDC_DATEPICKER"},
                    {res::IDC_S_TIME, "IDC_S_TIME"},
                    {res::IDC_TIMEPICKER, "IDC_TIMEPICKER"},
                    {res::IDC_SETCLOCK, "IDC_SETCLOCK"},
                    {res::IDC_EDIT1, "IDC_EDIT1"},
                    {res::IDC_EDIT2, "IDC_EDIT2"},
                    {res::IDC_L_BASIC, "IDC_L_BASIC"},
                    {res::IDC_B_EDIT, "IDC_B_EDIT"},
                    {res::IDC_FUNCTION, "IDC_FUNCTION"},
                    {res::IDC_B_DOWNLOAD, "IDC_B_DOWNLOAD"}},
                   m_pageFont);
    CDevconsoleApp* app = ConsoleApp();
    if (app && app->HasClock()) {
        const SYSTEMTIME lowest = setupTime(2001, 1, 1, 0, 0, 0);
        const SYSTEMTIME highest = setupTime(2035, 12, 31, 23, 59, 59);
        // The limits are in place before load() puts the device's time into the picker.
        m_datePicker.SetRange(&lowest, &highest);
        std::array<char, 80> picture{};
        // If the locale gives no time format, the picker keeps the one it has.
        if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_STIMEFORMAT, picture.data(),
                          int(picture.size())) > 0)
            m_timePicker.SetFormat(TimePictureWithoutSeconds(picture.data()).c_str());
    } else {
        // No clock: the list takes the place of the date and time.
        CRect label, list;
        // Window rectangles come in screen coordinates, but MoveWindow() wants the page's own,
        // hence the conversion. The list takes the label's top left corner and keeps its own right
        // and bottom edges: with the label's top at 10 and a list from 60 to 200, the list ends up
        // 190 high. The INI layout has to be applied before this, or it would move the list back.
        GetDlgItem(res::IDC_S_DATE)->GetWindowRect(&label);
        m_list.GetWindowRect(&list);
        ScreenToClient(&label);
        ScreenToClient(&list);
        m_list.MoveWindow(label.left, label.top, list.right - label.left, list.bottom - label.top);
        for (int id : {res::IDC_S_DATE, res::IDC_DATEPICKER, res::IDC_S_TIME, res::IDC_TIMEPICKER,
                       res::IDC_SETCLOCK})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    load();
    return TRUE;
}

// Translates a list row into its item through m_rowIndex. Gives null for a row outside the list,
// including the -1 that stands for no selection.
SETUPITEM* CBasicPage::item(int row) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app || row < 0 || size_t(row) >= m_rowIndex.size())
        return nullptr;
    return app->GetData().GetSetupItem(m_rowIndex[size_t(row)].first,
                                       m_rowIndex[size_t(row)].second);
}

// Rebuilds the page from the device data, at start and after a successful Refresh(). The row index
// comes first, since rows(), item() and the selection all rely on it.
void CBasicPage::load() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    CDeviceData& data = app->GetData();
    m_rowIndex.clear();
    // Maps each list row to a (group, item) pair. The clock is skipped because the pickers show
    // it, so rows and item positions can differ: with the clock at (0, 0), row 0 is (0, 1).
    for (int g = 0; g < data.GetGroupCount(); ++g)
        for (int i = 0; i < data.GetGroupItemCount(g); ++i)
            if (const SETUPITEM* it = data.GetSetupItem(g, i);
                it && SetupItemOf(it->number) != kClockItem)
                m_rowIndex.emplace_back(g, i);
    m_nListed = int(m_rowIndex.size());

    const SETUPITEM* clock = data.FindSetupItem(SetupItemNumber(kClockItem));
    if (clock) {
        for (CWnd* w : {static_cast<CWnd*>(&m_timePicker), static_cast<CWnd*>(&m_datePicker),
                        static_cast<CWnd*>(&m_setFromPc)})
            w->EnableWindow(TRUE);
        m_timePicker.SetTime(clock->time);
        m_datePicker.SetTime(clock->time);
        // The loaded values are read back from the pickers, not worked out from clock->time.
        // OnApply() later compares picker with picker, so whatever a control does to the value
        // does not look like a change by the user.
        m_timePicker.GetTime(&m_loadedTime);
        m_datePicker.GetTime(&m_loadedDate);
        if (!clock->readOnly) {
            // The tick can outlast a refresh; the pickers then stay disabled, as the PC clock goes
            // on filling them.
            m_bSetFromPc = m_setFromPc.GetCheck() == BST_CHECKED;
            m_timePicker.EnableWindow(!m_bSetFromPc);
            m_datePicker.EnableWindow(!m_bSetFromPc);
        }
    }
    // Comes after the enabling above and overrides it: without a clock item, with a read-only one,
    // or when changes are not allowed, all three controls are off.
    if (!clock || clock->readOnly || !changesAllowed()) {
        m_timePicker.EnableWindow(FALSE);
        m_datePicker.EnableWindow(FALSE);
        m_setFromPc.EnableWindow(FALSE);
    }
    Fill();
    // The selection starts again at the first row. An empty list gets -1 in both places, and
    // setModifyState() disables Modify on a negative group.
    if (m_nListed > 0) {
        m_nCurrentRow = 0;
        m_current = m_rowIndex[0];
    } else {
        m_nCurrentRow = -1;
        m_current = {-1, -1};
    }
    setModifyState();
    selectOnly(m_nCurrentRow);
}

std::vector<std::vector<std::string>> CBasicPage::rows() {
    std::vector<std::vector<std::string>> out;
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return out;
    CDeviceData& data = app->GetData();
    for (size_t row = 0; row < m_rowIndex.size(); ++row) {
        auto [g, i] = m_rowIndex[row];
        const SETUPITEM* it = data.GetSetupItem(g, i);
        const SETUPGROUP* group = data.GetGroup(g);
        if (!it || !group)
            continue;
        // The group's name by its first row (the clock, left out, may have been the first).
        const bool named = i == 0 || (row == 0 && g == 0 && i == 1);
        // With the clock at (0, 0), the pair (0, 1) in row 0 carries the group's name and (0, 2)
        // leaves that cell empty.
        out.push_back(
            {named ? group->name : std::string(), it->numberText, it->label, setupItemValue(*it)});
    }
    return out;
}

void CBasicPage::setModifyState() {
    if (CWnd* modify = GetDlgItem(res::IDC_B_EDIT))
        modify->EnableWindow(m_current.first >= 0);
}

// Ignores the row already current, so the selection is not set again for nothing. m_nListed is the
// size of m_rowIndex, which keeps the lookup below in range.
void CBasicPage::SelectRow(int row) {
    if (row < 0 || row >= m_nListed || row == m_nCurrentRow)
        return;
    m_nCurrentRow = row;
    m_current = m_rowIndex[size_t(row)];
    setModifyState();
    selectOnly(m_nCurrentRow);
}

// Keeps the application's modified flag and the page's own in step; changes on this page go
// through here to set both.
void CBasicPage::setPageModified(BOOL modified) {
    if (CDevconsoleApp* app = ConsoleApp())
        app->SetModified(modified);
    SetModified(modified);
}

// Edits the selected item in place: the dialog works on the item itself, so after OK the new value
// is read back from it for the list. Cancel leaves before anything is marked as changed.
void CBasicPage::Modify() {
    SETUPITEM* it = item(m_nCurrentRow);
    CDevconsoleApp* app = ConsoleApp();
    if (!it || !app)
        return;
    CSetupOneDlg dialog(this);
    dialog.m_pItem = it;
    if (dialog.DoModal() == IDCANCEL)
        return;
    const std::vector<std::string> cells = {it->numberText, it->label, setupItemValue(*it)};
    // Cell 0 goes to column 1, because column 0 holds the group's name, which an edit does not
    // alter.
    for (size_t c = 0; c < cells.size(); ++c)
        m_list.SetItemText(m_nCurrentRow, int(c + 1), cells[c].c_str());
    it->changed = 1;
    // The address mode and its three addresses go to the device together.
    const int n = SetupItemOf(it->number);
    // Editing the second address, for example, marks the first and third as well.
    if (n >= kAddressModeItem && n <= kAddressModeItem + 3)
        for (int other = kAddressModeItem + 1; other <= kAddressModeItem + 3; ++other)
            if (SETUPITEM* address = app->GetData().FindSetupItem(SetupItemNumber(other)))
                address->changed = 1;
    setModifyState();
    setPageModified(TRUE);
}

void CBasicPage::showPcClock() {
    // One reading serves both pickers, so midnight cannot fall between the time and the date.
    std::time_t now = std::time(nullptr);
    m_timePicker.SetTime(now);
    m_datePicker.SetTime(now);
}

// Ticking shows the PC time, starts the timer and disables the pickers. Unticking stops the timer
// and puts back the values load() recorded, so OnApply() finds the clock unchanged; a time set by
// hand before the tick is dropped too.
void CBasicPage::setFromPcClock(bool checked) {
    m_bSetFromPc = checked;
    m_timePicker.EnableWindow(!checked);
    m_datePicker.EnableWindow(!checked);
    if (checked) {
        // The first WM_TIMER arrives only after a full period, so the time is shown once right
        // away.
        showPcClock();
        SetTimer(kClockTimer, kClockPeriod);
        setPageModified(TRUE);
    } else {
        KillTimer(kClockTimer);
        m_timePicker.SetTime(&m_loadedTime);
        m_datePicker.SetTime(&m_loadedDate);
    }
}

// Reads the setup items again and rebuilds the page from them. load() must not run after a failed
// read, as there are no items left to list.
BOOL CBasicPage::Refresh() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    if (!app->GetData().RefreshSetup(app->GetLink())) {
        // The setup items are gone with the failed read: the sheet closes.
        if (app->m_pMainWnd)
            app->m_pMainWnd->SendMessage(WM_CLOSE);
        return FALSE;
    }
    m_rowIndex.clear();
    load();
    return TRUE;
}

BOOL CBasicPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == res::IDC_B_EDIT) {
            Modify();
            return TRUE;
        }
        if (id == res::IDC_SETCLOCK) {
            setFromPcClock(m_setFromPc.GetCheck() == BST_CHECKED);
            return TRUE;
        }
        // Despite its name, this button reads from the device. The result can be ignored here
        // because Refresh() deals with a failure itself.
        if (id == res::IDC_B_DOWNLOAD) {
            Refresh();
            return TRUE;
        }
    }
    return CConsoleListPage::OnCommand(wParam, lParam);
}

// A change in either picker only marks the page as modified; whether the clock is written is
// decided in OnApply(). The notification still goes on to the base class, which also gets those of
// the list.
BOOL CBasicPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == DTN_DATETIMECHANGE &&
        (int(header->idFrom) == res::IDC_DATEPICKER || int(header->idFrom) == res::IDC_TIMEPICKER))
        setPageModified(TRUE);
    return CConsoleListPage::OnNotify(wParam, lParam, result);
}

LRESULT CBasicPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kClockTimer) {
        // The check box is asked at each tick, so a timer still running after the box was cleared
        // stops itself and leaves the pickers alone.
        if (m_setFromPc.GetCheck() == BST_CHECKED)
            showPcClock();
        else
            KillTimer(kClockTimer);
        return 0;
    }
    // The timer belongs to the window and is stopped while the handle is still valid. Stopping one
    // that is not running does no harm.
    if (msg == WM_DESTROY)
        KillTimer(kClockTimer);
    return CConsoleListPage::WindowProc(msg, wParam, lParam);
}

BOOL CBasicPage::OnApply() {
    UpdateData(TRUE);
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    if (SETUPITEM* clock = app->GetData().FindSetupItem(SetupItemNumber(kClockItem))) {
        SYSTEMTIME time{}, date{};
        m_timePicker.GetTime(&time);
        m_datePicker.GetTime(&date);
        // The clock is marked only if a picker differs from what was loaded. Otherwise, applying
        // some other item would set the device back to the time of the last load.
        if (!sameTime(time, m_loadedTime) || !sameTime(date, m_loadedDate)) {
            std::tm local{};
            // The date comes from one picker and the time of day from the other. tm counts years
            // from 1900 and months from 0, so March 2024 becomes 124 and 2.
            local.tm_year = date.wYear - 1900;
            local.tm_mon = date.wMonth - 1;
            local.tm_mday = date.wDay;
            local.tm_hour = time.wHour;
            local.tm_min = time.wMinute;
            local.tm_sec = time.wSecond;
            local.tm_isdst = -1; // the system decides daylight saving
            // Reads the fields as local time on the PC, the inverse of the localtime_r()
            // conversion used for showing times.
            clock->time = std::mktime(&local);
            clock->changed = 1;
        }
    }
    return applyWrite(3);
}
