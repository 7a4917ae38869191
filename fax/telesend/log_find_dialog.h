// CLogFindDialog: the log search dialog (template 212). Up to three condition rows, each a
// column of the log and a value in the form its kind asks for (text, choice, date range,
// time-of-day range, number range); Find checks them and ends with 9020.
#pragma once

#include "fax/telesend/help_topics.h"

#include "fax/app/find_command.h"
#include "fax/telesend/number_controls.h"

#include <array>
#include <vector>

class CLogFindDialog : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 212;
    static constexpr int kFind = 9020;

    CLogFindDialog(CWnd* owner, std::vector<orvia::faxapp::FindColumn> columns,
                   std::vector<orvia::faxapp::FindChoice> choices,
                   const orvia::faxapp::FindConditionSet& conditions);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    // The rows as the last Find left them.
    const orvia::faxapp::FindConditionSet& Conditions() const { return m_set; }
    bool Closed() const { return m_closed; }

    // Control ids of row r by part.
    struct RowIds {
        int frame, column, text, choice, textList, dateFrom, dateDash, dateTo, hourFrom, colon1,
            minuteFrom, timeDash, hourTo, colon2, minuteTo, countFrom, countDash, countTo;
    };
    static const std::array<RowIds, 3> kRows;

protected:
    void OnColumn1Change() { onColumnChange(0); }
    void OnColumn2Change() { onColumnChange(1); }
    void OnColumn3Change() { onColumnChange(2); }
    void OnFind();
    void OnNumberKillFocus(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void fillColumnList(int r);
    void resetRow(int r, bool active);
    void enableRow(int r, bool enable);
    void showInputs(int r);
    void hideInputs(int r);
    void showRow(int r);
    void takeRow(int r);
    int kindOf(int r) const;
    bool refuse(unsigned textId, int focus, const std::string& argument = {});
    void onColumnChange(int r);
    std::string itemText(int id) const;
    void setFindEnabled(bool enable);

    std::vector<orvia::faxapp::FindColumn> m_columns;
    std::vector<orvia::faxapp::FindChoice> m_choices;
    orvia::faxapp::FindConditionSet m_set;
    std::array<int, 3> m_kindShown{-1, -1, -1};
    orvia::faxapp::DATEORDER m_order{0, 1, 2};
    std::string m_pattern;
    std::array<std::array<CCharFilterEdit, 6>, 3> m_digitEdits;
    bool m_closed{false};
};
