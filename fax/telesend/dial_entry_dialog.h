// CDialEntryDlg: the destination chooser (template 31). It lists the device's groups, one-touch
// and speed-dial entries that have a number, sorts them by a clicked column and hands back the
// chosen one.
#pragma once

#include "fax/telesend/help_topics.h"

#include "fax/app/dial_choices.h"
#include "platform/mfc/controls.h"

#include <functional>
#include <vector>

class CDialEntryDlg : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 31;
    static constexpr int kList = 72;

    // readLists reads the device's lists into the tables (false: it told the user why).
    CDialEntryDlg(CWnd* owner, orvia::faxapp::FaxDialTables& tables,
                  orvia::faxapp::TextLoader texts, std::function<bool()> readLists);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Valid after IDOK.
    orvia::faxapp::DESTCHOICE m_chosen;
    const std::vector<orvia::faxapp::DESTCHOICE>& Entries() const { return m_entries; }
    int SortKey() const { return m_sortKey; }
    int ChosenEntry() const { return m_chosenEntry; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnDblClk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void fillList();
    static int CALLBACK compareEntries(LPARAM a, LPARAM b, LPARAM dialog);

    orvia::faxapp::FaxDialTables& m_tables;
    orvia::faxapp::TextLoader m_texts;
    std::function<bool()> m_readLists;
    CListCtrl m_list;
    std::vector<orvia::faxapp::DESTCHOICE> m_entries;
    std::vector<int> m_memberCounts;
    int m_currentRow{-1};
    int m_chosenEntry{-1};
    int m_sortKey{0};
};
