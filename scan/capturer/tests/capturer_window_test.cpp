// The scan application's window and start: the drawn panel's geometry and texts, a scan from a
// destination button through the real source from the simulated device's feeder to a recording
// stand-in of the next program, the window's place, the command line and its push-scan file
// (read, matched to the suite's USB printer, or dropped while the source's dialog is open), and
// the program run hidden on a push-scan file ending in the real scan-to-action program's PDF.
#include "devicelink/testing/suite_printers.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"
#include "scan/capturer/capturer_app.h"
#include "scan/capturer/devices.h"
#include "scan/capturer/main_frame.h"
#include "scan/scansource/tests/source_session.h"
#include "tools/devsim/tests/devsim_child.h"

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using orvia::devsim::testing::DevsimChild;
using orvia::testing::pumpUntil;

namespace {

constexpr const char* kSerial = "A1B2C3D4E5F6";

// A file that cannot be opened gives an empty text, not an exception, so a missing output shows up
// as a failed comparison in the caller.
std::string textOf(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void setMachine(const char* name, const std::string& value) {
    orvia::devlink::testing::setMachineText("Software\\Arventa\\Orvia", name, value);
}

// Writes the numbered page files into the folder and returns their paths joined by commas, in page
// order, as one argument for the simulated device. The result is a path in type only: with three
// pages it names three files. A later call with the same folder uses the same file names again.
fs::path devicePages(const fs::path& dir, int pages) {
    std::string list;
    for (int i = 0; i < pages; ++i) {
        orvia::testing::PnmImage p;
        p.width = 300;
        p.height = 200;
        p.channels = 3;
        p.samples.resize(std::size_t(p.width) * p.height * 3);
        // The factor i + 3 makes each page's pattern different, and the cast wraps it at 256: on
        // page 0, sample 700 is 700 * 3 / 7 = 300, stored as 44.
        for (std::size_t k = 0; k < p.samples.size(); ++k)
            p.samples[k] = std::uint8_t(k * (i + 3) / 7);
        fs::path file = dir / ("src-" + std::to_string(i) + ".pnm");
        orvia::testing::writePnm(file, p);
        list += (i ? "," : "") + file.string();
    }
    return list;
}

// Names up to 63 wide leave the five buttons at their usual step of 73 in a panel of 375. A wider
// name moves the first button and spreads the step: at 100 the places start at 29 and go on by
// 111, so the fifth is at 29 + 4 * 111 = 473.
TEST(CapturerPanel, ButtonPlacesFollowTheWidestName) {
    struct Case {
        int textWidth;
        std::vector<int> xs;
        int panelWidth;
    } cases[] = {
        {40, {10, 83, 156, 229, 302}, 375},
        {63, {10, 83, 156, 229, 302}, 375},
        {100, {29, 140, 251, 362, 473}, 560},
    };
    for (const auto& c : cases) {
        int x0 = 0, step = 0, width = 0;
        CScanPanel::ButtonPlaces(c.textWidth, x0, step, width);
        std::vector<int> xs;
        for (int i = 0; i < 5; ++i)
            xs.push_back(x0 + i * step);
        EXPECT_EQ(xs, c.xs) << c.textWidth;
        EXPECT_EQ(width, c.panelWidth) << c.textWidth;
    }
}

// With no stored place the 400 by 200 window is centred in the work area, at 312, 284. A stored
// place is kept on each axis by itself, unless fewer than 32 pixels would stay inside: x = -5000
// becomes -400 + 32 = -368, and x = 5000 becomes 1024 - 32 = 992.
TEST(CapturerPanel, WindowKeepsSomeOfItselfInTheWorkArea) {
    const RECT work{0, 0, 1024, 768};
    struct Case {
        bool stored;
        int sx, sy;
        int x, y;
    } cases[] = {
        {false, 0, 0, 512 - 200, 384 - 100},
        {true, -5000, 50, -400 + 32, 50},
        {true, 5000, 5000, 1024 - 32, 768 - 32},
        {true, 100, -5000, 100, -200 + 32},
    };
    for (const auto& c : cases) {
        int x = 0, y = 0;
        LoadWindowPosition(work, 400, 200, c.stored, c.sx, c.sy, x, y);
        EXPECT_EQ(x, c.x) << c.sx;
        EXPECT_EQ(y, c.y) << c.sy;
    }
}

// Gives each test its own sysroot, temporary folder and next-program script, and collects the
// message boxes' texts in `boxes`, so that a test can require that none appeared.
class CapturerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The fresh sysroot comes first, so that the source and the registry value set next belong
        // to this test and not to an earlier one's state.
        orvia::testing::useFreshSysroot();
        orvia::scan::testing::installSource();
        setMachine("TwainName", "Arventa Orvia Scan");
        dir = orvia::testing::makeTempDirectory("capturer");
        // Each box is answered with OK at once; a box really shown would wait for a user and hold
        // up the test.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        standIn = dir / "pagesend-standin";
        // The script records its arguments and copies its second one, the hand-off file, to a
        // fixed name where the test can read it. The stream is a temporary, closed at the end of
        // the statement: Linux refuses to run a file that is still open for writing.
        std::ofstream(standIn) << "#!/bin/sh\necho \"$@\" > '" << (dir / "args.txt").string()
                               << "'\ncp \"$2\" '" << (dir / "handoff.psh").string() << "'\n";
        fs::permissions(standIn, fs::perms::owner_all);
    }
    // The hook holds a pointer to this fixture and must not outlive it.
    void TearDown() override { orvia::mfc::setMessageBoxHook({}); }

    fs::path dir, standIn;
    std::vector<std::string> boxes;
};

TEST_F(CapturerWindow, PanelShowsTheDestinationsAndAButtonScansTheFeederToTheNextProgram) {
    SetScanDeviceName("Scanner One");
    COrvCfgInfo cfg;
    // The stored settings are read, changed in a few fields and written back, so the fields not
    // named here keep their values. This happens before the frame is created; the File button's
    // tooltip and the scan further down both show these values.
    tagSCANSETTINGS file = cfg.GetScanSettings(PAGESEND_FILE, "Scanner One");
    file.ShowTwainUI = 0;
    file.ScanMode = 3;
    file.Resolution = 100;
    file.FileType = 1;
    file.PaperSize = 0;
    cfg.SetScanSettings(file, PAGESEND_FILE, "Scanner One");

    auto* frame = new CMainFrame(CapturerStart{});
    ASSERT_TRUE(frame->CreateFrame());
    // Must be set before the click, or the scan would be handed to a program other than the
    // recording script.
    frame->SetPagesendPath(standIn.string());
    frame->ShowWindow(SW_SHOW);
    HWND hwnd = frame->m_hWnd;
    CScanPanel& panel = frame->Panel();
    const char* names[] = {"Viewer", "File", "E-Mail", "OCR", "Custom"};
    for (int i = 0; i < 5; ++i) {
        char text[32] = {};
        ::GetWindowText(::GetDlgItem(panel.m_hWnd, 30000 + i), text, sizeof text);
        EXPECT_STREQ(text, names[i]);
        EXPECT_NE(::GetDlgItem(panel.m_hWnd, 10000 + i), nullptr);
        // What the label shows: the whole name on one line (a label as wide as its measured
        // text must not break it at the hyphen).
        auto* label =
            qobject_cast<QLabel*>(orvia::mfc::widgetOf(::GetDlgItem(panel.m_hWnd, 30000 + i)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), names[i]);
        // Only a label that wraps can grow with its text, so heightForWidth is asked just for that
        // kind. A height below two line spacings means the name takes one line.
        const int shownHeight = label->wordWrap() ? label->heightForWidth(label->width())
                                                  : label->fontMetrics().height();
        EXPECT_LT(shownHeight, 2 * label->fontMetrics().lineSpacing()) << names[i];
    }
    char device[64] = {};
    ::GetWindowText(::GetDlgItem(panel.m_hWnd, kDeviceLabelId), device, sizeof device);
    EXPECT_STREQ(device, "Scanner One");
    // No device of the suite is installed: nothing to choose, no device button.
    EXPECT_EQ(panel.DeviceButton(), nullptr);
    EXPECT_EQ(panel.ToolTipCount(), 5);
    // Index 1 is the File button, and the text reflects the settings stored above for that
    // destination, such as the resolution of 100.
    EXPECT_EQ(panel.ToolTipText(1), "Color, A4, 100dpi, PDF");
    // Every second pixel in both directions is enough here: more than four colours shows that the
    // panel drew its pictures and not just a flat background.
    QImage picture = frame->GetWidget()->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    picture.save(QString::fromStdString((dir / "capturer.png").string()));

    std::string list = devicePages(dir, 3).string();
    DevsimChild devsim({"--usb", "scanner", "--scan", list, "--scan-dpi", "300"});
    ASSERT_TRUE(devsim.waitForLine("ready"));
    // The File button's click is the frame's "Scan to File".
    ::SendMessage(panel.m_hWnd, WM_COMMAND, MAKEWPARAM(10001, BN_CLICKED),
                  LPARAM(::GetDlgItem(panel.m_hWnd, 10001)));
    // Nothing waits here: SendMessage returns only when the click has been handled, and the checks
    // below rely on the scan and the script being finished by then.
    EXPECT_TRUE(boxes.empty());
    std::string args = textOf(dir / "args.txt");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // first argument is exactly 3.
    ASSERT_EQ(args.rfind("3 ", 0), 0u) << args;
    PSH_INFO info{};
    ASSERT_EQ(ReadPshFile((dir / "handoff.psh").c_str(), &info), kPshValid);
    EXPECT_EQ(info.action, ACTION_FOLDER);
    EXPECT_EQ(info.fileType, FILETYPE_PDF);
    EXPECT_EQ(info.noticeMode, 2u);
    // A frame left disabled after the scan would take no more clicks.
    EXPECT_TRUE(IsWindowEnabled(hwnd));

    // The frame is not touched after this call. Closing it is what stores the window's place,
    // since the fresh sysroot held none, and the read below must therefore succeed.
    frame->DestroyWindow();
    int x = 0, y = 0;
    EXPECT_TRUE(ReadWindowPosition(x, y));
}

// A push-scan file is accepted only when its size, product and serial fit the installed printer.
// The printer and the program folder are registered first, because parsing the command line looks
// them up.
TEST_F(CapturerWindow, CommandLineAndPushScanFiles) {
    orvia::devlink::testing::installUsbPrinter("scanner", kSerial);
    setMachine("DefaultDir", orvia::testing::binDirectory().string());
    // Builds a push-scan file and returns its path. The kind is at byte 0, the product at 4, the
    // serial at 8 in twelve bytes without a terminator, and the request at 20, which leaves it 24
    // of the 44 bytes. A smaller size gives a file of zeros only, as the fields would not fit.
    auto pushFile = [&](const char* name, std::uint32_t kind, WORD productId, const char* serial,
                        std::size_t size) {
        std::vector<std::uint8_t> bytes(size, 0);
        if (size >= 44) {
            std::memcpy(bytes.data(), &kind, 4);
            std::memcpy(bytes.data() + 4, &productId, 2);
            std::memcpy(bytes.data() + 8, serial, std::min<std::size_t>(12, std::strlen(serial)));
            SCAN_REQUEST r{};
            r.scanMode = 3;
            r.xResolution = r.yResolution = 100;
            r.destination = 0xF1; // the high bits are not the request's
            r.fileType = 0x21;
            std::memcpy(bytes.data() + 20, &r, sizeof r);
        }
        fs::path file = dir / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file.string();
    };
    // All four files are written while the table is built, and each needs its own name because
    // parsing deletes the file it is given. The short file is one byte under the 44 that a whole
    // one has.
    struct Case {
        const char* name;
        std::string file;
        bool ok, push;
    } cases[] = {
        {"matching USB device",
         pushFile("a.dat", 1, orvia::devlink::testing::kProductId, kSerial, 44), true, true},
        {"other serial",
         pushFile("b.dat", 1, orvia::devlink::testing::kProductId, "ZZZZZZZZZZZZ", 44), false,
         false},
        {"other product", pushFile("c.dat", 1, 0x1234, kSerial, 44), false, false},
        {"short file", pushFile("d.dat", 1, 0, "", 43), false, false},
    };
    // A push scan while the source's dialog is open: the installed scan tests.
    for (const auto& c : cases) {
        CapturerStart start;
        // The switch letter and its value form one argument with no blank between them. Both S and
        // s are used in this test, so the letter's case must not matter.
        EXPECT_EQ(ParseScanCommandLine({"-S" + c.file, "-dOther"}, start), c.ok) << c.name;
        EXPECT_EQ(start.pushScan, c.push) << c.name;
        // The file goes whether it was accepted or refused, so a refused request cannot be taken
        // up again by a later start.
        EXPECT_FALSE(fs::exists(c.file)) << c.name;
        // The device named on the command line holds in each case, even over the printer matched
        // by the file and even when the file is refused.
        EXPECT_EQ(GetScanDeviceName(), "Other") << c.name;
        if (c.push) {
            // The file held 0xF1 and 0x21; both must arrive as 1, with the upper four bits
            // removed.
            EXPECT_EQ(start.pushRequest.destination, 1) << c.name;
            EXPECT_EQ(start.pushRequest.fileType, 1) << c.name;
        }
    }
    // Without -D the matched printer becomes the device.
    CapturerStart start;
    // The loop left "Other" as the device, so finding the printer's name afterwards shows that
    // this call set it.
    ASSERT_TRUE(ParseScanCommandLine(
        {"-s" + pushFile("f.dat", 1, orvia::devlink::testing::kProductId, kSerial, 44)}, start));
    EXPECT_EQ(GetScanDeviceName(), orvia::devlink::testing::kUsbPrinter);
}

// The attachments of a mail message as Python's email module reads them: name, size, SHA-256.
constexpr const char* kAttachmentLister = R"(import email, email.policy, hashlib, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for part in m.iter_attachments():
    data = part.get_payload(decode=True)
    print(part.get_filename(), len(data), hashlib.sha256(data).hexdigest())
)";

// Both output streams go to the same file, and the exit status is dropped, so a failing tool shows
// only in the returned text. The text is a copy, which lets callers use one file for several tools
// in turn.
std::string outputOf(const std::vector<std::string>& argv, const fs::path& out) {
    orvia::testing::runTool(argv, {{}, out, out});
    return textOf(out);
}

// Runs the built program once per case on a push-scan file, then waits for the program it hands
// over to, which ends later. Folders, mail program and settings go through the registry and the
// stored configuration, as the child processes share no memory with the test.
TEST_F(CapturerWindow, PushScansRunHiddenAndEndInTheirResults) {
    orvia::devlink::testing::installUsbPrinter("scanner", kSerial);
    setMachine("DefaultDir", orvia::testing::binDirectory().string());
    // The mail program: keeps the message it is given.
    fs::path sendmail = dir / "sendmail", message = dir / "message.eml";
    std::ofstream(sendmail) << "#!/bin/sh\ncat > '" << message.string() << "'\n";
    fs::permissions(sendmail, fs::perms::owner_all);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Mail", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length of a REG_SZ value counts its terminating zero, hence the + 1.
    RegSetValueEx(key, "Sendmail", 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(sendmail.string().c_str()),
                  DWORD(sendmail.string().size() + 1));
    RegCloseKey(key);
    std::ofstream(dir / "attachments.py") << kAttachmentLister;
    COrvCfgInfo cfg;
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(sizeof temp, temp), 0u);
    const fs::path work = fs::path(temp) / "Orvwork";

    // PDF and TIFF put both pages into one file, while JPEG holds one picture per file and so
    // gives two. The scan modes are chosen so that both kinds of compression checked below, ccitt
    // and jpeg, occur in the PDF cases.
    struct Case {
        const char* what;
        std::uint8_t destination, fileType, scanMode;
        int pages;
        std::vector<std::string> results; // the result files' extensions, in order
    } cases[] = {
        {"PDF", SCANTO_FILE, FILETYPE_PDF, 2, 2, {".pdf"}},
        {"TIFF", SCANTO_FILE, FILETYPE_TIFF, 0, 2, {".tif"}},
        {"JPEG", SCANTO_FILE, FILETYPE_JPEG, 3, 2, {".jpg", ".jpg"}},
        {"BMP", SCANTO_FILE, FILETYPE_BMP, 2, 1, {".bmp"}},
        {"PDF by mail", SCANTO_EMAIL, FILETYPE_PDF, 0, 1, {".pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case keeps the count of result files free of the earlier cases'
        // results.
        fs::path save = dir / (std::string("saved-") + c.what);
        cfg.SetSaveFolder(SHEET_SCANUNIT, save.c_str());
        // The mail goes out at once; the files stay without a notice.
        cfg.SetScanNoticeMode(c.destination == SCANTO_EMAIL ? 2 : 3);
        fs::remove(message);
        std::string list = devicePages(dir, c.pages).string();
        // The device reports the same serial as the installed printer and the push-scan file. It
        // lives for one pass of the loop, so each case starts with a new device and its own pages.
        DevsimChild devsim(
            {"--usb", "scanner", "--serial", kSerial, "--scan", list, "--scan-dpi", "300"});
        ASSERT_TRUE(devsim.waitForLine("ready"));

        // The same layout as in the command line test: the serial's twelve characters fill bytes 8
        // to 19 and the request follows directly at 20.
        std::vector<std::uint8_t> bytes(44, 0);
        std::uint32_t kind = 1;
        WORD pid = orvia::devlink::testing::kProductId;
        std::memcpy(bytes.data(), &kind, 4);
        std::memcpy(bytes.data() + 4, &pid, 2);
        std::memcpy(bytes.data() + 8, kSerial, 12);
        SCAN_REQUEST r{};
        r.scanMode = c.scanMode;
        r.xResolution = r.yResolution = 100;
        r.destination = c.destination;
        r.fileType = c.fileType;
        std::memcpy(bytes.data() + 20, &r, sizeof r);
        fs::path push = dir / "PshScn_001.dat";
        std::ofstream(push, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), 44);

        orvia::testing::ChildProcess capturer(
            (orvia::testing::binDirectory() / "capturer").string(), {"-S" + push.string()},
            {{}, dir / "capturer.txt", {}});
        // A wait that runs out gives no exit code at all, which does not equal 0 and so fails here
        // as well.
        ASSERT_EQ(capturer.waitExit(std::chrono::minutes(2)), 0) << textOf(dir / "capturer.txt");
        EXPECT_FALSE(fs::exists(push));
        // pagesend goes on after capturer ends; it is done when it has deleted the hand-off
        // file of the work folder (after its results and the mail).
        std::vector<fs::path> results;
        // This is meaningful only after capturer has ended: before the hand-off file is written
        // the folder holds no .psh file either, and the wait would be over at once. A work folder
        // that does not exist also counts as done.
        ASSERT_TRUE(pumpUntil(
            [&] {
                std::error_code ec;
                for (auto it = fs::directory_iterator(work, ec);
                     !ec && it != fs::directory_iterator(); ++it)
                    if (it->path().extension() == ".psh")
                        return false;
                return true;
            },
            std::chrono::minutes(2)));
        std::error_code ec;
        for (auto it = fs::directory_iterator(save, ec); !ec && it != fs::directory_iterator();
             ++it)
            results.push_back(it->path());
        // The order of a directory listing is not defined; sorting makes the comparison by
        // position repeatable.
        std::sort(results.begin(), results.end());
        // Has to stop the test on a mismatch: a missing save folder leaves the list empty, and
        // results.front() below needs an element.
        ASSERT_EQ(results.size(), c.results.size());
        for (std::size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(results[i].extension(), c.results[i]) << results[i];
        const fs::path out = dir / "tool.txt";
        const fs::path first = results.front();
        if (c.fileType == FILETYPE_PDF) {
            EXPECT_EQ(orvia::testing::runTool({"qpdf", "--check", first.string()}), 0);
            EXPECT_NE(outputOf({"pdfinfo", first.string()}, out)
                          .find("Pages:           " + std::to_string(c.pages)),
                      std::string::npos);
            // Each page's picture at the scan's 100 dpi: the page size follows the resolution.
            const std::string images = outputOf({"pdfimages", "-list", first.string()}, out);
            // Scan mode 0 must be stored with fax compression, the other modes used here as JPEG.
            EXPECT_NE(images.find(c.scanMode == 0 ? "ccitt" : "jpeg"), std::string::npos) << images;
            std::istringstream rows(images);
            int pictures = 0;
            for (std::string line; std::getline(rows, line);)
                if (line.find(" image ") != std::string::npos) {
                    ++pictures;
                    EXPECT_NE(line.find(" 100   100 "), std::string::npos) << line;
                }
            EXPECT_EQ(pictures, c.pages);
        } else if (c.fileType == FILETYPE_TIFF) {
            const std::string info = outputOf({"tiffinfo", first.string()}, out);
            std::size_t pages = 0;
            // tiffinfo prints one width for each page, so the number of matches is the number of
            // pages; moving on by one after a match keeps the search from finding it again.
            for (std::size_t at = 0; (at = info.find("Image Width:", at)) != std::string::npos;
                 ++at)
                ++pages;
            EXPECT_EQ(pages, std::size_t(c.pages)) << info;
            EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
            EXPECT_NE(info.find("Resolution: 100, 100 pixels/inch"), std::string::npos) << info;
        } else {
            for (const fs::path& f : results)
                EXPECT_EQ(orvia::testing::runTool({"identify", f.string()}, {{}, out, out}), 0)
                    << textOf(out);
        }
        if (c.destination == SCANTO_EMAIL) {
            // The mail goes out after the hand-off file is gone: wait for the whole message.
            const std::string sum = outputOf({"sha256sum", first.string()}, out).substr(0, 64);
            // Exactly the line the Python script prints for one attachment. Comparing the whole
            // output also rules out a second attachment.
            const std::string want = first.filename().string() + " " +
                                     std::to_string(fs::file_size(first)) + " " + sum + "\n";
            std::string got;
            EXPECT_TRUE(pumpUntil(
                [&] {
                    // The shell creates the message file before cat has filled it, so existence
                    // alone proves nothing. A partly written message gives another text and is
                    // read again on the next round.
                    got = fs::exists(message)
                              ? outputOf({"python3", (dir / "attachments.py").string(),
                                          message.string()},
                                         out)
                              : "";
                    return got == want;
                },
                std::chrono::minutes(1)))
                << got;
        }
    }
}

} // namespace
