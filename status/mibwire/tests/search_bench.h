// What the 255-address search benchmarks of the device lists share: a search run in the "pc"
// namespace of a loopback LAN of agents, timed against a parallel sweep of net-snmp's tools
// asking the same things; the wall time of each iteration, CPU seconds per iteration ("cpu_s")
// and the devices found ("found"). For benchmark programs only (Google Benchmark).
#pragma once

#include "status/mibwire/tests/lan.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace orvia::mibwire::testing {

// User and system CPU seconds of this process (RUSAGE_SELF) or of its waited-for children
// (RUSAGE_CHILDREN).
inline double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times what runs between start() and stop() in each iteration.
class SearchClock {
public:
    SearchClock(benchmark::State& state, int who) : m_state(state), m_who(who) {}

    void start() {
        m_cpu0 = cpuSeconds(m_who);
        m_t0 = std::chrono::steady_clock::now();
    }
    void stop() {
        const auto t1 = std::chrono::steady_clock::now();
        m_cpu += cpuSeconds(m_who) - m_cpu0;
        m_state.SetIterationTime(std::chrono::duration<double>(t1 - m_t0).count());
    }
    void report(double found) const {
        m_state.counters["cpu_s"] = m_cpu / double(m_state.iterations());
        m_state.counters["found"] = found;
    }

private:
    benchmark::State& m_state;
    int m_who;
    double m_cpu{0};
    double m_cpu0{0};
    std::chrono::steady_clock::time_point m_t0{};
};

// False, the benchmark skipped, without root or without the agents answering.
template <class Agents> bool agentsReady(benchmark::State& state, Agents* agents) {
    if (!agents || !agents->ready()) {
        state.SkipWithError("needs root and the loopback agents");
        return false;
    }
    return true;
}

// The search: `search(clock)` runs once an iteration in the "pc" namespace, starts and stops the
// clock around what it times and gives the number of devices found.
template <class Agents, class Search>
void runSearch(benchmark::State& state, Agents* agents, Search search) {
    if (!agentsReady(state, agents)) {
        return;
    }
    SearchClock clock(state, RUSAGE_SELF);
    double found = 0;
    for (auto _ : state) {
        agents->lan().inNamespace("pc", [&] { found = search(clock); });
    }
    clock.report(found);
}

// The sweep: `sweep`, a shell pipe that prints how many devices answered, run in the "pc"
// namespace with the environment net-snmp's tools run with there.
template <class Agents>
void runSweep(benchmark::State& state, Agents* agents, const std::string& sweep) {
    if (!agentsReady(state, agents)) {
        return;
    }
    SearchClock clock(state, RUSAGE_CHILDREN);
    std::string found;
    for (auto _ : state) {
        clock.start();
        auto r = runProgram({"ip", "netns", "exec", agents->lan().ns("pc"), "sh", "-c", sweep},
                            agents->toolEnvironment(), 120000);
        clock.stop();
        found = r.output;
    }
    clock.report(std::atof(found.c_str()));
}

} // namespace orvia::mibwire::testing
