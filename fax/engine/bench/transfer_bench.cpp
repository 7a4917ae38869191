// 1,000 queued sends through the transfer worker on a device that answers at once: the jobs
// per second and the CPU time per job of the engine's own path (fetch and due test, device
// check, document read and send block, result mapping, sent-log row and outbox delete). The
// worker's waits are cut to nothing; at its real pace a job goes every fifth one-second cycle.
#include "fax/engine/tests/transfer_fixture.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace orvia::faxengine;
using namespace orvia::faxengine::test;

namespace {

constexpr int kJobs = 1000;

class FastHost : public TestTransferHost {
public:
    using TestTransferHost::TestTransferHost;
    std::chrono::milliseconds Wait(unsigned ms) override {
        TestTransferHost::Wait(ms); // delivers a waiting send result
        return std::chrono::milliseconds(0);
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_QueuedSends(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("faxsendbench-" + std::to_string(getpid()));
    setenv("ORVIA_SYSROOT", (root / "sysroot").c_str(), 1);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root / "rig");
        fs::create_directories(root / "rig" / "SENDFILE");
        fs::create_directories(root / "rig" / "RECVFILE");
        const fs::path doc = root / "doc.tif";
        if (!fs::exists(doc))
            storeFaxDocument(doc, 2, "PC fax document");
        ScriptedFaxDevice device;
        TransferSettings settings;
        settings.deviceName = "Fax printer";
        FastHost host(device, settings);
        CFaxTransfer transfer((root / "rig" / "SENDFILE").string(),
                              (root / "rig" / "RECVFILE").string());
        transfer.Attach(&host, (root / "rig").string());
        host.transfer = &transfer;
        if (transfer.Start() != 1) {
            state.SkipWithError("start failed");
            break;
        }
        for (int i = 0; i < kJobs; ++i) {
            UNSENDLOGRECORD job{};
            job.date = job.start = job.end = {2026, 12, 18, 9, 0, 0};
            std::snprintf(job.name, sizeof job.name, "Recipient %d", i);
            std::snprintf(job.recipientNumber, sizeof job.recipientNumber, "0%09d", i);
            std::strncpy(job.fileName, doc.c_str(), sizeof job.fileName - 1);
            std::strcpy(job.deviceName, "Fax printer");
            job.nextSendPage = 1;
            transfer.HandleRequest(6, 0, &job);
        }
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        int sent = 0;
        host.serveUntil([&] {
            std::lock_guard g(host.lock);
            sent = 0;
            for (auto [w, l] : host.notices)
                sent += int(w & 0xFFFF) == kLogOutbox && l == kOutboxReload;
            return sent == kJobs;
        });
        state.PauseTiming();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpuSeconds() - cpu0;
        transfer.Stop();
        if (sent != kJobs)
            state.SkipWithError("not every job was sent");
        state.counters["jobs_per_s"] = kJobs / seconds;
        state.counters["cpu_ms_per_job"] = cpu * 1000 / kJobs;
        state.ResumeTiming();
    }
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_QueuedSends)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
