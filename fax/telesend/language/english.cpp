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

const ResourceBundle kBundle{kStrings, {}, kMenus, {}, kBitmaps};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
