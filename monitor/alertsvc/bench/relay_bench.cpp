// Trap relay throughput: bursts of 4,000 SNMPv1 traps at rising rates to the relay (counted at
// a registered client, as statwake receives them) and to net-snmp's snmptrapd (counted in its
// log, one line per trap), on the loopback address in one run. For each receiver the table
// shows what arrived at each rate; "before loss" is the highest rate at which all arrived.
#include "monitor/alertsvc/relay_wire.h"
#include "monitor/alertsvc/trap_relay.h"

#include "trap_bytes.h"

#include "platform/testing/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBurst = 4000;
// Must stay in ascending order, since report() takes the last rate before the first loss as the
// limit and matches results to rates by index.
const int kRates[] = {1000, 2000, 5000, 10000, 20000, 50000, 100000};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Sends the burst at the rate, in steps of one millisecond.
void sendBurst(std::uint16_t port, const std::vector<std::uint8_t>& trap, int rate) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = loopback(port);
    const auto start = Clock::now();
    for (int sent = 0; sent < kBurst;) {
        // The due time is reckoned from the start and the traps already sent, so a late wake-up
        // does not delay the steps after it. At 50,000 traps/s a step is 50 traps, and the second
        // step is due at 50 * 1,000,000 / 50,000 = 1,000 microseconds. The product needs 64 bits:
        // 3,999 * 1,000,000 does not fit a 32-bit int.
        const auto due = start + std::chrono::microseconds(std::int64_t(sent) * 1'000'000 / rate);
        std::this_thread::sleep_until(due);
        const int step = std::max(1, rate / 1000);
        for (int i = 0; i < step && sent < kBurst; ++i, ++sent) {
            sendto(fd, trap.data(), trap.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
        }
    }
    close(fd);
}

void sendOne(std::uint16_t port, const std::vector<std::uint8_t>& trap) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = loopback(port);
    sendto(fd, trap.data(), trap.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

// Waits until the count has not moved for a second (or all arrived).
long settle(const std::function<long()>& count) {
    // The first reading, even 0, differs from -1 and so starts the quiet second.
    long last = -1;
    auto quietSince = Clock::now();
    for (;;) {
        const long now = count();
        if (now >= kBurst) {
            return now;
        }
        if (now != last) {
            last = now;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince > 1s) {
            return now;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// A client as statwake is one: TCP from 127.0.0.1:P registered for every trap, UDP on P.
struct Client {
    int tcp = -1, udp = -1;
    std::atomic<long> received{0};
    std::atomic<bool> stop{false};
    std::thread reader;

    bool connect(std::uint16_t relayPort) {
        tcp = socket(AF_INET, SOCK_STREAM, 0);
        udp = socket(AF_INET, SOCK_DGRAM, 0);
        // The TCP socket is bound before it connects, so that its port is known and the UDP socket
        // can take the same number, where the forwarded traps are expected. UDP is bound before
        // the register message goes out, so that forwarding cannot begin before there is a socket
        // to take the traps.
        sockaddr_in any = loopback(0);
        bind(tcp, reinterpret_cast<sockaddr*>(&any), sizeof any);
        socklen_t len = sizeof any;
        getsockname(tcp, reinterpret_cast<sockaddr*>(&any), &len);
        bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any);
        int buffer = 65535;
        setsockopt(udp, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        const sockaddr_in relay = loopback(relayPort);
        if (::connect(tcp, reinterpret_cast<const sockaddr*>(&relay), sizeof relay) != 0) {
            return false;
        }
        const std::uint8_t reg[4] = {0, 2, 0, 2}; // length 2, command 2: every trap
        if (write(tcp, reg, sizeof reg) != 4) {
            return false;
        }
        reader = std::thread([this] {
            std::uint8_t buffer[2048];
            while (!stop) {
                // The 50 ms timeout lets the thread see stop when no trap comes; without it the
                // join in the destructor could wait for ever.
                pollfd p{udp, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && recv(udp, buffer, sizeof buffer, 0) > 0) {
                    ++received;
                }
            }
        });
        return true;
    }
    // The reader is joined before the sockets are closed, so it never polls a closed descriptor.
    // When connect() failed there is no thread to join.
    ~Client() {
        stop = true;
        if (reader.joinable()) {
            reader.join();
        }
        close(tcp);
        close(udp);
    }
};

long countLines(const fs::path& file) {
    std::ifstream in(file);
    long n = 0;
    for (std::string line; std::getline(in, line);) {
        // Only a line that is exactly T counts, which is the format snmptrapd is given in main(),
        // so its other messages do not add to the traps. A file that cannot be opened counts as 0.
        n += line == "T" ? 1 : 0;
    }
    return n;
}

int report(const char* who, const std::vector<long>& got) {
    int best = 0;
    std::printf("%-10s", who);
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::printf(" %7ld", got[i]);
        // best grows only while every earlier rate was complete, so a full count after a loss
        // changes nothing. If 1,000 and 2,000 arrive whole, 5,000 loses traps and 10,000 is whole
        // again, best stays 2 and the answer is kRates[1], 2,000. With a loss at the first rate,
        // or with no results, the answer is 0.
        if (got[i] >= kBurst && best == int(i)) {
            best = int(i) + 1;
        }
    }
    const int beforeLoss = best ? kRates[best - 1] : 0;
    std::printf("   before loss: %d traps/s\n", beforeLoss);
    return beforeLoss;
}

} // namespace

int main() {
    const std::vector<std::uint8_t> trap = relaytest::trap({});
    std::printf("bursts of %d traps of %zu bytes; arrived at each rate (traps/s):\n", kBurst,
                trap.size());
    std::printf("%-10s", "");
    for (int r : kRates) {
        std::printf(" %7d", r);
    }
    std::printf("\n");

    // The relay and one registered client.
    std::vector<long> relayGot;
    {
        orvia::monitor::relay::RelayOptions options;
        options.port = 0;
        orvia::monitor::relay::TrapRelay relay(options);
        if (relay.start() != 0) {
            std::puts("relay_bench: the relay did not start");
            return 1;
        }
        Client client;
        if (!client.connect(relay.port())) {
            std::puts("relay_bench: no client connection");
            return 1;
        }
        // connect() returns once the register message is written, not once the relay has read it;
        // traps sent before that would count as lost.
        while (relay.counters().registered.load() == 0) {
            std::this_thread::sleep_for(10ms);
        }
        for (int rate : kRates) {
            client.received = 0;
            sendBurst(relay.port(), trap, rate);
            relayGot.push_back(settle([&] { return client.received.load(); }));
        }
        relay.stop();
    }
    const int ours = report("relay", relayGot);

    // snmptrapd printing one line per trap.
    const fs::path dir = fs::temp_directory_path() / ("relay-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "snmptrapd.conf") << "disableAuthorization yes\n";
    const fs::path log = dir / "traps.log";
    // Binding to port 0 finds a free UDP port; the socket is closed again so that snmptrapd can
    // bind that port.
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in free = loopback(0);
    bind(probe, reinterpret_cast<sockaddr*>(&free), sizeof free);
    socklen_t len = sizeof free;
    getsockname(probe, reinterpret_cast<sockaddr*>(&free), &len);
    close(probe);
    const std::uint16_t port = ntohs(free.sin_port);
    orvia::testing::ChildProcess trapd("/usr/sbin/snmptrapd",
                                       {"-f", "-C", "-c", (dir / "snmptrapd.conf").string(), "-n",
                                        "-Lf", log.string(), "-F", "T\n",
                                        "udp:127.0.0.1:" + std::to_string(port)});
    // Ready once a probe trap shows in its log.
    const auto deadline = Clock::now() + 30s;
    // A trap sent before snmptrapd listens is lost, so probes are repeated until one is logged or
    // 30 seconds have passed.
    while (countLines(log) == 0 && Clock::now() < deadline) {
        sendOne(port, trap);
        std::this_thread::sleep_for(100ms);
        if (countLines(log) > 0) {
            break;
        }
    }
    std::vector<long> peerGot;
    if (countLines(log) > 0) {
        // Lets late probe traps reach the log before the first baseline is taken, as they would
        // otherwise count towards the first burst.
        std::this_thread::sleep_for(1s);
        for (int rate : kRates) {
            // The log keeps growing from rate to rate, so each burst is counted from its own
            // baseline.
            const long before = countLines(log);
            sendBurst(port, trap, rate);
            peerGot.push_back(settle([&] { return countLines(log) - before; }));
        }
    }
    trapd.stop();
    const int peer = report("snmptrapd", peerGot);
    // Skipped when snmptrapd logged no probe trap or lost traps at the first rate, because the
    // divisor would be 0.
    if (peer > 0) {
        std::printf("ratio relay / snmptrapd: %.2f\n", double(ours) / peer);
    }
    fs::remove_all(dir);
    return 0;
}
