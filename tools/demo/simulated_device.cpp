// devsim is a tool of ours with a line protocol on stdin and stdout, so the demo drives it
// through plain pipes rather than the suite's process layer, which has no standard handles.
#include "tools/demo/simulated_device.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the simulator as a child process with a pipe on its stdin and another on its stdout, and
// exchanges whole lines with it. start fills in the process id and the two pipe ends, waitFor
// reads through a buffer kept between calls, and stop ends the child and closes the pipes. A value
// of -1 marks a closed end or a child already collected.
extern char** environ;

SimulatedDevice::~SimulatedDevice() {
    stop();
}

bool SimulatedDevice::start(const std::string& program, const std::string& name,
                            const std::string& productId) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {program.c_str(), "--usb",           name.c_str(),
                          "--product-id",  productId.c_str(), nullptr};
    int rc =
        posix_spawn(&m_pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: while this process held the write end of out, read
    // would never report the end of output after the child exits.
    close(in[0]);
    close(out[1]);
    m_toDevice = in[1];
    m_fromDevice = out[0];
    return rc == 0;
}

void SimulatedDevice::send(const std::string& line) {
    std::string text = line + "\n";
    if (m_toDevice >= 0 && write(m_toDevice, text.data(), text.size()) < 0) {
        close(m_toDevice);
        m_toDevice = -1;
    }
}

// Lines that do not match are discarded, so wait for events in the order they arrive. Text after
// the match stays buffered for the next call.
std::string SimulatedDevice::waitFor(const std::string& prefix, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl;
        while ((nl = m_pending.find('\n')) != std::string::npos) {
            std::string line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Tested after the buffer, so a line already received is found even at the deadline.
        if (left <= 0 || m_fromDevice < 0) {
            return {};
        }
        pollfd p{m_fromDevice, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) {
            continue;
        }
        char buf[512];
        ssize_t n = read(m_fromDevice, buf, sizeof buf);
        if (n <= 0) {
            close(m_fromDevice);
            m_fromDevice = -1;
            continue;
        }
        m_pending.append(buf, size_t(n));
    }
}

void SimulatedDevice::stop() {
    if (m_pid > 0) {
        send("quit");
        if (m_toDevice >= 0) {
            close(m_toDevice);
            m_toDevice = -1;
        }
        // Up to 50 waits of 100 ms, about five seconds, for the child to act on "quit".
        for (int i = 0; i < 50 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i) {
            usleep(100000);
        }
        // If the loop has already collected the child, this returns -1 and not 0, so no signal
        // goes to a process id that is no longer ours.
        if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        // Lets the destructor call stop again after an explicit stop.
        m_pid = -1;
    }
    if (m_fromDevice >= 0) {
        close(m_fromDevice);
        m_fromDevice = -1;
    }
}
