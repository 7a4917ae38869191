#include "fax/telesend/tests/windows_fixture.h"

#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"

#include <QTest>
#include <QTimer>
#include <cstdlib>

namespace orvia::telesend::test {

void TelesendWindowTest::SetUp() {
    mfc::ensureMfc();
    orvia::testing::useFreshSysroot();
    english = LoadLibrary((std::string(std::getenv("ORVIA_BIN")) + "/ZuvENU.dll").c_str());
    ASSERT_NE(english, nullptr);
    AfxSetResourceHandle(english);
    mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    window::setBeepHandler([this](UINT) { ++beeps; });
}

void TelesendWindowTest::TearDown() {
    window::setBeepHandler(nullptr);
    mfc::setMessageBoxHook(nullptr);
    AfxSetResourceHandle(nullptr);
    FreeLibrary(english);
}

INT_PTR TelesendWindowTest::run(CDialog& dialog, std::function<void()> script) {
    QTimer::singleShot(0, [script] { script(); });
    return dialog.DoModal();
}

void TelesendWindowTest::type(HWND window, const std::string& text) {
    QTest::keyClicks(mfc::widgetOf(window), QString::fromStdString(text));
}

std::string TelesendWindowTest::text(HWND window) {
    char buffer[512] = {};
    ::GetWindowText(window, buffer, sizeof buffer);
    return buffer;
}

std::string TelesendWindowTest::itemText(CWnd& dialog, int id) {
    return text(::GetDlgItem(dialog.m_hWnd, id));
}

bool TelesendWindowTest::enabled(CWnd& dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id));
}

bool TelesendWindowTest::visible(CWnd& dialog, int id) {
    return ::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, id));
}

} // namespace orvia::telesend::test
