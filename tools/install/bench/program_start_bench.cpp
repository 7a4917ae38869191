// How fast the installed programs open, as a user sees it: the time from a program's start to
// its first window shown on a desktop of its own (Xvfb), with the device manager (linkhost)
// already running and without it, and the time `--help` takes to its end.
//
// A window counts as shown when the X server maps it: the benchmark watches the display's root
// window for the first map of a top-level window after the start. Runs on a sysroot the
// installer made from the build this benchmark belongs to (a Release build measures what users
// get).
//   program_start_bench [--benchmark_filter=...]
#include "devicelink/include/devman_records.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tools/install/testing/installed_suite.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orvia::testing::InstalledSuite;

namespace {

// The programs a user opens, each shown at its start.
const char* const kPrograms[] = {"telesend", "devconsole", "Viewer",    "hubstart", "statlist",
                                 "capturer", "sitecfg",    "addrcheck", "prefsapp"};

// The desktop's display, watched for windows being mapped.
class MapWatch {
public:
    explicit MapWatch(const std::string& display) {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    bool ok() const { return m_ok; }

    // Events of windows that came before now.
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
            std::free(e);
        }
    }

    // The time of the first map of a top-level window, waited for until the deadline.
    std::optional<Clock::time_point> nextMap(Clock::time_point deadline) {
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_connection)) {
                const bool mapped = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
                std::free(e);
                if (mapped) {
                    return Clock::now();
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_connection)) {
                return std::nullopt;
            }
            pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&p, 1, int(left.count()));
        }
    }

private:
    xcb_connection_t* m_connection{nullptr};
    bool m_ok{false};
};

struct Desktop {
    Desktop() {
        if (!suite.ok() || !suite.startDesktop()) {
            return;
        }
        for (const std::string& e : suite.environment()) {
            if (e.rfind("DISPLAY=", 0) == 0) {
                watch = std::make_unique<MapWatch>(e.substr(8));
            }
        }
    }
    bool ok() const { return watch && watch->ok(); }

    // linkhost, started as the session's autostart starts it, or ended as at a log-out.
    bool linkhostRunning(bool wanted) {
        HWND window = FindWindow(kLinkhostWindowClass, nullptr);
        if (wanted && !window) {
            linkhost = suite.start({"linkhost"});
        } else if (!wanted && window) {
            PostMessage(window, WM_CLOSE, 0, 0);
        }
        const auto deadline = Clock::now() + 30s;
        while ((FindWindow(kLinkhostWindowClass, nullptr) != nullptr) != wanted) {
            if (Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        if (!wanted) {
            linkhost.waitExit(10s);
        }
        return true;
    }

    InstalledSuite suite;
    std::unique_ptr<MapWatch> watch;
    orvia::testing::ChildProcess linkhost;
};

Desktop& desktop() {
    static Desktop d;
    return d;
}

void firstWindow(benchmark::State& state, const char* program, bool linkhost) {
    Desktop& d = desktop();
    if (!d.ok()) {
        state.SkipWithError("no installed suite or no display");
        return;
    }
    for (auto _ : state) {
        if (!d.linkhostRunning(linkhost)) {
            state.SkipWithError("linkhost did not start or end");
            break;
        }
        d.watch->drain();
        const Clock::time_point start = Clock::now();
        orvia::testing::ChildProcess child = d.suite.start({program});
        std::optional<Clock::time_point> shown = d.watch->nextMap(start + 20s);
        child.stop();
        if (!shown) {
            state.SkipWithError((std::string(program) + " showed no window").c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*shown - start).count());
    }
}

void help(benchmark::State& state, const char* program) {
    Desktop& d = desktop();
    if (!d.ok()) {
        state.SkipWithError("no installed suite or no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool ended = d.linkhostRunning(false);
        state.ResumeTiming();
        if (!ended || d.suite.run({program, "--help"}, 30s).exitCode != 0) {
            state.SkipWithError((std::string(program) + " --help failed").c_str());
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const char* program : kPrograms) {
        for (bool linkhost : {true, false}) {
            std::string name = std::string("FirstWindow/") + program +
                               (linkhost ? "/linkhost_running" : "/linkhost_not_running");
            benchmark::RegisterBenchmark(name.c_str(), firstWindow, program, linkhost)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    for (const char* program : {"telesend", "devconsole"}) {
        benchmark::RegisterBenchmark((std::string("Help/") + program).c_str(), help, program)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    desktop().linkhostRunning(false);
    return 0;
}
