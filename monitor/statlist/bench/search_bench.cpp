// The search of 255 addresses (250 net-snmp agents answering on loopback, 5 silent) against a
// parallel snmpget sweep of the same addresses asking the same values (the device's object
// identifier, model, device and printer status), both in one run: wall time and CPU time
// (ours: this process; the sweep's: its snmpget processes). Needs root for the namespace.
#include "monitor/statlist/device_search.h"

#include "loopback_agents.h"

#include "status/mibwire/tests/search_bench.h"
#include "status/statapi/statapi.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <unistd.h>

using namespace orvia::monitor::statlist;

namespace {

statlisttest::LoopbackAgents* agents() {
    static statlisttest::LoopbackAgents* a =
        geteuid() == 0 ? new statlisttest::LoopbackAgents("orvsb") : nullptr;
    return a;
}

void BM_StatlistSearch255(benchmark::State& state) {
    orvia::mibwire::testing::runSearch(state, agents(),
                                       [](orvia::mibwire::testing::SearchClock& clock) {
                                           SearchResults results;
                                           DeviceSearch search(statapiCalls(), results);
                                           SEARCH_OPTIONS options;
                                           options.broadCast = 0;
                                           options.ipSearch = 1;
                                           options.timeOut = 3;
                                           std::strcpy(options.community, "zadado");
                                           clock.start();
                                           search.run(options, {"127.0.0.1,127.0.0.255"}, "");
                                           clock.stop();
                                           return double(results.count());
                                       });
}

void BM_SnmpgetSweep255(benchmark::State& state) {
    orvia::mibwire::testing::runSweep(
        state, agents(),
        "seq 1 255 | xargs -P 255 -I{} snmpget -v1 -c zadado -t 3 -r 0 -Oqv 127.0.0.{} "
        ".1.3.6.1.2.1.1.2.0 .1.3.6.1.4.1.3471.405.1.1.1.3.0 .1.3.6.1.2.1.25.3.2.1.5.1 "
        ".1.3.6.1.2.1.25.3.5.1.1.1 2>/dev/null | grep -c MF4250");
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
