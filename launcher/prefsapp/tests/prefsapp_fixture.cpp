/*
 * Gives the settings tests a known starting point and ways to watch the program from outside.
 * SetUp prepares the sysroot, install folder, USB printer and message box hook before a test
 * touches the sheet, and TearDown takes the hooks away again. runSheet then drives a real sheet
 * through a script, while the registry helpers seed and read back HKEY_CURRENT_USER values.
 * Notices reach a map shared by the window procedure and NoticeWindow, so a test pumps messages
 * with settle() before it reads them.
 */
#include "launcher/prefsapp/tests/prefsapp_fixture.h"

#include "devicelink/testing/suite_printers.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <fstream>

namespace fs = std::filesystem;

namespace orvia::launcher::testing {
namespace {

// The window layer makes a plain Qt application when it is first used without one; the pages
// need the widgets' application from the first test on.
class WidgetsFirst : public ::testing::Environment {
public:
    void SetUp() override { orvia::mfc::ensureMfc(); }
};
// Registered during static initialisation, so SetUp runs before the first test and its fixture
// members are built. GoogleTest takes ownership of the object and deletes it.
const auto* g_widgets = ::testing::AddGlobalTestEnvironment(new WidgetsFirst);

// A window procedure has no object to store into, so the messages are kept here by window handle.
// The local static is built on first use.
std::map<HWND, std::vector<UINT>>& notices() {
    static std::map<HWND, std::vector<UINT>> all;
    return all;
}

LRESULT CALLBACK noticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // 0x8000 to 0xBFFF is the WM_APP range. Messages outside it, such as those of window creation,
    // take the default handling and are not recorded.
    if (msg >= 0x8000 && msg < 0xC000) {
        notices()[hwnd].push_back(msg);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HKEY openUser(const std::string& key, bool create) {
    HKEY k = nullptr;
    LONG rc = create ? RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &k, nullptr)
                     : RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k);
    return rc == ERROR_SUCCESS ? k : nullptr;
}

} // namespace

DWORD userNumber(const std::string& key, const char* name, DWORD missing) {
    HKEY k = openUser(key, false);
    DWORD value = missing, size = sizeof value, type = 0;
    // A value of another type or size may already have written into `value`, so both a failed
    // query and a wrong type put `missing` back.
    if (k && (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                  ERROR_SUCCESS ||
              type != REG_DWORD)) {
        value = missing;
    }
    if (k) {
        RegCloseKey(k);
    }
    return value;
}

std::string userText(const std::string& key, const char* name) {
    HKEY k = openUser(key, false);
    char text[1024] = {};
    // One byte is held back from the query, so the zeroed buffer stays terminated even if the
    // stored text has no terminator of its own.
    DWORD size = sizeof text - 1, type = 0;
    if (k && RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
                 ERROR_SUCCESS) {
        text[0] = 0;
    }
    if (k) {
        RegCloseKey(k);
    }
    return text;
}

void setUserNumber(const std::string& key, const char* name, DWORD value) {
    HKEY k = openUser(key, true);
    RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

void setUserText(const std::string& key, const char* name, const std::string& value) {
    HKEY k = openUser(key, true);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(k);
}

NoticeWindow::NoticeWindow(const char* className) {
    WNDCLASS wc{};
    wc.lpfnWndProc = noticeProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    m_hwnd =
        CreateWindow(className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Creates the entry and drops anything recorded while the window was being made.
    notices()[m_hwnd].clear();
}

NoticeWindow::~NoticeWindow() {
    notices().erase(m_hwnd);
    DestroyWindow(m_hwnd);
}

std::vector<UINT> NoticeWindow::received() const {
    return notices()[m_hwnd];
}

void SettingsTest::SetUp() {
    orvia::testing::useFreshSysroot();
    orvia::mfc::ensureMfc();
    m_install = orvia::testing::makeTempDirectory("install");
    devlink::testing::setMachineText("Software\\Arventa\\Orvia", "DefaultDir", m_install.string());
    ASSERT_TRUE(devlink::testing::installUsbPrinter("dev1", "A1B2C3D4E5F6"));
    // The hook holds `this`, so TearDown has to remove it before the fixture dies. m_answer is
    // looked up at each call, which lets a test replace it while a sheet is open.
    orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
        m_messages.push_back(r.caption + ": " + r.text);
        return m_answer(r.text);
    });
}

void SettingsTest::TearDown() {
    orvia::mfc::setMessageBoxHook(nullptr);
    orvia::mfc::setFileDialogHook(nullptr);
}

INT_PTR SettingsTest::runSheet(std::vector<std::string> args,
                               const std::function<void(CPropSheetMainSetting&)>& script) {
    args.insert(args.begin(), "prefsapp");
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`. It is complete by now and outlives the app and
    // the sheet, so they stay valid for the whole run.
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    CSettingApp app;
    app.SetArguments(int(argv.size()), argv.data());
    app.LoadTexts(m_install.string());
    CPropSheetMainSetting sheet(app);
    return mfctest::runModal(sheet, [&] { script(sheet); });
}

void SettingsTest::settle() {
    // The condition is never met, so the full 200 ms pass. That also gives an unwanted notice time
    // to show up before a test claims there was none.
    orvia::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
}

fs::path SettingsTest::makeFile(const std::string& name) {
    fs::path file = m_install / name;
    // The temporary stream closes at the end of this statement, so the content is on disk when the
    // path is returned.
    std::ofstream(file) << "program";
    return file;
}

HWND dialogTitled(const char* title) {
    HWND dialog = FindWindow(WC_DIALOG, title);
    return dialog && orvia::window::isLocalWindow(dialog) ? dialog : nullptr;
}

} // namespace orvia::launcher::testing
