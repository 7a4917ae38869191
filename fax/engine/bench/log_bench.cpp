// 100,000 and a million sent-log rows appended through the log's table manager and then searched,
// and the same inserts and queries run by the sqlite3 tool on a file of the same schema, in one
// run for the ratio. The tool is the peer: it parses plain SQL text and has no value conversion.
// Each side's appends run in a process of their own, whose peak memory is reported beside the
// time (peak_MB): the benchmark's own allocations do not count for either side.
#include "fax/engine/log_list_items.h"
#include "fax/engine/log_tables.h"
#include "platform/testing/run_tool.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace orvia::faxengine;

namespace {

constexpr int kRows = 100000; // the rows the searches and the sort read

fs::path scratch() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("faxlogbench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Text into a fixed field, built without a printf: the rows are made inside our side's time.
template <size_t N> void put(char (&field)[N], std::initializer_list<std::string_view> parts) {
    size_t at = 0;
    for (std::string_view p : parts) {
        const size_t n = std::min(p.size(), N - 1 - at);
        std::memcpy(field + at, p.data(), n);
        at += n;
    }
    field[at] = 0;
}

std::string number(long long v, int base = 10, int width = 0) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v, base).ptr;
    std::string s(buf, end);
    for (auto& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), '0') + s : s;
}

SENDLOGRECORD row(int i) {
    SENDLOGRECORD r{};
    r.date = {2020 + i / 40000, 1 + i / 3000 % 12, 1 + i / 100 % 28, i / 60 % 24, i % 60, 0};
    put(r.name, {"Recipient ", number(i)});
    put(r.recipientNumber, {"0", number(i * 7LL, 10, 9)});
    put(r.fileName, {"/home/user/Orv/PCFAX/SENDFILE/tx", number(i, 16), ".tif"});
    put(r.subject, {"Quarterly report ", number(i % 500)});
    r.duration = {0, 0, 0, 0, i % 5, i % 60};
    r.pages = 1 + i % 9;
    r.result = i % 10 == 0 ? 64 : 0;
    r.unsendKey = i + 1;
    std::strcpy(r.deviceName, "Orvia Fax");
    return r;
}

std::string sqlText(const char* s) {
    std::string out = "'";
    for (const char* p = s; *p; ++p)
        out += *p == '\'' ? std::string("''") : std::string(1, *p);
    return out + "'";
}

std::string sqlDate(const LOGDATETIME& d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", d.year ? d.year : 1899,
                  d.year ? d.month : 12, d.year ? d.day : 30, d.hour, d.minute, d.second);
    return buf;
}

// An empty log made by the manager: the starting file of both sides.
std::string emptyLog(const char* name) {
    fs::path dir = scratch() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    CFaxLogDatabase db(dir.string());
    int slots[3];
    SHORT err = 0;
    OpenLogTables(db, slots, &err);
    db.Close(FALSE);
    return dir.string();
}

// The tool reads the script on its standard input; its answers are dropped.
int runSqlite3(const std::string& db, const std::string& script) {
    return orvia::testing::runTool({"sqlite3", db}, {script, {}, {}});
}

// The manager's side of the appends, in the process the benchmark starts for it.
int appendRows(const std::string& dir, int rows) {
    CFaxLogDatabase db(dir);
    int slots[3];
    SHORT err = 0;
    if (!OpenLogTables(db, slots, &err))
        return 1;
    db.BeginTrans(slots[0]);
    db.OpenRecordset(slots[0], "", 1);
    for (int i = 0; i < rows; ++i) {
        SENDLOGRECORD r = row(i);
        if (db.AddRecord(slots[0], &r, sizeof r, &err) <= 0)
            return 1;
    }
    db.CloseRecordset(slots[0]);
    db.CommitTrans(slots[0]);
    db.Close(FALSE);
    return 0;
}

struct ChildRun {
    bool ok{false};
    double seconds{0};
    double peakMegabytes{0};
};

// Runs argv with its standard input from a file (or /dev/null) and its output dropped: how long
// it took and its peak resident memory.
ChildRun runChild(const std::vector<std::string>& argv, const std::string& input) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    return run;
}

void report(benchmark::State& state, const ChildRun& run) {
    if (!run.ok)
        state.SkipWithError("the appends failed");
    state.SetIterationTime(run.seconds);
    state.counters["peak_MB"] = run.peakMegabytes;
    state.counters["rows"] = double(state.range(0));
}

void BM_ManagerAppend(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        const std::string dir = emptyLog("ours");
        report(state, runChild({"/proc/self/exe", "--append-rows", dir, std::to_string(rows)}, {}));
    }
}

void BM_Sqlite3Append(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        const std::string dir = emptyLog("tool");
        const std::string script = (scratch() / "append.sql").string();
        {
            std::ofstream out(script);
            out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\nBEGIN;\n";
            for (int i = 0; i < rows; ++i) {
                SENDLOGRECORD r = row(i);
                out << "INSERT INTO SENDLOG (Date, Name, [Recipient Information], [Recipient "
                       "Telephone Number], [Transmission and Reception file name], Subject, "
                       "[Transmssion Time], [Page number], [Communication Result], "
                       "[Untransmission Record Key], [Device Name]) VALUES ("
                    << sqlDate(r.date) << "," << sqlText(r.name) << ",'',"
                    << sqlText(r.recipientNumber) << "," << sqlText(r.fileName) << ","
                    << sqlText(r.subject) << "," << sqlDate(r.duration) << "," << r.pages << ","
                    << r.result << "," << r.unsendKey << "," << sqlText(r.deviceName) << ");\n";
            }
            out << "COMMIT;\n";
        }
        report(state, runChild({"sqlite3", dir + "/FaxLogENU.mdb"}, script));
        fs::remove(script);
    }
}

// The searches of a log view: a name part, a month of dates read whole, failed sends counted.
void BM_ManagerSearch(benchmark::State& state) {
    std::string dir = (scratch() / "ours").string();
    CFaxLogDatabase db(dir);
    int slots[3];
    SHORT err = 0;
    OpenLogTables(db, slots, &err);
    auto crit = [](const char* column, const char* value, const char* op, const char* conn = "") {
        LOGCRITERIA c{};
        std::strncpy(c.column, column, sizeof c.column);
        std::strncpy(c.value, value, sizeof c.value);
        std::strncpy(c.op, op, sizeof c.op);
        std::strncpy(c.connector, conn, sizeof c.connector);
        return c;
    };
    LOGCRITERIA name = crit("Name", "777", "*");
    LOGCRITERIA month[2] = {crit("Date", "2021/03/01", ">=", "AND"),
                            crit("Date", "2021/03/31 23:59:59", "<=")};
    LOGCRITERIA failed = crit("Communication Result", "64", "=");
    std::vector<SENDLOGRECORD> rows;
    std::vector<std::int32_t> keys;
    for (auto _ : state) {
        long named = db.GetRecordCountWhere(slots[0], &name, sizeof name, 1, &err);
        long n = db.GetRecordCountWhere(slots[0], month, sizeof(LOGCRITERIA), 2, &err);
        rows.resize(size_t(n));
        keys.resize(size_t(n));
        if (!db.ReadRecordsWhere(slots[0], month, sizeof(LOGCRITERIA), 2, rows.data(),
                                 sizeof(SENDLOGRECORD), keys.data(), n, &err, "Date", 1))
            state.SkipWithError("read failed");
        long bad = db.GetRecordCountWhere(slots[0], &failed, sizeof failed, 1, &err);
        state.counters["named"] = double(named);
        state.counters["month"] = double(n);
        state.counters["failed"] = double(bad);
    }
}

void BM_Sqlite3Search(benchmark::State& state) {
    std::string db = (scratch() / "tool" / "FaxLogENU.mdb").string();
    std::string script = (scratch() / "search.sql").string();
    std::ofstream(script)
        << "SELECT count(*) FROM SENDLOG WHERE Name LIKE '%777%';\n"
           "SELECT count(*) FROM SENDLOG WHERE Date >= '2021-03-01 00:00:00' AND Date <= "
           "'2021-03-31 23:59:59';\n"
           "SELECT * FROM SENDLOG WHERE Date >= '2021-03-01 00:00:00' AND Date <= "
           "'2021-03-31 23:59:59' ORDER BY Date;\n"
           "SELECT count(*) FROM SENDLOG WHERE [Communication Result] = 64;\n";
    for (auto _ : state) {
        if (runSqlite3(db, script) != 0)
            state.SkipWithError("sqlite3 failed");
    }
}

// The list view's sort: every row read into an item, the items sorted by a column (date, then a
// text column in the user's collation). The tool reads and sorts the same rows with ORDER BY.
void BM_ListItemsSort(benchmark::State& state) {
    std::string dir = (scratch() / "ours").string();
    CFaxLogDatabase db(dir);
    int slots[3];
    SHORT err = 0;
    OpenLogTables(db, slots, &err);
    std::vector<SENDLOGRECORD> rows(kRows);
    std::vector<std::int32_t> keys(kRows);
    const int column = int(state.range(0));
    for (auto _ : state) {
        if (!db.ReadAllRecords(slots[0], rows.data(), sizeof(SENDLOGRECORD), keys.data(), kRows,
                               &err, nullptr, 1))
            state.SkipWithError("read failed");
        std::vector<CSendLogData> items;
        items.reserve(rows.size());
        for (const auto& r : rows)
            items.emplace_back(r);
        std::vector<const CSendLogData*> order;
        for (const auto& i : items)
            order.push_back(&i);
        std::stable_sort(order.begin(), order.end(),
                         [&](auto* a, auto* b) { return a->Compare(b, column) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["rows"] = kRows;
}

void BM_Sqlite3OrderBy(benchmark::State& state) {
    std::string db = (scratch() / "tool" / "FaxLogENU.mdb").string();
    std::string script = (scratch() / "order.sql").string();
    std::ofstream(script) << (state.range(0) == 1 ? "SELECT * FROM SENDLOG ORDER BY Date;\n"
                                                  : "SELECT * FROM SENDLOG ORDER BY Subject "
                                                    "COLLATE NOCASE, Subject;\n");
    for (auto _ : state) {
        if (runSqlite3(db, script) != 0)
            state.SkipWithError("sqlite3 failed");
    }
}

} // namespace

// A million rows last: the searches and the sort below read the hundred thousand.
BENCHMARK(BM_ManagerAppend)
    ->Arg(1000000)
    ->Arg(kRows)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Sqlite3Append)
    ->Arg(1000000)
    ->Arg(kRows)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ManagerSearch)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3Search)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// Column 1 is the date, column 3 the subject.
BENCHMARK(BM_ListItemsSort)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Sqlite3OrderBy)
    ->Arg(1)
    ->Arg(3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--append-rows")
        return appendRows(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scratch());
}
