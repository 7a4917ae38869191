// Pins every answer of the list and paper items, byte for byte, for the models of the build read
// under every format version: the same bytes under older versions walk the older layouts, so
// each version branch of the readers is reached. A digest per model and item is held below; a
// change of any answered byte, size, count or result code shows as a changed digest.
//
// ORVIA_ANSWER_DUMP=<file> writes every answer in full, to compare two builds when a digest
// moves.
#include "driver/devmode/tests/model_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace orvia::devmode::tests {
namespace {

std::vector<std::uint8_t> modelFile(const char* name) {
    std::ifstream in(orvia::testing::binDirectory() / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The items whose records are built field by field from the element walks.
constexpr int kItems[] = {7,  18, 20, 21, 22, 24, 25, 26, 27, 32, 33, 34, 35, 36, 37, 39, 41,
                          42, 43, 46, 47, 51, 53, 65, 69, 70, 71, 75, 76, 80, 87, 94, 95};
constexpr int kKeys[] = {0,   1,   2,   3,   4,   5,      6,     7,     8,     9,       10,
                         11,  12,  16,  20,  25,  26,     27,    32,    99,    256,     257,
                         300, 513, 514, 769, 770, 0x8001, 0x101, 0x102, 0x201, 0x10001, -1};

struct Digest {
    std::uint64_t h{1469598103934665603ull};
    void add(const void* p, size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    void add32(std::uint32_t v) { add(&v, 4); }
};

// One question asked three ways: size only, into a buffer one byte short, and into a buffer of
// the needed size filled with `fill` first (bytes a record leaves alone keep the fill).
void askAll(const std::vector<std::uint8_t>& model, int item, int key, int type, Digest& d,
            std::FILE* dump) {
    DWORD size = 0, count = 0xEEEEEEEE;
    DWORD r = getPrinterInfo(model.data(), item, key, type, nullptr, &size, &count);
    d.add32(r), d.add32(size), d.add32(count);
    if (dump)
        std::fprintf(dump, "%d %d %d: %u %u %u\n", item, key, type, r, size, count);
    if (r != 0 || size == 0 || size > (1u << 20))
        return;
    const DWORD needed = size;
    std::vector<std::uint8_t> shortBuf(needed - 1, 0x5A);
    size = needed - 1, count = 0xEEEEEEEE;
    r = getPrinterInfo(model.data(), item, key, type, shortBuf.data(), &size, &count);
    d.add32(r), d.add32(size), d.add32(count);
    for (std::uint8_t fill : {std::uint8_t(0), std::uint8_t(0xA5)}) {
        std::vector<std::uint8_t> buf(needed, fill);
        size = needed, count = 0xEEEEEEEE;
        r = getPrinterInfo(model.data(), item, key, type, buf.data(), &size, &count);
        d.add32(r), d.add32(size), d.add32(count);
        d.add(buf.data(), buf.size());
        if (dump) {
            std::fprintf(dump, "  fill %02x: %u %u %u:", fill, r, size, count);
            for (std::uint8_t b : buf)
                std::fprintf(dump, " %02x", b);
            std::fprintf(dump, "\n");
        }
    }
}

// Digests of the answers as they were when the records came to be filled by field name.
const std::map<std::pair<std::string, int>, std::uint64_t>& pinned() {
    static const std::map<std::pair<std::string, int>, std::uint64_t> table = {
        {{"mf4250.ndf", 7}, 0x3cf808f2f3f84383ull},  {{"mf4250.ndf", 18}, 0xbaf6c4a77a025603ull},
        {{"mf4250.ndf", 20}, 0x619dbc63c09c4e03ull}, {{"mf4250.ndf", 21}, 0x36b65f2a70bafeeaull},
        {{"mf4250.ndf", 22}, 0xab3646a8d2cc567full}, {{"mf4250.ndf", 24}, 0x8f532e840a97086eull},
        {{"mf4250.ndf", 25}, 0x74ee087cf06cf30full}, {{"mf4250.ndf", 26}, 0x1b224e779468beabull},
        {{"mf4250.ndf", 27}, 0x242b547b98b82df3ull}, {{"mf4250.ndf", 32}, 0x4c86ef1ea01eca83ull},
        {{"mf4250.ndf", 33}, 0x1f763c93ee01e783ull}, {{"mf4250.ndf", 34}, 0xcf2b7198dce4fe8bull},
        {{"mf4250.ndf", 35}, 0x1ad2b244235b4e83ull}, {{"mf4250.ndf", 36}, 0xa61afced8f6a9983ull},
        {{"mf4250.ndf", 37}, 0x9edb5dc27e7f3fdbull}, {{"mf4250.ndf", 39}, 0x8b95c7895be65325ull},
        {{"mf4250.ndf", 41}, 0x6221e58dc1846383ull}, {{"mf4250.ndf", 42}, 0x80712ccc4b80b203ull},
        {{"mf4250.ndf", 43}, 0x7bbea1f205023903ull}, {{"mf4250.ndf", 46}, 0x987d070e0d29942full},
        {{"mf4250.ndf", 47}, 0x8a9e6a90f21d24bdull}, {{"mf4250.ndf", 51}, 0x467c06e7a7e43d43ull},
        {{"mf4250.ndf", 53}, 0x531a63a129aaa1f3ull}, {{"mf4250.ndf", 65}, 0x7cffa70756b80a43ull},
        {{"mf4250.ndf", 69}, 0x5ad41587541b2f83ull}, {{"mf4250.ndf", 70}, 0x3c0e588c5e924e83ull},
        {{"mf4250.ndf", 71}, 0xcb7ed58ebda67d03ull}, {{"mf4250.ndf", 75}, 0x7a84697019003125ull},
        {{"mf4250.ndf", 76}, 0xe7b8f9405526fc83ull}, {{"mf4250.ndf", 80}, 0x7b782ce8df3ece83ull},
        {{"mf4250.ndf", 87}, 0x84da86f8bb242383ull}, {{"mf4250.ndf", 94}, 0x84da86f8bb242383ull},
        {{"mf4250.ndf", 95}, 0xc03617a529765583ull}, {{"mf4150.ndf", 7}, 0x3cf808f2f3f84383ull},
        {{"mf4150.ndf", 18}, 0xbaf6c4a77a025603ull}, {{"mf4150.ndf", 20}, 0x619dbc63c09c4e03ull},
        {{"mf4150.ndf", 21}, 0x36b65f2a70bafeeaull}, {{"mf4150.ndf", 22}, 0xab3646a8d2cc567full},
        {{"mf4150.ndf", 24}, 0x5b38a08ba79b0852ull}, {{"mf4150.ndf", 25}, 0xf7aed304ff80355bull},
        {{"mf4150.ndf", 26}, 0xc96be51c5cc26163ull}, {{"mf4150.ndf", 27}, 0x242b547b98b82df3ull},
        {{"mf4150.ndf", 32}, 0x4c86ef1ea01eca83ull}, {{"mf4150.ndf", 33}, 0x1f763c93ee01e783ull},
        {{"mf4150.ndf", 34}, 0x4aa7f4f29266344bull}, {{"mf4150.ndf", 35}, 0x1ad2b244235b4e83ull},
        {{"mf4150.ndf", 36}, 0xa61afced8f6a9983ull}, {{"mf4150.ndf", 37}, 0x9edb5dc27e7f3fdbull},
        {{"mf4150.ndf", 39}, 0x8b95c7895be65325ull}, {{"mf4150.ndf", 41}, 0x6221e58dc1846383ull},
        {{"mf4150.ndf", 42}, 0x80712ccc4b80b203ull}, {{"mf4150.ndf", 43}, 0x7bbea1f205023903ull},
        {{"mf4150.ndf", 46}, 0x987d070e0d29942full}, {{"mf4150.ndf", 47}, 0xbbc0a38be4d90e85ull},
        {{"mf4150.ndf", 51}, 0x467c06e7a7e43d43ull}, {{"mf4150.ndf", 53}, 0x531a63a129aaa1f3ull},
        {{"mf4150.ndf", 65}, 0xe8f49020679fcf13ull}, {{"mf4150.ndf", 69}, 0x5ad41587541b2f83ull},
        {{"mf4150.ndf", 70}, 0x3c0e588c5e924e83ull}, {{"mf4150.ndf", 71}, 0xcb7ed58ebda67d03ull},
        {{"mf4150.ndf", 75}, 0x7a84697019003125ull}, {{"mf4150.ndf", 76}, 0xe7b8f9405526fc83ull},
        {{"mf4150.ndf", 80}, 0x7b782ce8df3ece83ull}, {{"mf4150.ndf", 87}, 0x84da86f8bb242383ull},
        {{"mf4150.ndf", 94}, 0x84da86f8bb242383ull}, {{"mf4150.ndf", 95}, 0xc03617a529765583ull},
    };
    return table;
}

TEST(PinnedAnswers, EveryItemAnswersTheSameBytesUnderEveryVersion) {
    std::FILE* dump = nullptr;
    if (const char* path = std::getenv("ORVIA_ANSWER_DUMP"))
        dump = std::fopen(path, "w");
    std::string table;
    for (const char* name : {"mf4250.ndf", "mf4150.ndf"}) {
        std::vector<std::uint8_t> model = modelFile(name);
        ASSERT_GT(model.size(), 24u) << name;
        for (int item : kItems) {
            SCOPED_TRACE(std::string(name) + " item " + std::to_string(item));
            Digest d;
            for (std::uint32_t v = 0x0101; v <= 0x0130; ++v) {
                const std::uint32_t version = v << 16;
                std::memcpy(model.data() + 20, &version, 4);
                if (dump)
                    std::fprintf(dump, "%s version %04x\n", name, v);
                for (int type = 0; type <= 16; ++type)
                    for (int key : kKeys)
                        askAll(model, item, key, type, d, dump);
            }
            char line[96];
            std::snprintf(line, sizeof line, "{{\"%s\", %d}, 0x%016llxull},\n", name, item,
                          static_cast<unsigned long long>(d.h));
            table += line;
            auto it = pinned().find({name, item});
            if (it == pinned().end())
                ADD_FAILURE() << "no pinned digest";
            else
                EXPECT_EQ(d.h, it->second);
        }
    }
    if (dump)
        std::fclose(dump);
    if (HasFailure())
        std::printf("The digests of this build:\n%s", table.c_str());
}

} // namespace
} // namespace orvia::devmode::tests
