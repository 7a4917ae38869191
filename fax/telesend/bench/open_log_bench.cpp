// Opening the communication log with 100,000 sent rows: telesend's start up to the first paint
// of its list (the program object and frame in this process, offscreen), against the sqlite3
// tool reading the same rows in the same order from the same file. Peak memory of each side is
// given as a counter (this process's growth; the tool's own peak).
#include "fax/app/fax_messages.h"
#include "fax/app/fax_settings.h"
#include "fax/app/log_connection.h"
#include "fax/app/telesend_texts.h"
#include "fax/telesend/main_frame.h"
#include "fax/telesend/telesend_app.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/no_device.h"
#include "platform/base/known_folders.h"
#include "platform/base/sysroot.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/run_tool.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The fill of the log and the check of the opened list both use this count.
constexpr int kRows = 100000;

// makeMachine sets the sysroot before it first asks for this folder; both benchmarks then find the
// database through the same call.
fs::path databaseFolder() {
    char path[MAX_PATH] = {};
    SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return fs::path(path) / "Arventa" / "Orv" / "PCFAX";
}

// Everything follows from i, so each run fills the same log. Row 12345 gets 2020-05-12 13:45, name
// "Recipient 60055" and number "0000086415". Dates do not simply rise with i: the month starts
// over after 36,000 rows while the year changes after 40,000, so reading in date order takes real
// sorting.
SENDLOGRECORD row(int i) {
    SENDLOGRECORD r{};
    r.date = {2020 + i / 40000, 1 + i / 3000 % 12, 1 + i / 100 % 28, i / 60 % 24, i % 60, 0};
    // 7919 shares no factor with kRows, so the names are all different but out of order. The
    // largest product, 99999 * 7919, still fits an int.
    std::snprintf(r.name, sizeof r.name, "Recipient %d", i * 7919 % kRows);
    std::snprintf(r.recipientNumber, sizeof r.recipientNumber, "0%09d", i * 7);
    std::snprintf(r.subject, sizeof r.subject, "Quarterly report %d", i % 500);
    r.duration = {0, 0, 0, 0, i % 5, i % 60};
    r.pages = 1 + i % 9;
    r.result = i % 10 == 0 ? 64 : 0;
    return r;
}

// The machine and its log, once per run.
void makeMachine() {
    // The initializer of a local static runs once, so whichever benchmark comes first pays for the
    // fill and the other finds it done.
    static bool made = [] {
        fs::path root = fs::temp_directory_path() / ("telesendbench-" + std::to_string(getpid()));
        orvia::base::setSysroot(root);
        orvia::mfc::ensureMfc();
        // Answers message boxes with OK, so that none waits for a user in an unattended run.
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest&) { return IDOK; });
        fs::create_directories(databaseFolder());
        orvia::faxapp::FaxMessages messages{orvia::faxapp::TelesendText};
        orvia::testing::RecordingWindow view{"log view"}, owner{"frame"};
        orvia::faxapp::LogViewConnection connection{messages, databaseFolder().string(), view,
                                                    owner, nullptr};
        connection.OpenViewTables(true);
        CFaxLogDatabase& db = connection.Database();
        const int slot = connection.LogSlot(0);
        // One transaction spans all the inserts, which spares a commit for each of the 100,000
        // rows.
        db.BeginTrans(slot);
        db.OpenRecordset(slot, "", TRUE);
        for (int i = 0; i < kRows; ++i) {
            SENDLOGRECORD r = row(i);
            SHORT error = 0;
            db.AddRecord(slot, &r, sizeof r, &error);
        }
        db.CloseRecordset(slot);
        db.CommitTrans(slot);
        orvia::faxapp::FaxSettingsStore store;
        store.LoadSettings();
        store.WriteSetting(orvia::faxapp::kFaxLogKey, 104, 8001, nullptr); // the Sent Log
        return true;
    }();
    (void)made;
}

// ru_maxrss is in kilobytes on Linux and is a high-water mark: it never falls when memory is
// freed.
long peakKb(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Notes that a paint event came by and returns false, so the widget still receives it and really
// paints.
struct PaintSeen : QObject {
    bool painted{false};
    bool eventFilter(QObject*, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

void BM_TelesendOpensTheLogToFirstPaint(benchmark::State& state) {
    makeMachine();
    // Taken after makeMachine, so the peak of the fill is already in it and only growth beyond
    // that is counted.
    const long before = peakKb(RUSAGE_SELF);
    for (auto _ : state) {
        CTelesendApp app(orvia::telesend::test::NoDeviceApi());
        app.SetArguments({"telesend"});
        if (!app.InitInstance()) {
            state.SkipWithError("telesend did not start");
            return;
        }
        auto* frame = static_cast<CMainFrame*>(app.m_pMainWnd);
        QWidget* list = frame->View().GetListCtrl().GetWidget();
        PaintSeen seen;
        for (QWidget* w : list->findChildren<QWidget*>())
            w->installEventFilter(&seen);
        // Runs the event loop in slices of at most 10 ms until one of the list's child widgets is
        // about to paint.
        while (!seen.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // The row check and the closing of the frame stay out of the measured time.
        state.PauseTiming();
        if (frame->View().GetListCtrl().GetItemCount() != kRows)
            state.SkipWithError("the list lacks rows");
        for (QWidget* w : list->findChildren<QWidget*>())
            w->removeEventFilter(&seen);
        ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
        // Handles what the close has queued before ExitInstance runs.
        QApplication::processEvents();
        app.ExitInstance();
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = double(peakKb(RUSAGE_SELF) - before) / 1024.0;
}
// Real time is used on both sides because the tool does its work in a child process, whose CPU
// time would not show here.
BENCHMARK(BM_TelesendOpensTheLogToFirstPaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_Sqlite3ReadsTheSameRows(benchmark::State& state) {
    makeMachine();
    // Despite its extension the file is an SQLite database, which the sqlite3 tool opens directly.
    const std::string file = (databaseFolder() / "FaxLogENU.mdb").string();
    const fs::path query = databaseFolder() / "query.sql";
    // The temporary stream closes at the end of this statement, so the query is on disk before the
    // tool starts.
    std::ofstream(query) << "SELECT * FROM SENDLOG ORDER BY Date;\n";
    for (auto _ : state) {
        // Every row is written out (to /dev/null), as the list shows every row.
        orvia::testing::runTool({"sqlite3", file}, {query, {}, {}});
    }
    // For children this is the peak of the largest one waited for, not a sum over the iterations.
    state.counters["peak_MB"] = double(peakKb(RUSAGE_CHILDREN)) / 1024.0;
}
BENCHMARK(BM_Sqlite3ReadsTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
