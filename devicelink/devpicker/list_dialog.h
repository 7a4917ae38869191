// What the printer and scanner dialogs share: one template (OK, Cancel and a report list), the
// texts of the dialog and its four columns from consecutive ids, OK enabled only while a row is
// selected, and a double click that means OK. A dialog fills the rows and takes the chosen one.
#pragma once

#include "platform/mfc/mfc.h"

#include <array>
#include <functional>
#include <string>

namespace orvia::devlink::picker {

// The library's texts by id (the language INI's, else the built-in ones).
using TextSource = std::function<std::string(UINT id)>;

inline constexpr UINT IDC_LIST2 = 1002;

class CDeviceListDialog : public CDialog {
public:
    CDeviceListDialog(CWnd* parent, TextSource texts);

    void OnOK() override;

protected:
    // Title, OK and Cancel from texts firstText .. firstText + 2, the four columns from
    // firstText + 3 .. firstText + 6 with the given widths; OK starts disabled.
    void setUpList(UINT firstText, const std::array<int, 4>& widths);
    // One row of four texts; its index.
    int addRow(const std::array<std::string, 4>& texts);
    // Selects the row and enables OK.
    void chooseRow(int row);
    // OK with `row` selected: keep what the caller gets.
    virtual void takeRow(int row) = 0;
    // A cell's text, at most `limit` bytes.
    std::string cell(int row, int column, size_t limit);

    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    TextSource m_texts;
    CListCtrl m_list;
};

} // namespace orvia::devlink::picker
