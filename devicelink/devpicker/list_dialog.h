// What the printer and scanner dialogs share: a template of OK, Cancel and a report list, the
// font and layout of the language file's section for the dialog, the texts of the dialog and its
// four columns from consecutive ids, OK enabled only while a row is selected, a double click that
// means OK, and Cancel (or Escape) ending with 1; the close box does nothing. A dialog fills the rows and takes the chosen one.
#pragma once

#include "common/ResIni.h"
#include "platform/mfc/mfc.h"

#include <array>
#include <functional>
#include <string>

namespace orvia::devlink::picker {

// The library's texts by id (the language INI's, else the built-in ones).
using TextSource = std::function<std::string(UINT id)>;

inline constexpr UINT IDC_LIST2 = 1002;

// The dialogs' templates: "SELPRNDLG" and "SELSCANDLG".
const DialogTemplate& printerDialogTemplate();
const DialogTemplate& scannerDialogTemplate();

class CDeviceListDialog : public CDialog {
public:
    // `layout`: the library's language file, or null when there is none.
    CDeviceListDialog(const DialogTemplate& dialogTemplate, CWnd* parent, TextSource texts,
                      CResIni* layout);

    void OnOK() override;
    // The user cancelled: 1 (a dialog that found nothing ends with 2 itself).
    void OnCancel() override;

protected:
    // The font, caption, size and control positions of the language file's section; the parts
    // the section lacks stay as the template has them. FALSE when the title or a control's
    // definition is missing or malformed.
    bool applyLayout(const char* section);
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

    // The close box ends nothing: only OK, Cancel or Escape do.
    afx_msg void OnClose() {}
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    TextSource m_texts;
    CResIni* m_layout;
    CFont m_font;
    CListCtrl m_list;
};

} // namespace orvia::devlink::picker
