/*
 * Describes the windows of the program as tables of controls: two views, the pages for their tabs
 * and the about box. Each function builds its template on the first call, in a function-local
 * static, and returns a reference to that same constant object from then on. Where two variants
 * differ a little, a shared builder takes the difference as a parameter, so a change to its common
 * part reaches both.
 */
#include "monitor/statwatch/ui/templates.h"

#include "platform/mfc/control_ids.h"

namespace orvia::monitor::statwatch {

namespace {

constexpr DWORD kChild = WS_CHILD;
// BS_PUSHBUTTON is 0, which is why the about box can add BS_DEFPUSHBUTTON to this style with a
// plain OR.
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kReadOnly = WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
// Unlike the one-line kReadOnly, this is a tab stop, so text longer than the box can be scrolled
// from the keyboard.
constexpr DWORD kReadOnlyMulti = WS_BORDER | ES_READONLY | ES_MULTILINE | WS_VSCROLL | WS_TABSTOP;
// LVS_SHOWSELALWAYS keeps the selected row marked when the focus moves to another control.
constexpr DWORD kReport = WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP;

std::vector<DialogItem> viewItems(bool small) {
    // Tall enough for its status page below the tab row: the small page's panel text ends
    // inside the tab's frame.
    const short tabHeight = small ? 156 : 235;
    // The tab control starts at 7, so 11 is that offset plus a gap of 4. In the small view it ends
    // at 163 and the next row starts at 167; the button row follows at 184 and ends at 198, inside
    // the view's height of 211. The full view gives 242, 246, 263 and 277 of 290.
    const short below = short(tabHeight + 11);
    return {
        {kTabs, WC_TABCONTROL, "", WS_TABSTOP, 7, 7, 316, tabHeight},
        {kNextTime, WC_BUTTON, "Shows this device &next time", BS_AUTOCHECKBOX | WS_TABSTOP, 7,
         below, 200, 10},
        {kTrapViewer, WC_BUTTON, "Exec QTU", kButton, 263, below, 60, 14, 0, true},
        {kSwitchView, WC_BUTTON, small ? "More Information" : "Simple Information", kButton, 7,
         short(below + 17), 90, 14},
        {kRefresh, WC_BUTTON, "&Refresh", kButton, 102, short(below + 17), 60, 14},
        {kSearch, WC_BUTTON, small ? "&Search..." : "&Search", kButton, 167, short(below + 17), 60,
         14},
        {kEditUrl, WC_BUTTON, small ? "Edit URL" : "&Edit URL...", kButton, 232, short(below + 17),
         60, 14},
    };
}

} // namespace

// This height and the small view's must leave room for the rows that viewItems places under the
// tabs, so they change together with tabHeight.
const DialogTemplate& fullViewTemplate() {
    static const DialogTemplate t{kChild, 0, 0, 0, 330, 290, "", nullptr, 0, viewItems(false)};
    return t;
}

const DialogTemplate& smallViewTemplate() {
    static const DialogTemplate t{kChild, 0, 0, 0, 330, 211, "", nullptr, 0, viewItems(true)};
    return t;
}

// The status page; the compact page is its upper part with a wider panel.
const DialogTemplate& statusPageTemplate(bool small) {
    auto make = [](bool compact) {
        // The compact height of 136 just holds the panel text, which ends at 108 + 26 = 134, and
        // the re-order line, which ends at 124 + 9 = 133. On the full page the panel is narrower,
        // ending at x 144, to make room for the toner group at 150.
        DialogTemplate t{kChild, 0, 0, 0, 308, short(compact ? 136 : 218), "", nullptr, 0, {}};
        t.items = {
            {kDeviceGroup, WC_BUTTON, "Device", BS_GROUPBOX, 4, 2, 300, 22},
            {kDeviceLabel, WC_STATIC, "", kLabel, 10, 11, 290, 9},
            {kPicture, WC_STATIC, "", SS_LEFT, 4, 28, 60, 60},
            {kStatusGroup, WC_BUTTON, "", BS_GROUPBOX, 68, 24, 236, 72},
            {kStatusLabel, WC_STATIC, "<Status>", kLabel, 72, 32, 60, 9},
            {kStatusText, WC_EDIT, "", kReadOnly, 72, 42, 180, 12},
            {kBack, WC_BUTTON, "<", kButton, 256, 42, 20, 12},
            {kForward, WC_BUTTON, ">", kButton, 280, 42, 20, 12},
            {kMessageLabel, WC_STATIC, "<Message>", kLabel, 72, 57, 60, 9},
            {kMessage, WC_EDIT, "", kReadOnlyMulti, 72, 67, 228, 26},
            {kPanelLabel, WC_STATIC, "<Panel>", kLabel, 4, 98, 60, 9},
            {kPanel, WC_EDIT, "", kReadOnlyMulti, 4, 108, short(compact ? 180 : 140),
             short(compact ? 26 : 40)},
            {1000, WC_BUTTON, "Detail", kButton, 0, 0, 10, 10, 0, true},
            {kReorder, WC_STATIC, "Re-order supplies", SS_RIGHT | SS_NOTIFY,
             short(compact ? 190 : 180), short(compact ? 124 : 208), short(compact ? 114 : 124), 9},
        };
        // The compact page ends here and has no toner or tray controls, so code that looks them up
        // by id must expect to find none there.
        if (compact) {
            return t;
        }
        t.items.push_back(
            {kTonerGroup, WC_BUTTON, "Toner Information", BS_GROUPBOX, 150, 96, 154, 56});
        t.items.push_back(
            {kTrayGroup, WC_BUTTON, "Tray Information", BS_GROUPBOX, 4, 152, 300, 54});
        t.items.push_back({kTrayList, WC_LISTVIEW, "", kReport, 8, 161, 292, 42});
        const char* names[4] = {"Black", "Cyan", "Magenta", "Yellow"};
        // The rows are 11 apart, at 106, 117, 128 and 139. The last bar ends at 147, inside the
        // group, which ends at 152. The order of names has to match that of the kTonerName,
        // kTonerBar and kTonerRatio ids.
        for (int s = 0; s < 4; ++s) {
            const short y = short(106 + s * 11);
            t.items.push_back({kTonerName[s], WC_STATIC, names[s], kLabel, 156, y, 44, 9});
            t.items.push_back({kTonerBar[s], WC_STATIC, "", WS_BORDER, 202, y, 64, 8});
            t.items.push_back({kTonerRatio[s], WC_STATIC, "", kLabel, 270, y, 32, 9});
        }
        return t;
    };
    // Both variants are built on the first call, whichever one is asked for.
    static const DialogTemplate full = make(false);
    static const DialogTemplate compact = make(true);
    return small ? compact : full;
}

const DialogTemplate& groupPageTemplate(bool network) {
    // The device and network pages share one layout, a group list on the left and its details on
    // the right, and differ only in these two ids.
    auto make = [](int groups, int detail) {
        return DialogTemplate{
            kChild,
            0,
            0,
            0,
            308,
            218,
            "",
            nullptr,
            0,
            {{kDeviceGroup, WC_BUTTON, "Device", BS_GROUPBOX, 4, 2, 300, 22},
             {kDeviceLabel, WC_STATIC, "", kLabel, 10, 11, 290, 9},
             {groups, WC_LISTBOX, "", WS_BORDER | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
              4, 28, 90, 180},
             {detail, WC_LISTVIEW, "", kReport, 98, 28, 206, 180}}};
    };
    static const DialogTemplate device = make(kDeviceGroups, kDeviceDetail);
    static const DialogTemplate net = make(kNetworkGroups, kNetworkDetail);
    return network ? net : device;
}

const DialogTemplate& linksPageTemplate() {
    // Has the same size and device heading as the other full pages, so the heading stays in place
    // when the tab changes.
    static const DialogTemplate t{kChild,
                                  0,
                                  0,
                                  0,
                                  308,
                                  218,
                                  "",
                                  nullptr,
                                  0,
                                  {{kDeviceGroup, WC_BUTTON, "Device", BS_GROUPBOX, 4, 2, 300, 22},
                                   {kDeviceLabel, WC_STATIC, "", kLabel, 10, 11, 290, 9},
                                   {kSupportText, WC_EDIT, "", kReadOnlyMulti, 4, 28, 300, 180}}};
    return t;
}

const DialogTemplate& aboutTemplate() {
    // The only template here with a caption and a popup style, as it stands alone and not inside a
    // view. The button is centred: 75 + 50 + 75 makes the width of 200.
    static const DialogTemplate t{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        0,
        0,
        0,
        200,
        70,
        "About Device Monitor",
        nullptr,
        0,
        {{1061, WC_STATIC, "Device Monitor", kLabel, 40, 10, 150, 9},
         {1063, WC_STATIC, "Version 1.00", kLabel, 40, 22, 150, 9},
         {1064, WC_STATIC, "Arventa", kLabel, 40, 34, 150, 9},
         {IDOK, WC_BUTTON, "OK", kButton | BS_DEFPUSHBUTTON, 75, 50, 50, 14}}};
    return t;
}

} // namespace orvia::monitor::statwatch
