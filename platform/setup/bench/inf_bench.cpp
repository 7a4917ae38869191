// Opening INF files of 16 MB, the largest the reader takes: a printer INF of many models whose
// names come from [Strings], and files of one shape repeated (empty fields, short lines,
// sections). Each reports the time of an open and close and, as "peak_MB", how far the
// process's resident memory rose above where it was while the file was open (the peak is reset
// through /proc/self/clear_refs before each open).
#include "platform/setup/inf.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSize = 16u << 20;

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(key));
        }
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A file of up to kSize bytes: `head`, then `line(i)` until the size is reached.
fs::path writeInf(const std::string& name, const std::string& head,
                  const std::function<std::string(std::size_t)>& line) {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "orvia-infbench-XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    const fs::path path = dir / name;
    if (fs::exists(path)) {
        return path;
    }
    std::string text = head;
    text.reserve(kSize);
    for (std::size_t i = 0;; ++i) {
        std::string next = line(i);
        if (text.size() + next.size() > kSize) {
            break;
        }
        text += next;
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void open(benchmark::State& state, const fs::path& path) {
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS:");
        HINF inf = SetupOpenInfFile(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
        if (inf == INVALID_HANDLE_VALUE_HINF) {
            state.SkipWithError("the INF did not open");
            break;
        }
        peak = std::max(peak, statusKb("VmHWM:") - before);
        SetupCloseInfFile(inf);
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(path)));
}

const std::string kVersion = "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n";

void BM_PrinterInf(benchmark::State& state) {
    // Models and their install sections (each named through [Strings]), then the strings.
    const std::size_t models = 60000;
    static const fs::path path = [&] {
        std::string strings = "[Strings]\r\n";
        for (std::size_t i = 0; i < models; ++i) {
            strings += "Model" + std::to_string(i) + " = \"Orvalis MF" + std::to_string(i) +
                       " Series\"\r\n";
        }
        return writeInf("printer.inf", kVersion + "[Manufacturer]\r\n%Maker% = Models\r\n",
                        [&, done = false](std::size_t i) mutable -> std::string {
                            if (i < models) {
                                const std::string n = std::to_string(i);
                                return "[Models]\r\n%Model" + n + "% = MF" + n + ", USBPRINT\\MF" +
                                       n + ", LPTENUM\\MF" + n + "\r\n[MF" + n +
                                       "]\r\nCopyFiles=@mf" + n + ".ndf, Files ; the data\r\n" +
                                       "DataFile=mf" + n + ".ndf\r\nDriverFile=%Driver%\r\n";
                            }
                            if (!done) {
                                done = true;
                                return strings;
                            }
                            return "; padding to the size of the largest file\r\n";
                        });
    }();
    open(state, path);
}

void BM_EmptyFields(benchmark::State& state) {
    static const fs::path path = writeInf("empty-fields.inf", kVersion + "[Data]\r\n",
                                          [](std::size_t) { return std::string(","); });
    open(state, path);
}

void BM_ShortLines(benchmark::State& state) {
    static const fs::path path = writeInf("short-lines.inf", kVersion + "[Data]\n",
                                          [](std::size_t) { return std::string(",\n"); });
    open(state, path);
}

void BM_Sections(benchmark::State& state) {
    static const fs::path path = writeInf(
        "sections.inf", kVersion, [](std::size_t i) { return "[S" + std::to_string(i) + "]\n"; });
    open(state, path);
}

void BM_Substitutions(benchmark::State& state) {
    static const fs::path path =
        writeInf("substitutions.inf", kVersion + "[Strings]\nA=\"a longer text\"\n[Data]\n",
                 [](std::size_t) { return std::string("%a%,"); });
    open(state, path);
}

BENCHMARK(BM_PrinterInf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Substitutions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
