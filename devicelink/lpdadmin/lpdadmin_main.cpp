// lpdadmin, the LAN manager: so far it serves the network request channel for the suite's
// programs until it is asked to stop (SIGTERM, SIGINT). It prints "ready" once it serves.
#include "devicelink/lanlink/device_ports.h"
#include "devicelink/lpdadmin/request_server.h"

#include <csignal>
#include <cstdio>

int main() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    orvia::lpdadmin::DevicePorts ports;
    // A stored command port of 0 means the default.
    WORD command = orvia::lanlink::storedCommandPort();
    ports.command = command != 0 ? command : orvia::lanlink::kDefaultCommandPort;
    ports.snmp = orvia::lanlink::storedSnmpPort();
    orvia::lpdadmin::RequestServer server(ports);
    if (!server.start()) {
        std::fputs("lpdadmin: the network request channel cannot be opened\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
