// 1,000 queued sends from the transfer worker to devsim over USB (unitlink, linkhost, the
// spooler and the USB stand-in), devsim reporting each send result as soon as the job is in:
// jobs per second and the engine's CPU per job, with the worker's waits cut (a cycle 1 ms, the
// result-wait turns 100 ms). Beside it the same document sent 1,000 times by the device link
// alone (destinations and send through devman_client, each job waited for at devsim): the
// floor under the engine's path. The sent log is counted with the sqlite3 tool.
// Runs in a sysroot of its own, from the build's bin folder beside the programs.
#include "devicelink/testing/suite_printers.h"
#include "devicelink/testing/usb_device.h"
#include "fax/engine/tests/transfer_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::ChildProcess;

namespace {

constexpr int kSends = 1000;
constexpr const char* kResult = "ea070c120a1e05004b0001000000"; // result 0, 1 page

constexpr const char* kBenchDevice = R"([system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 40
one-touch = 1
broadcast = 0
members = 3
directory = 0
[one-touch]
0 = Office | 0123456
)";

struct SendWorld {
    SendWorld() {
        orvia::testing::useFreshSysroot();
        folder = orvia::testing::makeTempDirectory("faxsendbench");
        device = std::make_unique<orvia::devlink::testing::UsbDevice>(
            "sendbench", folder / "device.txt", kBenchDevice);
        ok = device->ready() && control("devinfo 34 2a 000080000000800001000000") &&
             control(std::string("fax-result ") + kResult) &&
             orvia::faxengine::test::storeFaxDocument(folder / "doc.tif", 1, "PC fax document");
    }
    bool control(const std::string& line) {
        return device->writeLine(line) && device->waitFor("ok ", 10s).has_value();
    }
    // devsim's lines so far, read so that its output never fills; the faxjob lines counted.
    int drainDevice() {
        int jobs = 0;
        while (auto line = device->readLine(5ms))
            jobs += line->rfind("faxjob complete", 0) == 0;
        return jobs;
    }
    fs::path folder;
    std::unique_ptr<orvia::devlink::testing::UsbDevice> device;
    bool ok{false};
};

SendWorld& world() {
    static SendWorld w;
    return w;
}

double childCpu(const std::string& line) {
    return line.size() > 4 ? std::stod(line.substr(4)) : 0.0;
}

void BM_WorkerSendsToDevsim(benchmark::State& state) {
    SendWorld& w = world();
    if (!w.ok) {
        state.SkipWithError("devsim did not start");
        return;
    }
    for (auto _ : state) {
        const fs::path data = w.folder / ("pcfax" + std::to_string(state.iterations()));
        ChildProcess worker("transfer_client", {data.string(), orvia::devlink::testing::kUsbPrinter,
                                                (w.folder / "doc.tif").string(), "0123",
                                                "jobs=" + std::to_string(kSends), "fast"});
        if (!worker.waitFor("ready", 60s)) {
            state.SkipWithError("the worker did not start");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        int sent = 0, atDevice = 0;
        while (sent < kSends) {
            auto line = worker.readLine(60s);
            if (!line)
                break;
            sent += line->rfind("log 1 ", 0) == 0;
            atDevice += w.drainDevice();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worker.closeInput();
        const auto cpu = worker.waitFor("cpu ", 60s);
        worker.waitExit(30s);
        atDevice += w.drainDevice();
        state.SetIterationTime(seconds);
        const std::string good = orvia::db::test::sqliteTool(
            data / "FaxLogENU.mdb",
            "SELECT count(*) FROM SENDLOG WHERE [Communication Result] = 0");
        state.counters["jobs_per_s"] = sent / seconds;
        state.counters["engine_cpu_ms_per_job"] = cpu ? childCpu(*cpu) * 1000 / kSends : -1;
        state.counters["logged_sent"] = std::stod(good.empty() ? "0" : good);
        state.counters["faxjobs_at_device"] = atDevice;
    }
}
BENCHMARK(BM_WorkerSendsToDevsim)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One TELPLACEINFO: the name at 0, the number at 16, in hex for devman_client.
std::string placeHex() {
    BYTE place[80] = {};
    std::memcpy(place, "Office", 6);
    std::memcpy(place + 16, "0123", 4);
    std::string hex;
    char two[3];
    for (BYTE b : place) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

void BM_DeviceLinkAloneSendsToDevsim(benchmark::State& state) {
    SendWorld& w = world();
    if (!w.ok) {
        state.SkipWithError("devsim did not start");
        return;
    }
    w.control("fax-result off");
    w.drainDevice(); // only this run's jobs are waited for
    ChildProcess client("devman_client");
    if (!client.waitFor("ready", 60s) ||
        !client.writeLine(std::string("open ") + orvia::devlink::testing::kUsbPrinter) ||
        !client.waitFor("handle 0", 30s)) {
        state.SkipWithError("devman_client did not open the device");
        return;
    }
    const std::string dest = "dest 0 1 " + placeHex();
    const std::string send = "sendfax 0 " + (w.folder / "doc.tif").string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int atDevice = 0, accepted = 0;
        for (int i = 0; i < kSends; ++i) {
            client.writeLine(dest);
            client.waitFor("result ", 30s);
            client.writeLine(send);
            auto r = client.waitFor("result ", 60s);
            accepted += r && *r == "result 0";
            // Each job waited for at the device, as the worker waits for its result.
            while (atDevice <= i) {
                auto line = w.device->readLine(60s);
                if (!line)
                    break;
                atDevice += line->rfind("faxjob complete", 0) == 0;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["jobs_per_s"] = kSends / seconds;
        state.counters["accepted"] = accepted;
        state.counters["faxjobs_at_device"] = atDevice;
    }
    client.writeLine("quit");
    client.waitExit(10s);
}
BENCHMARK(BM_DeviceLinkAloneSendsToDevsim)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
