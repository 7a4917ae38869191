// The sheet's five pages, each a list of what the device holds, with the apply step that has
// the device link write the page's changed records: the one-touch keys and setup items as
// lists, the directory with its editing, the journal and caller-ID lists with their order,
// Refresh, Save... and the Register dialog.
#pragma once

#include "remote/devconsole/device_data.h"
#include "remote/devconsole/filter_edit.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/font.h"
#include "platform/mfc/propsheet.h"

#include <string>
#include <utility>
#include <vector>

// The name and number fields of an entry the user types for the device, in `parent`: the
// device's characters, the number grouped, each as long as the device takes.
void AttachEntryFields(CWnd* parent, CFilterEdit& name, int nameId, CFilterEdit& number,
                       int numberId);

// A list page: its INI section, list control and columns.
class CConsoleListPage : public CPropertyPage {
public:
    struct Column {
        const char* key;
        const char* text;
        int width;
    };
    CConsoleListPage(UINT templateId, const char* section, int listId, std::vector<Column> columns);
    BOOL OnInitDialog() override;
    // The rows again from the data model.
    void Fill();
    CListCtrl& GetList() { return m_list; }
    const char* GetSection() const { return m_section; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    virtual std::vector<std::vector<std::string>> rows() = 0;
    // A write of the page's changed records: the device link's write kind, then the page is
    // unmodified; a failure is reported and keeps the changes for the next Apply.
    BOOL applyWrite(int kind);
    // Save...: the journal (4) or the caller-ID list (5) into a text or CSV file the user names.
    BOOL saveList(int kind);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The device lets the PC change what it holds (its password was given).
    bool changesAllowed();
    void enable(int id, bool enabled);
    // Only `row` selected and focused, none for -1: the list layer does not drop the others by
    // itself.
    void selectOnly(int row);
    // An edit of the one-touch keys or the directory: the page and the sheet hold changes, and
    // the one-touch page shows its keys again on its next paint.
    void setListModified();
    // The page's list told of a header click (false: the page does not sort, and the
    // notification goes on), a double click (likewise), a row becoming selected.
    virtual bool columnClicked(int) { return false; }
    virtual bool rowDoubleClicked(int) { return false; }
    virtual void rowSelected(int) {}
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The row whose entry is `entry` in the order the rows show; -1 for none.
    static int rowOf(const std::vector<int>& order, int entry);

    CListCtrl m_list;
    CFont m_pageFont;
    // The list the page's Save... button saves (4 journal, 5 caller IDs); 0: no such button.
    int m_nSaveKind{0};

private:
    const char* m_section;
    int m_listId;
    std::vector<Column> m_columns;
};

// The one-touch keys: one row per key, a broadcast key in use with its label and members; the
// selected key's name and number in two fields, Edit/Change, Delete and Broadcast...
class COneTouchPage : public CConsoleListPage {
public:
    COneTouchPage();
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void Change();
    void Delete();
    void Broadcast();
    void SortByColumn(int column);
    void SelectRow(int row);
    int GetCurrentKey() const { return m_nCurrentKey; }

protected:
    std::vector<std::vector<std::string>> rows() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool columnClicked(int column) override {
        SortByColumn(column);
        return true;
    }
    void rowSelected(int row) override { SelectRow(row); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void fill();
    void showKey();
    // The rows, the fields and the selection again after the keys changed.
    void showKeys();
    // The members of key k as the list shows them, each invalid one reported.
    std::string memberTexts(int k, bool cut);

    CFilterEdit m_name, m_number;
    std::vector<int> m_order;
    std::vector<std::string> m_labels;
    int m_nCurrentKey{0};
    int m_nCurrentRow{0};
    int m_nSortKey{0};
};

// The directory: its entries sorted by name or number, the selected one's name and number in
// two fields, New, Change (Add for a new entry), Delete and Cancel.
class CJogDialPage : public CConsoleListPage {
public:
    CJogDialPage();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void New();
    void CancelNew();
    void Change();
    void Delete();
    void SortByColumn(int column);
    void SelectRow(int row);
    int GetCurrentEntry() const { return m_nCurrentEntry; }
    int GetSortKey() const { return m_nSortKey; }
    bool InNewMode() const { return m_bNewMode != 0; }

protected:
    std::vector<std::vector<std::string>> rows() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool columnClicked(int column) override {
        SortByColumn(column);
        return true;
    }
    void rowSelected(int row) override { SelectRow(row); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void fill();
    void showEntry(bool keepTexts);
    void setFieldsWritable(bool writable);
    void leaveNewMode();

    CFilterEdit m_name, m_number;
    std::vector<int> m_order;
    int m_nCurrentEntry{-1};
    int m_nCurrentRow{-1};
    int m_nSortKey{1};
    int m_bNewMode{0};
    int m_nDirectoryCount{0};
};

// Setup: the device's clock in a date and a time picker (or following the PC clock), one row
// per setup item with its group, number, label and value; Modify opens the Modify Feature
// dialog for the selected item, Refresh reads the items again.
class CBasicPage : public CConsoleListPage {
public:
    CBasicPage();
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    // Modify, or a double click: the Modify Feature dialog for the current item.
    void Modify();
    void SelectRow(int row);
    // Refresh: the setup items read from the device again; on failure the sheet closes.
    BOOL Refresh();
    int GetCurrentRow() const { return m_nCurrentRow; }
    CDateTimeCtrl& GetDatePicker() { return m_datePicker; }
    CDateTimeCtrl& GetTimePicker() { return m_timePicker; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    std::vector<std::vector<std::string>> rows() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool rowDoubleClicked(int) override {
        Modify();
        return true;
    }
    void rowSelected(int row) override { SelectRow(row); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    SETUPITEM* item(int row);
    void load();
    void setModifyState();
    void setPageModified(BOOL modified);
    void setFromPcClock(bool checked);
    void showPcClock();

    CButton m_setFromPc;
    CDateTimeCtrl m_timePicker, m_datePicker;
    CFilterEdit m_edit1, m_edit2; // hidden fields of the page
    CStatic m_function;
    CString m_strEdit1, m_strEdit2;
    int m_bSetFromPc{0};
    std::vector<std::pair<int, int>> m_rowIndex; // (group, item) of each row
    int m_nItemTotal{0};
    std::pair<int, int> m_current{-1, -1};
    int m_nCurrentRow{-1};
    SYSTEMTIME m_loadedTime{}, m_loadedDate{};
    int m_nListed{0};
};

// A list the device keeps and the PC only reads (the journal, the caller IDs): rows in the
// chosen column's order, read again on Refresh, saved on Save....
class CLogListPage : public CConsoleListPage {
public:
    using CConsoleListPage::CConsoleListPage;
    BOOL OnInitDialog() override;
    // The entry shown in a row; -1 for none.
    int EntryOfRow(int row);
    int GetSortKey() const { return m_nSortKey; }
    int GetCurrentEntry() const { return m_nCurrentEntry; }
    // A column's header was clicked.
    void SortByColumn(int column);
    // Refresh: the list read from the device again.
    BOOL Refresh();

protected:
    virtual int entryCount() = 0;
    virtual bool filled(int entry) = 0;
    virtual std::vector<std::string> cells(int entry) = 0;
    virtual int compare(int a, int b, int sortKey) = 0;
    virtual void clearEntries() {}
    virtual void setButtons();
    std::vector<std::vector<std::string>> rows() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool columnClicked(int column) override {
        SortByColumn(column);
        return true;
    }
    void rowSelected(int row) override;
    void fillSorted();
    // The rows in entry order, the first selected.
    void showFromFirstRow();

    int m_nListKind; // 4 journal, 5 caller IDs
    std::vector<int> m_order;
    int m_nSortKey{0};
    int m_nCurrentEntry{-1};
    int m_nCurrentRow{-1};
};

class CJournalPage : public CLogListPage {
public:
    CJournalPage();

protected:
    int entryCount() override;
    bool filled(int entry) override;
    std::vector<std::string> cells(int entry) override;
    int compare(int a, int b, int sortKey) override;
};

class CCallerIdPage : public CLogListPage {
public:
    CCallerIdPage();
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    // Register...: the selected call's name and number into a free key or entry.
    void Register();

protected:
    int entryCount() override;
    bool filled(int entry) override;
    std::vector<std::string> cells(int entry) override;
    int compare(int a, int b, int sortKey) override;
    void clearEntries() override;
    void setButtons() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Register: the caller's name and number, and the list they go to (one-touch or directory).
class CRegisterDlg : public CDialog {
public:
    CRegisterDlg(CWnd* parent, std::string name, std::string* number);
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CFilterEdit m_name, m_number;
    CComboBox m_target;
    CFont m_dialogFont;
    std::vector<int> m_targets;
    std::string m_sourceName;
    std::string* m_sourceNumber; // the caller-ID entry's number, reduced here
};
