// Extracting a 100 MB MSZIP cabinet (gcab makes it, of driver-like data: text, runs and noise):
// ours against cabextract, in one run. cabextract is timed as a process from start to end, so
// its figure includes its start (a few milliseconds).
#include "platform/setup/cabinet.h"
#include "platform/testing/run_tool.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds one cabinet of twenty generated files in a temporary folder and times two ways of
// unpacking it. Both benchmarks take the same Fixture from fixture() before their loops, so making
// the data is not timed, and its folder is removed when the process exits. Each pass first deletes
// its own output folder; that deletion is inside the timing for both, which keeps the comparison
// even.
struct Fixture {
    fs::path dir;
    fs::path cab;
    std::uint64_t bytes{0};
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "orvia-cabbench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fs::create_directories(dir / "src");
        // The fixed seed makes the data the same on each run of a build, so figures from separate
        // runs can be compared.
        std::mt19937 rng(1);
        std::vector<std::string> names;
        for (int f = 0; f < 20; ++f) {
            std::string data;
            data.reserve(5 << 20);
            // The last piece may overshoot 5 MiB, a run by up to 4094 bytes, so bytes adds up the
            // real sizes.
            while (data.size() < (5u << 20)) {
                switch (rng() % 3) {
                case 0:
                    data += "*Feature: InputBin " + std::to_string(rng() % 1000) + "\n";
                    break;
                case 1:
                    data.append(rng() % 4096, char(rng() % 4));
                    break;
                default:
                    for (int i = 0; i < 512; ++i) {
                        data += char(rng());
                    }
                }
            }
            std::string name = "file" + std::to_string(f) + ".bin";
            std::ofstream(dir / "src" / name, std::ios::binary) << data;
            bytes += data.size();
            names.push_back(name);
        }
        cab = dir / "big.cab";
        std::vector<std::string> argv{"gcab", "-c", "-z", cab.string()};
        argv.insert(argv.end(), names.begin(), names.end());
        fs::path cwd = fs::current_path();
        // The names passed to gcab are bare, so it has to run inside src to find them.
        fs::current_path(dir / "src");
        orvia::testing::runTool(argv);
        fs::current_path(cwd);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Ours(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        fs::remove_all(f.dir / "ours");
        if (!orvia::setupapi::extractAll(f.cab, f.dir / "ours", nullptr)) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
    // The rate counts unpacked bytes, not the smaller cabinet that is read.
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes));
}

void BM_Cabextract(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        fs::remove_all(f.dir / "theirs");
        if (orvia::testing::runTool(
                {"cabextract", "-q", "-d", (f.dir / "theirs").string(), f.cab.string()}) != 0) {
            state.SkipWithError("cabextract failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes));
}

} // namespace

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Wall-clock time is needed here: cabextract works in a child process, whose CPU time is not this
// thread's.
BENCHMARK(BM_Cabextract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
