/*
 * Drives CSpecInfo over a fake in-memory model and checks what its accessors hand back. A test
 * builds a binding, asks for one item, then reads through GetData, GetBuffer or GetCount and
 * compares the data with both the object's own error and the thread's last error. A second query
 * function, put into a binding by hand, makes the fetch fail.
 */
#include "driver/ui/panel/core/model_info.h"
#include "driver/ui/panel/core/tests/fake_model.h"

#include "platform/base/errors.h"

#include <gtest/gtest.h>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;

// Answers the size query with a size too small for the data, as a damaged helper would.
struct ShrinkingModel : FakeModel {
    static int calls;
    static DWORD query(const void* self, int item, int sub, int type, void* buf, DWORD* size,
                       DWORD* count) {
        ++calls;
        DWORD e = FakeModel::query(self, item, sub, type, buf, size, count);
        // Only the size call, which passes no buffer, is falsified: the four-byte answer is
        // reported as 3, so the fetch that follows brings a buffer one byte short.
        if (!buf && e == 0)
            *size -= 1;
        return e;
    }
};
int ShrinkingModel::calls = 0;

TEST(SpecInfo, ModuleSubItemsMapToModuleTypes) {
    struct Case {
        std::uint16_t item, sub, expect;
    } cases[] = {{7, 1, 27}, {7, 2, 28},  {7, 3, 29},  {7, 6, 30}, {7, 7, 31},
                 {7, 8, 32}, {7, 10, 33}, {7, 15, 15}, {7, 4, 4},  {26, 1, 1}};
    FakeModel m;
    auto b = m.binding();
    for (auto c : cases)
        EXPECT_EQ(CSpecInfo(&b, c.item, c.sub, 1).SubItem(), c.expect) << c.item << "/" << c.sub;
}

TEST(SpecInfo, AnswerAndErrorsAreKept) {
    FakeModel m;
    m.set(24, 0, 1, Bytes().u16(1).u16(100).u16(2).u16(200), 2);
    auto b = m.binding();
    CSpecInfo info(&b, 24, 0, 1);
    const std::uint8_t* buf = reinterpret_cast<const std::uint8_t*>(1);
    // Without a count pointer the call is refused (87, invalid parameter) and buf must keep its
    // marker value 1, which is only compared.
    EXPECT_EQ(info.GetData(&buf, nullptr), 87u);
    EXPECT_EQ(buf, reinterpret_cast<const std::uint8_t*>(1));
    DWORD n = 0;
    EXPECT_EQ(info.GetData(&buf, &n), 0u);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(readAt<std::uint16_t>(std::vector<std::uint8_t>(buf, buf + 8), 6), 200);

    CSpecInfo absent(&b, 25, 0, 1);
    EXPECT_EQ(absent.GetBuffer(), nullptr);
    EXPECT_EQ(absent.LastError(), 50u);
    // Every call, not only the fetching one, leaves the error as the thread's last error.
    SetLastError(0);
    EXPECT_EQ(absent.GetCount(), 0u);
    EXPECT_EQ(GetLastError(), 50u);
    SetLastError(99);
    EXPECT_NE(info.GetBuffer(), nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(99);
    EXPECT_EQ(info.GetCount(), 2u);
    EXPECT_EQ(GetLastError(), 0u);

    SpecBinding noQuery;
    CSpecInfo none(&noQuery, 24, 0, 1);
    EXPECT_EQ(none.GetData(&buf, &n), 127u);
    EXPECT_EQ(CSpecInfo(nullptr, 24, 0, 1).GetData(&buf, &n), 87u);
}

TEST(SpecInfo, TooSmallBufferStaysAnErrorWithoutRetry) {
    FakeModel m;
    m.set(24, 0, 1, Bytes().u32(7));
    SpecBinding b{nullptr, &m, &ShrinkingModel::query};
    CSpecInfo info(&b, 24, 0, 1);
    ShrinkingModel::calls = 0;
    EXPECT_EQ(info.GetBuffer(), nullptr);
    EXPECT_EQ(info.LastError(), 122u);
    const std::uint8_t* buf = nullptr;
    DWORD n = 5;
    EXPECT_EQ(info.GetData(&buf, &n), 122u);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(info.GetBuffer(), nullptr);
    // One size query and one failed fetch: the later GetData and GetBuffer answer from the kept
    // error.
    EXPECT_EQ(ShrinkingModel::calls, 2);
}

} // namespace
} // namespace orvia::panel
