// The dialog templates of telesend's English module, under the numbers the program asks for.
#include "platform/mfc/resources.h"

#include <span>
#include <vector>

namespace {

// Describes telesend's dialogs as constant templates and offers them through one table of number
// and template. Simple dialogs are written out in place, while the send and find dialogs get their
// controls from functions that compute repeated positions and numbers. Those functions run while
// the program starts, before main. Texts left empty here, such as the notices' messages, are for
// the code that opens the dialog to fill in. The control numbers are the link to that code, so
// changing one here means changing it there too.
constexpr DWORD kBox = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The about box: the program's name and, in 102, its version.
const DialogTemplate kAbout{
    kBox,
    0,
    0,
    0,
    220,
    62,
    "About Telesend",
    "MS Shell Dlg",
    8,
    {{-1, WC_STATIC, "Orvia PC FAX - Communication Log", SS_LEFT, 10, 10, 200, 10},
     {102, WC_STATIC, "", SS_LEFT, 10, 24, 200, 10},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 160, 42, 50, 14}}};

// The question with a third choice (the log view's).
const DialogTemplate kQuestion{
    kBox,
    0,
    0,
    0,
    240,
    78,
    "Communication Log",
    "MS Shell Dlg",
    8,
    {{7108, WC_STATIC, "", SS_LEFT, 10, 10, 20, 20},
     {7106, WC_STATIC, "", SS_LEFT, 40, 10, 190, 32},
     {IDYES, WC_BUTTON, "&Yes", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 56, 50, 14},
     {IDNO, WC_BUTTON, "&No", BS_PUSHBUTTON | WS_TABSTOP, 66, 56, 50, 14},
     {7107, WC_BUTTON, "&All", BS_PUSHBUTTON | WS_TABSTOP, 122, 56, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 180, 56, 50, 14}}};

// The confirmation with an alternative button (the frame's).
const DialogTemplate kNotice{
    kBox,
    0,
    0,
    0,
    240,
    86,
    "",
    "MS Shell Dlg",
    8,
    {{7102, WC_STATIC, "", SS_LEFT, 10, 10, 20, 20},
     {7105, WC_STATIC, "", SS_LEFT, 40, 8, 190, 10},
     {7104, WC_STATIC, "", SS_LEFT, 40, 22, 190, 24},
     {7103, WC_STATIC, "", SS_LEFT, 40, 48, 190, 10},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 64, 56, 14},
     {7101, WC_BUTTON, "", BS_PUSHBUTTON | WS_TABSTOP, 102, 64, 70, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 178, 64, 52, 14}}};

// The subject editor.
const DialogTemplate kSubject{
    kBox,
    0,
    0,
    0,
    260,
    74,
    "Edit Subject",
    "MS Shell Dlg",
    8,
    {{-1, WC_STATIC, "&Subject:", SS_LEFT, 10, 10, 240, 10},
     {1071, WC_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 22, 240, 14},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 50, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 140, 50, 50, 14},
     {57667, WC_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 200, 50, 50, 14}}};

// For styles that lack a tab stop of their own; kPush and kField already include it.
constexpr DWORD kTab = WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// Collects the controls of the send dialog in three steps: the number field, the computed dial
// pad, then the remaining controls. In a dialog the order of the controls is also the order in
// which Tab visits them, so the pad comes between the number and the buttons.
std::vector<DialogItem> sendItems() {
    std::vector<DialogItem> items = {
        {-1, WC_STATIC, "&Fax number:", SS_LEFT, 10, 8, 160, 10},
        {33, WC_COMBOBOX, "", CBS_DROPDOWN | WS_VSCROLL | kTab, 10, 20, 170, 90},
        {70, WC_BUTTON, "&Dial list...", kPush, 186, 19, 64, 14},
        {71, WC_STATIC, "", SS_LEFT, 10, 38, 240, 10},
    };
    // The dial pad: 1-9, 0, *, #, then pause, backspace and clear.
    const char* keys[] = {"1", "2", "3", "4", "5", "6",  "7", "8",
                          "9", "0", "*", "#", "P", "BS", "C"};
    // The first nine keys fill rows 0 to 2, the next three row 3 and the last three row 4. For
    // "BS", i is 13: row 4, column 1, number 63, placed at x 38 and y 126. The pad ends at y 141
    // and x 92, clear of the buttons at y 150 and the controls at x 110.
    for (int i = 0; i < 15; ++i) {
        const int row = i < 9 ? i / 3 : i < 12 ? 3 : 4;
        const int column = i < 9 ? i % 3 : (i - 9) % 3;
        // The numbers run from 50 to 64 in the order of the keys, so "1" is 50, "9" is 58 and "0"
        // is 59. A handler can't take the digit from the number by subtracting 50.
        const int id = i < 9 ? 50 + i : i == 9 ? 59 : i == 10 ? 60 : i == 11 ? 61 : 62 + (i - 12);
        items.push_back(
            {id, WC_BUTTON, keys[i], kPush, short(10 + column * 28), short(54 + row * 18), 26, 15});
    }
    // Kept apart so that these controls can be appended behind the computed keys.
    const std::vector<DialogItem> more = {
        {4, WC_BUTTON, "Send &time...", kPush, 110, 54, 70, 14},
        {3, WC_BUTTON, "&View...", kPush, 110, 72, 70, 14},
        {-1, WC_STATIC, "Device:", SS_LEFT, 110, 94, 40, 10},
        {3711, WC_STATIC, "", SS_LEFT, 110, 106, 140, 10},
        {3710, WC_BUTTON, "D&evice...", kPush, 186, 90, 64, 14},
        {IDOK, WC_BUTTON, "&Send", BS_DEFPUSHBUTTON | kTab, 80, 150, 54, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", kPush, 140, 150, 54, 14},
        {5, WC_BUTTON, "&Help", kPush, 200, 150, 50, 14},
    };
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

const DialogTemplate kSend{kBox, 0, 0, 0, 260, 172, "Send a Fax", "MS Shell Dlg", 8, sendItems()};

// LVS_SHOWSELALWAYS keeps the chosen row marked when the focus moves on to a button; LVS_SINGLESEL
// limits the choice to one row.
const DialogTemplate kChooser{
    kBox,
    0,
    0,
    0,
    280,
    170,
    "Choose a Destination",
    "MS Shell Dlg",
    8,
    {{72, WC_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | kTab, 10,
      10, 260, 130},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 156, 148, 54, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kPush, 216, 148, 54, 14}}};

// One condition row of the find dialog: every input set at the same place, shown by kind.
void findRow(std::vector<DialogItem>& items, int r) {
    // Rows start at 8, 48 and 88. A frame is 34 high, so the last one ends at 122, above the
    // buttons at 132.
    const short y = short(8 + r * 40);
    // Picks the control number for this row. The numbers follow no formula (the first time colon
    // has 9019, 9021, 9022, the second 9018, 9017, 9016), so the three are spelled out for each
    // control.
    auto id = [r](int a, int b, int c) { return r == 0 ? a : r == 1 ? b : c; };
    // After the frame and the field list come the alternative inputs, most of which begin at x 130
    // and lie on top of each other: a text field, a fixed list, a list that also takes typing, a
    // range of two wide fields, a time range of two pairs, and a range of two short fields. The
    // dialog's code has to leave just one set visible per row. The height 100 of the lists counts
    // their opened part, so it may reach beyond the frame.
    const std::vector<DialogItem> row = {
        {id(9033, 9038, 9039), WC_BUTTON,
         r == 0   ? "Condition 1"
         : r == 1 ? "Condition 2"
                  : "Condition 3",
         BS_GROUPBOX, 6, y, 388, 34},
        {id(9023, 9025, 9029), WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 12,
         short(y + 13), 110, 100},
        {id(9024, 9027, 9031), WC_EDIT, "", kField, 130, short(y + 13), 250, 13},
        {id(9040, 9041, 9042), WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 130,
         short(y + 13), 250, 100},
        {id(9073, 9074, 9075), WC_COMBOBOX, "", CBS_DROPDOWN | WS_VSCROLL | kTab, 130,
         short(y + 13), 250, 100},
        {id(9067, 9069, 9071), WC_EDIT, "", kField, 130, short(y + 13), 90, 13},
        {id(9043, 9044, 9045), WC_STATIC, "-", SS_CENTER, 222, short(y + 15), 10, 10},
        {id(9068, 9070, 9072), WC_EDIT, "", kField, 234, short(y + 13), 90, 13},
        {id(9058, 9060, 9062), WC_EDIT, "", kField, 130, short(y + 13), 22, 13},
        {id(9019, 9021, 9022), WC_STATIC, ":", SS_CENTER, 153, short(y + 15), 6, 10},
        {id(9059, 9061, 9063), WC_EDIT, "", kField, 160, short(y + 13), 22, 13},
        {id(9064, 9065, 9066), WC_STATIC, "-", SS_CENTER, 184, short(y + 15), 10, 10},
        {id(9010, 9012, 9014), WC_EDIT, "", kField, 196, short(y + 13), 22, 13},
        {id(9018, 9017, 9016), WC_STATIC, ":", SS_CENTER, 219, short(y + 15), 6, 10},
        {id(9011, 9013, 9015), WC_EDIT, "", kField, 226, short(y + 13), 22, 13},
        {id(9030, 9034, 9036), WC_EDIT, "", kField, 130, short(y + 13), 40, 13},
        {id(9026, 9028, 9046), WC_STATIC, "-", SS_CENTER, 172, short(y + 15), 10, 10},
        {id(9032, 9035, 9037), WC_EDIT, "", kField, 184, short(y + 13), 40, 13},
    };
    items.insert(items.end(), row.begin(), row.end());
}

// Gives 57 controls: three rows of 18, then the three buttons.
std::vector<DialogItem> findItems() {
    std::vector<DialogItem> items;
    for (int r = 0; r < 3; ++r)
        findRow(items, r);
    // The default button carries 9020 and not IDOK, so its click reaches the dialog under that
    // number.
    items.push_back({9020, WC_BUTTON, "&Find", BS_DEFPUSHBUTTON | kTab, 214, 132, 54, 14});
    items.push_back({IDCANCEL, WC_BUTTON, "Cancel", kPush, 274, 132, 54, 14});
    items.push_back({57667, WC_BUTTON, "&Help", kPush, 334, 132, 54, 14});
    return items;
}

const DialogTemplate kFind{kBox, 0, 0, 0, 400, 154, "Find", "MS Shell Dlg", 8, findItems()};

// As in the find dialog, the OK button has a number of its own, 17101, so a handler for IDOK does
// not receive its click.
const DialogTemplate kDeviceSelect{
    kBox,
    0,
    0,
    0,
    320,
    150,
    "",
    "MS Shell Dlg",
    8,
    {{17100, WC_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | kTab, 10,
      10, 300, 110},
     {17101, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 196, 128, 54, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kPush, 256, 128, 54, 14}}};

// 11045 and 11046 are plain radio buttons, not automatic ones: a click only notifies the dialog,
// whose code must set one mark and clear the other. The check boxes are automatic and change by
// themselves.
const DialogTemplate kSettings{
    kBox,
    0,
    0,
    0,
    280,
    176,
    "Setup",
    "MS Shell Dlg",
    8,
    {{78, WC_BUTTON, "&Start at log-on", BS_AUTOCHECKBOX | kTab, 10, 10, 260, 10},
     {73, WC_BUTTON, "&Delete the document after sending", BS_AUTOCHECKBOX | kTab, 10, 24, 260, 10},
     {75, WC_BUTTON, "Show &received faxes", BS_AUTOCHECKBOX | kTab, 10, 38, 260, 10},
     {-1, WC_BUTTON, "Forwarding of received faxes", BS_GROUPBOX, 6, 54, 268, 90},
     {11045, WC_BUTTON, "&Forward", BS_RADIOBUTTON | WS_GROUP | kTab, 14, 68, 80, 10},
     {11046, WC_BUTTON, "D&o not forward", BS_RADIOBUTTON, 100, 68, 90, 10},
     {11047, WC_STATIC, "Fax &number:", SS_LEFT, 14, 86, 60, 10},
     {11048, WC_EDIT, "", kField, 76, 84, 190, 13},
     {83, WC_STATIC, "Device:", SS_LEFT, 14, 106, 60, 10},
     {84, WC_STATIC, "", SS_LEFT, 76, 106, 190, 10},
     {85, WC_BUTTON, "D&evice...", kPush, 76, 122, 64, 14},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 100, 154, 54, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kPush, 160, 154, 54, 14},
     {6, WC_BUTTON, "&Help", kPush, 220, 154, 54, 14}}};

// These radio buttons are automatic: choosing one clears the other, since WS_GROUP on the first
// puts both in one group. DTS_UPDOWN gives the time field small arrows in place of a drop-down
// calendar.
const DialogTemplate kSendTime{
    kBox,
    0,
    0,
    0,
    200,
    92,
    "Send Time",
    "MS Shell Dlg",
    8,
    {{1651, WC_BUTTON, "Send &now", BS_AUTORADIOBUTTON | WS_GROUP | kTab, 10, 10, 120, 10},
     {1649, WC_BUTTON, "Send &at:", BS_AUTORADIOBUTTON, 10, 26, 60, 10},
     {1068, DATETIMEPICK_CLASS, "", DTS_TIMEFORMAT | DTS_UPDOWN | kTab, 74, 24, 70, 14},
     {1624, WC_BUTTON, "&Keep this as the default", BS_AUTOCHECKBOX | kTab, 10, 48, 180, 10},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 80, 70, 54, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kPush, 140, 70, 54, 14}}};

// Spells out its style because it leaves WS_SYSMENU out. With neither a close box nor a button,
// the dialog stays until the code that opened it closes it.
const DialogTemplate kProgress{DS_MODALFRAME | WS_POPUP | WS_CAPTION,
                               0,
                               0,
                               0,
                               220,
                               50,
                               "",
                               "MS Shell Dlg",
                               8,
                               {{2009, WC_STATIC, "", SS_LEFT, 10, 8, 200, 10},
                                {2007, PROGRESS_CLASS, "", WS_BORDER, 10, 24, 200, 12}}};

// The caption, the message and the button 17300 have no text here; the code that shows the notice
// sets them.
const DialogTemplate kAddressNotice{
    kBox,
    0,
    0,
    0,
    260,
    96,
    "",
    "MS Shell Dlg",
    8,
    {{17302, WC_STATIC, "", SS_LEFT, 10, 10, 20, 20},
     {17301, WC_STATIC, "", SS_LEFT, 40, 10, 210, 52},
     {17300, WC_BUTTON, "", kPush, 40, 74, 90, 14},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 136, 74, 54, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", kPush, 196, 74, 54, 14}}};

// A template is reached by its number through this table, so a new dialog needs an entry as well
// as its template. The entries hold pointers to constants that live as long as the program.
const DialogResource kDialogs[] = {
    {100, &kAbout},   {30, &kSend},         {31, &kChooser},       {32, &kSettings},
    {34, &kSendTime}, {35, &kDeviceSelect}, {36, &kAddressNotice}, {146, &kProgress},
    {187, &kSubject}, {212, &kFind},        {7100, &kQuestion},    {9002, &kNotice},
};

} // namespace

// Stands outside the unnamed namespace so that the bundle's source file can link to it. The span
// refers to the table itself and copies nothing.
std::span<const DialogResource> TelesendDialogs() {
    return kDialogs;
}
