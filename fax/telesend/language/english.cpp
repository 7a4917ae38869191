// telesend's English language module: its menus, pictures and the few texts the program's own
// string table lacks, under the numbers the program asks for.
#include "platform/mfc/resources.h"
#include "platform/window/menu.h"

#include <array>
#include <cstdint>
#include <span>

std::span<const unsigned char> TelesendPicture(int index);
std::span<const DialogResource> TelesendDialogs();

namespace {

// In texts with a line break, such as 7000, the part before it is the long prompt and the part
// after it the short name. 6626 is a file filter: pairs of label and pattern split by bars, with
// two bars at the end.
const StringResource kStrings[] = {
    {6620, "Rows"},
    // The toolbar's buttons show the short text after the prompt.
    {7000, "Display the Sent Log.\nSent Log"},
    {7001, "Display the Received Log.\nReceived Log"},
    {7002, "Display the Outbox.\nOutbox"},
    {6621, "Errors"},
    {6637, ""},
    {8600, "Sans Serif\n9"},
    {6626, "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||"},
    {11170, "Please enter the fax number to forward to."},
    {11220, "(No device chosen)"},
    {11221, "Please choose the fax device that forwards."},
    {16000, "Reading the dial lists of the fax device..."},
    {16004, "Its network address may have changed. The address checker can look for it."},
    {16011, "Name"},
    {16012, "Fax Number"},
    {17000, "Select the Device"},
    {17001, "Printer Name"},
    {17002, "Location"},
    {17003, "Port"},
    {17004, "Driver"},
    {17005, "No fax device of this computer was found."},
    {17201, "Check the &Address..."},
    {57344, "Orvia PC FAX"},
    {57667, "Show the topics of the help file.\nHelp Topics"},
};

using Item = MenuItemResource;
// An item without text stands for a separator line; the menus below copy it wherever they need
// one.
const Item kSeparator{nullptr};

// The menu bars of the log window: the root folders' and each log's, whose Fax menu holds the
// commands of its rows.
const Item kViewMenu{
    "&View", 0, 0, {{"&Sent Log", 7000}, {"&Received Log", 7001}, {"&Outbox", 7002}}};
const Item kToolsMenu{"&Tools",
                      0,
                      0,
                      {{"&Setup...", 7015},
                       kSeparator,
                       {"&Defragment the Database", 7019},
                       {"&Restore the Database", 7020}}};
const Item kHelpMenu{
    "&Help", 0, 0, {{"&Help Topics", 57667}, kSeparator, {"&About Telesend...", 57664}}};

// Builds the full menu bar of one log. The caller passes the commands special to that log, and the
// ones shared by the logs are appended after a separator. For 7902 the Fax menu becomes Change
// Destination, separator, View the Document, OCR. The list is taken by value, so appending changes
// no one else's copy.
std::vector<Item> logMenu(std::vector<Item> faxItems) {
    const Item file{"&File",
                    0,
                    0,
                    {{"Save as &CSV...", 7003}, {"&Print...", 7004}, kSeparator, {"E&xit", 7017}}};
    const Item edit{"&Edit",
                    0,
                    0,
                    {{"&Find...", 7005},
                     kSeparator,
                     {"&Delete", 7006},
                     {"Delete &All", 7007},
                     kSeparator,
                     {"Select A&ll", 7008},
                     {"&Invert Selection", 7009}}};
    faxItems.push_back(kSeparator);
    faxItems.push_back({"&View the Document", 7016});
    faxItems.push_back({"&OCR", 7014});
    return {file, edit, {"F&ax", 0, 0, faxItems}, kViewMenu, kToolsMenu, kHelpMenu};
}

const std::vector<Item> kRootMenu = {
    {"&File", 0, 0, {{"E&xit", 7017}}}, kViewMenu, kToolsMenu, kHelpMenu};

// A menu bar has several top items, whereas a context menu has a single one whose children are the
// commands to pop up. Code that shows a context menu therefore has to take its first submenu.
const MenuResource kMenus[] = {
    {130, kRootMenu},
    {7900, logMenu({{"&Resend - Change Destination...", 7011}, {"Edit &Subject...", 7022}})},
    {7902, logMenu({{"&Change Destination...", 7012}})},
    {7903,
     logMenu({{"&Forward...", 7013}, {"Edit &Subject...", 7022}, {"&Manual Reception...", 7023}})},
    // The context menus of the log list, by folder, and of the folder tree.
    {7904,
     {{"Sent Log",
       0,
       0,
       {{"&View the Document", 7016},
        {"&Resend - Change Destination...", 7011},
        {"&OCR", 7014},
        kSeparator,
        {"&Delete", 7006},
        kSeparator,
        {"&Print...", 7004},
        {"Save as &CSV...", 7003}}}}},
    {7905,
     {{"Received Log",
       0,
       0,
       {{"&View the Document", 7016},
        {"&Forward...", 7013},
        {"&OCR", 7014},
        kSeparator,
        {"&Delete", 7006},
        kSeparator,
        {"&Print...", 7004},
        {"Save as &CSV...", 7003}}}}},
    {7906,
     {{"Outbox",
       0,
       0,
       {{"&View the Document", 7016},
        {"&Change Destination...", 7012},
        kSeparator,
        {"&Delete", 7006},
        kSeparator,
        {"&Print...", 7004},
        {"Save as &CSV...", 7003}}}}},
    {7907,
     {{"Communication Log",
       0,
       0,
       {{"&Sent Log", 7000}, {"&Received Log", 7001}, {"&Outbox", 7002}}}}},
    {106,
     {{"Folder",
       0,
       0,
       {{"&Find...", 7005},
        kSeparator,
        {"&Print...", 7004},
        {"Save as &CSV...", 7003},
        kSeparator,
        {"Delete &All", 7007}}}}},
    {7908,
     {{"Tray",
       0,
       0,
       {{"&Show the Communication Log", 1005},
        {"Start at &log-on", 1095},
        kSeparator,
        {"E&xit", 1004}}}}},
};

// 128 and 3882 share picture 0. The spans point into pictures that are built on the first call and
// then kept, so they can be taken during startup whichever source file is initialised first.
const BitmapResource kBitmaps[] = {
    {128, TelesendPicture(0)},  {3882, TelesendPicture(0)}, {3883, TelesendPicture(1)},
    {3887, TelesendPicture(2)}, {3888, TelesendPicture(3)}, {3889, TelesendPicture(4)},
    {3890, TelesendPicture(5)}, {3891, TelesendPicture(6)}, {3892, TelesendPicture(7)},
};

// The reception sound "RCV": a two-note chime, 8 kHz 8-bit mono PCM, made at build time.
constexpr std::size_t kChimeSamples = 2400;
// Builds a complete WAVE file in memory: 44 bytes of header, then 2400 samples, which at 8000 per
// second last 0.3 seconds.
constexpr auto kChime = [] {
    std::array<unsigned char, 44 + kChimeSamples> wave{};
    // Writes the lowest byte first, as the format requires: 8000 is 0x1F40 and is stored as 40 1F
    // 00 00.
    auto put = [&wave](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wave[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    // Chunk names are exactly four characters; the terminating zero is not copied.
    auto text = [&wave](std::size_t at, const char* four) {
        for (int i = 0; i < 4; ++i)
            wave[at + std::size_t(i)] = static_cast<unsigned char>(four[i]);
    };
    text(0, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 2444 - 8 = 2436.
    put(4, 36 + kChimeSamples, 4);
    text(8, "WAVE");
    text(12, "fmt ");
    put(16, 16, 4);
    put(20, 1, 2);    // PCM
    put(22, 1, 2);    // mono
    put(24, 8000, 4); // samples per second
    put(28, 8000, 4); // bytes per second
    put(32, 1, 2);    // block
    put(34, 8, 2);    // bits
    text(36, "data");
    put(40, kChimeSamples, 4);
    for (std::size_t i = 0; i < kChimeSamples; ++i) {
        // 880 Hz then 660 Hz square waves, quieter towards the end of each note.
        const bool first = i < kChimeSamples / 2;
        const std::size_t half = first ? 4 : 6; // half a period in samples (approximately)
        const std::size_t inNote = first ? i : i - kChimeSamples / 2;
        // Falls from 48 to 9 within a note: at sample 1199 the product 1199 * 40 / 1200 gives 39.
        // Counting from the note's own start makes the second note begin loud again.
        const int level = 48 - int(inNote * 40 / (kChimeSamples / 2));
        // Unsigned 8-bit samples are silent at 128, so the wave swings around that value: sample 0
        // is 80 and sample 4 is 176.
        wave[44 + i] = static_cast<unsigned char>(128 + ((i / half) % 2 ? level : -level));
    }
    return wave;
}();
// The sound is found by its name "RCV"; its number is 0.
const DataResource kData[] = {{"WAVE", 0, kChime, "RCV"}};

const ResourceBundle kBundle{kStrings, TelesendDialogs(), kMenus, {}, kBitmaps, kData};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
