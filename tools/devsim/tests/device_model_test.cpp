/*
 * Checks how the device model answers command packets and where it leaves the data they ask for.
 * command() builds a request, the model handles it, and payload() parses the answer and returns
 * its contents. Bulk data is not part of an answer: a test fetches it afterwards, with takeBulk()
 * in the default case and takeLanData() after a request over the LAN. Both helpers use the same
 * byte order and the sequence 0x0102, so each answer read through payload() is also checked for
 * the echoed sequence.
 */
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
    // The record takes a pointer to writable bytes, so the constant parameters are copied; the
    // copy has to live until the packet is built.
    Bytes copy = params;
    cmd.data = copy.data();
    // The buffer starts at the largest packet size and is then cut to the length buildCommand
    // returns.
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
    // The buffer gets its size from the parsed answer before the record points into it, and
    // copyAnswer then fills it through that pointer.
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
    // A first byte of 0x66 goes with an item that exists and byte 4 holds its length; the unknown
    // item further down gives 0x00 instead.
    EXPECT_EQ(p[0], 0x66);
    EXPECT_EQ(p[4], 3);
    // More is asked for than the three bytes queued, and only those three may come. They are
    // substituted, so the test applies the substitution once more to get the plain item.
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
    // Three bytes of fax, four of magic and four of checksum make 11.
    EXPECT_EQ(size, 11u);
    Bytes bulk = model.takeBulk(64);
    orvia::mfpp::substituteBytes(bulk.data(), bulk.size());
    ASSERT_EQ(bulk.size(), 11u);
    DWORD magic = 0, sum = 0;
    // The trailer starts at the odd offset 3, so its numbers are copied out instead of being read
    // through a pointer.
    std::memcpy(&magic, bulk.data() + 3, 4);
    std::memcpy(&sum, bulk.data() + 7, 4);
    EXPECT_EQ(magic, 0x12345678u);
    // The sum runs over the fax bytes alone: 0xFF + 0xFF + 0x02 = 0x200. It is larger than one
    // byte can hold, so a sum kept in eight bits would fail.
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
    // Two bytes are too few for a packet, and the model gives no answer at all instead of one with
    // an error status.
    EXPECT_FALSE(model.handlePacket(Bytes{'M', 'F'}));
    auto env = orvia::mfpp::environmentParameter(7);
    model.setStatus(0x80);
    model.handlePacket(command(0x34, 0x30, Bytes(env.begin(), env.end())));
    EXPECT_EQ(model.lastOperatingSystemCode(), 7);
}

// Over the LAN a data request is answered by a push job: what the job carries.
TEST(DeviceModel, LanDataRequestsLeaveTheirDataForAPushJob) {
    using Transport = orvia::devsim::DeviceModel::Transport;
    // One model serves all the cases, so the items, the waiting fax and the last query carry over
    // from one case to the next.
    orvia::devsim::DeviceModel model;
    model.setItem(5, {1, 2, 3});
    model.setWaitingFax({0x10, 0x20});
    auto item5 = orvia::mfpp::itemParameter(5);
    auto item9 = orvia::mfpp::itemParameter(9);
    const Bytes five(item5.begin(), item5.end());
    struct Case {
        const char* name;
        std::vector<std::pair<BYTE, Bytes>> before; // (code, params) of application '4' first
        BYTE application, code;
        Bytes params;
        BYTE status;
        Bytes data;
    } cases[] = {
        {"item named", {}, 0x34, 0x21, five, 0x80, {1, 2, 3}},
        {"item of the query before", {{0x20, five}}, 0x34, 0x21, {}, 0x80, {1, 2, 3}},
        {"unknown item", {}, 0x34, 0x21, Bytes(item9.begin(), item9.end()), 0x83, {}},
        {"fax with its trailer",
         {},
         0x35,
         0x16,
         {},
         0x80,
         {0x10, 0x20, 0x78, 0x56, 0x34, 0x12, 0x30, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [code, params] : c.before) {
            ASSERT_TRUE(model.handlePacket(command(0x34, code, params), Transport::Lan));
            // The query itself is answered directly and leaves nothing to push; it only sets the
            // item that the next request, sent without parameters, refers to.
            EXPECT_FALSE(model.takeLanData());
        }
        // No direct answer comes here, even for the unknown item: its status 0x83 arrives in the
        // push job with empty data.
        EXPECT_FALSE(model.handlePacket(command(c.application, c.code, c.params), Transport::Lan));
        auto push = model.takeLanData();
        ASSERT_TRUE(push);
        EXPECT_EQ(push->application, c.application);
        EXPECT_EQ(push->status, c.status);
        EXPECT_EQ(push->sequence[0], 0x01); // the request's bytes, as they came
        EXPECT_EQ(push->sequence[1], 0x02);
        // For the fax, 0x10 + 0x20 = 0x30 is the checksum, which follows the magic, both with the
        // low byte first.
        EXPECT_EQ(push->data, c.data);
        EXPECT_FALSE(model.hasBulk()); // nothing for a USB pipe
    }
    // The fax size query over the LAN queues nothing either.
    model.handlePacket(command(0x35, 0x12, {}), Transport::Lan);
    EXPECT_FALSE(model.hasBulk());
}
