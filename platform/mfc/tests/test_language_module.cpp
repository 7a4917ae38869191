// A language module for the resource tests: strings, a dialog, a menu, an accelerator table,
// two bitmaps (one whole, one cut short), two data resources, an icon (the system's question
// icon file) and a cursor in one bundle.
#include "platform/mfc/resources.h"
#include "platform/window/menu.h"

#include <array>

namespace {

const StringResource kStrings[] = {{1, "Module one"}, {17, "Module seventeen"}, {300, "Titel"}};

const DialogTemplate kAsk{WS_POPUP | WS_CAPTION,
                          0,
                          0,
                          0,
                          120,
                          50,
                          "Frage",
                          nullptr,
                          8,
                          {{IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 30, 40, 14},
                           {1001, WC_STATIC, "Text", 0, 10, 10, 100, 10}}};
const DialogResource kDialogs[] = {{100, &kAsk}};

const MenuResource kMenus[] = {
    {210,
     {{"&Datei", 0, 0, {{"&Öffnen", 57601}, {nullptr}, {"&Beenden", 57665}}},
      {"&Ansicht", 0, 0, {{"&Miniaturen", 21032, MF_CHECKED}, {"Gesperrt", 21033, MF_GRAYED}}}}},
};

const AcceleratorResource kAccelerators[] = {{210, {{FVIRTKEY | FCONTROL, 'O', 57601}}}};

// 2 x 2 pixels, 24 bits, bottom-up: blue, green / red, white.
constexpr std::array<unsigned char, 70> kBitmap{
    'B', 'M', 70,  0,   0,   0,   0, 0, 0, 0, 54, 0, 0, 0,                    // file header
    40,  0,   0,   0,   2,   0,   0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0, // info header
    16,  0,   0,   0,   0,   0,   0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, //
    0,   0,   255, 255, 255, 255, 0, 0,                                       // red, white
    255, 0,   0,   0,   255, 0,   0, 0};                                      // blue, green
// 2 x 2 pixels, 24 bits, all black.
constexpr std::array<unsigned char, 70> kBlack{
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                    // file header
    40,  0,   0,  0, 2, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0, // info header
    16,  0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};
const BitmapResource kBitmaps[] = {
    {149, kBitmap}, {150, std::span<const unsigned char>(kBitmap).first(60)}, {151, kBlack}};

constexpr std::array<unsigned char, 4> kChime{'R', 'I', 'F', 'F'};
constexpr std::array<unsigned char, 2> kRaw{7, 9};
constexpr std::array<unsigned char, 6> kNamedChime{'c', 'h', 'i', 'm', 'e', 0};
const DataResource kData[] = {
    {"WAVE", 147, kChime}, {MAKEINTRESOURCE(10), 3, kRaw}, {"WAVE", 0, kNamedChime, "RCV"}};

} // namespace

extern const std::span<const unsigned char> kTestIconFile;

namespace {

const IconResource kIcons[] = {{160, kTestIconFile}};

// 8 x 8 pixels, 1 bit: a black-edged white triangle, its hot spot at (3, 5).
constexpr std::array<unsigned char, 134> kTriangle{
    0,  0,  2, 0,  1,  0,   8, 8,  2, 0,   3, 0,  5, 0,   112, 0,   0, 0,  22, 0,  0,   0,   40,
    0,  0,  0, 8,  0,  0,   0, 16, 0, 0,   0, 1,  0, 1,   0,   0,   0, 0,  0,  64, 0,   0,   0,
    19, 11, 0, 0,  19, 11,  0, 0,  0, 0,   0, 0,  0, 0,   0,   0,   0, 0,  0,  0,  255, 255, 255,
    0,  0,  0, 0,  0,  124, 0, 0,  0, 120, 0, 0,  0, 112, 0,   0,   0, 96, 0,  0,  0,   64,  0,
    0,  0,  0, 0,  0,  0,   0, 0,  0, 0,   0, 0,  0, 0,   1,   0,   0, 0,  3,  0,  0,   0,   7,
    0,  0,  0, 15, 0,  0,   0, 31, 0, 0,   0, 63, 0, 0,   0,   127, 0, 0,  0};
const CursorResource kCursors[] = {{170, kTriangle}};

const ResourceBundle kBundle{kStrings, kDialogs, kMenus, kAccelerators,
                             kBitmaps, kData,    kIcons, kCursors};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
