// The icon combo, the paper-feed arrow, the column list and the coloured static.
#include "driver/ui/panel/pages/display_controls.h"

#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/localize.h"
#include "platform/mfc/icons.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace orvia::panel {

namespace {

// A 32-pixel icon drawn 3 pixels below the item's top ends at 35 and so fits.
constexpr int kItemHeight = 36;

// Without a localizer the text is cut at 255 characters, and an id that has no string gives an
// empty text because the buffer starts zeroed.
std::string textOf(UINT id, HINSTANCE resources, const CLocalize* localize) {
    std::string text;
    if (localize) {
        localize->LoadString(id, text);
    } else {
        char buffer[256] = {};
        ::LoadString(resources, id, buffer, sizeof buffer);
        text = buffer;
    }
    return text;
}

} // namespace

// SetItems relies on this to recognise an unchanged list, so a field left out here would let a
// change in it go unnoticed.
bool operator==(const ICONCOMBOITEM& a, const ICONCOMBOITEM& b) {
    return a.textId == b.textId && a.iconId == b.iconId && a.value == b.value &&
           a.reserved == b.reserved;
}

// Set this before adding items: AddItem looks up the list text at once, and DrawItem looks up the
// text and icon again on each draw. The localizer is kept by pointer and must outlive its use
// here.
void CPMIconCombo::SetResources(HINSTANCE resources, const CLocalize* localize) {
    m_resources = resources;
    m_localize = localize;
}

// When a callback is set, the icon id it returns for an item's value replaces the item's own
// iconId, and 0 draws no icon. The context is handed back with each call and must stay valid as
// long as the callback does.
void CPMIconCombo::SetIconCallback(IconCallback callback, void* context) {
    m_callback = callback;
    m_context = context;
}

bool CPMIconCombo::IsDroppedDown() const {
    return m_hWnd && SendMessage(CB_GETDROPPEDSTATE) != 0;
}

// The position in m_items must equal the list index, since drawing and GetSelectedEntry look items
// up by index. The combo must therefore not sort its strings.
bool CPMIconCombo::AddItem(const ICONCOMBOITEM& item) {
    m_items.push_back(item);
    const int index = AddString(textOf(item.textId, m_resources, m_localize).c_str());
    if (index >= 0) {
        SetItemData(index, DWORD_PTR(item.value));
    }
    return true;
}

// Refuses while the list is open, so the items do not change under the user. A null pointer or a
// count of 0 or less empties the combo. The result is true when the wanted items are already there
// or at least one was filled in.
bool CPMIconCombo::SetItems(const ICONCOMBOITEM* items, int count) {
    if (IsDroppedDown()) {
        return false;
    }
    const std::vector<ICONCOMBOITEM> wanted(items, items + (items && count > 0 ? count : 0));
    // Skipping an identical fill keeps the current selection. The count is compared too, so a list
    // box that no longer matches m_items is filled again.
    if (wanted == m_items && GetCount() == int(m_items.size())) {
        return true;
    }
    if (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // Index -1 addresses the selection field, whose height is separate from that of the list
        // items.
        SetItemHeight(-1, kItemHeight);
    }
    // This also drops the selection, so the caller has to select a value again after a real
    // refill.
    ResetContent();
    m_items.clear();
    for (const ICONCOMBOITEM& item : wanted) {
        AddItem(item);
    }
    return !wanted.empty();
}

// A null list empties the combo, while a list whose entries are all prohibited returns false and
// leaves the previous items in place.
bool CPMIconCombo::FillFromValueList(const KINSOKUVALUE* first) {
    if (IsDroppedDown()) {
        return false;
    }
    if (!first) {
        SetItems(nullptr, 0);
        return false;
    }
    std::vector<ICONCOMBOITEM> items;
    for (const KINSOKUVALUE* v = first; v; v = v->next) {
        if (v->prohibited == 0) {
            // The value is sign-extended from 16 bits: 0xFFFF is stored as 0xFFFFFFFF, which
            // GetSelectedValue reads back as -1.
            items.push_back(
                {v->param1, v->param2, std::uint32_t(std::int32_t(std::int16_t(v->value))), 0});
        }
    }
    if (items.empty()) {
        return false;
    }
    return SetItems(items.data(), int(items.size()));
}

// With duplicate values the first one wins, unless the current item already has the value. An
// unknown value returns false and keeps the selection.
bool CPMIconCombo::SelectValue(long value) {
    if (m_items.empty()) {
        return false;
    }
    const int current = GetCurSel();
    if (current >= 0 && long(std::int32_t(GetItemData(current))) == value) {
        // The callback may now return another icon for the same value, so the unchanged selection
        // is still repainted.
        if (m_callback) {
            Invalidate(FALSE);
        }
        return true;
    }
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (long(std::int32_t(m_items[std::size_t(i)].value)) == value) {
            // Selecting from code sends the parent no CBN_SELCHANGE, so callers update dependent
            // state themselves.
            SetCurSel(i);
            return true;
        }
    }
    return false;
}

// A result of -1 means no selection, but an item whose value is -1 gives the same result;
// GetSelectedEntry tells the two apart.
long CPMIconCombo::GetSelectedValue() const {
    const int current = GetCurSel();
    return current >= 0 ? long(std::int32_t(GetItemData(current))) : -1;
}

// The pointer leads into m_items and is invalid once items are added or replaced.
const ICONCOMBOITEM* CPMIconCombo::GetSelectedEntry() const {
    const int current = GetCurSel();
    return current >= 0 && current < int(m_items.size()) ? &m_items[std::size_t(current)] : nullptr;
}

void CPMIconCombo::MeasureItem(LPMEASUREITEMSTRUCT item) {
    item->itemHeight = kItemHeight;
}

void CPMIconCombo::DrawItem(LPDRAWITEMSTRUCT d) {
    HDC dc = d->hDC;
    const bool selected = d->itemState & ODS_SELECTED;
    const bool disabled = d->itemState & ODS_DISABLED;
    RECT r = d->rcItem;
    // A pure focus change skips the contents and redraws only the border below.
    if (d->itemAction != ODA_FOCUS) {
        RECT fill{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        const int colour = disabled ? COLOR_MENU : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
        HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
        FillRect(dc, &fill, brush);
        DeleteObject(brush);
        const int index = int(d->itemID);
        // For an empty combo itemID is -1, so only the background is filled.
        if (index >= 0 && index < int(m_items.size())) {
            const ICONCOMBOITEM& item = m_items[std::size_t(index)];
            const std::uint32_t icon =
                m_callback ? m_callback(long(std::int32_t(item.value)), m_context) : item.iconId;
            RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            if (HICON picture = icon ? ::LoadIcon(m_resources, MAKEINTRESOURCE(icon)) : nullptr) {
                if (disabled) {
                    // A disabled item shows its icon inverted and half transparent.
                    const int size = GetSystemMetrics(SM_CXICON);
                    const COLORREF face = GetSysColor(COLOR_BTNFACE);
                    // The icon is drawn off screen first so that its blended pixels can be read
                    // back one by one.
                    HDC image = CreateCompatibleDC(dc);
                    HBITMAP bits = CreateCompatibleBitmap(dc, size, size);
                    HGDIOBJ oldImage = SelectObject(image, bits);
                    RECT all{0, 0, size, size};
                    HBRUSH ground = CreateSolidBrush(face);
                    FillRect(image, &all, ground);
                    DeleteObject(ground);
                    DrawIcon(image, 0, 0, picture);
                    for (int y = 0; y < size; ++y) {
                        for (int x = 0; x < size; ++x) {
                            const COLORREF c = GetPixel(image, x, y);
                            // Each channel is the average of the inverted pixel and the button
                            // face. With a face of 240, a black pixel becomes (255 - 0 + 240) / 2
                            // = 247, and a pixel showing the bare face becomes 127.
                            SetPixel(dc, inner.left + x, inner.top + 1 + y,
                                     RGB((255 - GetRValue(c) + GetRValue(face)) / 2,
                                         (255 - GetGValue(c) + GetGValue(face)) / 2,
                                         (255 - GetBValue(c) + GetBValue(face)) / 2));
                        }
                    }
                    // The bitmap has to be deselected before it is deleted, since GDI does not
                    // delete a bitmap that is selected into a device context.
                    SelectObject(image, oldImage);
                    DeleteObject(bits);
                    DeleteDC(image);
                } else {
                    DrawIcon(dc, inner.left, inner.top + 1, picture);
                }
            }
            std::string text = textOf(item.textId, m_resources, m_localize);
            if (text.size() > 60) {
                text.resize(60);
            }
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(selected   ? COLOR_HIGHLIGHTTEXT
                                         : disabled ? COLOR_GRAYTEXT
                                                    : COLOR_WINDOWTEXT));
            // The text starts 40 pixels in, which leaves 8 pixels after a 32-pixel icon.
            TextOut(dc, inner.left + 40, inner.top + 10, text.c_str(), int(text.size()));
        }
    }
    // The frame in window colour wipes the one-pixel border that the fill left out, and with it an
    // old focus rectangle. DrawFocusRect inverts pixels, so it needs this fresh border each time.
    if (!disabled) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
        if (d->itemState & ODS_FOCUS) {
            DrawFocusRect(dc, &r);
        }
    }
}

BEGIN_MESSAGE_MAP(CPaperArraw, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CPaperArraw::SetResources(HINSTANCE resources) {
    m_resources = resources;
    PaintThroughWmPaint(m_hWnd);
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

void CPaperArraw::OnPaint() {
    // Constructed before the early return, so the update region is validated even when the bitmap
    // does not load. Otherwise WM_PAINT would keep coming.
    CPaintDC paint(this);
    HBITMAP arrow = ::LoadBitmap(m_resources, MAKEINTRESOURCE(2500));
    if (!arrow) {
        return;
    }
    // 0 stands for a colour not sampled yet. The top-left pixel of bitmap 2530 supplies it, and
    // later paints reuse any non-zero result.
    if (m_transparent == 0) {
        if (HBITMAP sample = ::LoadBitmap(m_resources, MAKEINTRESOURCE(2530))) {
            HDC s = CreateCompatibleDC(paint.m_hDC);
            HGDIOBJ old = SelectObject(s, sample);
            m_transparent = GetPixel(s, 0, 0);
            SelectObject(s, old);
            DeleteDC(s);
            DeleteObject(sample);
        }
    }
    RECT client{};
    GetClientRect(&client);
    DrawBitmapTransparent(paint.m_hDC, client.right / 2, client.bottom / 2, arrow, m_transparent);
    DeleteObject(arrow);
}

BEGIN_MESSAGE_MAP(CBKStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CBKStatic::Paint() {
    // Call this after changing the text, colours or font, which OnPaint reads only when it draws.
    PaintThroughWmPaint(m_hWnd);
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

CBKStatic::~CBKStatic() {
    // The control owns the font assigned to it, so that handle must not be shared with another
    // owner or deleted elsewhere.
    if (font) {
        DeleteObject(font);
    }
}

RECT CBKStatic::DrawingRect() const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const auto position = [this](const ScrollLink& link) {
        // The scroll bar is looked up among the siblings of this control. -1 marks a direction
        // that has no linked bar.
        HWND bar = link.follows && link.id ? ::GetDlgItem(::GetParent(m_hWnd), link.id) : nullptr;
        return bar ? int(::SendMessage(bar, SBM_GETPOS, 0, 0)) : -1;
    };
    const int down = position(vertical), across = position(horizontal);
    // Window text, which OnPaint shows when the text field is empty, does not scroll and uses the
    // client area.
    if (text.empty() || (down < 0 && across < 0)) {
        return client;
    }
    // The content moves against the scroll position: with the vertical bar at 30, a content top of
    // 0 becomes -30, so the text from pixel 30 on appears at the top.
    RECT r = content;
    ::OffsetRect(&r, across > 0 ? -across : 0, down > 0 ? -down : 0);
    return r;
}

namespace {

// The text line by line, each tab moving on to the next multiple of `stop` pixels from the
// left margin of 1.
void drawTabbed(HDC dc, const std::string& shown, const RECT& r, int stop) {
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    // At least 1, so that y advances even if the metrics call fails.
    const int lineHeight = std::max<int>(tm.tmHeight, 1);
    const int left = r.left + 1;
    int y = r.top;
    std::size_t from = 0;
    // The last line has no newline, so end is the text size and from = end + 1 ends the loop.
    // Lines that start below the rectangle are skipped.
    while (from <= shown.size() && y < r.bottom) {
        std::size_t end = shown.find('\n', from);
        if (end == std::string::npos) {
            end = shown.size();
        }
        int x = left;
        std::size_t at = from;
        while (at < end) {
            std::size_t tab = shown.find('\t', at);
            // The tab search runs over the whole text, so a tab on a later line is capped at the
            // end of this one.
            const std::size_t stopAt = std::min(tab == std::string::npos ? end : tab, end);
            std::string piece = shown.substr(at, stopAt - at);
            // Removes the carriage return of a CR LF line end, which TextOut could show as a
            // glyph.
            if (!piece.empty() && piece.back() == '\r') {
                piece.pop_back();
            }
            SIZE size{};
            ::TextOut(dc, x, y, piece.c_str(), int(piece.size()));
            ::GetTextExtentPoint32(dc, piece.c_str(), int(piece.size()), &size);
            x += size.cx;
            if (stopAt < end) { // a tab
                // With a stop of 48 and a left margin of 1, x = 31 moves to 49. Text that ends
                // exactly on a stop moves to the next one, from 49 to 97. The stop must not be 0,
                // which OnPaint ensures.
                x = left + ((x - left) / stop + 1) * stop;
            }
            at = stopAt + 1;
        }
        y += lineHeight;
        from = end + 1;
    }
}

} // namespace

void CBKStatic::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    // Everything is composed in a memory bitmap and copied in one step, so the cleared background
    // does not flicker.
    HDC memory = CreateCompatibleDC(paint.m_hDC);
    HBITMAP image = CreateCompatibleBitmap(paint.m_hDC, client.right, client.bottom);
    HGDIOBJ oldImage = SelectObject(memory, image);
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(memory, &client, fill);
    DeleteObject(fill);
    HGDIOBJ oldFont = nullptr;
    // The assigned font comes first, then the window's own; with neither, the device context keeps
    // its default.
    if (font) {
        oldFont = SelectObject(memory, font);
    } else if (CFont* own = GetFont()) {
        oldFont = SelectObject(memory, own->m_hObject);
    }
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, foreground);
    std::string shown = text;
    RECT r = DrawingRect();
    // With an empty text field the window text is shown, up to 1023 characters.
    if (shown.empty()) {
        char buffer[1024] = {};
        ::GetWindowText(m_hWnd, buffer, int(sizeof buffer));
        shown = buffer;
    }
    if (tabWidth > 0) {
        // The tab length is a whole number of average characters, as the system's tab stops.
        TEXTMETRIC tm{};
        GetTextMetrics(memory, &tm);
        const int average = std::max<int>(tm.tmAveCharWidth, 1);
        // A tabWidth of 50 with 7-pixel characters gives 7 * 7 = 49 pixels. A width below one
        // character is raised to one, so the stop is never 0.
        drawTabbed(memory, shown, r, std::max(tabWidth / average, 1) * average);
    } else {
        // DT_NOPREFIX keeps an ampersand in the text visible instead of turning it into an
        // underline.
        const UINT format = DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX;
        DrawText(memory, shown.c_str(), int(shown.size()), &r, format);
    }
    if (oldFont) {
        SelectObject(memory, oldFont);
    }
    BitBlt(paint.m_hDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldImage);
    DeleteObject(image);
    DeleteDC(memory);
}

// ---- CMultiColumnListBox

void CMultiColumnListBox::SetColumns(std::vector<std::uint32_t> rightEdges, bool lastTakesRest) {
    // The edges are pixels from the left of the item, in column order. With lastTakesRest the last
    // column runs to the item's right side and keeps any further tabs in its text.
    m_rightEdges = std::move(rightEdges);
    m_lastTakesRest = lastTakesRest;
    if (m_hWnd) {
        Invalidate(FALSE);
    }
}

void CMultiColumnListBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
    if (!item) {
        return;
    }
    // Measured once, as 8 vertical dialog units of the parent dialog, and cached; 0 means not
    // measured yet.
    if (m_itemHeight == 0) {
        RECT r{0, 0, 0, 8};
        ::MapDialogRect(::GetParent(m_hWnd), &r);
        m_itemHeight = std::uint32_t(std::max<LONG>(r.bottom, 1));
    }
    item->itemHeight = m_itemHeight;
}

void CMultiColumnListBox::DrawItem(LPDRAWITEMSTRUCT item) {
    // An empty list that has the focus asks for item -1, which has no text to fetch.
    if (!item || int(item->itemID) < 0 || !item->hDC) {
        return;
    }
    constexpr UINT kNoFocusRect = 0x0200; // ODS_NOFOCUSRECT
    HDC dc = item->hDC;
    const bool selected = item->itemState & ODS_SELECTED;
    const COLORREF back = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = (item->itemState & ODS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT)
                          : selected                       ? ::GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                           : ::GetSysColor(COLOR_WINDOWTEXT);
    // The device context belongs to the list box, so its colours and font are put back at the end.
    const COLORREF oldText = ::SetTextColor(dc, fore), oldBack = ::SetBkColor(dc, back);
    // The list's own font, as its other lines have.
    HGDIOBJ oldFont = nullptr;
    if (CFont* font = GetFont()) {
        oldFont = ::SelectObject(dc, font->m_hObject);
    }
    HBRUSH fill = ::CreateSolidBrush(back);
    ::FillRect(dc, &item->rcItem, fill);
    ::DeleteObject(fill);

    // LB_GETTEXTLEN returns -1 on failure, which leaves an empty text. The list must store
    // strings, or LB_GETTEXT would deliver item data instead.
    const int length = int(::SendMessage(m_hWnd, LB_GETTEXTLEN, item->itemID, 0));
    std::string text(std::size_t(std::max(length, 0)) + 1, '\0');
    if (length > 0) {
        ::SendMessage(m_hWnd, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
    }
    // Drops the slot reserved for the terminating zero, so that size() marks the real end for the
    // column loop.
    text.resize(std::strlen(text.c_str()));
    const UINT format = DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_VCENTER;
    const RECT& r = item->rcItem;
    std::size_t from = 0;
    LONG left = r.left + 2;
    // With right edges 50 and 120, "a\tb\tc" puts a from 2 to 48, b from 50 to 118 and c from 120
    // to the right side less 2. With lastTakesRest, "b\tc" is drawn as one piece from 50 on.
    for (std::size_t column = 0; from <= text.size(); ++column) {
        const std::size_t tab = text.find('\t', from);
        // The rest of the text goes into one piece when the edges run out, no tab is left or the
        // last defined column takes the rest. This test also keeps the index into m_rightEdges in
        // range.
        const bool last = column >= m_rightEdges.size() || tab == std::string::npos ||
                          (m_lastTakesRest && column + 1 == m_rightEdges.size());
        if (last) {
            RECT piece{left, r.top, r.right - 2, r.bottom};
            ::DrawText(dc, text.c_str() + from, int(text.size() - from), &piece, format);
            break;
        }
        const LONG edge = r.left + LONG(m_rightEdges[column]);
        RECT piece{left, r.top, edge - 2, r.bottom};
        ::DrawText(dc, text.c_str() + from, int(tab - from), &piece, format);
        left = edge;
        from = tab + 1;
    }
    // The system sets the no-focus-rectangle state while keyboard cues are hidden, and the list
    // respects it.
    if ((item->itemState & ODS_FOCUS) && !(item->itemState & kNoFocusRect)) {
        ::DrawFocusRect(dc, &item->rcItem);
    }
    if (oldFont) {
        ::SelectObject(dc, oldFont);
    }
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
}

} // namespace orvia::panel
