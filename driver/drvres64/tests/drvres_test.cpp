// The resource module as the driver's user interface finds its items: every string of each
// subject's range by id, the dialog templates with their captions, sizes, styles and controls,
// the pictures, icons and cursor at their sizes and colour depths, ids never given twice, and the
// English texts through the localisation layer when no language file lies beside the module.
#include "driver/ui/panel/pages/localize.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/cursor.h"
#include "platform/mfc/icon_file.h"
#include "platform/mfc/icons.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Loads one private copy of the resource module for the whole suite and compares its contents with
// tables written out in the tests. The module's own lists, reached through bundle, are walked to
// find ids given twice or not expected, while lookups by id and calls such as LoadIcon and
// LoadBitmap show what a caller receives. SetUp runs before each test and ends it early when the
// module or its bundle is missing, so the test bodies use both without a check. The last test puts
// the localisation layer on top of the same module.
class DriverResources : public ::testing::Test {
protected:
    // Runs once, before the first test. The copy must be in place before LoadLibrary, and a failed
    // load shows only as a null s_module, which SetUp then reports for each test.
    static void SetUpTestSuite() {
        // A copy in a folder of its own, so no language file of another test lies beside it.
        s_folder = new fs::path(orvia::testing::makeTempDirectory("drvres"));
        fs::copy_file(orvia::testing::binDirectory() / "libdrvres64.so",
                      *s_folder / "libdrvres64.so");
        s_module = LoadLibrary((*s_folder / "libdrvres64.so").c_str());
    }
    static void TearDownTestSuite() {
        if (s_module)
            FreeLibrary(s_module);
        delete s_folder;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test dereferences a
        // null bundle.
        ASSERT_NE(s_module, nullptr);
        bundle = orvia::mfc::bundleOf(s_module);
        ASSERT_NE(bundle, nullptr);
    }
    static std::string text(UINT id) {
        // An id without a string comes back as "<missing>", because a std::string must not be
        // built from a null pointer; a comparison then fails with a readable value. To see the
        // null itself, call findString directly.
        const char* t = orvia::mfc::findString(s_module, id);
        return t ? t : "<missing>";
    }

    static inline HMODULE s_module = nullptr;
    static inline fs::path* s_folder = nullptr;
    const ResourceBundle* bundle = nullptr;
};

TEST_F(DriverResources, EveryStringOfEachSubjectResolves) {
    struct Group {
        UINT first, last;
        std::size_t count;
    };
    // A row is a first and last id, both included, and the number of strings between them. The
    // ranges have gaps: 3000 to 3056 spans 57 ids but holds 17 strings. Rows must not overlap, or
    // a string would count twice in inGroups.
    const Group groups[] = {
        {3000, 3056, 17}, {3100, 3153, 19}, {3200, 3297, 48},   {3300, 3370, 25},  {4000, 4053, 9},
        {4101, 4108, 8},  {4400, 4460, 14}, {4500, 4572, 14},   {4600, 4655, 24},  {4700, 4753, 10},
        {4800, 4863, 21}, {5000, 5012, 7},  {5100, 5112, 6},    {5200, 5200, 1},   {5400, 5416, 13},
        {5500, 5527, 18}, {6000, 6051, 5},  {6200, 6245, 14},   {6300, 6314, 15},  {6400, 6400, 1},
        {6500, 6538, 17}, {7900, 7999, 5},  {8000, 8033, 32},   {8100, 8100, 1},   {8512, 8538, 26},
        {9024, 9035, 12}, {9536, 9536, 1},  {10050, 10060, 11}, {20000, 20028, 23}};
    std::set<UINT> ids, blocks;
    for (const StringResource& s : bundle->strings) {
        EXPECT_TRUE(ids.insert(s.id).second) << "string " << s.id << " twice";
        // Windows string tables keep strings in blocks of 16 neighbouring ids, so id / 16 tells
        // the blocks apart: 3000 and 3007 both give 187, 3008 gives 188.
        blocks.insert(s.id / 16);
        ASSERT_NE(s.text, nullptr);
    }
    std::size_t inGroups = 0;
    for (const Group& g : groups) {
        std::size_t n = 0;
        for (UINT id : ids)
            n += id >= g.first && id <= g.last;
        EXPECT_EQ(n, g.count) << g.first << " to " << g.last;
        inGroups += n;
    }
    EXPECT_EQ(ids.size(), 417u);
    EXPECT_EQ(inGroups, ids.size()); // no string outside its subject's range
    EXPECT_EQ(blocks.size(), 72u);

    const std::pair<UINT, const char*> texts[] = {
        {3000, "Printer Status"},
        {3041, "Paper (%s,%s) not loaded in  any tray."},
        {3102, "This name \"%s\" already exist.\r\nDo you want to replace it?"},
        {3113, "Profile files (*.PRO)\n*.PRO\n\n"},
        {3128, "The following characters cannot be used. Please change.\r\n\t\t%s."},
        {4000, "\\/*?:.;\"<>|"},
        {4107, "&Duplex (Automatic) :"},
        {6309, "Use Long &Paper   ( over %s in. )"},
        {10055, "&SD Memory Card :\r\n(256MB or greater)"},
        {20022, "Error"},
        {20023, "Cannot find the necessary files.\r\nInstall the printer driver again."},
    };
    for (auto [id, want] : texts)
        EXPECT_EQ(text(id), want) << id;
    EXPECT_EQ(text(4000).size(), 11u);
    // The messages that show the refused characters have their place for them.
    for (UINT id : {3128u, 5413u, 6244u, 6245u, 6305u})
        EXPECT_NE(text(id).find("%s"), std::string::npos) << id;
    // 3001 lies inside the first range but has no string, so the lookup must answer null and not a
    // neighbour's text.
    EXPECT_EQ(orvia::mfc::findString(s_module, 3001), nullptr);
}

TEST_F(DriverResources, DialogTemplatesAsListed) {
    constexpr DWORD kHelp = 0x2000, kSysModal = 0x0002;
    // The style combinations that the checks below spell out. Page is a child window and the
    // others are popups; Help and HelpShown carry the help bit; HelpShown and ModalShown start
    // visible; Page, Plain and System have no system menu. So "Form / Tray", a HelpShown row, must
    // be a visible popup with a system menu and the help bit.
    enum Style { Page, Modal, Help, HelpShown, ModalShown, Plain, System };
    struct Dialog {
        UINT id;
        const char* caption;
        short cx, cy;
        Style style;
        std::size_t controls;
    };
    const Dialog dialogs[] = {
        {100, "Basic", 456, 266, Page, 34},
        {150, "Output", 456, 266, Page, 18},
        {200, "Quality", 456, 266, Page, 30},
        {250, "Job Type", 456, 266, Page, 28},
        {300, "Device", 388, 266, Page, 33},
        {350, "Font", 212, 109, Help, 8},
        {366, "Edit Substitution Table", 338, 189, HelpShown, 9},
        {400, "Overlay", 400, 237, Help, 17},
        {450, "Watermark", 392, 270, Help, 43},
        {500, "Output Options", 203, 114, Help, 8},
        {550, "Profile", 456, 266, HelpShown, 13},
        {600, "Input Profile Name", 252, 141, ModalShown, 8},
        {650, "Booklet", 408, 241, HelpShown, 19},
        {700, "Fit to Output Paper Size", 408, 241, HelpShown, 10},
        {750, "Pages per Sheet", 408, 241, HelpShown, 24},
        {800, "Poster", 408, 241, HelpShown, 17},
        {850, "Zoom", 408, 241, Help, 22},
        {900, "Support", 456, 266, Modal, 10},
        {950, "Effects", 456, 266, Modal, 10},
        {1000, "Custom Paper", 184, 129, HelpShown, 15},
        {1050, "Custom Paper", 199, 152, Help, 8},
        {1100, "Duplex Options", 187, 72, Help, 6},
        {1150, "Cover Page", 252, 218, Help, 26},
        {1200, "Form / Tray", 336, 194, HelpShown, 9},
        {1250, "Input Job Information", 270, 93, Plain, 5},
        {1300, "Print", 140, 37, System, 2},
        {1360, "Input Dept. ID", 139, 62, Plain, 3},
    };
    // Equal counts, no id twice and each listed id found in the loop below together prove that the
    // module holds these dialogs and no others.
    EXPECT_EQ(bundle->dialogs.size(), std::size(dialogs));
    std::set<UINT> seen;
    for (const DialogResource& d : bundle->dialogs)
        EXPECT_TRUE(seen.insert(d.id).second) << "dialog " << d.id << " twice";
    for (const Dialog& want : dialogs) {
        SCOPED_TRACE(want.id);
        const DialogTemplate* d = orvia::mfc::findDialog(s_module, want.id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->caption, want.caption);
        EXPECT_EQ(d->cx, want.cx);
        EXPECT_EQ(d->cy, want.cy);
        EXPECT_STREQ(d->fontFace, "MS Shell Dlg");
        EXPECT_EQ(d->pointSize, 8);
        EXPECT_EQ(d->items.size(), want.controls);
        EXPECT_EQ(d->style & (DS_SETFONT | DS_3DLOOK), DS_SETFONT | DS_3DLOOK);
        const bool page = want.style == Page;
        EXPECT_EQ((d->style & WS_CHILD) != 0, page);
        EXPECT_EQ((d->style & WS_POPUP) != 0, !page);
        EXPECT_EQ((d->style & kHelp) != 0, want.style == Help || want.style == HelpShown);
        EXPECT_EQ((d->style & WS_VISIBLE) != 0,
                  want.style == HelpShown || want.style == ModalShown);
        EXPECT_EQ((d->style & WS_SYSMENU) != 0,
                  want.style != Page && want.style != Plain && want.style != System);
        EXPECT_EQ((d->style & kSysModal) != 0, want.style == System);
        // A control may touch the dialog's right or bottom edge but not pass it: in the "Print"
        // dialog, 140 wide, x + cx may reach 140.
        for (const DialogItem& item : d->items) {
            EXPECT_GE(item.x, 0) << item.id;
            EXPECT_GE(item.y, 0) << item.id;
            EXPECT_LE(item.x + item.cx, d->cx) << item.id;
            EXPECT_LE(item.y + item.cy, d->cy) << item.id;
        }
    }
    // The loop has already ended the test if a listed dialog was missing, so these calls and the
    // item helper below use the result without a null check.
    EXPECT_EQ(orvia::mfc::findDialog(s_module, 1200)->x, 5);
    EXPECT_EQ(orvia::mfc::findDialog(s_module, 1200)->y, 19);

    // Controls by id: their texts, hidden ones, and the icons a template names.
    auto item = [&](UINT dialog, int id) -> const DialogItem* {
        for (const DialogItem& i : orvia::mfc::findDialog(s_module, dialog)->items)
            if (i.id == id)
                return &i;
        return nullptr;
    };
    ASSERT_NE(item(100, 111), nullptr);
    EXPECT_STREQ(item(100, 111)->text, "Paper Si&ze :");
    EXPECT_STREQ(item(1300, 1311)->text, "Canceling the printing job.\nPlease wait for a while.");
    EXPECT_STREQ(item(1000, 1020)->text, "Use Long &Paper   ( over 18 in. )");
    EXPECT_TRUE(item(200, 211)->hidden);
    EXPECT_FALSE(item(200, 230)->hidden);
    EXPECT_TRUE(item(650, 675)->hidden);
    EXPECT_NE(item(650, 675)->style & WS_DISABLED, 0u);
    // Here text is no string but an icon id packed into the pointer, so the pointers themselves
    // are compared; EXPECT_STREQ would try to read memory at address 2190.
    EXPECT_EQ(item(1150, 1163)->text, MAKEINTRESOURCE(2190));
    // The low four bits of a button's style hold its type as one number, not as flags, so they are
    // compared whole. BS_GROUPBOX is 7 and would pass a test for the single bit of
    // BS_DEFPUSHBUTTON, which is 1.
    EXPECT_EQ(item(350, IDOK)->style & 0xF, DWORD(BS_DEFPUSHBUTTON));
}

// The small dialogs' rows and their OK, Cancel and Help buttons, and the Profile page's rows:
// no control covers another (a drop-down list counts with its closed height; a group box holds
// the controls inside it; the page base places the preview and its status button itself), and
// a label is as wide as its text (a dialog unit is a quarter of the font's average character).
TEST_F(DriverResources, SmallDialogsKeepTheirControlsApart) {
    for (UINT dialog : {1100u, 1150u, 550u}) {
        SCOPED_TRACE(dialog);
        const DialogTemplate* d = orvia::mfc::findDialog(s_module, dialog);
        ASSERT_NE(d, nullptr);
        struct Box {
            int id, left, top, right, bottom;
        };
        std::vector<Box> boxes;
        for (const DialogItem& i : d->items) {
            const bool group =
                std::strcmp(i.className, WC_BUTTON) == 0 && (i.style & 0xF) == DWORD(BS_GROUPBOX);
            // Skipped before the checks below, so label width and overlap are not tested for
            // these; DialogTemplatesAsListed still checks that they stay inside their dialog.
            if (group || i.id == 140 || i.id == 141)
                continue;
            // The resource check must come before the std::string is built, since an icon control
            // carries an id in text instead of an address.
            if (std::strcmp(i.className, WC_STATIC) == 0 && !IS_INTRESOURCE(i.text) && i.text) {
                const std::string text = i.text;
                // An & marks the access key and takes no width of its own. A label of 20
                // characters with one & shows 19 and needs at least 4 * 19 = 76 units.
                const auto shown =
                    text.size() - std::size_t(std::count(text.begin(), text.end(), '&'));
                EXPECT_GE(i.cx, int(4 * shown)) << i.id << " \"" << text << '"';
            }
            EXPECT_LE(i.x + i.cx, d->cx) << i.id;
            EXPECT_LE(i.y + i.cy, d->cy) << i.id;
            // The template height of a drop-down includes the opened list, which would seem to
            // cover the rows below. With y 20 and cy 80 the box ends at 32, so a control at 34 is
            // clear; the bounds check above still uses the full height.
            const bool combo = std::strcmp(i.className, WC_COMBOBOX) == 0;
            boxes.push_back({i.id, i.x, i.y, i.x + i.cx, i.y + (combo ? 12 : i.cy)});
        }
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                const Box &p = boxes[a], &q = boxes[b];
                // Boxes collide only when they overlap both across and down. The strict
                // comparisons let neighbours share an edge: spans 10 to 50 and 50 to 90 stay apart
                // because 50 < 50 is false.
                EXPECT_FALSE(p.left < q.right && q.left < p.right && p.top < q.bottom &&
                             q.top < p.bottom)
                    << p.id << " and " << q.id;
            }
    }
}

// The width, height and bits per pixel of a BMP file.
struct BmpShape {
    long width, height;
    int bits;
    bool operator==(const BmpShape&) const = default;
};
// Reads the fields straight from the file's bytes, little-endian: width at offset 18, height at
// 22, bit depth at 28. Width bytes 4, 1, 0, 0 give 4 + 256 = 260. The caller must pass at least 30
// bytes.
BmpShape shapeOf(std::span<const unsigned char> bmp) {
    auto u32 = [&](std::size_t at) {
        return long(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
                    std::uint32_t(bmp[at + 3]) << 24);
    };
    return {u32(18), u32(22), int(bmp[28] | bmp[29] << 8)};
}

TEST_F(DriverResources, PicturesAtTheirSizesAndDepths) {
    std::map<UINT, BmpShape> shapes;
    for (const BitmapResource& b : bundle->bitmaps) {
        // The 14-byte file header and the 40-byte info header make 54 bytes; this must hold before
        // shapeOf indexes into the data.
        ASSERT_GE(b.bmpFile.size(), 54u);
        EXPECT_EQ(b.bmpFile[0], 'B');
        EXPECT_TRUE(shapes.emplace(b.id, shapeOf(b.bmpFile)).second)
            << "picture " << b.id << " twice";
    }
    std::size_t bitmaps = 0;
    for (const auto& [id, shape] : shapes) {
        // The icon and cursor ids of the next test lie below 2500, so one of them stored as a
        // picture would leave this count short of shapes.size().
        bitmaps += id >= 2500;
        EXPECT_GT(shape.height, 0) << id; // bottom-up
    }
    EXPECT_EQ(bitmaps, shapes.size()); // icons and the cursor are resources of their own kinds
    EXPECT_EQ(bitmaps, 123u);
    const BmpShape land{162, 108, 8}, port{116, 158, 8}, land16{162, 108, 4}, port16{116, 158, 4};
    const std::pair<UINT, BmpShape> expected[] = {
        {2500, {38, 63, 8}},   {2510, {260, 374, 8}}, {2511, {260, 338, 8}}, {2512, {215, 227, 8}},
        {2521, {289, 255, 8}}, {2530, {8, 8, 8}},     {2540, land},          {2541, port},
        {2550, land16},        {2551, port16},        {2560, {142, 88, 8}},  {2563, {96, 138, 8}},
        {2564, land},          {2566, port},          {2587, port},          {2600, port16},
        {2602, land16},        {2603, land},          {2604, port},          {2611, land},
        {2620, {36, 48, 8}},   {2630, port},          {2632, land},          {2634, land},
        {2637, port},          {2645, port},          {2651, {33, 20, 8}},   {2654, {22, 32, 8}},
        {2671, {472, 283, 8}}, {2674, {311, 458, 8}}, {2680, {48, 48, 4}},   {2800, land16},
        {2809, port16},        {2810, land},          {2811, port},          {2851, land16},
        {2868, port16},
    };
    for (const auto& [id, shape] : expected) {
        // Checked first because shapes[id] would add an empty entry for a missing id.
        ASSERT_TRUE(shapes.count(id)) << id;
        EXPECT_EQ(shapes[id], shape) << id;
    }
    for (UINT absent : {2099u, 2272u, 2513u, 2869u})
        EXPECT_FALSE(shapes.count(absent)) << absent;
    HBITMAP banner = LoadBitmap(s_module, MAKEINTRESOURCE(2521));
    EXPECT_NE(banner, nullptr);
    DeleteObject(banner);
}

// Every icon the pages, dialogs and the preview name, as they load it: an ICO whose images are
// the standard size (the layout buttons' 48 pixels) in 32-bit colour and in 256 colours (the
// halftone patterns in 16), and 16 pixels; LoadIcon gives the standard size, with transparency
// around the picture and colour in it. The hand cursor 2000 is a two-colour 32 x 32 cursor.
TEST_F(DriverResources, IconsAndTheCursorAsThePagesLoadThem) {
    // Pairs of first and last id, both included: 2273 to 2296 is 24 icons, and all rows together
    // make 127. The sets are compared whole, so an icon in a gap such as 2272 fails as surely as a
    // missing one.
    const std::pair<UINT, UINT> named[] = {{2100, 2105}, {2110, 2119}, {2130, 2134}, {2150, 2152},
                                           {2155, 2157}, {2160, 2167}, {2170, 2174}, {2180, 2181},
                                           {2190, 2191}, {2200, 2205}, {2210, 2218}, {2230, 2231},
                                           {2240, 2248}, {2250, 2251}, {2261, 2265}, {2270, 2271},
                                           {2273, 2296}, {2300, 2307}, {2320, 2329}, {2340, 2345}};
    std::set<UINT> want;
    for (auto [first, last] : named)
        for (UINT id = first; id <= last; ++id)
            want.insert(id);
    std::set<UINT> have;
    for (const IconResource& r : bundle->icons)
        EXPECT_TRUE(have.insert(r.id).second) << "icon " << r.id << " twice";
    EXPECT_EQ(have, want);
    const std::set<UINT> sixteenColours{2155, 2156, 2157, 2172, 2173, 2174};
    std::set<std::string> pictures;
    for (const IconResource& r : bundle->icons) {
        SCOPED_TRACE(r.id);
        const bool layout = r.id >= 2200 && r.id <= 2205;
        const int size = layout ? 48 : 32;
        const auto images = orvia::mfc::iconFileImages(r.icoFile);
        auto has = [&](int px, int bits) {
            return std::any_of(images.begin(), images.end(), [&](const auto& i) {
                return i.width == px && i.height == px && i.bitsPerPixel == bits;
            });
        };
        EXPECT_TRUE(has(size, 32));
        EXPECT_TRUE(has(size, sixteenColours.count(r.id) ? 4 : 8));
        EXPECT_TRUE(has(16, 32));
        HICON icon = LoadIcon(s_module, MAKEINTRESOURCE(r.id));
        const QImage picture = orvia::mfc::iconImage(icon);
        ASSERT_EQ(picture.size(), QSize(32, 32));
        // Zero width and height without LR_DEFAULTSIZE ask for the resource's own size, so a
        // layout button comes back at 48 pixels where LoadIcon gives 32. This handle belongs to
        // the caller and is destroyed; LoadIcon's is shared and left alone.
        auto big =
            static_cast<HICON>(LoadImage(s_module, MAKEINTRESOURCE(r.id), IMAGE_ICON, 0, 0, 0));
        EXPECT_EQ(orvia::mfc::iconImage(big).size(), QSize(size, size));
        DestroyIcon(big);
        int clear = 0, drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb p = picture.pixel(x, y);
                clear += qAlpha(p) == 0;
                // Counts opaque pixels whose channels average below 200, so white and pale grey do
                // not pass as drawn: 200, 200, 200 sums to 600 and misses, while 255, 255, 80 sums
                // to 590 and counts.
                drawn += qAlpha(p) == 255 && qRed(p) + qGreen(p) + qBlue(p) < 3 * 200;
            }
        EXPECT_GT(clear, 0);
        EXPECT_GT(drawn, 20);
        // Each id shows a picture of its own.
        const QByteArray bits(reinterpret_cast<const char*>(picture.constBits()),
                              int(picture.sizeInBytes()));
        // The key is the raw pixels of the 32-pixel picture, so two icons that differ only in
        // their other sizes count as the same.
        EXPECT_TRUE(pictures.insert(bits.toStdString()).second) << "same picture as another";
    }
    ASSERT_EQ(bundle->cursors.size(), 1u);
    EXPECT_EQ(bundle->cursors[0].id, 2000u);
    const auto cursorImages = orvia::mfc::iconFileImages(bundle->cursors[0].curFile);
    ASSERT_EQ(cursorImages.size(), 1u);
    EXPECT_EQ(cursorImages[0].width, 32);
    EXPECT_EQ(cursorImages[0].bitsPerPixel, 1);
    HCURSOR hand = LoadCursor(s_module, MAKEINTRESOURCE(2000));
    ASSERT_NE(hand, nullptr);
    // Rules out that the id merely led to the system's own hand cursor.
    EXPECT_NE(hand, LoadCursor(nullptr, IDC_HAND));
    const auto cursor = orvia::mfc::decodeIconFile(bundle->cursors[0].curFile, 32, 32);
    // The hot spot is the finger's tip: drawn, on the picture's topmost drawn row.
    EXPECT_EQ(qAlpha(cursor.picture.pixel(cursor.hotspot)), 255);
    // Steps down while a row is wholly transparent and stops at the first row with any alpha. An
    // empty picture would end at 32, below the last row.
    int top = 0;
    while (top < 32 && [&] {
        for (int x = 0; x < 32; ++x)
            if (qAlpha(cursor.picture.pixel(x, top)))
                return false;
        return true;
    }())
        ++top;
    EXPECT_EQ(cursor.hotspot.y(), top);
}

TEST_F(DriverResources, EnglishTextsWithoutALanguageFile) {
    orvia::panel::CLocalize localize(s_module);
    EXPECT_TRUE(localize.IsCacheCurrent());
    std::string out;
    localize.LoadString(3000, out);
    EXPECT_EQ(out, "Printer Status");
    const DialogTemplate* font = localize.LoadDialogTemplate(350);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->caption, "Font");
    // Comes after a string and a template have been read, so it shows that neither read wrote a
    // cache file, although IsCacheCurrent answered true.
    EXPECT_FALSE(fs::exists(localize.CachePath()));
}

} // namespace
