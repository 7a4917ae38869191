// Every core kept busy while a benchmark runs, so that its figures show what a request costs
// on a loaded machine, for our side and the peer's alike: one spinning process per core, at the
// priority of the programs measured, ended with the object. The variable ORVIA_BENCH_LOAD=busy
// turns it on for a run (see devicelink/linkhost/bench/requests_vs_echo.sh).
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvia::devlink::testing {

class CpuLoad {
public:
    explicit CpuLoad(unsigned processes) {
        for (unsigned i = 0; i < processes; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a benchmark that died
                volatile unsigned long n = 0;
                for (;;) {
                    n = n + 1;
                }
            }
            if (pid > 0) {
                m_children.push_back(pid);
            }
        }
    }
    ~CpuLoad() {
        for (pid_t pid : m_children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    // A spinning process for each core when ORVIA_BENCH_LOAD is "busy", else none.
    static std::unique_ptr<CpuLoad> fromEnvironment() {
        const char* load = std::getenv("ORVIA_BENCH_LOAD");
        if (load == nullptr || std::strcmp(load, "busy") != 0) {
            return nullptr;
        }
        return std::make_unique<CpuLoad>(std::max(1u, std::thread::hardware_concurrency()));
    }

private:
    std::vector<pid_t> m_children;
};

} // namespace orvia::devlink::testing
