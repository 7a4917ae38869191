// The scanner's USB stream when the PC cancels a page: the stream stays whole and ends with
// the zero-length block header, wherever in the page the cancel comes.
#include "devicelink/packet/mfpp_packet.h"
#include "tools/devsim/scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using orvia::devsim::Bytes;
using orvia::devsim::SimulatedScanner;

void send(SimulatedScanner& scanner, BYTE code, Bytes parameters) {
    DEVCMD_RECORD command{};
    command.code = code;
    command.application = MFPP_APP_SCAN;
    command.length = DWORD(parameters.size());
    command.data = parameters.data();
    BYTE packet[orvia::mfpp::kMaxPacket] = {};
    size_t n = orvia::mfpp::buildCommand(command, 1, orvia::mfpp::ByteOrder::HighFirst, packet,
                                         sizeof packet);
    ASSERT_GT(n, 0u);
    ASSERT_TRUE(scanner.handlePacket(Bytes(packet, packet + n)));
}

void put32(Bytes& b, size_t at, DWORD v) {
    std::memcpy(b.data() + at, &v, 4);
}

TEST(ScannerCancel, TheStreamEndsWithTheEndBlockWhereverTheCancelComes) {
    struct Case {
        const char* where;
        size_t partOfFirstBlock; // bytes of the first data block taken before the cancel
    } cases[] = {{"between two pieces", 0}, {"inside a block", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SimulatedScanner scanner;
        std::string problem;
        ASSERT_TRUE(scanner.load("pattern", 300, &problem)) << problem;
        Bytes request(128, 0);
        put32(request, 0, 2); // grey
        put32(request, 12, 300);
        put32(request, 16, 300);
        put32(request, 28, 600);
        put32(request, 32, 600); // several blocks of lines
        send(scanner, 0x41, request);
        Bytes answer = scanner.take(SIZE_MAX);
        ASSERT_EQ(answer.size(), orvia::mfpp::kHeaderSize + 8);
        ASSERT_EQ(answer[15], 0x43);
        Bytes job(answer.begin() + long(orvia::mfpp::kHeaderSize), answer.end());
        send(scanner, 0x62, job);
        ASSERT_EQ(scanner.take(SIZE_MAX).size(), 128u); // the image header
        size_t rest = 0;
        if (c.partOfFirstBlock > 0) {
            Bytes part = scanner.take(c.partOfFirstBlock);
            ASSERT_EQ(part.size(), c.partOfFirstBlock);
            DWORD length = 0;
            std::memcpy(&length, part.data(), 4);
            rest = 8 + length - part.size();
        }
        send(scanner, 0x50, job);
        if (rest > 0) {
            EXPECT_EQ(scanner.take(SIZE_MAX).size(), rest); // the begun block ends first
        }
        Bytes end = scanner.take(SIZE_MAX);
        ASSERT_EQ(end.size(), 8u);
        EXPECT_EQ(end[0] | end[1] | end[2] | end[3], 0); // zero length
        EXPECT_EQ(end[5], 2);                            // the page's end
        EXPECT_FALSE(scanner.hasData());
    }
}

} // namespace
