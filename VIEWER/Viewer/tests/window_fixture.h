// The Viewer's windows offscreen in the test process: a fresh sysroot, a folder for the test's
// files, the program's work folder, the English resource module, and message boxes recorded and
// answered.
#pragma once

#include "VIEWER/Viewer/ui/main_frame.h"
#include "imaging/pictlib/tests/image_oracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::viewer::test {

class WindowFixture : public ::testing::Test {
protected:
    // `folderName` names the test's temporary folder; every message box returns `boxAnswer`.
    WindowFixture(const char* folderName, int boxAnswer)
        : m_folderName(folderName), m_boxAnswer(boxAnswer) {}
    void SetUp() override;
    void TearDown() override;

    // Creates the frame's window at width x height, shows it and opens the files its start
    // names; false when the window was not created.
    static bool showFrame(CMainFrame* frame, int width, int height);
    // A multi-page TIFF file of the pictures, each made a TIFF page by netpbm and joined by
    // libtiff's tiffcp; false when a tool failed.
    bool makeTiff(const std::filesystem::path& file,
                  const std::vector<pictlib::test::Picture>& pages);

    std::filesystem::path dir;
    std::string work;
    HMODULE english{};
    std::vector<std::string> boxes; // texts of the message boxes shown

private:
    const char* m_folderName;
    int m_boxAnswer;
};

} // namespace orvia::viewer::test
