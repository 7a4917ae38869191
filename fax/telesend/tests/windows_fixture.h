// The program's dialogs offscreen with telesend's English module: a fresh sysroot, the module
// as the resource handle, message boxes and beeps recorded, and a way to act on a modal dialog
// once it shows.
#pragma once

#include "platform/mfc/dialog.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvia::telesend::test {

class TelesendWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the dialog; `script` acts on it once it shows and ends it.
    static INT_PTR run(CDialog& dialog, std::function<void()> script);
    // Types the text into the widget of the window as key presses.
    static void type(HWND window, const std::string& text);
    static std::string text(HWND window);
    // A click where a person would click the button (on the box of a check or radio button).
    static void clickButton(CWnd& dialog, int id);
    static std::string itemText(CWnd& dialog, int id);
    static bool enabled(CWnd& dialog, int id);
    static bool visible(CWnd& dialog, int id);
    // Writes the dialog's picture as <build>/telesend_<name>.png; false when it could not.
    static bool savePicture(CWnd& dialog, const std::string& name);

    HMODULE english{};
    std::vector<std::string> boxes;
    int beeps{0};
};

} // namespace orvia::telesend::test
