// Test images, the CMPJDLL driver loop and the jbgtopbm oracle.
#include "driver/codecs/bicodec/tests/jbig_test_support.h"

#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>


namespace orvia::bicodec::testing {

namespace {

struct Collector {
    std::vector<std::uint8_t> bytes;
    int callbacks = 0;
    bool vary = false;
    DWORD capacity = 0;
};

void WINAPI collect(JbigCodecBlock* block) {
    auto* c = static_cast<Collector*>(block->userContext);
    c->bytes.insert(c->bytes.end(), block->output, block->output + block->outputLength);
    ++c->callbacks;
    if (c->vary)
        block->outputSize = 1 + (static_cast<DWORD>(c->callbacks) * 37u) % c->capacity;
}

} // namespace

EncodeResult encodeImage(const BitImage& image, int first, int rows, const EncodeOptions& o) {
    const size_t lineBytes = (image.width + 7) / 8;
    std::vector<std::uint8_t> out(o.outputSize), work1(lineBytes), work2(lineBytes),
        stats(kJbigStatisticsBytes);
    Collector collector;
    collector.vary = o.varyBuffer;
    collector.capacity = static_cast<DWORD>(o.outputSize);
    JbigCodecBlock block{};
    block.options = o.plainOrder ? 1 : 0;
    block.output = out.data();
    block.outputSize = static_cast<DWORD>(out.size());
    block.width = static_cast<WORD>(image.width);
    block.height = static_cast<DWORD>(rows);
    block.work1 = work1.data();
    block.work2 = work2.data();
    block.work3 = stats.data();
    block.template_ = static_cast<BYTE>(o.templateLines);
    block.mx = static_cast<BYTE>(o.mx);
    block.tpbon = o.tpbon;
    block.vlength = o.vlength;
    block.l0 = static_cast<DWORD>(o.l0);
    block.callback = collect;
    block.userContext = &collector;
    block.inputWidth = static_cast<WORD>(image.stride * 8);

    EncodeResult result;
    int given = 0;
    block.state = kJbigStart;
    for (;;) {
        const int chunk = o.rowsPerCall > 0 ? std::min(o.rowsPerCall, rows - given) : rows - given;
        block.input = image.bits.data() + static_cast<size_t>(first + given) * image.stride;
        block.inputRows = static_cast<WORD>(chunk);
        given += chunk;
        const INT_PTR status = CMPJDLL(&block);
        if (status != kJbigMoreLines || given >= rows) {
            result.status = static_cast<int>(status);
            break;
        }
        block.state = kJbigMoreLines;
    }
    if (result.status == kJbigMoreLines) {
        // All lines were given but the image did not end (cannot happen): make it visible.
        result.status = -1;
    }
    collector.bytes.insert(collector.bytes.end(), block.output, block.output + block.outputLength);
    result.bie = std::move(collector.bytes);
    result.rowsCoded = block.rowsCoded;
    result.callbacks = collector.callbacks;
    return result;
}

std::vector<std::uint8_t> reverseBits(std::vector<std::uint8_t> bytes) {
    for (auto& b : bytes) {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i))
                r |= static_cast<std::uint8_t>(0x80 >> i);
        b = r;
    }
    return bytes;
}

std::optional<BitImage> decodeWithJbgtopbm(const std::vector<std::uint8_t>& bie,
                                           std::string* diagnostics) {
    static std::atomic<int> counter{0};
    const auto dir = orvia::testing::makeTempDirectory("jbig");
    const auto in = dir / ("in" + std::to_string(++counter) + ".jbg");
    const auto out = dir / ("out" + std::to_string(counter) + ".pbm");
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(bie.data()), static_cast<std::streamsize>(bie.size()));

    const orvia::testing::RunResult run =
        orvia::testing::runProgram({"jbgtopbm", in.string(), out.string()});
    if (diagnostics)
        *diagnostics = run.output;
    if (run.exitCode != 0)
        return std::nullopt;
    orvia::testing::PnmImage pbm;
    try {
        pbm = orvia::testing::readPnm(out);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (pbm.maxval != 1)
        return std::nullopt;
    BitImage img(pbm.width, pbm.height);
    for (int y = 0; y < pbm.height; ++y)
        for (int x = 0; x < pbm.width; ++x)
            img.set(x, y, pbm.samples[std::size_t(y) * pbm.width + x] != 0);
    return img;
}

RoundTripOutcome checkRoundTrip(const BitImage& image, const EncodeOptions& options,
                                int maxImageLines) {
    RoundTripOutcome outcome;
    int done = 0;
    while (done < image.height) {
        const int rows = std::min(maxImageLines, image.height - done);
        const EncodeResult r = encodeImage(image, done, rows, options);
        EXPECT_EQ(r.status, kJbigComplete) << "piece at line " << done;
        EXPECT_LE(r.rowsCoded, static_cast<unsigned>(rows));
        if (r.status != kJbigComplete || r.rowsCoded > static_cast<unsigned>(rows))
            return outcome;
        if (outcome.pieces++ == 0)
            outcome.firstPieceLines = r.rowsCoded;
        if (r.rowsCoded == 0) {
            ++done; // the driver sends such a line uncompressed
            continue;
        }
        std::vector<std::uint8_t> bie = options.plainOrder ? r.bie : reverseBits(r.bie);
        if (bie.size() < 20) {
            ADD_FAILURE() << "no header";
            return outcome;
        }
        if (r.rowsCoded < static_cast<unsigned>(rows) && !options.vlength) {
            for (int i = 0; i < 4; ++i)
                bie[8 + i] = static_cast<std::uint8_t>(r.rowsCoded >> (24 - 8 * i));
        }
        std::string diagnostics;
        const auto decoded = decodeWithJbgtopbm(bie, &diagnostics);
        if (!decoded.has_value()) {
            ADD_FAILURE() << "piece at line " << done << ": jbgtopbm: " << diagnostics;
            return outcome;
        }
        EXPECT_EQ(decoded->width, image.width);
        EXPECT_EQ(decoded->height, static_cast<int>(r.rowsCoded));
        if (decoded->width != image.width || decoded->height != static_cast<int>(r.rowsCoded))
            return outcome;
        for (unsigned y = 0; y < r.rowsCoded; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (decoded->pixel(x, static_cast<int>(y)) !=
                    image.pixel(x, done + static_cast<int>(y))) {
                    ADD_FAILURE() << "pixel " << x << "," << done + static_cast<int>(y)
                                  << " differs";
                    return outcome;
                }
            }
        }
        done += static_cast<int>(r.rowsCoded);
    }
    return outcome;
}

} // namespace orvia::bicodec::testing
