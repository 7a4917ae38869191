// unitlink's kept connection to the request channel against a stand-in for linkhost's end,
// which can stop, start again and answer as a broken peer would.
#include "devicelink/table/request_area.h"
#include "devicelink/table/request_channel.h"
#include "devicelink/unitlink/linkhost_connection.h"
#include "platform/kernel/unix_socket.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using orvia::devman::ChannelFrame;
using orvia::unitlink::LinkhostConnection;

// Serves the channel's name on a thread of its own: each request frame is handed to `answer`,
// which replies on the connection (or does not). Counts the connections it took.
class ChannelStandIn {
public:
    using Answer = std::function<void(int fd, const ChannelFrame& request)>;

    explicit ChannelStandIn(Answer answer)
        : m_answer(std::move(answer)), m_stop(::eventfd(0, EFD_CLOEXEC)) {
        auto path = orvia::devman::requestChannelPath();
        m_lock = path ? orvia::kernel::claimName(*path) : -1;
        m_listen = m_lock >= 0 ? orvia::kernel::bindSocket(*path, SOCK_STREAM) : -1;
        if (m_listen >= 0 && ::listen(m_listen, 4) == 0) {
            m_path = *path;
            m_thread = std::thread([this] { serve(); });
        }
    }
    ~ChannelStandIn() {
        stop();
        ::close(m_stop);
    }

    bool serving() const { return m_thread.joinable(); }
    int connections() const { return m_connections; }

    // As linkhost ending: the listener and every connection close, the name is given up.
    void stop() {
        if (!m_thread.joinable()) {
            return;
        }
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_listen);
        orvia::kernel::releaseName(m_path, m_lock);
    }

private:
    void serve() {
        for (;;) {
            pollfd wait[2] = {{m_listen, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(wait, 2, -1) <= 0 || wait[1].revents) {
                return;
            }
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            ++m_connections;
            orvia::devman::ChannelReader reader;
            // One connection at a time, as long as the client keeps it or until the stop.
            bool open = true;
            while (open) {
                pollfd p[2] = {{fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
                if (::poll(p, 2, -1) <= 0 || p[1].revents) {
                    ::close(fd);
                    return;
                }
                open = reader.receive(fd);
                while (auto frame = reader.next()) {
                    m_answer(fd, *frame);
                }
            }
            ::close(fd);
        }
    }

    Answer m_answer;
    std::filesystem::path m_path;
    int m_lock{-1};
    int m_listen{-1};
    int m_stop{-1};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// Answers `result` and gives the data area back with every byte inverted.
ChannelStandIn::Answer invertingAnswer(LONG result) {
    return [result](int fd, const ChannelFrame& request) {
        std::vector<std::byte> data(request.body.begin() + sizeof(DEVMANREQUEST),
                                    request.body.end());
        for (auto& b : data) {
            b = ~b;
        }
        orvia::devman::sendFrame(fd, result, data);
    };
}

class LinkhostConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }

    // One request with a 3-byte data area; the data area as it is afterwards.
    std::optional<LONG> ask(LinkhostConnection& connection, std::vector<BYTE>* data) {
        DEVMANREQUEST request{0, DEVMAN_CMD_SERVICECOMMAND, 0, data->data(), DWORD(data->size())};
        return connection.transact(orvia::devman::packRequest(request), &request, 10000);
    }
};

TEST_F(LinkhostConnectionTest, ARestartBetweenTwoRequestsIsFollowedToTheNewServer) {
    LinkhostConnection connection;
    std::vector<BYTE> data{0x01, 0x02, 0x03};
    {
        ChannelStandIn first(invertingAnswer(41));
        ASSERT_TRUE(first.serving());
        EXPECT_EQ(ask(connection, &data), std::optional<LONG>(41));
        EXPECT_EQ(data, (std::vector<BYTE>{0xfe, 0xfd, 0xfc}));
        EXPECT_EQ(ask(connection, &data), std::optional<LONG>(41));
        EXPECT_EQ(first.connections(), 1) << "the connection is kept between requests";
    }
    ChannelStandIn second(invertingAnswer(42));
    ASSERT_TRUE(second.serving());
    EXPECT_EQ(ask(connection, &data), std::optional<LONG>(42));
    EXPECT_EQ(data, (std::vector<BYTE>{0xfe, 0xfd, 0xfc}));
    EXPECT_EQ(second.connections(), 1);
}

TEST_F(LinkhostConnectionTest, WhatThePeerFailsToAnswerLeavesTheDataAreaAsItWas) {
    struct Case {
        const char* what;
        ChannelStandIn::Answer answer;
        std::optional<LONG> result;
    };
    const Case cases[] = {
        {"no server", nullptr, std::nullopt},
        {"closes after the request", [](int fd, const ChannelFrame&) { ::shutdown(fd, SHUT_RDWR); },
         DEVMAN_ERR_NODEVICE},
        {"a data area of another length",
         [](int fd, const ChannelFrame&) {
             orvia::devman::sendFrame(fd, 0, std::vector<std::byte>(5));
         },
         DEVMAN_ERR_NODEVICE},
        {"not a frame of ours",
         [](int fd, const ChannelFrame&) {
             [[maybe_unused]] auto n = ::write(fd, "garbage garbage!", 16);
         },
         DEVMAN_ERR_NODEVICE},
        {"no data area back",
         [](int fd, const ChannelFrame&) { orvia::devman::sendFrame(fd, 1, {}); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ChannelStandIn> server;
        if (c.answer) {
            server.emplace(c.answer);
            ASSERT_TRUE(server->serving());
        }
        LinkhostConnection connection;
        std::vector<BYTE> data{0x01, 0x02, 0x03};
        EXPECT_EQ(ask(connection, &data), c.result);
        EXPECT_EQ(data, (std::vector<BYTE>{0x01, 0x02, 0x03}));
    }
}

// A child started by fork never sends on its parent's connection (their answers would cross):
// its first request goes out on a connection of its own, and the parent's stays the parent's.
TEST_F(LinkhostConnectionTest, AForkedChildMakesAConnectionOfItsOwn) {
    ChannelStandIn server(invertingAnswer(41));
    ASSERT_TRUE(server.serving());
    LinkhostConnection connection;
    std::vector<BYTE> data{0x01, 0x02, 0x03};
    ASSERT_EQ(ask(connection, &data), std::optional<LONG>(41));
    pid_t child = fork();
    if (child == 0) {
        std::vector<BYTE> mine{0x10};
        _exit(ask(connection, &mine) == std::optional<LONG>(41) && mine[0] == 0xef ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // The stand-in serves one connection at a time: the child's is taken once the parent's
    // (the parent's copy here, and the child's unless it used it) has closed.
    connection.close();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(server.connections(), 2) << "the child asked on its parent's connection";
    EXPECT_EQ(ask(connection, &data), std::optional<LONG>(41));
    EXPECT_EQ(server.connections(), 3);
}

// linkhost may send the waiting program a notice inside a request; the notice's handler making
// a request of its own must not use the busy connection (its answer would be taken for the
// outer one's, or the thread would wait on itself) but take the window's way, which nests.
TEST_F(LinkhostConnectionTest, ARequestNestedInAnotherLeavesItsConnectionAlone) {
    static LinkhostConnection connection;
    static std::optional<std::optional<LONG>> inner;
    constexpr UINT kNotice = WM_USER + 1;
    WNDCLASS wc{};
    wc.lpszClassName = "NestedRequestTest";
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg != kNotice) {
            return DefWindowProc(hwnd, msg, wParam, lParam);
        }
        std::vector<BYTE> data{0x09};
        DEVMANREQUEST request{0, DEVMAN_CMD_SERVICECOMMAND, 0, data.data(), 1};
        inner = connection.transact(orvia::devman::packRequest(request), &request, 5000);
        return 1;
    };
    ASSERT_TRUE(RegisterClass(&wc));
    HWND window =
        CreateWindow(wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ChannelStandIn server([window](int fd, const ChannelFrame& request) {
        SendMessageTimeout(window, kNotice, 0, 0, SMTO_NORMAL, 20000, nullptr);
        invertingAnswer(43)(fd, request);
    });
    ASSERT_TRUE(server.serving());

    std::vector<BYTE> data{0x01, 0x02, 0x03};
    EXPECT_EQ(ask(connection, &data), std::optional<LONG>(43));
    EXPECT_EQ(data, (std::vector<BYTE>{0xfe, 0xfd, 0xfc}));
    ASSERT_TRUE(inner.has_value()) << "the notice did not come while the request waited";
    EXPECT_EQ(*inner, std::nullopt);
    EXPECT_EQ(server.connections(), 1);
    DestroyWindow(window);
}

} // namespace
