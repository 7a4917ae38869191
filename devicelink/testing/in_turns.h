// Two round trips timed in turns, one of each per iteration and each on its own clock: on a
// machine whose load changes from moment to moment, our request and the peer's echo meet the
// same load, which whole runs of one after the other never do. Reports both medians and their
// ratio as counters (ours_us, echo_us, echoes).
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace orvia::devlink::testing {

namespace detail {
inline double median(std::vector<double>& values) {
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
} // namespace detail

// `ours` and `echo` return false when their round trip failed, which ends the benchmark with
// an error. Who goes first changes every iteration, so that neither always follows the other.
template <class Ours, class Echo>
void timeInTurns(benchmark::State& state, Ours&& ours, Echo&& echo) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> oursUs;
    std::vector<double> echoUs;
    auto timed = [](auto& roundTrip, std::vector<double>& into) {
        auto start = Clock::now();
        bool ok = roundTrip();
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        return ok;
    };
    bool oursFirst = true;
    for (auto _ : state) {
        bool ok = oursFirst ? timed(ours, oursUs) && timed(echo, echoUs)
                            : timed(echo, echoUs) && timed(ours, oursUs);
        if (!ok) {
            state.SkipWithError("a round trip failed");
            return;
        }
        oursFirst = !oursFirst;
    }
    if (oursUs.empty() || echoUs.empty()) {
        return;
    }
    const double a = detail::median(oursUs);
    const double b = detail::median(echoUs);
    state.counters["ours_us"] = a;
    state.counters["echo_us"] = b;
    state.counters["echoes"] = b > 0 ? a / b : 0;
}

} // namespace orvia::devlink::testing
