// The devsim program: plugging in and out under the class key, its output lines, one device
// per name, and connections of other users refused.
#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/usb/class_key.h"
#include "platform/usb/usb_device.h"
#include "platform/usb/usbsim_protocol.h"
#include "tools/devsim/tests/devsim_child.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using orvia::devsim::testing::DevsimChild;
using orvia::usb::listClassKeys;

namespace {

// Reads the class keys from the test's own process; the child inherits the same sysroot, so both
// look at the same entries.
std::vector<std::string> listedPaths() {
    std::vector<std::string> paths;
    for (const auto& e : listClassKeys()) {
        paths.push_back(e.createFileName);
    }
    return paths;
}

TEST(DevsimProgram, EveryWayOfEndingUnplugs) {
    enum class End { Quit, StdinClosed, Terminate, Interrupt };
    // Each way of ending gets a fresh device under the same name, so a key or socket left by one
    // round would disturb the next.
    for (End end : {End::Quit, End::StdinClosed, End::Terminate, End::Interrupt}) {
        DevsimChild device({"--usb", "ending"});
        auto plugged = device.waitForLine("plugged");
        ASSERT_TRUE(plugged);
        // Key 0000 in each round also shows that the round before gave its key back.
        EXPECT_EQ(*plugged, "plugged 0000 \\\\.\\OrviaUsb\\sim\\ending");
        ASSERT_TRUE(device.waitForLine("ready"));
        EXPECT_EQ(listedPaths().size(), 1u);
        switch (end) {
        case End::Quit:
            device.send("quit");
            break;
        case End::StdinClosed:
            device.closeStdin();
            break;
        case End::Terminate:
            ::kill(device.pid(), SIGTERM);
            break;
        case End::Interrupt:
            ::kill(device.pid(), SIGINT);
            break;
        }
        ASSERT_TRUE(device.waitExit(5000)) << int(end);
        // Code 0 is expected after the two signals as well, so the program has to catch them and
        // end by itself; a child killed by a signal has no exit code of its own.
        EXPECT_EQ(device.exitCode(), 0);
        EXPECT_TRUE(listedPaths().empty()) << int(end);
        EXPECT_FALSE(std::filesystem::exists(orvia::usb::sim::socketPath("ending")));
    }
}

TEST(DevsimProgram, DevicesTakeTheNextFreeKeyAndANameOnlyOnce) {
    DevsimChild first({"--usb", "one", "--script", "/dev/null"});
    ASSERT_TRUE(first.waitForLine("ready"));
    DevsimChild second({"--usb", "two", "--product-id", "0x1503"});
    ASSERT_TRUE(second.waitForLine("ready"));
    auto entries = listClassKeys();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].subkey, "0000");
    EXPECT_EQ(entries[1].subkey, "0001");
    EXPECT_EQ(entries[1].createFileName, orvia::usb::simulatedDevicePath("two"));

    // The name is taken by a running device, so this one ends with code 1, unlike the code 2 for
    // bad options, and adds no key.
    DevsimChild same({"--usb", "one"});
    ASSERT_TRUE(same.waitExit(5000));
    EXPECT_EQ(same.exitCode(), 1);
    EXPECT_EQ(listClassKeys().size(), 2u);

    // The first device's key is free again once it is gone, and is taken next.
    first.send("quit");
    // The key is free only after the first device has ended, so the third must not start before
    // this wait is over.
    ASSERT_TRUE(first.waitExit(5000));
    DevsimChild third({"--usb", "three"});
    auto plugged = third.waitForLine("plugged");
    ASSERT_TRUE(plugged);
    // The first 12 characters are the word, a space and the four digits of the key. The second
    // device still holds 0001, so the gap below it is filled.
    EXPECT_EQ(plugged->substr(0, 12), "plugged 0000");
}

TEST(DevsimProgram, ScriptAndBadOptions) {
    auto script = orvia::testing::makeTempDirectory("script") / "setup.txt";
    {
        std::ofstream out(script);
        out << "item 20 0102\nbogus line\n";
    }
    DevsimChild device({"--usb", "scripted", "--script", script.string()});
    ASSERT_TRUE(device.waitForLine("ready"));
    // The script's replies are the very first output lines, so it runs before the device is
    // plugged in. The bad line is reported and does not stop the device.
    EXPECT_EQ(device.lines()[0], "ok item");
    EXPECT_EQ(device.lines()[1], "error unknown command bogus");

    // The first element is written with its type because the type of the whole list is deduced
    // from it; the braced ones after it are converted to that type.
    for (std::vector<std::string> bad : {std::vector<std::string>{},
                                         {"--usb", "../escape"},
                                         {"--usb", "x", "--product-id", "zz"},
                                         {"--usb", "x", "--interrupt-endpoint", "0x82"},
                                         {"--usb", "x", "--script", "/nonexistent"},
                                         {"--usb", "x", "--serial", ""}}) {
        DevsimChild refused(bad);
        ASSERT_TRUE(refused.waitExit(5000));
        EXPECT_EQ(refused.exitCode(), 2);
    }
    // Only the scripted device is listed, so none of the refused starts left a key behind.
    EXPECT_EQ(listClassKeys().size(), 1u);
}

TEST(DevsimProgram, ConnectionsOfAnotherUserAreDropped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    DevsimChild device({"--usb", "guarded"});
    ASSERT_TRUE(device.waitForLine("ready"));
    // Open the way through the file modes, so only the credential check stands.
    auto socket = orvia::usb::sim::socketPath("guarded");
    const std::filesystem::path top = std::getenv("ORVIA_TEST_TMP");
    // Opens each folder from the socket's up to and including the test's top directory, since
    // another user needs search permission on every one of them to connect.
    for (auto dir = socket.parent_path(); dir != top.parent_path(); dir = dir.parent_path()) {
        ::chmod(dir.c_str(), 0777);
    }
    ::chmod(socket.c_str(), 0777);
    // The child's exit code tells the step that failed: 3 for changing the user, 4 for connecting,
    // 5 for an answer or a time-out, and 0 when the connection was dropped.
    pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to do it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::_exit(4);
        }
        // The request is well formed, so a drop comes from who is asking and not from what was
        // sent. The device may have closed already, and without MSG_NOSIGNAL the send would then
        // kill the child with SIGPIPE.
        auto open = orvia::usb::sim::openRequest(orvia::usb::sim::kControlTarget);
        ::send(fd, open.data(), open.size(), MSG_NOSIGNAL);
        // Without a limit, a device that kept the connection open in silence would hang the test;
        // so recv fails after five seconds and the child ends with 5.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte;
        // Dropped: end of stream, or a reset since the request was never read; never an
        // answer and never the time-out.
        ssize_t n = ::recv(fd, &byte, 1, 0);
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
