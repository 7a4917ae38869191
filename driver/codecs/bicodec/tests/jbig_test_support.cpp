// Test images, the CMPJDLL driver loop and the jbgtopbm oracle.
#include "jbig_test_support.h"

#include "platform/testing/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace bicodec::testing {

BitImage::BitImage(int w, int h, int strideBytes)
    : width(w), height(h), stride(strideBytes ? strideBytes : (w + 7) / 8),
      bits(static_cast<size_t>(stride) * h, 0) {}

bool BitImage::pixel(int x, int y) const {
    return (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
}

void BitImage::set(int x, int y, bool black) {
    std::uint8_t& b = bits[static_cast<size_t>(y) * stride + x / 8];
    const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x % 8));
    b = black ? (b | m) : (b & ~m);
}

bool BitImage::samePixels(const BitImage& other, int lines) const {
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x)
            if (pixel(x, y) != other.pixel(x, y))
                return false;
    return true;
}

BitImage makeImage(Pattern pattern, int width, int height, unsigned seed) {
    BitImage img(width, height);
    std::mt19937 rng(seed);
    switch (pattern) {
    case Pattern::Blank:
        break;
    case Pattern::Black:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.set(x, y, true);
        break;
    case Pattern::Text: {
        // Lines of "glyphs": small random blocks and strokes on white, with blank leading.
        const int lineHeight = 24;
        for (int top = 4; top + 16 < height; top += lineHeight) {
            for (int left = 6; left + 10 < width; left += 12) {
                if (rng() % 7 == 0)
                    continue; // word gap
                const unsigned glyph = static_cast<unsigned>(rng());
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 9; ++x) {
                        const bool stem = static_cast<int>(glyph & 3) == x / 3 && y > 2;
                        const bool bar = static_cast<int>((glyph >> 2) & 7) * 2 == y && x < 8;
                        const bool dot = ((glyph >> (5 + (x + y) % 20)) & 1) && (x + y) % 5 == 0;
                        if (stem || bar || dot)
                            img.set(left + x, top + y, true);
                    }
            }
        }
        break;
    }
    case Pattern::Halftone: {
        // An 8x8 ordered dither of a smooth gradient with a circle.
        static const int bayer[8][8] = {
            {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
            {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
            {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
            {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int gray = (x * 64 / std::max(1, width) + y * 32 / std::max(1, height)) % 64;
                const int dx = x - width / 2, dy = y - height / 2;
                if (dx * dx + dy * dy < width * width / 16)
                    gray = 63 - gray;
                img.set(x, y, gray > bayer[y % 8][x % 8]);
            }
        break;
    }
    case Pattern::Random:
        for (auto& b : img.bits)
            b = static_cast<std::uint8_t>(rng());
        break;
    case Pattern::Stripes:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.set(x, y, ((y / 5) % 2) ^ ((x / 7) % 3 == 0));
        break;
    }
    return img;
}

void dirtyPadding(BitImage& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = image.width; x < image.stride * 8; ++x)
            image.set(x, y, true);
}

namespace {

struct Collector {
    std::vector<std::uint8_t> bytes;
    int callbacks = 0;
};

void WINAPI collect(JbigCodecBlock* block) {
    auto* c = static_cast<Collector*>(block->userContext);
    c->bytes.insert(c->bytes.end(), block->output, block->output + block->outputLength);
    ++c->callbacks;
}

} // namespace

EncodeResult encodeImage(const BitImage& image, int first, int rows, const EncodeOptions& o) {
    const size_t lineBytes = (image.width + 7) / 8;
    std::vector<std::uint8_t> out(o.outputSize), work1(lineBytes), work2(lineBytes),
        stats(kJbigStatisticsBytes);
    Collector collector;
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
    static int counter = 0;
    const auto dir = orvia::testing::makeTempDirectory("jbig");
    const auto in = dir / ("in" + std::to_string(++counter) + ".jbg");
    const auto out = dir / ("out" + std::to_string(counter) + ".pbm");
    const auto err = dir / ("err" + std::to_string(counter) + ".txt");
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(bie.data()), static_cast<std::streamsize>(bie.size()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string inPath = in.string(), outPath = out.string();
    char* argv[] = {const_cast<char*>("jbgtopbm"), inPath.data(), outPath.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "jbgtopbm", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (diagnostics) {
        std::ifstream e(err);
        std::stringstream ss;
        ss << e.rdbuf();
        *diagnostics = ss.str();
    }
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
        return std::nullopt;

    std::ifstream pbm(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    pbm >> magic >> w >> h;
    pbm.get();
    if (magic != "P4" || w <= 0 || h <= 0)
        return std::nullopt;
    BitImage img(w, h);
    pbm.read(reinterpret_cast<char*>(img.bits.data()),
             static_cast<std::streamsize>(img.bits.size()));
    if (!pbm)
        return std::nullopt;
    return img;
}

} // namespace bicodec::testing
