// Broadcast: the members of one broadcast key; candidates (keys and directory entries with a
// number) on the left, the members on the right, typed numbers for the last broadcast key only.
#pragma once

#include "remote/devconsole/filter_edit.h"
#include "remote/devconsole/onetouch_keys.h"

#include "platform/mfc/bitmap_button.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <vector>

class CBroadcastDlg : public CDialog {
public:
    CBroadcastDlg(CWnd* parent, int key);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The arrow: the typed number, else the selected candidate, becomes a member.
    void Add();
    void Remove();
    void SelectCandidate(int row);
    void SelectMember(int row);
    void SortCandidates(int column);
    void SortMembers(int column);
    CListCtrl& GetCandidates() { return m_candidateList; }
    CListCtrl& GetMembers() { return m_memberList; }
    const CBitmapButton& GetArrow() const { return m_arrow; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    bool changesAllowed();
    bool isManualKey();
    void enable(int id, bool enabled);
    void fillCandidates();
    void fillMembers();
    void updateArrow();
    void updateStates();
    void select(CListCtrl& list, int row);

    CFont m_dialogFont, m_listFont;
    CFilterEdit m_number;
    CListCtrl m_candidateList, m_memberList;
    CBitmapButton m_arrow;
    int m_nKey;
    int m_nCandidate{-1}, m_nCandidateRow{-1}, m_nCandidateSort{0};
    int m_nSlot{-1}, m_nMemberRow{-1}, m_nMemberSort{0};
    std::vector<orvia::devconsole::BroadcastEntry> m_candidates, m_slots;
    std::vector<int> m_candidateOrder, m_memberOrder;
};
