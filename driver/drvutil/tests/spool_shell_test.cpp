// drvutil's job, spool-file, drawing and folder services through its exports: jobs of a paused
// printer, the spool file of one job found among others, an overlay's metafile played into a
// picture, text drawn as an outline, the folder browser answered for the user, and the PC's
// address as the system's resolver gives it.
#include "driver/drvutil/tests/drvutil_fixture.h"
#include "platform/base/locale.h"
#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control.h"
#include "platform/mfc/folder_dialog.h"
#include "platform/mfc/font_dialog.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QFontDialog>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The font chooser needs the window layer's application; it is made before any test can make
// a plainer one for drawing.
class WindowLayerFirst : public ::testing::Environment {
public:
    void SetUp() override { orvia::mfc::ensureMfc(); }
};
// Registered while static objects are set up, so its SetUp runs before the first test. GoogleTest
// owns the environment and deletes it; nothing here may do so.
[[maybe_unused]] auto* const g_windowLayer =
    ::testing::AddGlobalTestEnvironment(new WindowLayerFirst);

// Tests share the Windows folder of the fixture's system root: spool files are written below it
// and the module's copies are looked for in its TEMP folder.
class DrvutilServices : public drvutiltest::Drvutil {
protected:
    void SetUp() override {
        Drvutil::SetUp();
        if (HasFatalFailure())
            return;
        char windows[1024] = {};
        GetWindowsDirectory(windows, sizeof windows);
        // The local buffer hides the member of the same name, hence this->.
        this->windows = windows;
    }
    void TearDown() override {
        // The hook set by the folder test captures that test's local variables by reference, so it
        // must not outlive the test.
        orvia::mfc::setFolderDialogHook(nullptr);
        Drvutil::TearDown();
    }

    // A spool file whose devmode record names the job (and carries the driver's signature).
    void spoolFile(const std::string& name, DWORD job, bool signed_ = true) {
        fs::create_directories(windows / "spool" / "printers");
        // The file has 16 + 148 + 1060 + 100 = 1,324 bytes, all zero except the signature at 16 +
        // 148 = 164 and the job's id at 164 + 44 = 208. These offsets must match the ones the
        // module reads.
        std::vector<char> bytes(16 + 148 + 1060 + 100, 0);
        const DWORD signature = signed_ ? 0x574B5444 : 0;
        std::memcpy(bytes.data() + 16 + 148, &signature, 4);
        std::memcpy(bytes.data() + 16 + 148 + 44, &job, 4);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the module looks at it.
        std::ofstream(windows / "spool" / "printers" / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }

    fs::path windows;
};

// The files add up over the test: first none, then two that don't qualify, then the right one
// beside them. The export answers 0 when it finds the job's file and 1 otherwise.
TEST_F(DrvutilServices, TheSpoolFileOfAJob) {
    auto find = fn<int (*)(DWORD*, DWORD*)>("CheckAndCopySplFile32");
    DWORD job = 77, number = 12345;
    EXPECT_EQ(find(&job, &number), 1); // no spool file
    // With no candidate at all the caller's number is left as it was.
    EXPECT_EQ(number, 12345u);

    spoolFile("00003.spl", 5);
    spoolFile("00004.spl", 77, false); // the job's id, but not the driver's record
    EXPECT_EQ(find(&job, &number), 1);
    // A failed search still leaves the number of a file it tried. Folders are listed in no fixed
    // order, so either number is right.
    EXPECT_TRUE(number == 3 || number == 4); // the last one tried
    // Candidates that don't match must not leave a copy in TEMP.
    EXPECT_FALSE(fs::exists(windows / "TEMP" / "XLE00003.spl"));
    EXPECT_FALSE(fs::exists(windows / "TEMP" / "XLE00004.spl"));

    spoolFile("00009.spl", 77);
    EXPECT_EQ(find(&job, &number), 0);
    // The number is read from the file's name, 00009 giving 9, and the copy keeps that name behind
    // XLE.
    EXPECT_EQ(number, 9u);
    EXPECT_TRUE(fs::exists(windows / "TEMP" / "XLE00009.spl"));
    // Equal sizes show that the whole file was copied and not only the part needed to recognise
    // it.
    EXPECT_EQ(fs::file_size(windows / "TEMP" / "XLE00009.spl"),
              fs::file_size(windows / "spool" / "printers" / "00009.spl"));
}

TEST_F(DrvutilServices, JobsOfAPausedPrinter) {
    HANDLE h = drvutiltest::addDeskPrinter();
    ASSERT_NE(h, nullptr);
    // Pausing has to come before the documents are started; on a running printer they could be
    // printed and gone from the queue before GetJob32 asks.
    ASSERT_TRUE(SetPrinter(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    const std::string out = (orvia::testing::makeTempDirectory("jobs") / "out.prn").string();
    for (const char* name : {"First", "Second"}) {
        DOC_INFO_1A doc{const_cast<LPSTR>(name), const_cast<LPSTR>(out.c_str()),
                        const_cast<LPSTR>("RAW")};
        ASSERT_NE(StartDocPrinter(h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        ASSERT_TRUE(EndDocPrinter(h));
    }
    auto jobs = fn<int (*)(const char*, DWORD*, BYTE*, DWORD*, DWORD*)>("GetJob32");
    DWORD level = 1, size = 0, returned = 9;
    // The first call of two: without a buffer it answers -1 and stores the bytes needed in size,
    // which the second call then uses for its buffer.
    EXPECT_EQ(jobs("Desk", &level, nullptr, &size, &returned), -1); // the size it needs
    // At least two whole records have to fit. The text the records point to needs further room in
    // the same buffer.
    ASSERT_GT(size, 2 * sizeof(JOB_INFO_1A) - 1);
    std::vector<BYTE> buffer(size);
    ASSERT_EQ(jobs("Desk", &level, buffer.data(), &size, &returned), 0);
    ASSERT_EQ(returned, 2u);
    // The records' strings lie in the buffer too, so info is usable only as long as buffer is
    // neither freed nor refilled.
    const auto* info = reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
    EXPECT_STREQ(info[0].pDocument, "First");
    EXPECT_STREQ(info[1].pDocument, "Second");
    EXPECT_EQ(jobs("Nobody", &level, buffer.data(), &size, &returned), -1);
    // The jobs of a paused printer would otherwise stay queued. The purge needs the open handle,
    // so it comes before ClosePrinter, and the spooler is stopped last.
    SetPrinter(h, 0, nullptr, PRINTER_CONTROL_PURGE);
    ClosePrinter(h);
    orvia::spool::stopSpooler();
}

// A 64 x 64 white picture in a memory DC.
struct Picture {
    // Members are initialised in the order they are declared, and each line uses the ones above
    // it. The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap
    // and would give another of that kind.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Picture() {
        // FillRect leaves out the right and bottom edges, so 64 covers pixels 0 to 63.
        const RECT all{0, 0, 64, 64};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Picture() {
        // The first bitmap goes back before the delete, since GDI doesn't delete a bitmap that is
        // still selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    int nonWhite() const {
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                n += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
};

TEST_F(DrvutilServices, AnOverlayMetafileIsPlayedIntoTheRectangle) {
    // An overlay file: a 288-byte header whose last word is the metafile's size, then the
    // metafile (a black rectangle over its whole frame).
    const RECT frame{0, 0, 1000, 1000};
    HDC recording = CreateEnhMetaFile(nullptr, nullptr, &frame, nullptr);
    SelectObject(recording, GetStockObject(BLACK_BRUSH));
    Rectangle(recording, 0, 0, 100, 100);
    HENHMETAFILE emf = CloseEnhMetaFile(recording);
    // Called without a buffer, the function answers the size; the second call copies the bytes.
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
    DeleteEnhMetaFile(emf);
    // The stated size is passed apart from the real bytes, so a case can claim a size the file
    // doesn't have. It goes to offset 284, the last four of the 288 header bytes.
    auto overlay = [&](DWORD statedSize, const std::string& name) {
        std::vector<BYTE> file(288, 0);
        std::memcpy(file.data() + 284, &statedSize, 4);
        file.insert(file.end(), bits.begin(), bits.end());
        const fs::path path = root / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return path.string();
    };
    auto play = fn<int (*)(HDC, const RECT*, const char*)>("PlayEmfBits32");
    struct Case {
        const char* name;
        DWORD statedSize;
        bool drawn;
    };
    const Case cases[] = {{"whole", DWORD(bits.size()), true},
                          {"no metafile", 0, false},
                          {"stated beyond the file", DWORD(bits.size() + 5000), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        const RECT target{8, 8, 40, 40};
        // The export answers -1 whether it drew or not, so only the pixels tell the cases apart.
        // Each case has a new Picture for that reason.
        EXPECT_EQ(play(p.dc, &target, overlay(c.statedSize, "overlay.ovl").c_str()), -1);
        EXPECT_EQ(p.nonWhite() > 0, c.drawn);
        // The point (2, 2) lies outside the target, which begins at (8, 8).
        EXPECT_EQ((GetPixel(p.dc, 2, 2) & 0xFFFFFF), 0xFFFFFFu); // nothing outside the rectangle
    }
    EXPECT_EQ(play(nullptr, nullptr, (root / "missing").c_str()), -1);
}

// OutlineText answers -1 in each of these calls too; the result is judged by the pixels. The null
// text gets a picture of its own, since the first one already has the letter in it.
TEST_F(DrvutilServices, OutlineTextDrawsOnlyWithAContextAndAText) {
    auto outline = fn<int (*)(HDC, short, short, const char*, int)>("OutlineText");
    Picture p;
    EXPECT_EQ(outline(p.dc, 4, 4, "W", 1), -1);
    EXPECT_GT(p.nonWhite(), 0);
    EXPECT_EQ(outline(nullptr, 4, 4, "W", 1), -1);
    Picture untouched;
    EXPECT_EQ(outline(untouched.dc, 4, 4, nullptr, 1), -1);
    EXPECT_EQ(untouched.nonWhite(), 0);
}

TEST_F(DrvutilServices, TheFolderBrowserStartsAtTheGivenFolder) {
    std::string started;
    // The hook reads this variable by reference at each call, so the reset further down turns the
    // same hook into a user who cancels.
    std::optional<std::string> answer = "/data/scans";
    orvia::mfc::setFolderDialogHook([&](const orvia::mfc::FolderDialogRequest& r) {
        started = r.startFolder;
        return answer;
    });
    auto browse = fn<int (*)(HWND, char*, const char*)>("BrowsAndGetFolderName32");
    struct Case {
        const char* given;
        const char* start;
    };
    // A trailing separator is taken off, except where it is the root itself: "/home/user/" becomes
    // "/home/user", while "C:\" and "/" stay whole.
    for (const Case& c :
         {Case{"/home/user/", "/home/user"}, Case{"C:\\", "C:\\"}, Case{"/", "/"}}) {
        // The buffer carries the start folder in and the chosen folder out.
        char path[260] = {};
        std::strcpy(path, c.given);
        EXPECT_EQ(browse(nullptr, path, "Folder"), 0);
        EXPECT_EQ(started, c.start) << c.given;
        EXPECT_STREQ(path, "/data/scans");
    }
    answer.reset();
    char path[260] = "/home";
    // On cancel the caller's folder has to stay as it was.
    EXPECT_EQ(browse(nullptr, path, "Folder"), -1);
    EXPECT_STREQ(path, "/home");
}

// The font chooser of a printer that cannot be reached (no device context: screen pixels)
// answers the dialog's result and the chosen size; the number text takes the user's form.
TEST_F(DrvutilServices, FontChooserAndNumberText) {
    auto chooseFont = fn<int (*)(HWND, const char*, const char*, LOGFONT*, int*)>("ChooseFont32");
    LOGFONT font{};
    std::strcpy(font.lfFaceName, "DejaVu Serif");
    int points = 0;
    // Set up before the call, because ChooseFont32 returns only after its modal dialog has ended.
    orvia::testing::answerModalWhenShown([](QWidget* shown) {
        auto* dialog = qobject_cast<QFontDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        QFont chosen("DejaVu Sans");
        chosen.setPointSize(11);
        dialog->setCurrentFont(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(chooseFont(nullptr, "No Driver", "No Printer", &font, &points), 1);
    // The size comes back in tenths of a point: 11 points are 110.
    EXPECT_EQ(points, 110);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(chooseFont(nullptr, "No Driver", "No Printer", nullptr, &points), 0);
    EXPECT_EQ(chooseFont(nullptr, "No Driver", "No Printer", &font, nullptr), 0);

    auto number = fn<int (*)(char*, const char*, WORD*)>("MyGetNumberFormat32");
    ::setenv("LC_ALL", "C", 1);
    char out[16] = {};
    WORD capacity = sizeof out;
    EXPECT_EQ(number(out, "1234.5", &capacity), 0);
    EXPECT_STREQ(out, "1234.50");
    // "1234.50" has 7 characters and needs an eighth byte for the terminator.
    capacity = 7;
    EXPECT_EQ(number(out, "1234.5", &capacity), -1) << "no room for the terminator";
    // Full room again, so that the next -1 comes from the letter in the text and not from the
    // capacity.
    capacity = sizeof out;
    EXPECT_EQ(number(out, "12a", &capacity), -1);
    ::unsetenv("LC_ALL");
}

TEST_F(DrvutilServices, ThePcAddressIsTheResolversFirst) {
    // The buffer starts zeroed and its last byte is kept from gethostname, so a cut-off name still
    // ends properly.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // getent asks the same resolver the module asks, through the system's own tool.
    const auto run = orvia::testing::runProgram({"getent", "ahostsv4", host});
    // Starts at a value other than 0, so that the 0 expected after a failure shows the export
    // wrote it.
    DWORD address = 1;
    const int answer = fn<int (*)(DWORD*)>("GetPCIP32")(&address);
    // A host without an entry for its own name is no test failure: the module has to fail as
    // getent does.
    if (run.exitCode != 0) {
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(address, 0u);
        return;
    }
    ASSERT_EQ(answer, 0);
    char text[16];
    inet_ntop(AF_INET, &address, text, sizeof text);
    // The output starts with the first address, followed by a space.
    EXPECT_EQ(run.output.substr(0, run.output.find(' ')), text);
}

} // namespace
