// telesend's English language module: its menus, pictures and the few texts the program's own
// string table lacks, under the numbers the program asks for.
#include "platform/mfc/resources.h"
#include "platform/window/menu.h"

#include <span>

std::span<const unsigned char> TelesendPicture(int index);

namespace {

const StringResource kStrings[] = {
    {6620, "Rows"},
    // The toolbar's buttons show the short text after the prompt.
    {7000, "Display the Sent Log.\nSent Log"},
    {7001, "Display the Received Log.\nReceived Log"},
    {7002, "Display the Outbox.\nOutbox"},
    {6621, "Errors"},
    {6637, ""},
    {8600, "Sans Serif\n9"},
};

constexpr DWORD kBox = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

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

const DialogResource kDialogs[] = {{187, &kSubject}, {7100, &kQuestion}, {9002, &kNotice}};

using Item = MenuItemResource;
const Item kSeparator{nullptr};

// The log window's menu bar; the folder menus show the same commands.
const std::vector<Item> kLogMenu = {
    {"&File", 0, 0, {{"E&xit", 7017}}},
    {"&View", 0, 0, {{"&Sent Log", 7000}, {"&Received Log", 7001}, {"&Outbox", 7002}}},
    {"&Help", 0, 0, {{"&About Telesend...", 57664}}},
};

const MenuResource kMenus[] = {
    {130, kLogMenu},
    {7900, kLogMenu},
    {7902, kLogMenu},
    {7903, kLogMenu},
    {7908,
     {{"Tray",
       0,
       0,
       {{"&Show the Communication Log", 1005},
        {"Start at &log-on", 1095},
        kSeparator,
        {"E&xit", 1004}}}}},
};

const BitmapResource kBitmaps[] = {
    {128, TelesendPicture(0)},  {3882, TelesendPicture(0)}, {3883, TelesendPicture(1)},
    {3887, TelesendPicture(2)}, {3888, TelesendPicture(3)}, {3889, TelesendPicture(4)},
    {3890, TelesendPicture(5)}, {3891, TelesendPicture(6)}, {3892, TelesendPicture(7)},
};

const ResourceBundle kBundle{kStrings, kDialogs, kMenus, {}, kBitmaps};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
