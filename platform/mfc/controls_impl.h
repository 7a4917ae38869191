// The controls behind the window classes that the MFC layer registers. Each answers its
// class's messages and reports the user's actions to its parent as Windows controls do.
#pragma once

#include "platform/mfc/control.h"
#include "platform/window/message.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <array>
#include <optional>
#include <set>
#include <vector>

class QLineEdit;
class QTreeWidgetItem;

using HIMAGELIST = struct HIMAGELIST__*;

namespace orvia::mfc {

// The picture of one image of an image list, its transparent pixels clear.
QImage imageListPicture(HIMAGELIST list, int index);
// The picture of an icon of LoadIcon; a null image for an unknown handle.
QImage iconImage(HICON icon);
// A static of a dialog template whose title is a resource ordinal: SS_ICON shows that icon,
// SS_BITMAP that bitmap, of the resource module, else of the program.
void showTemplatePicture(HWND control, DWORD style, LPCSTR ordinal);
// The layer's picture of a system icon (IDI_ERROR ...) at `size` pixels; null for another name.
QImage systemIconPicture(LPCSTR name, int size);

class OwnerDrawDelegate;
class FixedHeightDelegate;

class ButtonControl : public Control {
public:
    ButtonControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    void applyText(const QString& text) override;

private:
    UINT checkState() const;
    void setCheckState(UINT state);
    void onClicked();
    void clearGroupRadios();
    UINT m_check{0};
    HICON m_image{}; // BM_SETIMAGE: the icon shown
};

class StaticControl : public Control {
public:
    StaticControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    void applyText(const QString& text) override;

private:
    // A wrapping static breaks its text only where a line is wider than the static as the
    // text functions measure it, so a static sized to its measured text shows it on one line.
    void fitWrap();

    void showPicture();

    HICON m_icon{};     // SS_ICON: the icon shown
    HBITMAP m_bitmap{}; // SS_BITMAP: the bitmap shown
    bool m_wraps{false};
    class WrapWatch : public QObject {
    public:
        WrapWatch(StaticControl* control, QObject* parent) : QObject(parent), m_control(control) {}
        bool eventFilter(QObject* watched, QEvent* e) override;

    private:
        StaticControl* m_control;
    };
    // SS_NOTIFY: a click is STN_CLICKED to the parent.
    class StaticClicks : public QObject {
    public:
        StaticClicks(StaticControl* control, QObject* parent)
            : QObject(parent), m_control(control) {}
        bool eventFilter(QObject* watched, QEvent* e) override;

    private:
        StaticControl* m_control;
    };
};

class EditControl : public Control {
public:
    EditControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    std::optional<std::string> liveText() override;
    void focusChanged(bool in) override { command(in ? EN_SETFOCUS : EN_KILLFOCUS); }

protected:
    void applyText(const QString& text) override;

private:
    void onEdited();
    QString currentText() const;
    void setCurrentText(const QString& text);
    // EM_UNDO: swaps the text with the one before the last change, so a second undo redoes.
    bool undo();
    bool m_multiLine{false};
    int m_limit{0};
    bool m_modified{false};
    // The one undo step the system edit keeps: the text before the last change (a run of
    // typed characters is one change). WM_SETTEXT and EM_EMPTYUNDOBUFFER empty it.
    std::optional<QString> m_undo;
    bool m_undoIsTyping{false};
    QString m_lastText;        // the text after the last change seen
    bool m_typing{false};      // WM_CHAR is inserting a character
    bool m_settingText{false}; // WM_SETTEXT is replacing the text
    bool m_quiet{false};       // the control changes the text itself (undo, cut at the limit)
};

class ListBoxControl : public Control {
public:
    ListBoxControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void focusChanged(bool in) override {
        if (style() & LBS_NOTIFY) {
            command(in ? LBN_SETFOCUS : LBN_KILLFOCUS);
        }
    }

private:
    LRESULT itemHeight(int index) const;
    LRESULT setItemHeight(int index, LPARAM height);
    // WM_DELETEITEM for the items from `first` on, when the list is owner-drawn.
    void reportDeleted(int first, int last) const;
    OwnerDrawDelegate* m_ownerDraw{nullptr};
    FixedHeightDelegate* m_fixedHeight{nullptr};
};

class ComboBoxControl : public Control {
public:
    ComboBoxControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    std::optional<std::string> liveText() override;
    void focusChanged(bool in) override { command(in ? CBN_SETFOCUS : CBN_KILLFOCUS); }
    // A drop-down combo's rectangle includes its list; the closed box is one line high.
    void rectChanged(const RECT& rect) override;

protected:
    void applyText(const QString& text) override;

private:
    LRESULT itemHeight(int index) const;
    LRESULT setItemHeight(int index, LPARAM height);
    void reportDeleted(int first, int last) const;
    // An editable box's text field is a child edit window (id 1001), as on Windows, so a class
    // can subclass it; its notices come back as the box's.
    void createEditChild();
    LRESULT editNotice(WORD code);
    OwnerDrawDelegate* m_ownerDraw{nullptr};
    FixedHeightDelegate* m_fixedHeight{nullptr};
    int m_fieldHeight{-1}; // the selection field's height once set
    HWND m_edit{};
    bool m_settingEdit{false}; // the box itself changes the field's text
};

class ListViewControl : public Control {
public:
    ListViewControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    ~ListViewControl() override;
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    // Rows appended one message at a time (a list being filled) join the view together, before
    // anything else reads or changes the list, or when the program next waits for events.
    void flushPendingRows();
    QList<QTreeWidgetItem*> m_pendingRows;
    bool m_flushQueued{false};
    void reportSelectionChanges();
    UINT stateOf(int item) const;
    void setImage(QTreeWidgetItem* row, int column, int image);
    // LVS_EX_CHECKBOXES: every row has a check box, its tick part of the row's state.
    void setCheckBoxes(bool on);
    void prepareRow(QTreeWidgetItem* row) const;
    std::vector<UINT> m_states;
    HIMAGELIST m_smallImages{};
    bool m_checkBoxes{false};
};

// A list with LVS_OWNERDATA is a control of its own (listview_owner_data.cpp).
template <>
Control* makeControl<ListViewControl>(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);

class TreeViewControl : public Control {
public:
    TreeViewControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    QTreeWidgetItem* item(HTREEITEM h) const;
    void forget(QTreeWidgetItem* item);
    void fillItem(TVITEM& out, QTreeWidgetItem* item) const;
    std::set<QTreeWidgetItem*> m_items;
};

class ProgressControl : public Control {
public:
    ProgressControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    int m_step{10};
};

class ToolTipControl : public Control {
public:
    ToolTipControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
};

class SliderControl : public Control {
public:
    SliderControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void scroll(WORD code);
};

class SpinControl : public Control {
public:
    SpinControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // One step up (+1) or down (-1), as a click on an arrow.
    void step(int direction);

private:
    void setBuddy(HWND buddy);
    void showOnBuddy();
    int m_lower{100}; // Windows' default range runs from 100 down to 0
    int m_upper{0};
    int m_pos{0};
    HWND m_buddy{};
};

// A Windows date or time picture ("HH:mm", "d/M/yyyy", "h:mm tt", 'quoted') as Qt's display
// format.
QString qtFormatOfPicture(const std::string& picture);

class DateTimePickControl : public Control {
public:
    DateTimePickControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void setPicture(const std::string& picture);
    // Holds the value in the range and shows it.
    void setValue(const QDateTime& value);
    void show();
    void userChanged(const QDateTime& shown);
    QDateTime m_value; // wall-clock fields, kept as UTC
    QDateTime m_lowest;
    QDateTime m_highest;
    WPARAM m_rangeFlags{0}; // GDTR_MIN, GDTR_MAX: the ends the program set
};

class IpAddressControl : public Control {
public:
    IpAddressControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    std::optional<std::string> liveText() override;

protected:
    void applyText(const QString& text) override;

private:
    // The address, the first field in the high byte; the number of fields that are not blank.
    int getAddress(DWORD& address) const;
    void setAddress(DWORD address, bool blank);
    std::array<QLineEdit*, 4> m_fields{};
};

// A scroll bar reports the user's actions (SB_LINEUP ...) and moves only when its owner sets
// the new position, as on Windows.
class ScrollBarControl : public Control {
public:
    ScrollBarControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void onAction(int action);
    int m_min{0};
    int m_max{0};
    int m_pos{0};
};

class TabControl : public Control {
public:
    TabControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void onCurrentChanged(int index);
    std::vector<LPARAM> m_params;
    int m_current{-1};
};

// Registers a dialog window class of a program's own name, whose windows behave as "#32770"
// ones do; registering a name again changes nothing.
void registerDialogClass(const char* name);

// Windows of the MFC layer's own classes: dialogs ("#32770" and those of registerDialogClass)
// and plain windows ("AfxWnd", frames). Top-level ones answer the close box, Enter and Escape.
class WindowControl : public Control {
public:
    WindowControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool isDialog() const { return m_dialog; }
    // Dialog base units of the dialog's font, for MapDialogRect.
    void setBaseUnits(int x, int y) {
        m_baseX = x;
        m_baseY = y;
    }
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }
    void pressDefaultButton();
    void pressCancel();

private:
    bool m_dialog{false};
    HICON m_icons[2]{}; // ICON_SMALL, ICON_BIG
    int m_defId{IDOK};
    int m_baseX{6};
    int m_baseY{13};
};

} // namespace orvia::mfc
