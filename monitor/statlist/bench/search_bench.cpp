// The search of 255 addresses (250 net-snmp agents answering on loopback, 5 silent) against a
// parallel snmpget sweep of the same addresses asking the same values (the device's object
// identifier, model, device and printer status), both in one run: wall time and CPU time
// (ours: this process; the sweep's: its snmpget processes). Needs root for the namespace.
#include "monitor/statlist/device_search.h"

#include "loopback_agents.h"

#include "status/statapi/statapi.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvia::monitor::statlist;

namespace {

statlisttest::LoopbackAgents* agents() {
    static statlisttest::LoopbackAgents* a =
        geteuid() == 0 ? new statlisttest::LoopbackAgents("orvsb") : nullptr;
    return a;
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_StatlistSearch255(benchmark::State& state) {
    if (!agents() || !agents()->ready()) {
        state.SkipWithError("needs root and the loopback agents");
        return;
    }
    double cpu = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        agents()->lan().inNamespace("pc", [&] {
            SearchResults results;
            DeviceSearch search(statapiCalls(), results);
            SEARCH_OPTIONS options;
            options.broadCast = 0;
            options.ipSearch = 1;
            options.timeOut = 3;
            std::strcpy(options.community, "zadado");
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            const auto t0 = std::chrono::steady_clock::now();
            search.run(options, {"127.0.0.1,127.0.0.255"}, "");
            const auto t1 = std::chrono::steady_clock::now();
            cpu += cpuSeconds(RUSAGE_SELF) - cpu0;
            found = results.count();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        });
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["found"] = double(found);
}

void BM_SnmpgetSweep255(benchmark::State& state) {
    if (!agents() || !agents()->ready()) {
        state.SkipWithError("needs root and the loopback agents");
        return;
    }
    const std::string sweep =
        "seq 1 255 | xargs -P 255 -I{} snmpget -v1 -c zadado -t 3 -r 0 -Oqv 127.0.0.{} "
        ".1.3.6.1.2.1.1.2.0 .1.3.6.1.4.1.3471.405.1.1.1.3.0 .1.3.6.1.2.1.25.3.2.1.5.1 "
        ".1.3.6.1.2.1.25.3.5.1.1.1 2>/dev/null | grep -c MF4250";
    double cpu = 0;
    std::string found;
    for (auto _ : state) {
        const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        const auto t0 = std::chrono::steady_clock::now();
        auto r = orvia::mibwire::testing::runProgram(
            {"ip", "netns", "exec", agents()->lan().ns("pc"), "sh", "-c", sweep},
            agents()->toolEnvironment(), 120000);
        const auto t1 = std::chrono::steady_clock::now();
        cpu += cpuSeconds(RUSAGE_CHILDREN) - cpu0;
        found = r.output;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["found"] = std::atof(found.c_str());
}

} // namespace

BENCHMARK(BM_StatlistSearch255)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnmpgetSweep255)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete agents();
    STATAPI_Free();
    return 0;
}
