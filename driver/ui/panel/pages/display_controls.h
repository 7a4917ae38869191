// Controls that draw themselves: the icon combo of a print setting's values, the paper-feed
// arrow beside the paper pictures, a list of tab-separated columns and a static with its own
// colours.
#pragma once

#include "driver/ui/panel/core/kinsoku.h"
#include "platform/mfc/mfc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

class CLocalize;

// One item of an icon combo.
#pragma pack(push, 4)
struct ICONCOMBOITEM {
    std::uint32_t textId; // below 65536
    std::uint32_t iconId;
    std::uint32_t value; // also the item's data
    std::uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(ICONCOMBOITEM) == 16 && offsetof(ICONCOMBOITEM, value) == 8);

bool operator==(const ICONCOMBOITEM& a, const ICONCOMBOITEM& b);

class CPMIconCombo : public CComboBox {
public:
    using IconCallback = std::uint32_t (*)(long value, void* context);

    // Where texts and icons come from.
    void SetResources(HINSTANCE resources, const CLocalize* localize);
    void SetIconCallback(IconCallback callback, void* context);

    bool AddItem(const ICONCOMBOITEM& item);
    // False without change while the list is dropped down, and for an empty list.
    bool SetItems(const ICONCOMBOITEM* items, int count);
    // The allowed values of a value list; all prohibited leaves the combo, none empties it.
    bool FillFromValueList(const KINSOKUVALUE* first);
    bool SelectValue(long value);
    long GetSelectedValue() const;
    const ICONCOMBOITEM* GetSelectedEntry() const;
    const std::vector<ICONCOMBOITEM>& Items() const { return m_items; }
    bool IsDroppedDown() const;

    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

private:
    std::vector<ICONCOMBOITEM> m_items;
    IconCallback m_callback = nullptr;
    void* m_context = nullptr;
    HINSTANCE m_resources = nullptr;
    const CLocalize* m_localize = nullptr;
};

// The paper-feed arrow (bitmap 2500) centred in the control.
class CPaperArraw : public CStatic {
public:
    // Also lets the arrow draw itself: call once the control is bound.
    void SetResources(HINSTANCE resources);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    HINSTANCE m_resources = nullptr;
    COLORREF m_transparent = 0;
};

// A list box drawing tab-separated columns: column k ends at its right edge (pixels from the
// item's left edge); past the last edge, where no tab follows, or in the last column when
// `lastTakesRest` is set, the rest of the text (tabs included) runs to the item's right.
class CMultiColumnListBox : public CListBox {
public:
    void SetColumns(std::vector<std::uint32_t> rightEdges, bool lastTakesRest);
    std::uint32_t ColumnCount() const { return std::uint32_t(m_rightEdges.size()); }

    // 8 dialog units of the parent dialog, measured once.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

private:
    std::vector<std::uint32_t> m_rightEdges;
    std::uint32_t m_itemHeight = 0;
    bool m_lastTakesRest = false;
};

// A static with its own colours: the text (the window text when `text` is empty) on a filled
// background, drawn off-screen and copied in one transfer. With linked scroll bars the content
// rectangle moves by their positions; with a tab width its tabs stop every that many pixels.
class CBKStatic : public CStatic {
public:
    ~CBKStatic() override;
    // Lets the static draw itself: call once the control is bound.
    void Paint();
    // The rectangle the text is drawn in now (client coordinates).
    RECT DrawingRect() const;

    COLORREF background = 0xFFFFFF;
    COLORREF foreground = 0;
    RECT content{};
    std::string text;
    int tabWidth = 0;     // pixels; 0: plain tab expansion
    HFONT font = nullptr; // owned; none: the window's font
    struct ScrollLink {
        int id = 0; // a sibling scroll bar
        bool follows = false;
    } horizontal, vertical;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::panel
