// DeviceIoControl's dispatch to the object behind a handle, the OVERLAPPED outcome, and
// CancelIo / CloseHandle ending a call that blocks in another thread.
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"

#include <condition_variable>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr DWORD kEcho = 1;  // copies the input to the output
constexpr DWORD kBlock = 2; // waits until cancelled

// A kernel object that can also be controlled and cancelled, standing in for a driver. The mutex
// guards the counters and the closed flag, and one condition variable serves both directions: a
// blocked call announces itself to the test, and a cancel or close wakes the blocked call.
class FakeDevice : public orvia::base::KernelObject,
                   public orvia::base::IoControl,
                   public orvia::base::IoCancel {
public:
    BOOL ioControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned) override {
        if (code == kEcho) {
            // Copies no more than the smaller buffer holds: 6 bytes in and room for 4 gives 4
            // copied and 4 reported.
            DWORD n = inSize < outSize ? inSize : outSize;
            std::memcpy(out, in, n);
            *returned = n;
            return TRUE;
        }
        if (code != kBlock) {
            SetLastError(ERROR_INVALID_FUNCTION);
            return FALSE;
        }
        std::unique_lock lock(m_lock);
        // A call that comes after the close would wait for a wake-up that has already happened, so
        // it is turned away here.
        if (m_closed) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ++m_waiting;
        m_changed.notify_all();
        // The count is taken under the lock, so only a cancel made after this point ends the wait.
        // With m_cancels at 1 from an earlier cancel, the call sleeps until the count becomes 2 or
        // the device closes.
        unsigned generation = m_cancels;
        m_changed.wait(lock, [&] { return m_cancels != generation || m_closed; });
        --m_waiting;
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    void cancelIo() override {
        std::lock_guard lock(m_lock);
        ++m_cancels;
        m_changed.notify_all();
    }
    // Unlike a cancel, which ends the calls now waiting, the closed flag stays set and also
    // refuses later ones.
    void closeIo() override {
        std::lock_guard lock(m_lock);
        m_closed = true;
        m_changed.notify_all();
    }
    // The blocking call holds the lock from raising m_waiting until its wait releases it. Once
    // this returns, that call has taken its cancel count, so a cancel sent next cannot be missed.
    void waitUntilBlocked() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_waiting > 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_cancels{0};
    int m_waiting{0};
    bool m_closed{false};
};

} // namespace

TEST(DeviceIo, DispatchesToTheObjectAndRecordsTheOutcome) {
    HANDLE h = orvia::base::registerHandle(std::make_shared<FakeDevice>());
    char in[] = "abcdef", out[4] = {};
    DWORD returned = 99, count = 0;
    OVERLAPPED ov{};
    ASSERT_TRUE(DeviceIoControl(h, kEcho, in, 6, out, sizeof out, &returned, &ov));
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &count, TRUE));
    EXPECT_EQ(count, 4u);

    EXPECT_FALSE(DeviceIoControl(h, 77, nullptr, 0, nullptr, 0, &returned, &ov));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    // Clearing the last error proves that GetOverlappedResult sets it again from the outcome kept
    // in the OVERLAPPED.
    SetLastError(0);
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &count, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    OVERLAPPED pending{};
    pending.Internal = 0x103; // left by a call that really pends
    EXPECT_FALSE(GetOverlappedResult(h, &pending, &count, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_INCOMPLETE));
    // A null input with a size of 3 has to be refused before the dispatch, because the device's
    // echo would copy from the null pointer.
    EXPECT_FALSE(DeviceIoControl(h, kEcho, nullptr, 3, out, 4, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    EXPECT_TRUE(CloseHandle(h));
}

TEST(DeviceIo, HandlesWithoutControlAreRefused) {
    class Plain : public orvia::base::KernelObject {};
    HANDLE plain = orvia::base::registerHandle(std::make_shared<Plain>());
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(plain, kEcho, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_TRUE(CancelIo(plain)); // nothing in progress
    CloseHandle(plain);
    // The same request on the closed handle now reports a bad handle, where the open one reported
    // an unsupported function.
    EXPECT_FALSE(DeviceIoControl(plain, kEcho, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CancelIo(plain));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(DeviceIo, CancelIoAndCloseHandleEndABlockedCallFromAnotherThread) {
    for (bool close : {false, true}) {
        auto device = std::make_shared<FakeDevice>();
        HANDLE h = orvia::base::registerHandle(device);
        auto call = std::async(std::launch::async, [h] {
            DWORD returned = 0;
            BOOL ok = DeviceIoControl(h, kBlock, nullptr, 0, nullptr, 0, &returned, nullptr);
            // The last error belongs to the calling thread, so it is fetched here and carried back
            // with the result.
            return std::make_pair(ok, GetLastError());
        });
        device->waitUntilBlocked();
        if (close) {
            EXPECT_TRUE(CloseHandle(h));
        } else {
            EXPECT_TRUE(CancelIo(h));
        }
        ASSERT_EQ(call.wait_for(5s), std::future_status::ready) << "close=" << close;
        auto [ok, error] = call.get();
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, DWORD(ERROR_OPERATION_ABORTED));
        // In the other round the handle was already closed to end the call.
        if (!close) {
            CloseHandle(h);
        }
    }
}
