// A message box in a program whose Qt application has no widgets (a printing program, the host
// of a driver): it cannot be shown, so the default button answers and the program goes on.
#include "platform/mfc/msgbox.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

namespace {

TEST(MessageBoxWithoutWidgets, TheDefaultButtonAnswers) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "gui_only";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {{MB_OK | MB_ICONERROR, IDOK},
                          {MB_OKCANCEL, IDOK},
                          {MB_YESNO | MB_DEFBUTTON2, IDNO},
                          {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                          {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}}; // no third button
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBox(nullptr, "The printer is out of paper.", "Printing", c.type), c.answer)
            << std::hex << c.type;
    }
}

} // namespace
