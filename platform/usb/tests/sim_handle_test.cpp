// A handle on the simulated device against a scripted peer that misbehaves: a write the device
// never finishes ends after the write time limit and leaves the handle in step; answers that
// do not fit the request, or are not frames at all, fail instead of being guessed at.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/usb/usb_device.h"
#include "platform/usb/usbsim_protocol.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sim = orvia::usb::sim;

namespace {

// Accepts one connection and hands each request frame to `answer`, which sends what it likes.
class ScriptedPeer {
public:
    using Answer = std::function<void(int fd, const sim::Frame&)>;
    ScriptedPeer(const std::string& name, Answer answer) {
        m_listen = sim::listenSocket(sim::socketPath(name));
        m_thread = std::thread([this, answer] {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            sim::FrameReader reader;
            BYTE buffer[4096];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                reader.feed(buffer, size_t(n));
                while (auto frame = reader.next()) {
                    answer(fd, *frame);
                }
            }
            ::close(fd);
        });
    }
    ~ScriptedPeer() {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }

private:
    int m_listen{-1};
    std::thread m_thread;
};

void reply(int fd, const sim::Bytes& frame) {
    ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
}

void replyOk(int fd, const sim::Bytes& data = {}) {
    reply(fd, sim::resultFrame(0, data.data(), data.size()));
}

HANDLE openPipe(const std::string& name) {
    std::string path = orvia::usb::simulatedDevicePath(name) + "\\0";
    return CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                      nullptr);
}

TEST(SimHandle, AWriteTheDeviceNeverFinishesFailsAfterTheTimeLimit) {
    bool holding = true;
    ScriptedPeer peer("stuck", [&](int fd, const sim::Frame& frame) {
        if (frame.type == sim::kWrite && holding) {
            holding = false; // the first write is held until cancelled
        } else if (frame.type == sim::kCancel) {
            reply(fd, sim::resultFrame(ERROR_OPERATION_ABORTED, nullptr, 0));
        } else if (frame.type == sim::kWrite) {
            replyOk(fd, {BYTE(frame.payload.size()), 0, 0, 0});
        } else {
            replyOk(fd);
        }
    });
    HANDLE pipe = openPipe("stuck");
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    BYTE packet[28] = {'M', 'F', 'P', 'P'};
    DWORD written = 99;
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(WriteFile(pipe, packet, sizeof packet, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(written, 0u);
    EXPECT_GE(GetTickCount64() - start, ULONGLONG(orvia::usb::kWriteTimeoutMs) - 50);
    // The next write gets its own answer, not the held one's.
    EXPECT_TRUE(WriteFile(pipe, packet, sizeof packet, &written, nullptr));
    EXPECT_EQ(written, sizeof packet);
    CloseHandle(pipe);
}

TEST(SimHandle, AnAnswerLongerThanAskedIsRefused) {
    ScriptedPeer peer("garbled", [](int fd, const sim::Frame& frame) {
        if (frame.type == sim::kOpen) {
            replyOk(fd);
        } else if (frame.type == sim::kRead) {
            replyOk(fd, sim::Bytes(64, 1)); // more than was asked for
        } else {
            replyOk(fd, {28, 0, 0, 0});
        }
    });
    HANDLE pipe = openPipe("garbled");
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    BYTE buffer[16];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    EXPECT_EQ(got, 0u);
    CloseHandle(pipe);
}

TEST(SimHandle, APeerThatIsNotADeviceIsLeftAtOnce) {
    ScriptedPeer peer("impostor", [](int fd, const sim::Frame&) {
        const BYTE junk[] = {0x55, 1, 2, 3, 4, 5, 6, 7, 8};
        ::send(fd, junk, sizeof junk, MSG_NOSIGNAL);
    });
    EXPECT_EQ(openPipe("impostor"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
}

} // namespace
