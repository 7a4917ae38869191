// sitecfg's search of 255 addresses (250 snmpsim agents answering on loopback as ten kinds of
// device, 5 silent) against a parallel net-snmp sweep of the same addresses asking the same
// things (the printer probe as a GETNEXT of the description and the Printer MIB, then the
// location), both in one run: wall time and CPU time (ours: this process; the sweep's: its
// processes). Needs root for the namespace.
#include "launcher/sitecfg/device_search.h"

#include "site_agents.h"

#include "platform/base/memory.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvia::launcher::sitecfg;

namespace {

sitecfgtest::SiteAgents* agents() {
    static sitecfgtest::SiteAgents* a =
        geteuid() == 0 ? new sitecfgtest::SiteAgents("orvcb") : nullptr;
    return a;
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_SitecfgSearch255(benchmark::State& state) {
    if (!agents() || !agents()->ready()) {
        state.SkipWithError("needs root and the loopback agents");
        return;
    }
    MODEL_ENTRY model{};
    std::strcpy(model.name, "Orvalis");
    ADDRESS_ENTRY range{{127, 0, 0, 1}, {127, 0, 0, 255}, kEntryRange};
    SEARCH_SETTINGS settings;
    settings.timeOut = 3;
    settings.useAddressList = 1;
    settings.entries = &range;
    settings.entryCount = 1;
    settings.totalAddresses = 255;
    settings.models = &model;
    settings.modelCount = 1;
    double cpu = 0;
    LPARAM found = 0;
    for (auto _ : state) {
        agents()->lan().inNamespace("pc", [&] {
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            const auto t0 = std::chrono::steady_clock::now();
            CDeviceSearch search([&](UINT m, WPARAM w, LPARAM l) {
                if (m == WM_SEARCH_RESULT) {
                    found = 0;
                    auto* records = reinterpret_cast<DEVICE_RECORD*>(w);
                    for (LPARAM i = 0; i < l; ++i) {
                        found += records[i].description[0] != 0;
                    }
                    GlobalFree(records);
                }
                return true;
            });
            search.Search(settings);
            const auto t1 = std::chrono::steady_clock::now();
            cpu += cpuSeconds(RUSAGE_SELF) - cpu0;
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
        "seq 1 255 | xargs -P 255 -I{} sh -c 'snmpgetnext -v1 -c zadado -t 3 -r 0 -Oqv "
        "127.0.0.{} 1.3.6.1.2.1.25.3.2.1.3 1.3.6.1.2.1.43 && snmpget -v1 -c zadado -t 3 -r 0 "
        "-Oqv 127.0.0.{} 1.3.6.1.2.1.1.6.0' 2>/dev/null | grep -c Orvalis";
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

BENCHMARK(BM_SitecfgSearch255)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnmpgetSweep255)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete agents();
    return 0;
}
