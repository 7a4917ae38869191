// A handle on the simulated device against a scripted peer that misbehaves: a write the device
// never finishes ends after the write time limit and leaves the handle in step; answers that
// do not fit the request, or are not frames at all, fail instead of being guessed at.
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/usb/usb_device.h"
#include "platform/usb/usbsim_protocol.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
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

// What a scripted pipe was sent, for the peers below; filled on the peer's thread.
struct SeenFrames {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<sim::Frame> frames;
    int fd{-1};

    void add(int from, const sim::Frame& frame) {
        std::lock_guard g(lock);
        fd = from;
        frames.push_back(frame);
        changed.notify_all();
    }
    int peer() {
        std::lock_guard g(lock);
        return fd;
    }
    int count(BYTE type) {
        std::lock_guard g(lock);
        return int(std::count_if(frames.begin(), frames.end(),
                                 [type](const sim::Frame& f) { return f.type == type; }));
    }
    // The sum of the counts that the frames of this type carry.
    DWORD total(BYTE type) {
        std::lock_guard g(lock);
        DWORD sum = 0;
        for (const sim::Frame& f : frames) {
            if (f.type == type) {
                sum += sim::parseRead(f).value_or(0);
            }
        }
        return sum;
    }
    bool waitFor(BYTE type, int n) {
        std::unique_lock g(lock);
        return changed.wait_for(g, std::chrono::seconds(10), [&] {
            return std::count_if(frames.begin(), frames.end(),
                                 [type](const sim::Frame& f) { return f.type == type; }) >= n;
        });
    }
};

sim::Bytes flagsAnswer(DWORD flags) {
    return {BYTE(flags), BYTE(flags >> 8), BYTE(flags >> 16), BYTE(flags >> 24)};
}

// A peer that offers Stream is asked for it once; the handle grants again what its caller took,
// half a grant at a time, and never asks for each answer. Each read gives one transfer whole.
TEST(SimHandle, AStreamIsAskedForOnceAndGrantedAgainAsItsBytesAreTaken) {
    SeenFrames seen;
    ScriptedPeer peer("streamed", [&](int fd, const sim::Frame& frame) {
        seen.add(fd, frame);
        if (frame.type == sim::kOpen) {
            replyOk(fd, flagsAnswer(sim::kOpenReadAhead | sim::kOpenStream));
        } else if (frame.type == sim::kCancel) {
            reply(fd, sim::resultFrame(ERROR_OPERATION_ABORTED, nullptr, 0));
        }
    });
    HANDLE pipe = openPipe("streamed");
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(seen.waitFor(sim::kStream, 1));
    const DWORD grant = seen.total(sim::kStream);
    constexpr DWORD kTransfer = 32 * 1024;
    ASSERT_EQ(grant % kTransfer, 0u);
    // Three grants' worth, sent as the device may: never more than is granted.
    const int transfers = int(3 * grant / kTransfer);
    std::vector<BYTE> buffer(2 * kTransfer);
    for (int i = 0; i < transfers; ++i) {
        const DWORD sent = DWORD(i) * kTransfer;
        ASSERT_TRUE(seen.waitFor(sim::kCredit, int(sent / (grant / 2)))) << i;
        ASSERT_LE(sent + kTransfer, grant + seen.total(sim::kCredit)) << i;
        sim::Bytes list = sim::transferList({sim::Bytes(kTransfer, BYTE(i))});
        reply(seen.peer(), sim::resultFrame(0, list.data(), list.size()));
        DWORD got = 0;
        ASSERT_TRUE(ReadFile(pipe, buffer.data(), DWORD(buffer.size()), &got, nullptr)) << i;
        ASSERT_EQ(got, kTransfer);
        EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + got, BYTE(i)), long(kTransfer));
    }
    const DWORD taken = DWORD(transfers) * kTransfer;
    ASSERT_TRUE(seen.waitFor(sim::kCredit, int(taken / (grant / 2))));
    EXPECT_EQ(seen.total(sim::kCredit), taken);
    CloseHandle(pipe);
    ASSERT_TRUE(seen.waitFor(sim::kCancel, 1));
    EXPECT_EQ(seen.count(sim::kStream), 1);
    EXPECT_EQ(seen.count(sim::kReadAhead) + seen.count(sim::kRead), 0);
    EXPECT_EQ(seen.count(sim::kReturn), 0) << "nothing was left to give back";
}

// A peer that offers ReadAhead but not Stream gets one ReadAhead per answer, and what was read
// ahead and not used goes back to it at the close.
TEST(SimHandle, APeerWithoutStreamIsAskedAheadForEachAnswer) {
    SeenFrames seen;
    BYTE next = 1;
    ScriptedPeer peer("ahead", [&](int fd, const sim::Frame& frame) {
        seen.add(fd, frame);
        if (frame.type == sim::kOpen) {
            replyOk(fd, flagsAnswer(sim::kOpenReadAhead));
        } else if (frame.type == sim::kReadAhead) {
            sim::Bytes list = sim::transferList({sim::Bytes(20, next++)});
            replyOk(fd, list); // answered at once: a Cancel after it gets no Result
        } else if (frame.type == sim::kReturn) {
            replyOk(fd);
        }
    });
    HANDLE pipe = openPipe("ahead");
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    for (BYTE i = 1; i <= 3; ++i) {
        BYTE buffer[64];
        DWORD got = 0;
        ASSERT_TRUE(ReadFile(pipe, buffer, sizeof buffer, &got, nullptr));
        ASSERT_EQ(got, 20u);
        EXPECT_EQ(buffer[0], i);
    }
    CloseHandle(pipe);
    ASSERT_TRUE(seen.waitFor(sim::kReturn, 1));
    EXPECT_EQ(seen.count(sim::kReadAhead), 4);
    EXPECT_EQ(seen.count(sim::kStream) + seen.count(sim::kCredit), 0);
    std::lock_guard g(seen.lock);
    const sim::Frame& returned = seen.frames.back();
    auto transfers = sim::parseTransferList(returned.payload.data(), returned.payload.size());
    ASSERT_TRUE(transfers);
    EXPECT_EQ(*transfers, std::vector<sim::Bytes>{sim::Bytes(20, 4)}) << "the unread fourth";
}

// A peer that offers Posted gets each write as Posted frames, at most a frame's payload each,
// and answers none of them: the writes end at once, and the next request still meets its own
// Result.
TEST(SimHandle, WritesToAPeerThatOffersPostedWaitForNoResult) {
    SeenFrames seen;
    ScriptedPeer peer("posted", [&](int fd, const sim::Frame& frame) {
        seen.add(fd, frame);
        if (frame.type == sim::kOpen) {
            replyOk(fd, flagsAnswer(sim::kOpenPosted));
        } else if (frame.type == sim::kControl) {
            replyOk(fd, {7});
        } else if (frame.type != sim::kPosted) {
            reply(fd, sim::resultFrame(ERROR_INVALID_FUNCTION, nullptr, 0));
        }
    });
    HANDLE pipe = openPipe("posted");
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    const std::vector<BYTE> small{1, 2, 3};
    const std::vector<BYTE> large(sim::kMaxFramePayload + 1000, 9);
    for (const auto* data : {&small, &large}) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(pipe, data->data(), DWORD(data->size()), &written, nullptr))
            << GetLastError();
        EXPECT_EQ(written, data->size());
    }
    BYTE out = 0;
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(pipe, STILL_IOCTL_GET_PIPE_CONFIGURATION, nullptr, 0, &out, 1,
                                &returned, nullptr))
        << GetLastError();
    EXPECT_EQ(returned, 1u);
    EXPECT_EQ(out, 7);
    std::lock_guard g(seen.lock);
    std::vector<size_t> posted;
    for (const sim::Frame& f : seen.frames) {
        EXPECT_NE(f.type, sim::kWrite);
        if (f.type == sim::kPosted) {
            posted.push_back(f.payload.size());
        }
    }
    EXPECT_EQ(posted, (std::vector<size_t>{3, sim::kMaxFramePayload, 1000}));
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
