#include "devicelink/packet/mfpp_packet.h"
#include "tools/devsim/device_model.h"

#include <cstring>
#include <gtest/gtest.h>

using orvia::devsim::Bytes;

namespace {

Bytes command(BYTE application, BYTE code, const Bytes& params) {
    DEVCMD_RECORD cmd{};
    cmd.application = application;
    cmd.code = code;
    cmd.length = DWORD(params.size());
    Bytes copy = params;
    cmd.data = copy.data();
    Bytes out(orvia::mfpp::kMaxPacket);
    out.resize(orvia::mfpp::buildCommand(cmd, 0x0102, orvia::mfpp::ByteOrder::HighFirst, out.data(),
                                         out.size()));
    return out;
}

Bytes payload(const Bytes& answer, BYTE* status = nullptr) {
    orvia::mfpp::Answer parsed;
    EXPECT_TRUE(orvia::mfpp::parseAnswer(answer.data(), answer.size(),
                                         orvia::mfpp::ByteOrder::HighFirst, &parsed));
    if (status) {
        *status = parsed.status;
    }
    Bytes buf(parsed.payloadLength);
    DEVCMD_RECORD rec{};
    rec.length = DWORD(buf.size());
    rec.data = buf.data();
    orvia::mfpp::copyAnswer(parsed, &rec);
    EXPECT_EQ(parsed.sequence, 0x0102); // echoed
    return buf;
}

} // namespace

TEST(DeviceModel, ItemQueryAnnouncesLengthThenQueuesSubstitutedData) {
    orvia::devsim::DeviceModel model;
    model.setItem(0x0203, {1, 2, 3});
    auto item = orvia::mfpp::itemParameter(0x0203);
    auto answer = model.handlePacket(command(0x34, 0x28, Bytes(item.begin(), item.end())));
    ASSERT_TRUE(answer);
    Bytes p = payload(*answer);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0], 0x66);
    EXPECT_EQ(p[4], 3);
    Bytes bulk = model.takeBulk(100);
    orvia::mfpp::substituteBytes(bulk.data(), bulk.size());
    EXPECT_EQ(bulk, (Bytes{1, 2, 3}));

    auto missing = orvia::mfpp::itemParameter(7);
    p = payload(*model.handlePacket(command(0x34, 0x28, Bytes(missing.begin(), missing.end()))));
    EXPECT_EQ(p[0], 0x00);
}

TEST(DeviceModel, FaxTransferEndsWithChecksumTrailer) {
    orvia::devsim::DeviceModel model;
    model.setWaitingFax({0xFF, 0xFF, 0x02});
    Bytes p = payload(*model.handlePacket(command(0x35, 0x12, {})));
    DWORD size = 0;
    std::memcpy(&size, p.data() + 4, 4);
    EXPECT_EQ(size, 11u);
    Bytes bulk = model.takeBulk(64);
    orvia::mfpp::substituteBytes(bulk.data(), bulk.size());
    ASSERT_EQ(bulk.size(), 11u);
    DWORD magic = 0, sum = 0;
    std::memcpy(&magic, bulk.data() + 3, 4);
    std::memcpy(&sum, bulk.data() + 7, 4);
    EXPECT_EQ(magic, 0x12345678u);
    EXPECT_EQ(sum, 0x200u);
    model.handlePacket(command(0x35, 0x13, {}));
    EXPECT_FALSE(model.faxWaiting());
}

TEST(DeviceModel, BusyStatusAndMalformedPackets) {
    orvia::devsim::DeviceModel model;
    model.setStatus(0x81);
    BYTE status = 0;
    payload(*model.handlePacket(command(0x34, 0x24, {})), &status);
    EXPECT_EQ(status, 0x81);
    EXPECT_FALSE(model.handlePacket(Bytes{'M', 'F'}));
    auto env = orvia::mfpp::environmentParameter(7);
    model.setStatus(0x80);
    model.handlePacket(command(0x34, 0x30, Bytes(env.begin(), env.end())));
    EXPECT_EQ(model.lastOperatingSystemCode(), 7);
}
