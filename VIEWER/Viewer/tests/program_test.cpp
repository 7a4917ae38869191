// The Viewer program itself, offscreen: started with three files it shows three entries (one
// work copy each in its work folder); another program hands it a fourth file by WM_COPYDATA; a
// scan start while it runs hands over and ends; WM_CLOSE ends it and its work folder goes.
#include "VIEWER/Viewer/ui/main_frame.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/control.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/twain/dsm.h"
#include "scan/scansource/tests/source_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pictlib::test::run;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// The boxes a program showed: each one's caption and text is a line of its log.
std::string boxesShown(const std::string& log, const std::string& caption) {
    std::string shown;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end;
        if (log.compare(at, caption.size() + 2, caption + ": ") == 0)
            shown += log.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return shown;
}

int workCopies(const fs::path& folder) {
    std::error_code ec;
    int n = 0;
    for (const auto& f : fs::directory_iterator(folder, ec))
        n += f.path().filename().string().rfind("pfv", 0) == 0;
    return n;
}

TEST(ViewerProgram, ThreeFilesThenOneHandedOverThenClosed) {
    orvia::mfc::ensureMfc();
    orvia::testing::useFreshSysroot();
    fs::path dir = orvia::testing::makeTempDirectory("viewerprogram");
    auto picture = [&](const std::string& name, int w, int h, const char* tool) {
        fs::path ppm = dir / (name + ".ppm");
        pictlib::test::writePpm(ppm, pictlib::test::blockPicture(w, h, 2));
        ASSERT_EQ(run({tool, ppm.string()}, dir / name), 0);
    };
    picture("a.tif", 60, 80, "pnmtotiff");
    picture("b.bmp", 80, 60, "ppmtobmp");
    picture("d.tif", 40, 40, "pnmtotiff");
    ASSERT_EQ(run({"convert", (dir / "a.tif").string(), (dir / "d.tif").string(),
                   (dir / "c.dcx").string()}),
              0);

    // The hand-over's scan finds a source whose dialog is closed at once, so the scan ends
    // without pages and without a box (a scan that cannot start says why in a box that a
    // person dismisses; nobody does here, so the test stops waiting at the first box).
    orvia::scan::testing::installScriptedSource();
    ASSERT_NO_FATAL_FAILURE(orvia::scan::testing::chooseSource("Acquire Test Source"));
    orvia::testing::ChildProcess viewer(
        "Viewer", {(dir / "a.tif").string(), (dir / "b.bmp").string(), (dir / "c.dcx").string()},
        {{"ORVIA_ACQ_SCRIPT=close=first"}, dir / "viewer.log"});
    ASSERT_TRUE(viewer.started());
    HWND frame = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (frame = FindWindow(kFrameClass, nullptr)) != nullptr; }))
        << viewer.output();
    char temp[MAX_PATH];
    GetTempPath(MAX_PATH, temp);
    fs::path work = fs::path(temp) / "pcfax" / ("pfv" + std::to_string(viewer.pid()));
    EXPECT_TRUE(waitUntil([&] { return workCopies(work) == 3; })) << workCopies(work);

    std::vector<char> block(26004, 0);
    std::int32_t one = 1;
    std::memcpy(block.data(), &one, 4);
    std::strncpy(block.data() + 4, (dir / "d.tif").c_str(), 259);
    COPYDATASTRUCT data{1, DWORD(block.size()), block.data()};
    SendMessage(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_TRUE(waitUntil([&] { return workCopies(work) == 4; })) << workCopies(work);

    orvia::testing::ChildProcess scan("Viewer", {"-b"}, {{}, dir / "scan.log"});
    EXPECT_TRUE(scan.waitExit(30s).has_value()) << scan.output();
    EXPECT_EQ(boxesShown(scan.output(), "Viewer"), "");
    EXPECT_TRUE(IsWindow(frame));

    // The close may come while the scan is still starting: it ends the Viewer all the same.
    PostMessage(frame, WM_CLOSE, 0, 0);
    waitUntil([&] {
        return viewer.waitExit(0ms).has_value() || !boxesShown(viewer.output(), "Viewer").empty();
    });
    ASSERT_EQ(boxesShown(viewer.output(), "Viewer"), "") << "the Viewer waits on a box";
    EXPECT_TRUE(viewer.exitCode().has_value()) << viewer.output();
    std::string left;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(work, ec))
        left += f.path().filename().string() + " ";
    EXPECT_FALSE(fs::exists(work)) << left << viewer.output();
}

} // namespace
} // namespace orvia::viewer
