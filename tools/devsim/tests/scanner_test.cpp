// The scanner's USB stream of a page: it stays whole and in order when the PC asks for
// something else midway, and ends with the zero-length block header wherever a cancel comes.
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

// Loads the pattern and asks for a grey 600x600 page of several blocks; the job's handle.
Bytes requestPage(SimulatedScanner& scanner) {
    std::string problem;
    EXPECT_TRUE(scanner.load("pattern", 300, &problem)) << problem;
    Bytes request(128, 0);
    put32(request, 0, 2); // grey
    put32(request, 12, 300);
    put32(request, 16, 300);
    put32(request, 28, 600);
    put32(request, 32, 600);
    send(scanner, 0x41, request);
    Bytes answer = scanner.take(SIZE_MAX);
    EXPECT_EQ(answer.size(), orvia::mfpp::kHeaderSize + 8);
    if (answer.size() != orvia::mfpp::kHeaderSize + 8) {
        return {};
    }
    EXPECT_EQ(answer[15], 0x43);
    return Bytes(answer.begin() + long(orvia::mfpp::kHeaderSize), answer.end());
}

TEST(ScannerPage, AnAnswerAskedForMidPageComesAfterTheWholePage) {
    SimulatedScanner scanner;
    Bytes job = requestPage(scanner);
    ASSERT_EQ(job.size(), 8u);
    send(scanner, 0x62, job);
    ASSERT_EQ(scanner.take(SIZE_MAX).size(), 128u); // the image header
    Bytes first = scanner.take(SIZE_MAX);
    ASSERT_GT(first.size(), 8u);
    Bytes item(4, 0);
    put32(item, 0, 0xA201);
    send(scanner, 0x22, item);
    // Every line of the page, then its end, then the query's answer.
    size_t lineBytes = first.size() - 8;
    for (Bytes block = scanner.take(SIZE_MAX);; block = scanner.take(SIZE_MAX)) {
        ASSERT_GE(block.size(), 8u);
        DWORD length = 0;
        std::memcpy(&length, block.data(), 4);
        ASSERT_EQ(block.size(), 8 + length);
        if (length == 0) {
            EXPECT_EQ(block[5], 2);
            break;
        }
        lineBytes += length;
    }
    EXPECT_EQ(lineBytes, 600u * 600u);
    Bytes head = scanner.take(SIZE_MAX);
    ASSERT_EQ(head.size(), 8u);
    DWORD n = 0;
    std::memcpy(&n, head.data() + 2, 4);
    EXPECT_EQ(scanner.take(SIZE_MAX).size(), n);
    EXPECT_FALSE(scanner.hasData());
}

TEST(ScannerCancel, TheStreamEndsWithTheEndBlockWhereverTheCancelComes) {
    struct Case {
        const char* where;
        size_t partOfFirstBlock; // bytes of the first data block taken before the cancel
    } cases[] = {{"between two pieces", 0}, {"inside a block", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SimulatedScanner scanner;
        Bytes job = requestPage(scanner);
        ASSERT_EQ(job.size(), 8u);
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
