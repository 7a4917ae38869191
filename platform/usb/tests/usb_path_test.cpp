// Device path forms and the frames of the USB stand-in.
#include "platform/testing/umask_watch.h"
#include "platform/usb/usb_path.h"
#include "platform/usb/usbsim_protocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvia::usb;

// Each row runs through parseDevicePath, and the backend, device and pipe columns are compared for
// valid rows alone, so what refused rows hold there is filler. Valid rows also pin the case rule:
// "orviausb" and "SIM" in mixed case still give the simulated backend.
TEST(UsbPath, ParsesTheTwoFormsAndRefusesEverythingElse) {
    struct Case {
        const char* path;
        bool valid;
        Backend backend;
        const char* device;
        int pipe; // -1: control handle
    };
    const Case cases[] = {
        {"\\\\.\\OrviaUsb\\sim\\dev1", true, Backend::Simulated, "dev1", -1},
        {"\\\\.\\orviausb\\SIM\\dev1\\2", true, Backend::Simulated, "dev1", 2},
        {"\\\\.\\OrviaUsb\\usb\\1-2.4", true, Backend::Libusb, "1-2.4", -1},
        {"\\\\.\\OrviaUsb\\usb\\3-1\\0", true, Backend::Libusb, "3-1", 0},
        {"\\\\.\\OrviaUsb\\sim\\dev1\\8", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\sim\\dev1\\12", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\sim\\dev1\\", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\sim\\..", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\sim\\a/b", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\sim\\", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\sim\\dev1\\0\\1", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\usb\\1", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\usb\\1-", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\usb\\1-2..3", false, Backend::Simulated, "", -1},
        {"\\\\.\\OrviaUsb\\tty\\dev1", false, Backend::Simulated, "", -1},
        {"\\\\.\\pipe\\dev1", false, Backend::Simulated, "", -1},
    };
    for (const Case& c : cases) {
        auto parsed = parseDevicePath(c.path);
        // Has to be an ASSERT: the checks below dereference parsed, which is empty if a valid path
        // was refused.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.path;
        if (c.valid) {
            EXPECT_EQ(parsed->backend, c.backend) << c.path;
            EXPECT_EQ(parsed->device, c.device) << c.path;
            // value_or(-1) folds "no pipe" into the table's -1. It can't be mistaken for a real
            // pipe, since parsed numbers run from 0 to 7.
            EXPECT_EQ(parsed->pipe.value_or(-1), c.pipe) << c.path;
        }
    }
    // The pair pins the length limit from both sides: 32 characters pass, 33 don't.
    EXPECT_FALSE(validSimulatedName(std::string(33, 'a')));
    EXPECT_TRUE(validSimulatedName(std::string(32, 'a')));
}

// The stream is a 20-byte control frame (8 header, 8 fixed, 4 input) followed by a 12-byte read
// frame. All 33 cuts from 0 to 32 are tried, so the split falls inside headers, inside payloads
// and exactly between the frames.
TEST(UsbSimFrames, ArriveWholeFromAnyCutAndBadHeadersStopTheReader) {
    sim::Bytes stream = sim::controlRequest(0x80002020, 26, (const BYTE*)"\x03\x03\x09\x04", 4);
    sim::Bytes second = sim::readRequest(275);
    stream.insert(stream.end(), second.begin(), second.end());
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        sim::FrameReader reader;
        reader.feed(stream.data(), cut);
        std::vector<sim::Frame> frames;
        // Draining before the second feed makes the reader stop on a partial frame and resume.
        // With a cut of 25 the control frame comes out here, and 5 bytes of the next header stay
        // buffered.
        while (auto f = reader.next()) {
            frames.push_back(*f);
        }
        reader.feed(stream.data() + cut, stream.size() - cut);
        while (auto f = reader.next()) {
            frames.push_back(*f);
        }
        // Stops the test before frames[0] and frames[1] are indexed on a short vector.
        ASSERT_EQ(frames.size(), 2u) << cut;
        auto control = sim::parseControl(frames[0]);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->code, 0x80002020u);
        EXPECT_EQ(control->outSize, 26u);
        EXPECT_EQ(control->input, (sim::Bytes{3, 3, 9, 4}));
        EXPECT_EQ(sim::parseRead(frames[1]), 275u);
    }

    // Each entry is a bare 8-byte header, so refusal has to come from the header alone, without
    // waiting for a payload. The length in the third reads, low byte first, as 0x00100001, or
    // 1048577.
    const sim::Bytes bad[] = {
        {0x42, 0, 0, 0, 0, 0, 0, 0},              // unknown type
        {sim::kResult, 1, 0, 0, 0, 0, 0, 0},      // reserved byte set
        {sim::kWrite, 0, 0, 0, 0x01, 0, 0x10, 0}, // longer than the limit
    };
    for (const auto& frame : bad) {
        sim::FrameReader reader;
        reader.feed(frame.data(), frame.size());
        // next() must run before failed() is checked: feed() just stores bytes, and the header is
        // judged in next().
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.failed());
    }
    // An open payload must be exactly 8 bytes, and this one has 4. The read below has the right
    // size but asks for zero bytes, which parseRead refuses.
    sim::Frame shortOpen{sim::kOpen, {1, 0, 0, 0}};
    EXPECT_FALSE(sim::parseOpen(shortOpen));
    sim::Frame zeroRead{sim::kRead, {0, 0, 0, 0}};
    EXPECT_FALSE(sim::parseRead(zeroRead));
}

TEST(UsbSimFrames, TransferListsRoundTripAndBrokenOnesAreRefused) {
    // The 300-byte transfer needs a second length byte (300 is 2C 01 00 00), so a mistake in byte
    // order would show.
    std::vector<sim::Bytes> transfers{{1, 2, 3}, {4}, sim::Bytes(300, 7)};
    sim::Bytes list = sim::transferList(transfers);
    EXPECT_EQ(sim::parseTransferList(list.data(), list.size()), transfers);
    // An empty list is a valid answer with no transfers, distinct from a refused one. The null
    // pointer is never read because the loop doesn't run at size 0.
    EXPECT_EQ(sim::parseTransferList(nullptr, 0), std::vector<sim::Bytes>{});

    // In the third entry the first transfer (length 1, byte 9) is good and 2 bytes remain, too few
    // for a length; the whole list is refused, not just its tail.
    const sim::Bytes broken[] = {
        {3, 0, 0, 0, 1, 2},       // runs past the end
        {0, 0, 0, 0},             // an empty transfer
        {1, 0, 0, 0, 9, 1, 0},    // a cut length
        {0xFF, 0xFF, 0xFF, 0xFF}, // a length no list holds
    };
    for (const auto& bytes : broken) {
        EXPECT_FALSE(sim::parseTransferList(bytes.data(), bytes.size()));
    }
    EXPECT_EQ(sim::openFlags({}), 0u);
    EXPECT_EQ(sim::openFlags({1, 0, 0, 0}), sim::kOpenReadAhead);
}

TEST(UsbSimSocket, ListeningGivesTheSocketItsModeWithoutTheUmask) {
    auto path = sim::socketPath("umask-probe");
    // Taken before the call because the check compares two counts; the absolute value depends on
    // what ran earlier in the process.
    int before = orvia::testing::umaskCalls();
    int fd = sim::listenSocket(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(orvia::testing::umaskCalls(), before) << "the umask is shared by every thread";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
    ::unlink(path.c_str());
}
