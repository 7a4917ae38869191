// Damaged driver data files: truncated files and slots overwritten with large counts and
// offsets are answered with result codes, never by reading outside the image (the sanitizers
// of the test build watch every read).
#include "driver/devmode/devmode_revise.h"
#include "driver/devmode/tests/model_fixture.h"

#include <random>
#include <set>

namespace orvia::devmode::tests {
namespace {

const std::set<DWORD> kAllowed = {ERROR_SUCCESS, ERROR_INVALID_DATA, ERROR_NOT_SUPPORTED,
                                  ERROR_INSUFFICIENT_BUFFER, ERROR_NOT_FOUND};

// Asks every item and info type, with key 0 and with a key, and fills devmodes of both forms.
void askEverything(const std::vector<std::uint8_t>& model) {
    for (int item = 1; item <= 95; ++item)
        for (int type = 0; type <= 16; ++type)
            for (int key : {0, 1, 9, 0x0101}) {
                DWORD size = 0, count = 0;
                DWORD r = getPrinterInfo(model.data(), item, key, type, nullptr, &size, &count);
                ASSERT_TRUE(kAllowed.count(r)) << item << "/" << type << ": " << r;
                if (r != 0 || size > (1u << 20))
                    continue;
                std::vector<std::uint8_t> buf(size);
                r = getPrinterInfo(model.data(), item, key, type, buf.data(), &size, &count);
                ASSERT_TRUE(kAllowed.count(r)) << item << "/" << type << ": " << r;
            }
    DRVDEVMODEA dm{};
    dm.dm.dmSize = sizeof(DEVMODEA);
    dm.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    DWORD r = reviseDevmode(model.data(), nullptr, &dm.dm, 1, Environment{});
    ASSERT_TRUE(kAllowed.count(r)) << r;
    DRVDEVMODEA908 old{};
    old.dm.dmSize = sizeof(DEVMODEA);
    old.dm.dmDriverExtra = DRVPRIVATE908_SIZE;
    r = reviseDevmode(model.data(), nullptr, &old.dm, 1, Environment{true, false});
    ASSERT_TRUE(kAllowed.count(r)) << r;
}

// A copy of the model cut to `size` bytes, its header saying so.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> model, std::uint32_t size) {
    model.resize(size);
    std::memcpy(model.data() + 4, &size, 4);
    return model;
}

TEST(DamagedModel, TruncatedFilesAreAnsweredWithResultCodes) {
    const auto& model = builtModel();
    ASSERT_GT(model.size(), 1000u);
    for (std::uint32_t size = 24; size < model.size(); size += 97)
        ASSERT_NO_FATAL_FAILURE(askEverything(truncated(model, size))) << size;
}

TEST(DamagedModel, AnItemCutShortIsInvalidData) {
    const auto& model = builtModel();
    std::uint32_t item20, item21;
    std::memcpy(&item20, model.data() + 32 + 4 * 19, 4);
    std::memcpy(&item21, model.data() + 32 + 4 * 20, 4);
    auto cut = truncated(model, item20 + (item21 - item20) / 2);
    // Item 21 now lies beyond the file, and item 20 ends in the middle of its papers.
    DWORD size = 0, count = 0;
    EXPECT_EQ(getPrinterInfo(cut.data(), 21, 0, 1, nullptr, &size, &count),
              DWORD(ERROR_INVALID_DATA));
    size = 12 * 160;
    std::vector<std::uint8_t> buf(size);
    EXPECT_EQ(getPrinterInfo(cut.data(), 20, 0, 4, buf.data(), &size, &count),
              DWORD(ERROR_INVALID_DATA));
    // The head of item 20 is still whole.
    size = 4;
    EXPECT_EQ(getPrinterInfo(cut.data(), 20, 0, 1, buf.data(), &size, &count), 0u);
}

TEST(DamagedModel, HugeCountsAndOffsetsInsideItems) {
    const auto& model = builtModel();
    std::mt19937 random(4250);
    const std::uint32_t values[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x40000000, 0x00010000, 70};
    std::uint32_t firstItem;
    std::memcpy(&firstItem, model.data() + 32, 4);
    std::uniform_int_distribution<std::uint32_t> slot(firstItem / 4, model.size() / 4 - 1);
    for (int i = 0; i < 120; ++i) {
        auto copy = model;
        std::uint32_t at = slot(random) * 4;
        std::uint32_t value = values[i % std::size(values)];
        std::memcpy(copy.data() + at, &value, 4);
        ASSERT_NO_FATAL_FAILURE(askEverything(copy)) << "slot at " << at << " = " << value;
    }
}

TEST(DamagedModel, ElementCountBeyondTheFile) {
    auto model = compileModel("version 0x01300000 item 41 count 0 1 list element 1 600 600 end "
                              "end end");
    std::uint32_t item41;
    std::memcpy(&item41, model.data() + 32 + 4 * 40, 4);
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(model.data() + item41, &huge, 4);
    DWORD size = 0, count = 0;
    EXPECT_EQ(getPrinterInfo(model.data(), 41, 0, 2, nullptr, &size, &count),
              DWORD(ERROR_INVALID_DATA));
    const std::uint32_t negative = 0x80000000;
    std::memcpy(model.data() + item41, &negative, 4);
    EXPECT_EQ(getPrinterInfo(model.data(), 41, 0, 2, nullptr, &size, &count),
              DWORD(ERROR_NOT_SUPPORTED));
}

} // namespace
} // namespace orvia::devmode::tests
