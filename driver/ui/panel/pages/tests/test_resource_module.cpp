// A resource module for the localisation tests: a few strings and one dialog.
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
const DialogResource kDialogs[] = {{100, &kDialog}};
const ResourceBundle kBundle{kStrings, kDialogs, {}, {}, {}};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
