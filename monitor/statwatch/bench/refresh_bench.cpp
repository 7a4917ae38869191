// One refresh cycle of statwatch (the status thread's fetch: states, alert tables, messages,
// panel lines; and the supplies thread's: toner and trays) against the agent that the window
// tests watch, next to net-snmp's snmpbulkwalk walking the same subtrees from the same agent,
// one walk per subtree, in one run for the ratio. The tools' time includes starting a process
// per walk; ToolProcessFloor is that start alone. Needs root (a LAN of network namespaces).
#include "agent_lan.h"

#include "monitor/statwatch/result_sets.h"

#include "status/mibwire/tests/peer_process.h"
#include "status/statapi/statapi.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace orvia::monitor::statwatch;
namespace fs = std::filesystem;

namespace {

// The subtrees one cycle reads for the family's models: device and printer state, both alert
// tables, the panel lines, and the marker supplies, colorants and input trays.
const char* const kSubtrees[] = {".1.3.6.1.2.1.25.3.2.1.5",  ".1.3.6.1.2.1.25.3.5.1.1",
                                 ".1.3.6.1.2.1.43.18.1.1",   ".1.3.6.1.4.1.3471.405.1.5.1.1",
                                 ".1.3.6.1.2.1.43.16.5.1.2", ".1.3.6.1.2.1.43.11.1.1",
                                 ".1.3.6.1.2.1.43.12.1.1",   ".1.3.6.1.2.1.43.8.2.1"};

std::string g_device;

void RefreshCycle(benchmark::State& state) {
    STATAPI_DEVICE device{};
    std::strcpy(device.model, "Orvalis MF4250");
    std::strcpy(device.community, "zadado");
    device.transport = device.foundBy = STATAPI_TRANSPORT_SNMP;
    device.waitSeconds = 3;
    inet_pton(AF_INET, g_device.c_str(), &device.ipAddress);
    const StatusApi& api = statapiCalls();
    SetPtr status, toner;
    for (auto _ : state) {
        // Each pass is sized by the one before, as the refresh threads do.
        status = fetchStatusSet(api, device, status.get(), nullptr);
        toner = fetchSet(api, Kind::TonerTray, device, toner.get());
        if (!status || !toner ||
            status->arrays[status_array::kStatus].at<STATAPI_STATUS>(0).queryFailed == 1) {
            state.SkipWithError("the agent did not answer the cycle");
            break;
        }
    }
}

void NetSnmpBulkWalk(benchmark::State& state) {
    auto env = orvia::mibwire::testing::netSnmpEnvironment(fs::temp_directory_path() /
                                                           "statwatch-bench-tools");
    for (auto _ : state) {
        for (const char* subtree : kSubtrees) {
            auto r = orvia::mibwire::testing::runProgram(
                {"snmpbulkwalk", "-v2c", "-c", "zadado", "-On", "-Cr10", g_device, subtree}, env);
            if (r.exitCode != 0) {
                state.SkipWithError("snmpbulkwalk failed");
                return;
            }
        }
    }
}

void ToolProcessFloor(benchmark::State& state) {
    auto env = orvia::mibwire::testing::netSnmpEnvironment(fs::temp_directory_path() /
                                                           "statwatch-bench-tools");
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(kSubtrees); ++i) {
            orvia::mibwire::testing::runProgram({"snmpbulkwalk", "-V"}, env);
        }
    }
}

BENCHMARK(RefreshCycle)->Unit(benchmark::kMillisecond);
BENCHMARK(NetSnmpBulkWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(ToolProcessFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::puts("refresh_bench: network namespaces need root; nothing measured");
        return 0;
    }
    statwatchtest::AgentLan agents("orvswb", 8);
    if (!agents.ready) {
        std::puts("refresh_bench: the LAN could not be built");
        return 1;
    }
    g_device = agents.deviceAddress();
    // This process and the tools it starts live on the PC's side of the LAN.
    if (!agents.lan.join("pc")) {
        std::puts("refresh_bench: cannot join the PC's namespace");
        return 1;
    }
    STATAPI_Init(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    STATAPI_Free();
    return 0;
}
