// The simulated device's USB side and control commands without sockets: the order of the
// protocol, the transfers of the bulk IN pipe, the event queue and the control lines.
#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/errors.h"
#include "tools/devsim/control.h"
#include "tools/devsim/simulated_usb.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace orvia::devsim;
namespace sim = orvia::usb::sim;

namespace {

sim::Frame frameOf(const sim::Bytes& encoded) {
    sim::FrameReader reader;
    reader.feed(encoded.data(), encoded.size());
    return *reader.next();
}

sim::Result resultOf(const SimulatedUsb::Outgoing& out) {
    return *sim::parseResult(frameOf(out.frame));
}

class UsbSide : public ::testing::Test {
protected:
    // Connection 1 is the bulk OUT pipe, 2 the bulk IN pipe, 3 the interrupt pipe.
    void SetUp() override {
        usb.onCommand = [this](const ReceivedCommand& c) { commands.push_back(c); };
        usb.onProblem = [this](const std::string& p) { problems.push_back(p); };
        for (DWORD pipe : {kBulkOutPipe, kBulkInPipe, kInterruptPipe}) {
            int id = int(pipe) + 1;
            usb.connect(id);
            EXPECT_EQ(request(id, sim::openRequest(pipe)).error, 0u);
        }
    }

    sim::Result request(int id, const sim::Bytes& encoded) {
        std::vector<SimulatedUsb::Outgoing> out;
        EXPECT_TRUE(usb.handle(id, frameOf(encoded), &out));
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? sim::Result{0xFFFFFFFF, {}} : resultOf(out[0]);
    }

    // Sends a request that is not answered at once.
    void leavePending(int id, const sim::Bytes& encoded) {
        std::vector<SimulatedUsb::Outgoing> out;
        EXPECT_TRUE(usb.handle(id, frameOf(encoded), &out));
        EXPECT_TRUE(out.empty());
    }

    sim::Bytes packet(BYTE app, BYTE code, const sim::Bytes& params) {
        sim::Bytes copy = params;
        DEVCMD_RECORD cmd{code, app, {}, DWORD(copy.size()), 0, copy.data()};
        sim::Bytes out(orvia::mfpp::kMaxPacket);
        out.resize(orvia::mfpp::buildCommand(cmd, 9, orvia::mfpp::ByteOrder::HighFirst, out.data(),
                                             out.size()));
        return out;
    }

    DeviceModel model;
    SimulatedUsb usb{model, UsbIdentity{}};
    std::vector<ReceivedCommand> commands;
    std::vector<std::string> problems;
};

TEST_F(UsbSide, EachAnswerAndItsDataAreSeparateTransfers) {
    model.setItem(7, {0xAA, 0xBB, 0xCC});
    auto item = orvia::mfpp::itemParameter(7);
    sim::Bytes p = packet(MFPP_APP_SETTINGS, MFPP_CMD_ITEM_QUERY_USB, {item.begin(), item.end()});
    // A packet may come in pieces.
    sim::Bytes first(p.begin(), p.begin() + 5), rest(p.begin() + 5, p.end());
    EXPECT_EQ(request(1, sim::writeRequest(first.data(), first.size())).data,
              (sim::Bytes{5, 0, 0, 0}));
    EXPECT_TRUE(commands.empty());
    request(1, sim::writeRequest(rest.data(), rest.size()));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(describeCommand(commands[0]), "recv app=34 code=28 params=6400000014000700");

    EXPECT_EQ(request(2, sim::readRequest(1000)).data.size(), 28u); // the answer alone
    EXPECT_EQ(request(2, sim::readRequest(2)).data.size(), 2u);
    sim::Result last = request(2, sim::readRequest(1000));
    ASSERT_EQ(last.data.size(), 1u);
    EXPECT_EQ(last.data[0], orvia::mfpp::substitute(0xCC));
    leavePending(2, sim::readRequest(1000)); // nothing more: the read waits
}

TEST_F(UsbSide, ReadAheadTakesWholeTransfersAndReturnPutsThemBackInFront) {
    model.setItem(7, {0xAA, 0xBB, 0xCC});
    auto item = orvia::mfpp::itemParameter(7);
    sim::Bytes p = packet(MFPP_APP_SETTINGS, MFPP_CMD_ITEM_QUERY_USB, {item.begin(), item.end()});
    request(1, sim::writeRequest(p.data(), p.size())); // an answer of 28 bytes and 3 of data

    // 30 bytes wanted: the answer whole, then two bytes cut from the data.
    sim::Result ahead = request(2, sim::readAheadRequest(30));
    auto transfers = sim::parseTransferList(ahead.data.data(), ahead.data.size());
    ASSERT_TRUE(transfers);
    ASSERT_EQ(transfers->size(), 2u);
    EXPECT_EQ((*transfers)[0].size(), 28u);
    EXPECT_EQ((*transfers)[1].size(), 2u);

    // Given back, they come first again, in their order, before the data's last byte.
    EXPECT_EQ(request(2, sim::returnRequest(*transfers)).error, 0u);
    EXPECT_EQ(request(2, sim::readRequest(1000)).data, (*transfers)[0]);
    EXPECT_EQ(request(2, sim::readRequest(1000)).data, (*transfers)[1]);
    EXPECT_EQ(request(2, sim::readRequest(1000)).data.size(), 1u);

    // A waiting ReadAhead is answered by the next command; only the bulk IN pipe takes either.
    leavePending(2, sim::readAheadRequest(1000));
    sim::Bytes status = packet(MFPP_APP_SETTINGS, MFPP_CMD_SERVICE_STATUS, {});
    std::vector<SimulatedUsb::Outgoing> out;
    ASSERT_TRUE(usb.handle(1, frameOf(sim::writeRequest(status.data(), status.size())), &out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].connection, 2);
    EXPECT_EQ(resultOf(out[0]).data.size(), 4u + 20u);
    EXPECT_EQ(request(3, sim::readAheadRequest(10)).error, DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(request(3, sim::returnRequest({{1}})).error, DWORD(ERROR_INVALID_FUNCTION));
}

TEST_F(UsbSide, ReturnIsBoundedAndRefusesBrokenLists) {
    std::vector<sim::Bytes> many(kMaxQueuedTransfers + 1, sim::Bytes{1});
    EXPECT_EQ(request(2, sim::returnRequest(many)).error, DWORD(ERROR_INSUFFICIENT_BUFFER));
    sim::Bytes broken = sim::encodeFrame(sim::kReturn, sim::Bytes{9, 0, 0, 0, 1}.data(), 5);
    EXPECT_EQ(request(2, broken).error, DWORD(ERROR_INVALID_PARAMETER));
    leavePending(2, sim::readRequest(10)); // nothing was queued by either
}

TEST_F(UsbSide, AWaitingReadIsAnsweredByTheNextCommand) {
    leavePending(2, sim::readRequest(100));
    sim::Bytes p = packet(MFPP_APP_SETTINGS, MFPP_CMD_SERVICE_STATUS, {});
    std::vector<SimulatedUsb::Outgoing> out;
    ASSERT_TRUE(usb.handle(1, frameOf(sim::writeRequest(p.data(), p.size())), &out));
    // The read's answer goes first: the writer, reading next, finds it there.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].connection, 2);
    EXPECT_EQ(resultOf(out[0]).data.size(), 20u);
    EXPECT_EQ(out[1].connection, 1);
    EXPECT_EQ(resultOf(out[1]).data, (sim::Bytes{20, 0, 0, 0}));
}

TEST_F(UsbSide, APostedWriteIsTakenWithoutAResultAndOnlyOnTheBulkOutPipe) {
    usb.connect(9);
    EXPECT_EQ(sim::openFlags(request(9, sim::openRequest(kBulkOutPipe)).data), sim::kOpenPosted);
    leavePending(2, sim::readRequest(100));
    sim::Bytes p = packet(MFPP_APP_SETTINGS, MFPP_CMD_SERVICE_STATUS, {});
    // In pieces, as a Write may come: only the waiting read is answered, once the packet is whole.
    sim::Bytes first(p.begin(), p.begin() + 5), rest(p.begin() + 5, p.end());
    leavePending(1, sim::postedRequest(first.data(), first.size()));
    std::vector<SimulatedUsb::Outgoing> out;
    ASSERT_TRUE(usb.handle(1, frameOf(sim::postedRequest(rest.data(), rest.size())), &out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].connection, 2);
    EXPECT_EQ(resultOf(out[0]).data.size(), 20u);
    EXPECT_EQ(commands.size(), 1u);
    // Pipes that did not offer it end the connection.
    out.clear();
    EXPECT_FALSE(usb.handle(2, frameOf(sim::postedRequest(p.data(), p.size())), &out));
    EXPECT_FALSE(usb.handle(3, frameOf(sim::postedRequest(p.data(), p.size())), &out));
    EXPECT_TRUE(out.empty());
}

// The sizes of the transfers in the Result of a ReadAhead or Stream.
std::vector<size_t> transferSizes(const SimulatedUsb::Outgoing& out) {
    sim::Result r = resultOf(out);
    auto transfers = sim::parseTransferList(r.data.data(), r.data.size());
    std::vector<size_t> sizes;
    for (const sim::Bytes& t : transfers.value_or(std::vector<sim::Bytes>{})) {
        sizes.push_back(t.size());
    }
    return sizes;
}

TEST_F(UsbSide, AStreamStaysWaitingWithinItsGrantAndEndsOnlyWithCancel) {
    model.setItem(7, {0xAA, 0xBB, 0xCC});
    auto item = orvia::mfpp::itemParameter(7);
    sim::Bytes query =
        packet(MFPP_APP_SETTINGS, MFPP_CMD_ITEM_QUERY_USB, {item.begin(), item.end()});
    sim::Bytes status = packet(MFPP_APP_SETTINGS, MFPP_CMD_SERVICE_STATUS, {});
    auto write = [&](const sim::Bytes& p) {
        std::vector<SimulatedUsb::Outgoing> out;
        EXPECT_TRUE(usb.handle(1, frameOf(sim::writeRequest(p.data(), p.size())), &out));
        return out;
    };
    leavePending(2, sim::streamRequest(30));

    // The answer and two bytes of its data use up the grant; the write's Result comes last.
    auto out = write(query);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].connection, 2);
    EXPECT_EQ(transferSizes(out[0]), (std::vector<size_t>{28, 2}));
    EXPECT_EQ(out[1].connection, 1);
    // Nothing more is sent while nothing is granted, however much waits.
    EXPECT_EQ(write(status).size(), 1u);
    // A Credit sends what waits, as far as it goes, and the Stream still waits after it.
    out.clear();
    ASSERT_TRUE(usb.handle(2, frameOf(sim::creditRequest(15)), &out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(transferSizes(out[0]), (std::vector<size_t>{1, 14}));
    out.clear();
    ASSERT_TRUE(usb.handle(2, frameOf(sim::creditRequest(1000)), &out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(transferSizes(out[0]), (std::vector<size_t>{6}));
    out = write(status);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(transferSizes(out[0]), (std::vector<size_t>{20}));

    // Only Cancel ends it; a Credit without a Stream changes nothing.
    EXPECT_EQ(request(2, sim::cancelRequest()).error, DWORD(ERROR_OPERATION_ABORTED));
    out.clear();
    ASSERT_TRUE(usb.handle(2, frameOf(sim::creditRequest(1000)), &out));
    ASSERT_TRUE(usb.handle(3, frameOf(sim::creditRequest(1000)), &out));
    EXPECT_TRUE(out.empty());
    write(status);
    EXPECT_EQ(request(2, sim::readRequest(1000)).data.size(), 20u); // kept for the next read
    EXPECT_EQ(request(1, sim::streamRequest(10)).error, DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_FALSE(usb.handle(2, frameOf(sim::encodeFrame(sim::kCredit, nullptr, 0)), &out));
}

TEST_F(UsbSide, GarbageOnTheBulkPipeIsThrownAway) {
    sim::Bytes junk{'X', 'Y', 'Z', 'W', 1, 2, 3};
    request(1, sim::writeRequest(junk.data(), junk.size()));
    EXPECT_EQ(problems.size(), 1u);
    sim::Bytes p = packet(MFPP_APP_SETTINGS, MFPP_CMD_SERVICE_STATUS, {});
    request(1, sim::writeRequest(p.data(), p.size()));
    EXPECT_EQ(commands.size(), 1u); // the device is in step again
}

TEST_F(UsbSide, EventsQueueUntilAWaitTakesThem) {
    const DWORD wait = STILL_IOCTL_WAIT_ON_DEVICE_EVENT;
    EXPECT_TRUE(usb.raiseEvent(0x35, 2, {}));
    sim::Result r = request(3, sim::controlRequest(wait, 32, nullptr, 0));
    ASSERT_EQ(r.data.size(), 32u);
    EXPECT_EQ(r.data[5], 0x35);
    EXPECT_EQ(r.data[6], 2);

    leavePending(3, sim::controlRequest(wait, 32, nullptr, 0));
    EXPECT_TRUE(usb.raiseEvent(0x37, 50, sim::Bytes(24, 0x11)));
    std::vector<SimulatedUsb::Outgoing> out;
    usb.serveWaiting(&out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(resultOf(out[0]).data[7], 24);

    EXPECT_FALSE(usb.raiseEvent(0x37, 50, sim::Bytes(25, 0)));
    for (size_t i = 0; i < kMaxQueuedEvents; ++i) {
        EXPECT_TRUE(usb.raiseEvent(0x35, 2, {}));
    }
    EXPECT_FALSE(usb.raiseEvent(0x35, 2, {}));
    EXPECT_EQ(request(3, sim::controlRequest(wait, 16, nullptr, 0)).error,
              DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(request(1, sim::controlRequest(wait, 32, nullptr, 0)).error,
              DWORD(ERROR_INVALID_FUNCTION));
}

TEST_F(UsbSide, CancelAnswersAWaitingRequestOnceAndOtherwiseNothing) {
    std::vector<SimulatedUsb::Outgoing> out;
    ASSERT_TRUE(usb.handle(2, frameOf(sim::cancelRequest()), &out));
    EXPECT_TRUE(out.empty());
    leavePending(2, sim::readRequest(10));
    EXPECT_EQ(request(2, sim::cancelRequest()).error, DWORD(ERROR_OPERATION_ABORTED));
    ASSERT_TRUE(usb.handle(2, frameOf(sim::cancelRequest()), &out));
    EXPECT_TRUE(out.empty());
}

TEST_F(UsbSide, RequestsOutOfOrderEndTheConnection) {
    std::vector<SimulatedUsb::Outgoing> out;
    usb.connect(9);
    // Nothing but Open before Open.
    EXPECT_FALSE(usb.handle(9, frameOf(sim::readRequest(10)), &out));
    // A second Open, and a second request while one waits.
    EXPECT_FALSE(usb.handle(1, frameOf(sim::openRequest(0)), &out));
    leavePending(2, sim::readRequest(10));
    EXPECT_FALSE(usb.handle(2, frameOf(sim::readRequest(10)), &out));
    // A Result is never a request.
    EXPECT_FALSE(usb.handle(3, frameOf(sim::resultFrame(0, nullptr, 0)), &out));
    // Pipes the configuration does not have.
    usb.connect(10);
    EXPECT_EQ(request(10, sim::openRequest(3)).error, DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(DevsimControl, LinesChangeTheDeviceOrAreRefused) {
    DeviceModel model;
    SimulatedUsb usb(model, UsbIdentity{});
    struct Case {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"item 20 0102", true},
        {"item 0x14 01 02", true},
        {"sysinfo 3 ff", true},
        {"devinfo 34 40 aabb", true},
        {"status 81", true},
        {"service-status 80", true},
        {"fax 0102030405", true},
        {"corrupt-trailer on", true},
        {"event 35 02", true},
        {"event 37 32 0102", true},
        {"paper out", true},
        {"paper in", true},
        {"# a comment", true},
        {"", true},
        {"item", false},
        {"item 70000 01", false},
        {"item 5 0g", false},
        {"item 5 012", false},
        {"status 100", false},
        {"status -1", false},
        {"devinfo 34", false},
        {"fax", false},
        {"fax-file /nonexistent/fax.bin", false},
        {"corrupt-trailer maybe", false},
        {"event 35", false},
        {"event 35 02 00000000000000000000000000000000000000000000000000", false},
        {"paper", false},
        {"paper gone", false},
        {"paper out now", false},
        {"unplug", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runControl(c.line, model, usb).ok, c.ok) << c.line;
    }
    EXPECT_TRUE(runControl("quit", model, usb).quit);
    EXPECT_TRUE(model.faxWaiting());
}

// The printer interface is a ready device of the family until its paper runs out: the
// status block behind "VSTATUS:" carries the error code (bytes 21 and 22) and the device status
// (byte 165) that the status readers and the prior-print check take from it.
TEST(DevsimControl, PaperOutAndInChangeTheDeviceId) {
    DeviceModel model;
    SimulatedUsb usb(model, UsbIdentity{});
    struct Case {
        const char* line;
        unsigned code;
        int deviceStatus;
    };
    for (const Case& c :
         {Case{"", 63256, 2}, Case{"paper out", 12111, 5}, Case{"paper in", 63256, 2}}) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(runControl(c.line, model, usb).ok);
        const std::string& id = usb.deviceId;
        ASSERT_EQ(id.rfind("MFG:Arventa;MDL:QV-MRSZ4T;", 0), 0u) << id;
        EXPECT_NE(id.find(";DES:Arventa Orvalis MF4250;"), std::string::npos) << id;
        const std::size_t at = id.find("VSTATUS:");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(id.find("FL1;"), std::string::npos); // the block is sent as it is
        const std::string block = id.substr(at + 8);
        ASSERT_EQ(block.size(), 166u);
        EXPECT_EQ(unsigned(BYTE(block[21])) << 8 | BYTE(block[22]), c.code);
        EXPECT_EQ(int(block[165]), c.deviceStatus);
    }
}

} // namespace
