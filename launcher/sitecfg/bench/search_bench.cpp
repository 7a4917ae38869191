// sitecfg's search of 255 addresses (250 snmpsim agents answering on loopback as ten kinds of
// device, 5 silent) against a parallel net-snmp sweep of the same addresses asking the same
// things (the printer probe as a GETNEXT of the description and the Printer MIB, then the
// location), both in one run: wall time and CPU time (ours: this process; the sweep's: its
// processes). Needs root for the namespace.
#include "status/mibwire/tests/search_bench.h"
#include "launcher/sitecfg/device_search.h"

#include "site_agents.h"

#include "platform/base/memory.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <unistd.h>

using namespace orvia::launcher::sitecfg;

namespace {

sitecfgtest::SiteAgents* agents() {
    static sitecfgtest::SiteAgents* a =
        geteuid() == 0 ? new sitecfgtest::SiteAgents("orvcb") : nullptr;
    return a;
}

void BM_SitecfgSearch255(benchmark::State& state) {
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
    orvia::mibwire::testing::runSearch(
        state, agents(), [&](orvia::mibwire::testing::SearchClock& clock) {
            LPARAM found = 0;
            clock.start();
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
            clock.stop();
            return double(found);
        });
}

void BM_SnmpgetSweep255(benchmark::State& state) {
    orvia::mibwire::testing::runSweep(
        state, agents(),
        "seq 1 255 | xargs -P 255 -I{} sh -c 'snmpgetnext -v1 -c zadado -t 3 -r 0 -Oqv "
        "127.0.0.{} 1.3.6.1.2.1.25.3.2.1.3 1.3.6.1.2.1.43 && snmpget -v1 -c zadado -t 3 -r 0 "
        "-Oqv 127.0.0.{} 1.3.6.1.2.1.1.6.0' 2>/dev/null | grep -c Orvalis");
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
