/*
 * Runs the telesend program object inside the test process and lets a test seed its log and
 * settings first. The constructor sets up a fresh sysroot, so seeding belongs between construction
 * and Start, which creates the program object and its frame. Message boxes are answered from
 * boxAnswer, read anew for each box, and their texts are kept in boxes. Stop closes the frame
 * before it ends the program object.
 */
#include "fax/telesend/tests/telesend_fixture.h"

#include "fax/app/fax_messages.h"
#include "fax/app/log_connection.h"
#include "fax/app/telesend_texts.h"
#include "fax/telesend/tests/no_device.h"
#include "platform/base/known_folders.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace orvia::telesend::test {

TelesendFixture::TelesendFixture() {
    mfc::ensureMfc();
    orvia::testing::useFreshSysroot();
    mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return boxAnswer;
    });
}

// Stop comes first so that a box raised while closing is still answered; the hook holds this
// object's address and must not outlive it.
TelesendFixture::~TelesendFixture() {
    Stop();
    mfc::setMessageBoxHook(nullptr);
}

std::filesystem::path TelesendFixture::DatabaseFolder() {
    char path[MAX_PATH] = {};
    SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::filesystem::path(path) / "Arventa" / "Orv" / "PCFAX";
}

// The row depends on i and count alone, so a test can compute what it expects to read back. Days
// stay within 1..28 and exist in every month. With a count of 10, row 1 is named 00009 and row 2
// 00008. 7919 is prime, so names for rows 0..count-1 are unique unless count is a multiple of it;
// count must not be 0.
SENDLOGRECORD TelesendFixture::SentRow(int i, int count) {
    SENDLOGRECORD r{};
    r.date = {2020 + i % 5, 1 + i * 7 % 12, 1 + i * 13 % 28, i % 24, i * 11 % 60, i % 60};
    r.duration = {0, 0, 0, 0, i % 60, i * 7 % 60};
    r.pages = 1 + i % 9;
    r.result = i % 7 == 0 ? 9118 : 0;
    // Unique names in an order unlike the rows'.
    std::snprintf(r.name, sizeof r.name, "Name %05d", int(std::int64_t(i) * 7919 % count));
    std::snprintf(r.recipientNumber, sizeof r.recipientNumber, "0%07d", i * 31 % 9999999);
    std::snprintf(r.subject, sizeof r.subject, "Subject %d", i);
    return r;
}

void TelesendFixture::MakeSentLog(int count) {
    std::filesystem::create_directories(DatabaseFolder());
    faxapp::FaxMessages messages{faxapp::TelesendText};
    orvia::testing::RecordingWindow view{"log view"}, owner{"frame"};
    faxapp::LogViewConnection connection{messages, DatabaseFolder().string(), view, owner, nullptr};
    connection.OpenViewTables(true);
    ASSERT_TRUE(connection.TablesReady());
    CFaxLogDatabase& db = connection.Database();
    const int slot = connection.LogSlot(0);
    // One transaction spans all the inserts, and the recordset is closed before the commit.
    db.BeginTrans(slot);
    ASSERT_EQ(db.OpenRecordset(slot, "", TRUE), 0);
    for (int i = 0; i < count; ++i) {
        SENDLOGRECORD r = SentRow(i, count);
        SHORT error = 0;
        ASSERT_GT(db.AddRecord(slot, &r, sizeof r, &error), 0) << i;
    }
    db.CloseRecordset(slot);
    db.CommitTrans(slot);
}

void TelesendFixture::WriteSetting(const char* key, int id, std::int32_t value) {
    faxapp::FaxSettingsStore store;
    store.LoadSettings();
    ASSERT_EQ(store.WriteSetting(key, id, value, nullptr), 0);
}

void TelesendFixture::WriteTextSetting(const char* key, int id, const std::string& text) {
    faxapp::FaxSettingsStore store;
    store.LoadSettings();
    ASSERT_EQ(store.WriteSetting(key, id, 0, text.c_str()), 0);
}

CMainFrame* TelesendFixture::Start(std::vector<std::string> arguments) {
    // The program name takes the first place, as in argv, and the caller's arguments follow it.
    arguments.insert(arguments.begin(), "telesend");
    app = std::make_unique<CTelesendApp>(devman ? *devman : NoDeviceApi());
    app->SetArguments(arguments);
    // After a failed start app stays set, so Stop still calls ExitInstance.
    frame = app->InitInstance() ? static_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (frame) {
        frame->MoveWindow(0, 0, 900, 520);
        QApplication::processEvents();
    }
    return frame;
}

void TelesendFixture::Stop() {
    // A second Stop, such as the destructor's after a TearDown, finds frame and app null and does
    // nothing.
    if (frame && IsWindow(frame->m_hWnd)) {
        ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
        QApplication::processEvents();
    }
    frame = nullptr;
    if (app) {
        app->ExitInstance();
        app.reset();
    }
}

bool TelesendFixture::WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition met during the final sleep.
    return done();
}

} // namespace orvia::telesend::test
