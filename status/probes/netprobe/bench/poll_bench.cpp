// One full status poll of a device (the state query and both alert-table walks, all its items)
// through statapi and netprobe, next to net-snmp's tools reading the same OIDs from the same
// agent: snmpgetnext for the two states and one snmpbulkget for the six alert columns, in one
// run for the ratio. The agent is snmpd in a device namespace of a small LAN; needs root.
#include "status/mibwire/tests/lan.h"
#include "status/statapi/statapi.h"

#include "platform/base/module.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

using ForwardFn = int (*)(STATAPI_DEVICE*, void*, void*, void*, int, int*);

// Times a complete status poll made through the loaded statapi library against net-snmp's
// command-line tools asking the same agent. main builds the LAN, joins the PC's namespace, loads
// the library and fills g_getDevStatus before it runs the benchmarks, and this order matters
// because the poll calls through that pointer. agentConfig gives the agent two alert tables with
// equal rows, and StatusPoll checks the merged count to be sure that it timed a real read.
constexpr const char* kDevice = "10.204.1.11";
const char* const kStateOids[] = {".1.3.6.1.2.1.25.3.2.1.5", ".1.3.6.1.2.1.25.3.5.1.1"};
const char* const kAlertColumns[] = {
    ".1.3.6.1.2.1.43.18.1.1.7",        ".1.3.6.1.2.1.43.18.1.1.4",
    ".1.3.6.1.2.1.43.18.1.1.5",        ".1.3.6.1.4.1.3471.405.1.5.1.1.7",
    ".1.3.6.1.4.1.3471.405.1.5.1.1.4", ".1.3.6.1.4.1.3471.405.1.5.1.1.5"};

ForwardFn g_getDevStatus = nullptr;
Lan* g_lan = nullptr;

// Gives the six alert columns the same number in a row, so row 2 reads 802 as code, group and
// index in both tables. The eight rows therefore merge into the four alerts that StatusPoll
// expects; a change of the row count must be made there too.
std::string agentConfig() {
    std::string config = "override .1.3.6.1.4.1.3471.405.1.1.1.3.0 octet_str \"Orvalis MF4250\"\n"
                         "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 3\n"
                         "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 4\n";
    for (const char* column : kAlertColumns) {
        for (int row = 1; row <= 4; ++row) {
            config += std::string("override ") + column + ".1." + std::to_string(row) +
                      " integer " + std::to_string(800 + row) + "\n";
        }
    }
    return config;
}

void StatusPoll(benchmark::State& state) {
    STATAPI_DEVICE device{};
    std::strcpy(device.model, "Orvalis MF4250");
    device.transport = STATAPI_TRANSPORT_SNMP;
    device.waitSeconds = 2;
    inet_pton(AF_INET, kDevice, &device.ipAddress);
    STATAPI_STATUS out[16];
    for (auto _ : state) {
        int count = 0;
        int result = g_getDevStatus(&device, nullptr, nullptr, out, 16, &count);
        if (result != 0 || count != 4) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("the poll did not read the agent's four alerts");
            break;
        }
    }
}

void NetSnmpTools(benchmark::State& state) {
    std::vector<std::string> next = {"snmpgetnext", "-v1", "-c", "zadado", "-On", kDevice};
    next.insert(next.end(), std::begin(kStateOids), std::end(kStateOids));
    // GETBULK does not exist in SNMP version 1, hence -v2c here. With no non-repeaters and 5
    // repetitions, the six columns ask for 6 x 5 = 30 values: the four rows and one step past
    // them.
    std::vector<std::string> bulk = {"snmpbulkget", "-v2c", "-c",   "zadado",
                                     "-On",         "-Cn0", "-Cr5", kDevice};
    bulk.insert(bulk.end(), std::begin(kAlertColumns), std::end(kAlertColumns));
    auto env = netSnmpEnvironment(fs::temp_directory_path() / "poll-bench-tools");
    for (auto _ : state) {
        // Both tools are started anew in each iteration, so their time includes process start-up.
        if (runProgram(next, env).exitCode != 0 || runProgram(bulk, env).exitCode != 0) {
            state.SkipWithError("net-snmp's tools failed");
            break;
        }
    }
}

BENCHMARK(StatusPoll)->Unit(benchmark::kMillisecond);
BENCHMARK(NetSnmpTools)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::puts("poll_bench: network namespaces need root; nothing measured");
        return 0;
    }
    Lan lan("orvnpb");
    g_lan = &lan;
    // The steps depend on one another: the bridge needs the namespace, and the device is attached
    // to the bridge. The chain stops at the first step that fails.
    if (!lan.addNamespace("pc") ||
        !ip({"-n", lan.ns("pc"), "link", "add", "br1", "type", "bridge"}) ||
        !ip({"-n", lan.ns("pc"), "addr", "add", "10.204.1.1/24", "dev", "br1"}) ||
        !ip({"-n", lan.ns("pc"), "link", "set", "br1", "up"}) ||
        !lan.addDevice("dev", "v1", "10.204.1.11/24", "10.204.1.255", "br1", agentConfig()) ||
        !lan.agentsReady()) {
        std::puts("poll_bench: the LAN could not be built");
        return 1;
    }
    // This process and the tools it starts live on the PC's side of the LAN.
    if (!lan.join("pc")) {
        std::puts("poll_bench: cannot join the PC's namespace");
        return 1;
    }
    // From /b/bench/poll_bench the two parent steps lead to /b, so the library is sought in /b/bin
    // whatever the working directory is.
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    HMODULE statapi = LoadLibrary((bin / "statapi.dll").c_str());
    if (statapi == nullptr) {
        std::puts("poll_bench: statapi is not built");
        return 1;
    }
    orvia::base::procAs<int (*)(STATAPI_DEVICE*)>(statapi, "STATAPI_Init")(nullptr);
    g_getDevStatus = orvia::base::procAs<ForwardFn>(statapi, "STATAPI_GetDevStatus");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orvia::base::procAs<int (*)()>(statapi, "STATAPI_Free")();
    return 0;
}
