// A resource module for the localisation tests: a few strings, a plain dialog and one with a
// font, texts, an icon and a control of every kind of change.
#include "platform/mfc/resources.h"

namespace {

const StringResource kStrings[] = {
    {1, "One line"}, {17, "Seventeen"}, {300, "Paper"}, {4003, "in."}, {4004, "mm"}};
const DialogTemplate kDialog{WS_POPUP | WS_CAPTION,
                             0,
                             0,
                             0,
                             120,
                             50,
                             "Question",
                             nullptr,
                             8,
                             {{IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 10, 30, 40, 14}}};
const DialogTemplate kSettings{
    WS_POPUP | WS_CAPTION,
    0,
    11,
    12,
    160,
    80,
    "Settings",
    "Sans",
    8,
    {{10, WC_STATIC, "Name:", 0, 5, 5, 40, 8},
     {11, WC_EDIT, "", WS_TABSTOP, 50, 5, 60, 12},
     {12, WC_BUTTON, "Keep", BS_PUSHBUTTON, 5, 20, 40, 14},
     {13, WC_BUTTON, "Three", BS_PUSHBUTTON, 50, 20, 40, 14},
     {14, WC_STATIC, MAKEINTRESOURCE(101), 0x3 /* icon */, 95, 20, 16, 16},
     {15, WC_STATIC, "Unchanged text", 0, 5, 40, 80, 8},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 100, 60, 40, 14}}};
const DialogResource kDialogs[] = {{100, &kDialog}, {200, &kSettings}};
const ResourceBundle kBundle{kStrings, kDialogs, {}, {}, {}};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
