// tintlabres64, the resource module of the colour adjustment dialog: its three dialog templates
// (device colour, ICM, grayscale) and the texts of the rendering intents.
#include "platform/mfc/resources.h"
#include "platform/driverhelpers/tintlab64/resource_ids.h"
#include "platform/mfc/owner_draw.h"

namespace {

using namespace orvia::tintlab;

// Holds the dialog's resources as constant tables. Small functions build the items that the three
// templates have in common, the templates add their own controls, and kBundle joins templates and
// strings for the registration macro at the end. The adjustment module looks a template up by its
// id and loads the intent texts by number, so ids and positions in the item lists matter to code
// outside this module.
constexpr DWORD kStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// TBS_AUTOTICKS is what makes the dialog's SetTicFreq(5) take effect; over -20 to 20 that gives a
// tick at every fifth value.
constexpr DWORD kSlider = TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP;

// SS_OWNERDRAW makes the static send WM_DRAWITEM to the dialog, whose OnDrawItem paints the
// preview.
DialogItem picture() {
    return {kPicture, WC_STATIC, "", SS_OWNERDRAW, 10, 10, 120, 80};
}
DialogItem defaults() {
    return {kDefaults, WC_BUTTON, "&Defaults", BS_PUSHBUTTON | WS_TABSTOP, 10, 98, 60, 14};
}
// BS_DEFPUSHBUTTON lets Enter confirm the dialog.
DialogItem ok() {
    return {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 98, 54, 14};
}
DialogItem cancel() {
    return {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 200, 98, 54, 14};
}

// Each label stands directly before its slider because a static's mnemonic moves the focus to the
// next control that can take it. The labels use -1 since no code looks them up. The value texts
// must keep the slider's id plus one, as setSlider finds them that way; their "0" is replaced when
// the dialog opens.
const DialogTemplate kDeviceColour{kStyle,
                                   0,
                                   0,
                                   0,
                                   264,
                                   120,
                                   "Color Adjustment",
                                   "MS Shell Dlg",
                                   8,
                                   {picture(),
                                    {-1, WC_STATIC, "&Brightness:", SS_LEFT, 140, 10, 90, 10},
                                    {kBrightness, TRACKBAR_CLASS, "", kSlider, 140, 22, 90, 16},
                                    {kBrightnessValue, WC_STATIC, "0", SS_LEFT, 234, 26, 24, 10},
                                    {-1, WC_STATIC, "&Contrast:", SS_LEFT, 140, 46, 90, 10},
                                    {kContrast, TRACKBAR_CLASS, "", kSlider, 140, 58, 90, 16},
                                    {kContrastValue, WC_STATIC, "0", SS_LEFT, 234, 62, 24, 10},
                                    defaults(),
                                    ok(),
                                    cancel()}};

// The list is empty here and filled by OnInitDialog from the string table. The combo box height of
// 80 includes its dropped-down list.
const DialogTemplate kIcm{
    kStyle,
    0,
    0,
    0,
    264,
    120,
    "Color Adjustment (ICM)",
    "MS Shell Dlg",
    8,
    {picture(),
     {-1, WC_STATIC, "Rendering &intent:", SS_LEFT, 140, 10, 114, 10},
     {kIntent, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 140, 22, 114, 80},
     defaults(),
     ok(),
     cancel()}};

// Uses the same brightness ids as the device colour template, so the dialog's slider code works
// for both; the mode tells it which value is meant.
const DialogTemplate kGray{kStyle,
                           0,
                           0,
                           0,
                           264,
                           120,
                           "Brightness Adjustment",
                           "MS Shell Dlg",
                           8,
                           {picture(),
                            {-1, WC_STATIC, "&Brightness:", SS_LEFT, 140, 10, 90, 10},
                            {kBrightness, TRACKBAR_CLASS, "", kSlider, 140, 22, 90, 16},
                            {kBrightnessValue, WC_STATIC, "0", SS_LEFT, 234, 26, 24, 10},
                            defaults(),
                            ok(),
                            cancel()}};

// An id absent from this table makes caColorAdjust return 0 without a dialog.
const DialogResource kDialogs[] = {
    {kDeviceColourDialog, &kDeviceColour}, {kIcmDialog, &kIcm}, {kGrayDialog, &kGray}};

// Each text's id is kIntentTexts plus the intent, so intent 2 loads string 202. A new intent needs
// an entry here as well as a wider kFirstIntent to kLastIntent range.
const StringResource kStrings[] = {{kIntentTexts + 1, "Saturation (graphics)"},
                                   {kIntentTexts + 2, "Perceptual (pictures)"},
                                   {kIntentTexts + 3, "Relative colorimetric (proof)"},
                                   {kIntentTexts + 4, "Absolute colorimetric (match)"}};

const ResourceBundle kBundle{kStrings, kDialogs, {}, {}, {}};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
