/*
 * Gives dialog tests their surroundings and the means to work a dialog through its real widgets.
 * SetUp loads the English module as the source of resources and records message boxes and beeps;
 * TearDown undoes this. A test passes its steps to run, and they use the typing, clicking and
 * reading helpers while the dialog is modal.
 */
#include "fax/telesend/tests/windows_fixture.h"

#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <cstdlib>

namespace orvia::telesend::test {

void TelesendWindowTest::SetUp() {
    mfc::ensureMfc();
    orvia::testing::useFreshSysroot();
    // ORVIA_BIN must be set in the environment and name the folder that holds the module.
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
    // Both handlers hold this object's address, so they go before it does; the resource handle is
    // reset before its module is freed.
    window::setBeepHandler(nullptr);
    mfc::setMessageBoxHook(nullptr);
    AfxSetResourceHandle(nullptr);
    FreeLibrary(english);
}

INT_PTR TelesendWindowTest::run(CDialog& dialog, std::function<void()> script) {
    // A dialog that ends before it shows leaves no script behind for the next one.
    QTimer timer;
    // The timer is started before DoModal blocks and fires from the event loop that runs inside
    // it. The script therefore runs within DoModal and has to end the dialog for this call to
    // return.
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [script] { script(); });
    timer.start(0);
    const INT_PTR result = dialog.DoModal();
    timer.stop();
    return result;
}

void TelesendWindowTest::type(HWND window, const std::string& text) {
    QTest::keyClicks(mfc::widgetOf(window), QString::fromStdString(text));
}

void TelesendWindowTest::clickButton(CWnd& dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(mfc::widgetOf(::GetDlgItem(dialog.m_hWnd, id)));
    ASSERT_NE(button, nullptr) << id;
    // A check or radio button can be much wider than its label, and a click at its centre may then
    // miss. Six pixels from the left edge falls on the box: a button 20 high is clicked at (6,
    // 10).
    const bool box = button->inherits("QCheckBox") || button->inherits("QRadioButton");
    QTest::mouseClick(button, Qt::LeftButton, {},
                      box ? QPoint(6, button->height() / 2) : button->rect().center());
}

std::string TelesendWindowTest::text(HWND window) {
    // Longer texts are cut to 511 characters and the terminating null.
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

bool TelesendWindowTest::savePicture(CWnd& dialog, const std::string& name) {
    const QImage picture = dialog.GetWidget()->grab().toImage();
    return !picture.isNull() &&
           picture.save(QString::fromStdString(std::string(ORVIA_PICTURE_FOLDER) + "/telesend_" +
                                               name + ".png"));
}

bool TelesendWindowTest::visible(CWnd& dialog, int id) {
    return ::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, id));
}

} // namespace orvia::telesend::test
