// Scanning into the document end to end: the frame's Scan command, the scan library's engine
// and the suite's TWAIN source reading the simulated device's feeder over the USB stand-in. The
// person presses Scan in the source's dialog; the pages become one new entry (tiffinfo reads
// its file back). A close that another program sends during a scan waits for the scan's end.
#include "VIEWER/Viewer/tests/window_fixture.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/scan_library.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"
#include "platform/twain/dsm.h"
#include "platform/window/message.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/tests/source_session.h"
#include "tools/devsim/tests/devsim_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;
using orvia::scan::IDC_BTNSCAN;
using orvia::scan::IDC_IMGPREVIEW;

// A device page: grey gradients with blocks.
orvia::testing::PnmImage feederPage(int seed) {
    orvia::testing::PnmImage p;
    p.width = 500;
    p.height = 400;
    p.channels = 1;
    p.samples.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.samples[std::size_t(y) * p.width + x] =
                std::uint8_t((x + y * 2 + seed * 60 + ((x / 25 + y / 25) % 2) * 100) & 0xFF);
    return p;
}

HWND findSourceDialog() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) -> BOOL {
            if (GetDlgItem(h, IDC_IMGPREVIEW) && GetDlgItem(h, IDC_BTNSCAN)) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class ScanIntoDocument : public test::WindowFixture {
protected:
    ScanIntoDocument() : WindowFixture("viewerscan", IDOK) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        orvia::scan::testing::installSource();
        ASSERT_NO_FATAL_FAILURE(orvia::scan::testing::chooseSource("Arventa Orvia Scan"));
    }
    void TearDown() override {
        if (frame)
            frame->DestroyWindow();
        WindowFixture::TearDown();
    }
    void plug(int pages) {
        std::string list;
        for (int i = 0; i < pages; ++i) {
            fs::path file = dir / ("feeder-" + std::to_string(i) + ".pnm");
            orvia::testing::writePnm(file, feederPage(i));
            list += (i ? "," : "") + file.string();
        }
        device = std::make_unique<orvia::devsim::testing::DevsimChild>(
            std::vector<std::string>{"--usb", "scanner", "--scan", list, "--scan-dpi", "200"});
        ASSERT_TRUE(device->waitForLine("ready"));
    }
    // The program's loop: every message goes to the frame's PreTranslateMessage first.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MSG msg{};
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (!static_cast<CWnd*>(frame)->PreTranslateMessage(&msg)) {
                    TranslateMessage(&msg);
                    DispatchMessage(&msg);
                }
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::unique_ptr<orvia::devsim::testing::DevsimChild> device;
    CViewerCommandLineInfo none;
    CMainFrame* frame{};
};

TEST_F(ScanIntoDocument, FeederPagesFromTheDeviceBecomeANewEntry) {
    plug(3);
    frame = new CMainFrame(FrameStart{work, START_NONE, 0, &none, MakeScanLibraryControl});
    ASSERT_TRUE(frame->CreateFrame());
    frame->MoveWindow(0, 0, 720, 560);
    frame->ShowWindow(SW_SHOW);
    ASSERT_EQ(frame->document().m_nEntryCount, 0);

    ::SendMessage(frame->m_hWnd, WM_COMMAND, kCmdScan, 0);
    EXPECT_TRUE(frame->scanRequested());
    EXPECT_FALSE(frame->IsWindowEnabled());
    HWND dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = findSourceDialog()) != nullptr; }));
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_BTNSCAN, BN_CLICKED),
                  LPARAM(GetDlgItem(dialog, IDC_BTNSCAN)));
    ASSERT_TRUE(pumpUntil([&] { return !frame->scanRequested(); }))
        << ::testing::PrintToString(boxes);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(findSourceDialog(), nullptr); // the source closed after its batch

    ASSERT_EQ(frame->document().m_nEntryCount, 1);
    const PAGEENTRY& entry = frame->document().entry(0);
    EXPECT_STREQ(entry.szName, "Viewer0000.tif");
    EXPECT_EQ(entry.nPages, 3);
    fs::path listing = dir / "tiffinfo.txt";
    ASSERT_EQ(pictlib::test::run({"tiffinfo", entry.szPath}, listing), 0);
    std::ifstream in(listing);
    std::regex size(R"(Image Width: (\d+) Image Length: (\d+))");
    int pages = 0;
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, size)) {
            ++pages;
            EXPECT_GT(std::stoi(m[1]), 100);
            EXPECT_GT(std::stoi(m[2]), 100);
        }
    EXPECT_EQ(pages, 3);
}

// The scan library's scripted source, whose dialog is closed as soon as it is enabled.
class ScanClosedAtOnce : public ScanIntoDocument {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScanIntoDocument::SetUp());
        orvia::scan::testing::installScriptedSource();
        ASSERT_NO_FATAL_FAILURE(orvia::scan::testing::chooseSource("Acquire Test Source"));
        setenv("ORVIA_ACQ_SCRIPT", "close=first", 1);
    }
    void TearDown() override {
        unsetenv("ORVIA_ACQ_SCRIPT");
        ScanIntoDocument::TearDown();
    }
};

TEST_F(ScanClosedAtOnce, ACloseThatComesDuringTheScanClosesTheFrameOnceTheScanEnded) {
    // Another program closes the Viewer just after handing it a scan: the close is queued
    // before the source's notice wakes the engine, or behind it, so that it is dispatched
    // while the scan ends.
    struct Case {
        const char* what;
        bool behindTheNotice;
    } cases[] = {{"before the notice", false}, {"behind the notice", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        frame = new CMainFrame(FrameStart{work, START_NONE, 0, &none, MakeScanLibraryControl});
        ASSERT_TRUE(frame->CreateFrame());
        frame->ShowWindow(SW_SHOW);
        const HWND hwnd = frame->m_hWnd;
        ::SendMessage(hwnd, WM_COMMAND, kCmdScan, 0);
        if (c.behindTheNotice) {
            // The source's notice wakes the engine with an empty message.
            ASSERT_TRUE(pumpUntil([] {
                MSG next{};
                return PeekMessage(&next, nullptr, 0, 0, PM_NOREMOVE) && next.message == WM_NULL;
            }));
        }
        ::PostMessage(hwnd, WM_CLOSE, 0, 0);
        const bool closed = pumpUntil([&] { return !IsWindow(hwnd); });
        if (closed)
            frame = nullptr; // the frame deleted itself
        ASSERT_TRUE(closed) << ::testing::PrintToString(boxes);
        EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    }
}

} // namespace
} // namespace orvia::viewer
