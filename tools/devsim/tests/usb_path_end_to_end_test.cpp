// The USB path end to end: devsim plays the device in this test's sysroot, and the test uses
// the layer as the device manager does: the class key's "CreateFileName", CreateFile, the
// driver requests, the pipes by "%s\%d", command packets on the bulk pipes and events on the
// interrupt pipe.
#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"
#include "tools/devsim/tests/devsim_child.h"

#include <cstring>
#include <future>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvia::devsim::testing::DevsimChild;

namespace {

// How long a blocked call may take to end once its pipe is closed or its device is gone: the
// end comes as soon as the call sees it, the bound only stops a hung test, so it is generous
// for a loaded machine.
constexpr auto kEndOfCall = 60s;

// start() hands this name to devsim as --usb and builds the path from it, while two tests spell
// out usbtest in literal paths, so a change here has to be made there too.
constexpr const char* kName = "usbtest";

// The device paths listed under the class key, read as the device manager reads them.
std::vector<std::string> listedDevicePaths() {
    // A missing class key gives the same empty list as a key with no devices, which is what the
    // tests expect once devsim has gone.
    std::vector<std::string> paths;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, STILL_IMAGE_CLASS_KEY, 0, KEY_READ, &root) != 0) {
        return paths;
    }
    for (DWORD i = 0;; ++i) {
        char name[32];
        // RegEnumKeyEx overwrites the size with the length of the name it found, so it is set
        // afresh on every turn; left as it was, a short name would make the next, longer one fail
        // and end the loop early.
        DWORD nameSize = sizeof name;
        if (RegEnumKeyEx(root, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != 0) {
            break;
        }
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, name, 0, KEY_READ, &key) == 0) {
            char value[260] = {};
            // One byte less than the buffer is offered: value is zeroed first, so even a string
            // stored without its terminator ends inside the array.
            DWORD size = sizeof value - 1, type = 0;
            if (RegQueryValueEx(key, "CreateFileName", nullptr, &type,
                                reinterpret_cast<BYTE*>(value), &size) == 0 &&
                type == REG_SZ) {
                paths.emplace_back(value);
            }
            RegCloseKey(key);
        }
    }
    RegCloseKey(root);
    return paths;
}

// Every handle is opened as overlapped, yet most calls below pass no OVERLAPPED and count on
// blocking until they are done. OPEN_EXISTING makes a path without a device fail instead of
// creating something.
HANDLE openPath(const std::string& path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return CreateFile(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM, nullptr);
}

// The index is the pipe's position in the pipe configuration, not its endpoint address: by default
// 0 is bulk OUT 0x05, 1 is bulk IN 0x86 and 2 is the interrupt pipe 0x84.
std::string pipePath(const std::string& device, int index) {
    return device + "\\" + std::to_string(index);
}

// What a blocking call on another thread came to. The error has to travel with it because
// GetLastError belongs to the calling thread; it means something only when ok is FALSE.
struct CallOutcome {
    BOOL ok{FALSE};
    DWORD error{0};
    DWORD count{0};
    std::array<BYTE, 32> data{};
};

// Runs the blocking wait on its own thread. The handle is captured by value, so a test may close
// the pipe and reset its member meanwhile. The future from std::async joins the thread when it is
// destroyed, so a wait must be brought to an end by an event, a cancel, a close or the device's
// exit before its test can leave.
std::future<CallOutcome> waitForEvent(HANDLE pipe) {
    return std::async(std::launch::async, [pipe] {
        CallOutcome r;
        OVERLAPPED ov{};
        // The call counts as finished when it returns: count and data are used at once, and this
        // structure ends with the lambda.
        r.ok = DeviceIoControl(pipe, STILL_IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, r.data.data(),
                               32, &r.count, &ov);
        r.error = GetLastError();
        return r;
    });
}

// Each test gets a devsim process of its own. The handles start out as INVALID_HANDLE_VALUE, so
// TearDown closes just those that were opened, and a test that closes one itself must replace the
// member or set it back, or it would be closed twice.
class UsbSim : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    // Kept apart from SetUp so that a test can start devsim again with further options. A failed
    // ASSERT here skips the test body when SetUp is the caller; called from a test body it only
    // returns from this function.
    void start(std::vector<std::string> extra) {
        std::vector<std::string> args{"--usb",  kName,      "--product-id",
                                      "0x1502", "--serial", "ABC123456789"};
        args.insert(args.end(), extra.begin(), extra.end());
        device = std::make_unique<DevsimChild>(args);
        ASSERT_TRUE(device->started());
        // The path is used only after devsim has said it is ready; opening it earlier would race
        // the process's start.
        ASSERT_TRUE(device->waitForLine("ready")) << "devsim did not start";
        path = orvia::usb::simulatedDevicePath(kName);
    }

    // Opens the control handle and the three pipes as the device manager does.
    void openAll() {
        control = openPath(path);
        ASSERT_NE(control, INVALID_HANDLE_VALUE) << GetLastError();
        USB_PIPE_CONFIGURATION config{};
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(control, STILL_IOCTL_GET_PIPE_CONFIGURATION, &config,
                                    sizeof config, &config, sizeof config, &returned, nullptr));
        // The pipes are found by endpoint address and opened by index. Bit 7 of the address is the
        // direction: 0x05 is an OUT endpoint, 0x86, 0x84 and 0x81 are IN endpoints. The interrupt
        // pipe has two accepted addresses because devsim can be told to use 0x81.
        for (DWORD i = 0; i < config.numberOfPipes; ++i) {
            BYTE ep = config.pipes[i].endpointAddress;
            if (ep == 0x05) {
                writePipe = openPath(pipePath(path, int(i)));
            } else if (ep == 0x86) {
                // Opened without write access on purpose: WrongPipesAndPathsAreRefused expects a
                // write on this handle to fail with ERROR_ACCESS_DENIED.
                readPipe = openPath(pipePath(path, int(i)), GENERIC_READ);
            } else if (ep == 0x84 || ep == 0x81) {
                interruptPipe = openPath(pipePath(path, int(i)), GENERIC_READ);
            }
        }
        ASSERT_NE(writePipe, INVALID_HANDLE_VALUE);
        ASSERT_NE(readPipe, INVALID_HANDLE_VALUE);
        ASSERT_NE(interruptPipe, INVALID_HANDLE_VALUE);
    }

    void TearDown() override {
        // The handles go before the device, so that unless the test has already ended devsim, they
        // are closed while it is still there to answer.
        for (HANDLE h : {control, writePipe, readPipe, interruptPipe}) {
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
            }
        }
        device.reset();
    }

    std::unique_ptr<DevsimChild> device;
    std::string path;
    HANDLE control{INVALID_HANDLE_VALUE};
    HANDLE writePipe{INVALID_HANDLE_VALUE};
    HANDLE readPipe{INVALID_HANDLE_VALUE};
    HANDLE interruptPipe{INVALID_HANDLE_VALUE};
};

TEST_F(UsbSim, PluggingListsTheDeviceAndUnpluggingRemovesIt) {
    EXPECT_EQ(listedDevicePaths(), std::vector<std::string>{path});
    EXPECT_EQ(path, "\\\\.\\OrviaUsb\\sim\\usbtest");
    device->send("quit");
    // The list is read only after the process has ended, so the check cannot race the removal of
    // the key.
    ASSERT_TRUE(device->waitExit(5000));
    EXPECT_EQ(device->exitCode(), 0);
    EXPECT_TRUE(listedDevicePaths().empty());
    EXPECT_EQ(openPath(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(UsbSim, DescriptorsGiveTheIdsSerialAndPipes) {
    HANDLE h = openPath(path, GENERIC_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    STILL_DEVICE_DESCRIPTOR d{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, STILL_IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &d, sizeof d,
                                &returned, nullptr));
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(d.vendorId, 0x2F6B);
    // The product id and the serial number come from the options in start(); the vendor id and the
    // language are not passed there and are devsim's own.
    EXPECT_EQ(d.productId, 0x1502);
    EXPECT_EQ(d.language, 0x0409);

    // Asks for string number 3, the serial number, in US English (0x0409). The reply is a USB
    // string descriptor: one byte of total length, one byte of type, then UTF-16 text. Twelve
    // characters make 2 + 12 * 2 = 26 bytes, exactly the buffer. The 3 checked in serial[1] is the
    // descriptor type, not this index.
    STILL_DESCRIPTOR_REQUEST request{USB_STRING_DESCRIPTOR_TYPE, 3, 0x0409};
    BYTE serial[26] = {};
    ASSERT_TRUE(DeviceIoControl(h, STILL_IOCTL_GET_USB_DESCRIPTOR, &request, sizeof request, serial,
                                sizeof serial, &returned, nullptr));
    EXPECT_EQ(returned, 26u);
    EXPECT_EQ(serial[0], 26);
    EXPECT_EQ(serial[1], 3);
    // The text is little-endian on the wire and is copied without conversion, so the comparison
    // expects a little-endian host.
    std::u16string text(12, u'\0');
    std::memcpy(text.data(), serial + 2, 24);
    EXPECT_EQ(text, u"ABC123456789");

    USB_PIPE_CONFIGURATION config{};
    ASSERT_TRUE(DeviceIoControl(h, STILL_IOCTL_GET_PIPE_CONFIGURATION, &config, sizeof config,
                                &config, sizeof config, &returned, nullptr));
    EXPECT_EQ(returned, 68u);
    ASSERT_EQ(config.numberOfPipes, 3u);
    // The order matters as much as the addresses: the position is the number in the pipe's path,
    // and some tests open pipe 1 directly as the bulk IN pipe.
    EXPECT_EQ(config.pipes[0].endpointAddress, 0x05);
    EXPECT_EQ(config.pipes[0].pipeType, USB_PIPE_BULK);
    EXPECT_EQ(config.pipes[1].endpointAddress, 0x86);
    EXPECT_EQ(config.pipes[1].pipeType, USB_PIPE_BULK);
    EXPECT_EQ(config.pipes[2].endpointAddress, 0x84);
    EXPECT_EQ(config.pipes[2].pipeType, USB_PIPE_INTERRUPT);

    // An unknown request is refused as such, which must stay distinct from the error for a device
    // that is gone.
    EXPECT_FALSE(DeviceIoControl(h, 0x80002000, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    CloseHandle(h);
}

TEST_F(UsbSim, InterruptEndpointCanBe0x81) {
    // SetUp has already started a devsim with the default endpoint under the same name; it has to
    // be gone before the second one takes that name.
    device.reset();
    start({"--interrupt-endpoint", "0x81"});
    openAll(); // finds the interrupt pipe by 0x81
    auto wait = waitForEvent(interruptPipe);
    ASSERT_TRUE(device->control("event 35 02"));
    ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(wait.get().ok);
}

TEST_F(UsbSim, ItemQueryAnswerAndDataComeOnTheBulkInPipe) {
    openAll();
    ASSERT_TRUE(device->control("item 20 0102030405"));

    auto parameter = orvia::mfpp::itemParameter(20);
    DEVCMD_RECORD command{MFPP_CMD_ITEM_QUERY_USB, MFPP_APP_SETTINGS, {}, 8, 0, parameter.data()};
    BYTE packet[orvia::mfpp::kMaxPacket];
    // The two bytes of sequence 0x0102 differ, so an answer read in the wrong byte order would
    // come out as 0x0201 and fail below. The size is a 20-byte packet plus 8 bytes of parameters.
    size_t size = orvia::mfpp::buildCommand(command, 0x0102, orvia::mfpp::ByteOrder::HighFirst,
                                            packet, sizeof packet);
    ASSERT_EQ(size, 28u);
    DWORD written = 0;
    OVERLAPPED ov{};
    ASSERT_TRUE(WriteFile(writePipe, packet, DWORD(size), &written, &ov));
    EXPECT_EQ(written, size);
    DWORD count = 0;
    EXPECT_TRUE(GetOverlappedResult(writePipe, &ov, &count, TRUE));
    EXPECT_EQ(count, size);
    // The item number is the last two bytes, low byte first, so item 20 shows as 1400. The 1400 in
    // front of it is not the item: it stands there for other items as well.
    EXPECT_EQ(device->waitForLine("recv"), "recv app=34 code=28 params=6400000014001400");

    // One read takes the whole answer and nothing of the data behind it.
    BYTE answer[orvia::mfpp::kMaxPacket];
    DWORD got = 0;
    // The buffer could hold the answer and the five data bytes together. Getting 28 shows that a
    // read stops at the end of a transfer even with more waiting.
    ASSERT_TRUE(ReadFile(readPipe, answer, sizeof answer, &got, nullptr));
    ASSERT_EQ(got, 28u);
    orvia::mfpp::Answer parsed;
    ASSERT_TRUE(orvia::mfpp::parseAnswer(answer, got, orvia::mfpp::ByteOrder::HighFirst, &parsed));
    EXPECT_EQ(parsed.status, MFPP_STATUS_DONE);
    EXPECT_EQ(parsed.sequence, 0x0102);
    BYTE lengthInfo[8] = {};
    DEVCMD_RECORD reply{0, 0, {}, 8, 0, lengthInfo};
    ASSERT_EQ(orvia::mfpp::copyAnswer(parsed, &reply), 8u);
    EXPECT_EQ(lengthInfo[0], 0x66);
    DWORD length = 0;
    // The answer's parameters announce the data: the length is a 32-bit value at offset 4, here 5
    // for the five bytes set by the control line.
    std::memcpy(&length, lengthInfo + 4, 4);
    ASSERT_EQ(length, 5u);

    // The data, read in pieces as the command layer may, substituted on the wire.
    BYTE data[5] = {};
    ASSERT_TRUE(ReadFile(readPipe, data, 2, &got, nullptr));
    ASSERT_EQ(got, 2u);
    ASSERT_TRUE(ReadFile(readPipe, data + 2, 3, &got, nullptr));
    ASSERT_EQ(got, 3u);
    // Turns the bytes from the wire back into the item's own values.
    orvia::mfpp::substituteBytes(data, 5);
    EXPECT_EQ(std::vector<BYTE>(data, data + 5), (std::vector<BYTE>{1, 2, 3, 4, 5}));
}

TEST_F(UsbSim, AReadWaitsForTheAnswerOfALaterWrite) {
    openAll();
    auto read = std::async(std::launch::async, [&] {
        BYTE answer[orvia::mfpp::kMaxPacket];
        DWORD got = 0;
        BOOL ok = ReadFile(readPipe, answer, sizeof answer, &got, nullptr);
        // A failed read becomes 0, which cannot be taken for the 20 bytes expected.
        return ok ? got : 0;
    });
    // Gives the read time to begin before the write. Should it start late all the same, the answer
    // is kept for it and the test still passes, only without having shown the waiting.
    std::this_thread::sleep_for(100ms);
    DEVCMD_RECORD command{MFPP_CMD_SERVICE_STATUS, MFPP_APP_SETTINGS, {}, 0, 0, nullptr};
    BYTE packet[orvia::mfpp::kMaxPacket];
    size_t size = orvia::mfpp::buildCommand(command, 7, orvia::mfpp::ByteOrder::HighFirst, packet,
                                            sizeof packet);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writePipe, packet, DWORD(size), &written, nullptr));
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(read.get(), 20u);
}

// Sends a status command whose 20-byte answer carries the sequence number.
void sendStatusCommand(HANDLE writePipe, WORD sequence) {
    DEVCMD_RECORD command{MFPP_CMD_SERVICE_STATUS, MFPP_APP_SETTINGS, {}, 0, 0, nullptr};
    BYTE packet[orvia::mfpp::kMaxPacket];
    size_t size = orvia::mfpp::buildCommand(command, sequence, orvia::mfpp::ByteOrder::HighFirst,
                                            packet, sizeof packet);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writePipe, packet, DWORD(size), &written, nullptr));
    ASSERT_EQ(written, size);
}

// The sequence number of a whole answer read from the pipe; -1 when the read fails or gives
// anything but one whole answer.
int readAnswerSequence(HANDLE readPipe) {
    BYTE answer[orvia::mfpp::kMaxPacket];
    DWORD got = 0;
    orvia::mfpp::Answer parsed;
    // The length is checked first, so a piece of an answer or two run together count as a failure.
    // Sequence numbers are 16 bits wide and never collide with -1.
    if (!ReadFile(readPipe, answer, sizeof answer, &got, nullptr) || got != 20 ||
        !orvia::mfpp::parseAnswer(answer, got, orvia::mfpp::ByteOrder::HighFirst, &parsed)) {
        return -1;
    }
    return parsed.sequence;
}

TEST_F(UsbSim, BytesAReadTookAheadReachTheNextHandle) {
    openAll();
    // Three answers of 20 bytes are queued before the first read, so the reading side has
    // something to fetch beyond what that read asks for.
    sendStatusCommand(writePipe, 1);
    sendStatusCommand(writePipe, 2);
    sendStatusCommand(writePipe, 3);
    // The first handle reads the first answer and five bytes of the second, then closes.
    ASSERT_EQ(readAnswerSequence(readPipe), 1);
    // Cuts the second answer at 5 of its 20 bytes, so that the handle closes in the middle of a
    // transfer; the other 15 must not be lost with it.
    BYTE head[5];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(readPipe, head, sizeof head, &got, nullptr));
    ASSERT_EQ(got, 5u);
    EXPECT_TRUE(CloseHandle(readPipe));

    // The next handle gets the rest of the second answer, then the third whole.
    readPipe = openPath(pipePath(path, 1), GENERIC_READ);
    ASSERT_NE(readPipe, INVALID_HANDLE_VALUE);
    BYTE rest[orvia::mfpp::kMaxPacket];
    ASSERT_TRUE(ReadFile(readPipe, rest, sizeof rest, &got, nullptr));
    ASSERT_EQ(got, 15u);
    BYTE whole[20];
    // Joined again, the two pieces must parse as one answer. This proves that the bytes are the
    // right ones in the right order, where the count of 15 alone would not.
    std::memcpy(whole, head, 5);
    std::memcpy(whole + 5, rest, 15);
    orvia::mfpp::Answer parsed;
    ASSERT_TRUE(orvia::mfpp::parseAnswer(whole, 20, orvia::mfpp::ByteOrder::HighFirst, &parsed));
    EXPECT_EQ(parsed.sequence, 2);
    // The third answer must still be a transfer of its own and not have been merged with the
    // returned rest.
    EXPECT_EQ(readAnswerSequence(readPipe), 3);
}

TEST_F(UsbSim, ACancelledOrTimedOutReadLeavesTheNextAnswerWhole) {
    openAll();
    auto read = std::async(std::launch::async, [&] {
        BYTE answer[orvia::mfpp::kMaxPacket];
        DWORD got = 0;
        BOOL ok = ReadFile(readPipe, answer, sizeof answer, &got, nullptr);
        return ok ? DWORD(0) : GetLastError();
    });
    // A cancel that comes before the read has begun ends nothing, so it is repeated, up to 40
    // times 50 ms or about two seconds. CancelIo is expected to succeed even when there was
    // nothing to end.
    for (int i = 0; i < 40 && read.wait_for(50ms) != std::future_status::ready; ++i) {
        EXPECT_TRUE(CancelIo(readPipe));
    }
    ASSERT_EQ(read.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(read.get(), DWORD(ERROR_OPERATION_ABORTED));

    // Had the cancelled read stayed pending at the device, it would have swallowed this answer and
    // the next read would not see sequence 9. The second round shows that the pipe stays in step.
    sendStatusCommand(writePipe, 9);
    EXPECT_EQ(readAnswerSequence(readPipe), 9);
    sendStatusCommand(writePipe, 10);
    EXPECT_EQ(readAnswerSequence(readPipe), 10);
}

// An answer with more data than the read pipe's socket holds, while nobody reads it yet: the
// write that asked still gets its Result, and the reads then get every byte in order, granted
// again as they go.
TEST_F(UsbSim, AWriteIsAnsweredWhileMoreDataWaitsThanItsReaderHolds) {
    openAll();
    constexpr size_t kItemSize = 600 * 1024;
    std::string hex;
    hex.reserve(2 * kItemSize);
    for (size_t i = 0; i < kItemSize; ++i) {
        const char* digits = "0123456789abcdef";
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while
        // byte 256 is 1792 + 1, which is 1 in a BYTE. Blocks lost or swapped at such a distance
        // therefore show up.
        BYTE b = BYTE(i * 7 + i / 251);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    ASSERT_TRUE(device->control("item 21 " + hex));
    auto parameter = orvia::mfpp::itemParameter(21);
    DEVCMD_RECORD command{MFPP_CMD_ITEM_QUERY_USB, MFPP_APP_SETTINGS, {}, 8, 0, parameter.data()};
    BYTE packet[orvia::mfpp::kMaxPacket];
    size_t size = orvia::mfpp::buildCommand(command, 3, orvia::mfpp::ByteOrder::HighFirst, packet,
                                            sizeof packet);
    DWORD written = 0;
    // Nothing has been read at this point, so the write would hang or fail here if its Result had
    // to wait for 600 KiB to be taken from the other pipe.
    ASSERT_TRUE(WriteFile(writePipe, packet, DWORD(size), &written, nullptr)) << GetLastError();
    ASSERT_EQ(written, size);

    BYTE answer[orvia::mfpp::kMaxPacket];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(readPipe, answer, sizeof answer, &got, nullptr)) << GetLastError();
    ASSERT_EQ(got, 28u);
    std::vector<BYTE> data(kItemSize);
    // Each turn asks for all that is left and advances by what came, so the test does not depend
    // on how the data is split into transfers.
    for (size_t done = 0; done < kItemSize; done += got) {
        ASSERT_TRUE(ReadFile(readPipe, data.data() + done, DWORD(kItemSize - done), &got, nullptr))
            << "at " << done << ": " << GetLastError();
    }
    orvia::mfpp::substituteBytes(data.data(), data.size());
    for (size_t i = 0; i < kItemSize; ++i) {
        ASSERT_EQ(data[i], BYTE(i * 7 + i / 251)) << i;
    }
    // The pipe is in step for the next command.
    sendStatusCommand(writePipe, 4);
    EXPECT_EQ(readAnswerSequence(readPipe), 4);
}

TEST_F(UsbSim, AnEventReachesTheBlockedWait) {
    openAll();
    auto wait = waitForEvent(interruptPipe);
    EXPECT_EQ(wait.wait_for(200ms), std::future_status::timeout); // nothing to report yet
    ASSERT_TRUE(device->control("event 37 32 0102"));
    ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
    CallOutcome r = wait.get();
    ASSERT_TRUE(r.ok) << r.error;
    // An event always fills 32 bytes: the code is at offset 5, its second number at 6, the count
    // of data bytes at 7 and the data from 8 on, at most 24 bytes. The control line's numbers are
    // hexadecimal, so 37 32 0102 gives 0x37, 0x32, 2, 1, 2.
    EXPECT_EQ(r.count, 32u);
    EXPECT_EQ(r.data[5], 0x37);
    EXPECT_EQ(r.data[6], 0x32);
    EXPECT_EQ(r.data[7], 2);
    EXPECT_EQ(r.data[8], 1);
    EXPECT_EQ(r.data[9], 2);

    // An event raised while nobody waits is kept for the next wait.
    ASSERT_TRUE(device->control("event 35 02"));
    auto next = waitForEvent(interruptPipe);
    ASSERT_EQ(next.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(next.get().data[5], 0x35);
}

TEST_F(UsbSim, CancelIoEndsABlockedWaitAndTheHandleStaysUsable) {
    openAll();
    auto wait = waitForEvent(interruptPipe);
    // CancelIo ends only a call in progress: repeat it until the wait has begun and ended.
    for (int i = 0; i < 40 && wait.wait_for(50ms) != std::future_status::ready; ++i) {
        EXPECT_TRUE(CancelIo(interruptPipe));
    }
    ASSERT_EQ(wait.wait_for(0s), std::future_status::ready);
    CallOutcome r = wait.get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, DWORD(ERROR_OPERATION_ABORTED));

    // devsim drops a connection that sends a second request while one is waiting, so this wait can
    // only succeed if the cancel really ended the first one there.
    auto again = waitForEvent(interruptPipe);
    ASSERT_TRUE(device->control("event 36 01 aa"));
    ASSERT_EQ(again.wait_for(5s), std::future_status::ready);
    CallOutcome second = again.get();
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.data[5], 0x36);
}

TEST_F(UsbSim, ClosingThePipeEndsABlockedWait) {
    openAll();
    auto wait = waitForEvent(interruptPipe);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(CloseHandle(interruptPipe));
    // The member is cleared so that TearDown does not close the handle a second time.
    interruptPipe = INVALID_HANDLE_VALUE;
    ASSERT_EQ(wait.wait_for(kEndOfCall), std::future_status::ready);
    EXPECT_FALSE(wait.get().ok);
}

TEST_F(UsbSim, WhenTheDeviceGoesAwayEveryCallFails) {
    openAll();
    auto read = std::async(std::launch::async, [&] {
        BYTE buffer[64];
        DWORD got = 0;
        BOOL ok = ReadFile(readPipe, buffer, sizeof buffer, &got, nullptr);
        return std::make_pair(ok, GetLastError());
    });
    auto wait = waitForEvent(interruptPipe);
    // Both calls should be blocked in the device by now; the test is about calls that are under
    // way when it disappears, and the later ones are tried separately below.
    std::this_thread::sleep_for(100ms);
    ::kill(device->pid(), SIGTERM);
    ASSERT_TRUE(device->waitExit(5000));
    ASSERT_EQ(read.wait_for(kEndOfCall), std::future_status::ready);
    EXPECT_EQ(read.get(), std::make_pair(FALSE, DWORD(ERROR_DEVICE_NOT_CONNECTED)));
    ASSERT_EQ(wait.wait_for(kEndOfCall), std::future_status::ready);
    EXPECT_EQ(wait.get().error, DWORD(ERROR_DEVICE_NOT_CONNECTED));

    STILL_DEVICE_DESCRIPTOR d{};
    // Handles opened earlier stay valid as handles but report the lost device on every kind of
    // call, whereas a new open fails because the path no longer exists.
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(control, STILL_IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &d,
                                 sizeof d, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    BYTE packet[20] = {'M', 'F', 'P', 'P'};
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(writePipe, packet, sizeof packet, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    // Ending by SIGTERM has to unlist the device just as the quit command does.
    EXPECT_TRUE(listedDevicePaths().empty());
    EXPECT_EQ(openPath(path), INVALID_HANDLE_VALUE);
}

TEST_F(UsbSim, WrongPipesAndPathsAreRefused) {
    openAll();
    BYTE buffer[32] = {};
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(control, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    // Opened for reading and writing, so the access check passes and the refusal comes from the
    // pipe's direction. The read-only handle below fails earlier, with a different error.
    HANDLE readWrite = openPath(pipePath(path, 1));
    ASSERT_NE(readWrite, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(readWrite, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    CloseHandle(readWrite);
    EXPECT_FALSE(WriteFile(readPipe, buffer, 4, &n, nullptr)); // opened for reading only
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeviceIoControl(writePipe, STILL_IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer,
                                 32, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));

    // Pipe 3 is one past the last, as the three pipes are 0 to 2. The paths with two dots must not
    // be resolved like directories: the fifth would otherwise lead away from the simulated
    // devices. All of them look the same to the caller, as a path that does not exist.
    for (std::string bad : {pipePath(path, 3), path + "\\9", path + "x", path + "\\..\\x",
                            std::string("\\\\.\\OrviaUsb\\sim\\..\\usbtest"),
                            std::string("\\\\.\\OrviaUsb\\sim\\other")}) {
        EXPECT_EQ(openPath(bad), INVALID_HANDLE_VALUE) << bad;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << bad;
    }
}

TEST_F(UsbSim, AnotherSysrootNeverReachesTheDevice) {
    // devsim keeps running in this sysroot while the test looks from another, so the failures
    // below come from the separation and not from a missing device.
    auto mine = orvia::base::sysroot();
    orvia::testing::useFreshSysroot();
    EXPECT_TRUE(listedDevicePaths().empty());
    EXPECT_EQ(openPath(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    orvia::base::setSysroot(mine);
    // The variable is set along with the in-process value, so that both name the same directory
    // again for whatever reads either of them later.
    setenv("ORVIA_SYSROOT", mine.c_str(), 1);
    // The same path opens again without a restart, which shows that the device was there
    // throughout.
    HANDLE h = openPath(path);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

} // namespace
