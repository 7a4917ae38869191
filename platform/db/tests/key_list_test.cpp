// The recordset's key list: runs of consecutive keys read back at every position, in walks
// forward, backward and at random, as the plain list of keys would give them.
#include "platform/db/key_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(KeyList, EveryPositionGivesItsKeyWhateverTheRuns) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> keys;
    };
    std::vector<std::int64_t> appended, sorted, mixed;
    for (std::int64_t k = 1; k <= 1000; ++k)
        appended.push_back(k);
    for (std::int64_t k = 1; k <= 300; ++k)
        sorted.push_back(k % 7 == 0 ? k * 3 : k); // gaps where rows went
    std::mt19937 random(7);
    for (int i = 0; i < 500; ++i)
        mixed.push_back(std::int64_t(random() % 50)); // a sort by another column
    const Case cases[] = {
        {"none", {}},           {"one", {42}},
        {"appended", appended}, {"with gaps", sorted},
        {"unordered", mixed},   {"runs down and equal", {9, 8, 7, 7, 7, 8, 9, 10, -3, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvia::db::KeyList list;
        for (std::int64_t k : c.keys)
            list.push_back(k);
        ASSERT_EQ(list.size(), c.keys.size());
        for (size_t i = 0; i < c.keys.size(); ++i)
            ASSERT_EQ(list[i], c.keys[i]) << "forward at " << i;
        for (size_t i = c.keys.size(); i-- > 0;)
            ASSERT_EQ(list[i], c.keys[i]) << "backward at " << i;
        for (int n = 0; n < 200 && !c.keys.empty(); ++n) {
            const size_t i = random() % c.keys.size();
            ASSERT_EQ(list[i], c.keys[i]) << "at " << i;
        }
        list.clear();
        EXPECT_TRUE(list.empty());
    }
}

} // namespace
