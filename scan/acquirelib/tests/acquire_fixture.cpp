/*
 * Lets scans run against a scripted TWAIN source with nobody at the screen. SetUp links the
 * source's library into the source folder, names it in the registry, registers the texts, hooks
 * the message boxes and creates the owner window. A test then sets a script, starts a scan and
 * pumps messages until the owner has recorded the notice it waits for. The script travels in an
 * environment variable, which TearDown removes.
 */
#include "scan/acquirelib/tests/acquire_fixture.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"
#include "platform/twain/dsm.h"
#include "platform/window/message.h"
#include "scan/acquirelib/twain_ctl.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace orvia::acquire::testing {
namespace {

// Every id the scan library's table names, as "text <id>".
const std::vector<StringResource>& hostTexts() {
    // Both are static because the table's rows point into the strings; they are filled on the
    // first call and reused after that.
    static std::vector<std::string> texts;
    static std::vector<StringResource> table;
    if (table.empty()) {
        std::vector<UINT> ids;
        for (UINT id = 2000; id <= 2109; ++id)
            ids.push_back(id);
        for (UINT id = 20000; id <= 20025; ++id)
            ids.push_back(id);
        ids.push_back(22011);
        texts.reserve(ids.size());
        for (UINT id : ids)
            texts.push_back("text " + std::to_string(id));
        // The pointers are taken once all the strings are in place, since a vector that grows may
        // move them.
        for (std::size_t i = 0; i < ids.size(); ++i)
            table.push_back({ids[i], texts[i].c_str()});
    }
    return table;
}

void setTwainName(const char* name) {
    HKEY key = nullptr;
    // A failed ASSERT leaves only this helper: the test is marked as failed, but SetUp goes on.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length counts the terminating zero, which belongs to a REG_SZ value.
    RegSetValueEx(key, "TwainName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  DWORD(std::strlen(name) + 1));
    RegCloseKey(key);
}

} // namespace

LRESULT ScanOwner::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The path is copied at once, because the pointer leads into the scan control's memory, which
    // a test may free or reuse before it looks.
    if (msg == WM_PAGESTORED || msg == WM_SCANEND) {
        notices.push_back({msg, wParam, lParam ? reinterpret_cast<const char*>(lParam) : ""});
        return 1;
    }
    if (msg == WM_APP) { // a message of the program's own
        notices.push_back({msg, wParam});
        return 1;
    }
    if (msg == WM_UNITSCANEND) {
        Notice n{msg, wParam};
        // The list is the control's own and is emptied by the next unit request, so the names are
        // copied too.
        if (lParam != 0) {
            n.hasList = true;
            for (char* name : *reinterpret_cast<CPtrArray*>(lParam))
                n.files.emplace_back(name);
        }
        notices.push_back(n);
        return 1;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

int ScanOwner::count(UINT msg) const {
    int n = 0;
    for (const Notice& x : notices)
        n += x.msg == msg;
    return n;
}

void AcquireTest::SetUp() {
    orvia::mfc::ensureMfc();
    dir = orvia::testing::makeTempDirectory("acquire");
    fs::path folder = orvia::twain::sourceFolder() / "acqtest";
    fs::create_directories(folder);
    // TearDown leaves the link in place, so a later SetUp can find it there already; `ec` takes
    // that error instead of an exception.
    std::error_code ec;
    fs::create_symlink(fs::canonical(orvia::testing::binDirectory() / "libacqtestsource.so"),
                       folder / "libacqtestsource.so", ec);
    setTwainName("Acquire Test Source");
    AfxRegisterStringTable(hostTexts());
    // Recording each box and answering OK keeps a test from waiting for a person.
    orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back({r.owner != nullptr, r.text, r.type});
        return IDOK;
    });
    ASSERT_TRUE(owner.CreateEx(0, "AfxWnd", "Scan owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                               nullptr, nullptr));
    owner.ShowWindow(SW_SHOW);
    setScript("");
}

void AcquireTest::TearDown() {
    // The hook holds `this`, so it has to go before the fixture does.
    orvia::mfc::setMessageBoxHook({});
    unsetenv("ORVIA_ACQ_SCRIPT");
    if (owner.GetSafeHwnd())
        owner.DestroyWindow();
}

void AcquireTest::setScript(const std::string& script) {
    setenv("ORVIA_ACQ_SCRIPT", script.c_str(), 1);
}

// Gives -1 when the library or the export cannot be found.
int AcquireTest::sourceCall(const char* name) {
    // The source manager has the source loaded; this only finds it again.
    HMODULE module =
        LoadLibrary((orvia::twain::sourceFolder() / "acqtest" / "libacqtestsource.so").c_str());
    auto fn = module ? orvia::base::procAs<int (*)()>(module, name) : nullptr;
    int result = fn ? fn() : -1;
    if (module)
        FreeLibrary(module);
    return result;
}

bool AcquireTest::pumpUntil(CScanCtl& ctl, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The condition is tested before each message, so pumping stops as soon as it holds and later
    // messages stay queued.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG msg{};
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // What the engine takes is not dispatched again; TWAIN sources get their events
            // through the application's message loop in this way.
            if (ctl.m_pTwain == nullptr || !ctl.m_pTwain->PreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Delivers what is already posted, so a test can call this before it checks that something did not
// happen.
void AcquireTest::pumpIdle(CScanCtl& ctl) {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (ctl.m_pTwain == nullptr || !ctl.m_pTwain->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

std::vector<std::string> AcquireTest::boxTexts() const {
    std::vector<std::string> texts;
    for (const Box& b : boxes)
        texts.push_back(b.text);
    return texts;
}

} // namespace orvia::acquire::testing
