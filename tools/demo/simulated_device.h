// The demo's simulated device: devsim started as a child with its control lines on a pipe and
// its report lines read back, so the demo can wait for what the device saw.
#pragma once

#include <string>
#include <sys/types.h>

class SimulatedDevice {
public:
    SimulatedDevice() = default;
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    bool start(const std::string& program, const std::string& name, const std::string& productId);
    void send(const std::string& line);
    // The next report line that starts with prefix, within timeoutMs; empty when none came.
    std::string waitFor(const std::string& prefix, int timeoutMs);
    void stop();

private:
    pid_t m_pid{-1};
    int m_toDevice{-1};
    int m_fromDevice{-1};
    std::string m_pending;
};
