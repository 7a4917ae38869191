/*
 * Runs the Viewer's windows in a test without a user. SetUp readies the MFC layer first, then the
 * sysroot, folders and resource module, and last hooks the message boxes, so that each is recorded
 * and answered at once. TearDown takes these down again, and a test in between shows a frame on
 * TIFF files built with makeTiff.
 */
#include "VIEWER/Viewer/tests/window_fixture.h"

#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/work_folder.h"
#include "platform/base/module.h"
#include "platform/mfc/app.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"

#include <QApplication>

#include <cstdlib>

namespace orvia::viewer::test {

namespace fs = std::filesystem;

void WindowFixture::SetUp() {
    orvia::mfc::ensureMfc();
    orvia::testing::useFreshSysroot();
    dir = orvia::testing::makeTempDirectory(m_folderName);
    work = CreateWorkFolder();
    english =
        LoadLibrary((std::string(std::getenv("ORVIA_BIN")) + "/" + GetResourceDllName(0)).c_str());
    ASSERT_NE(english, nullptr);
    AfxSetResourceHandle(english);
    // The hook holds this fixture's address, so TearDown must clear it before the object is gone.
    orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return m_boxAnswer;
    });
}

void WindowFixture::TearDown() {
    orvia::mfc::setMessageBoxHook(nullptr);
    // Resource lookups must stop pointing at the module before it is freed.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(english);
    RemoveWorkFolder(work);
}

bool WindowFixture::showFrame(CMainFrame* frame, int width, int height) {
    if (!frame->CreateFrame())
        return false;
    frame->MoveWindow(0, 0, width, height);
    frame->ShowWindow(SW_SHOW);
    frame->OpenPendingFiles();
    // Handles the events queued by showing and opening before the test looks at the window.
    QApplication::processEvents();
    return true;
}

bool WindowFixture::makeTiff(const fs::path& file,
                             const std::vector<pictlib::test::Picture>& pages) {
    std::vector<std::string> join{"tiffcp"};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The index keeps the pages apart: x.tif is built from x-0.tif, x-1.tif and so on.
        const std::string stem = file.stem().string() + "-" + std::to_string(i);
        const fs::path ppm = dir / (stem + ".ppm"), tif = dir / (stem + ".tif");
        pictlib::test::writePpm(ppm, pages[i]);
        if (pictlib::test::run({"pnmtotiff", ppm.string()}, tif) != 0)
            return false;
        join.push_back(tif.string());
    }
    join.push_back(file.string());
    return pictlib::test::run(join) == 0;
}

} // namespace orvia::viewer::test
