// The fetch wrappers: capacity from the previous result, one growth, the no-answer entry, and
// empty answers giving no result.
#include "fake_status.h"

#include <gtest/gtest.h>

using namespace orvia::monitor::statwatch;
using namespace statwatchtest;

namespace {

// The count is what the call reports, not what fits: with room for 16 and a count of 20 the caller
// has to ask again. A nonzero result, such as 100 or -1, stands for a call that gave no answer.
Answer statuses(int count, int result = 0) {
    return {result, count, [](BYTE* e, int i) { setStatus(e, 8, i, 1000 + i, 3); }};
}

} // namespace

TEST(FetchWrappers, StatusSetGrowsOnceAndStandsInForAMissingAnswer) {
    // Valid entries are the smaller of count and capacity. With room for 16, a report of 30 leads
    // to a second call with room for 30; when that one reports 40, the capacity stays 30, the
    // count says 40 and 30 entries may be read. There is no third call.
    struct Case {
        const char* name;
        std::vector<Answer> status;
        int previousCapacity; // 0: no previous set
        int expectedCalls, capacity, count, valid;
        bool noAnswerEntry;
    } cases[] = {
        {"20 entries, room for 16", {statuses(20)}, 16, 2, 20, 20, 20, false},
        {"default room", {statuses(3)}, 0, 1, 16, 3, 3, false},
        {"failed first call never grows", {statuses(0, 100)}, 16, 1, 16, 1, 1, true},
        {"module missing", {statuses(0, -1)}, 0, 1, 16, 1, 1, true},
        {"3 reported, 5 on the second call",
         {statuses(30), statuses(40)},
         16,
         2,
         30,
         40,
         30,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStatus fake;
        fake.script("GetDevStatus", c.status);
        STATAPI_DEVICE device{};
        device.transport = 2;
        SetPtr previous;
        // Capacity 0 leaves the previous set null, so the fetch falls back to its default room of
        // 16 statuses. Otherwise all three arrays need a capacity, as the next fetch sizes itself
        // from them.
        if (c.previousCapacity) {
            previous = std::make_shared<ResultSet>();
            previous->arrays.resize(3);
            previous->arrays[0].capacity = c.previousCapacity;
            previous->arrays[1].capacity = 16;
            previous->arrays[2].capacity = 4;
        }
        SetPtr set = fetchStatusSet(fake.api(), device, previous.get(), nullptr);
        ASSERT_TRUE(set);
        EXPECT_EQ(device.transport, 2u); // the message call's transport is put back
        EXPECT_EQ(fake.calls("GetDevStatus"), c.expectedCalls);
        const EntryArray& s = set->arrays[status_array::kStatus];
        EXPECT_EQ(s.capacity, c.capacity);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.valid(), c.valid);
        // Even a failed fetch has an entry 0 to read: a made-up one with queryFailed 1 and status
        // -1, which is why those cases expect a count of 1.
        const auto& first = s.at<STATAPI_STATUS>(0);
        EXPECT_EQ(first.queryFailed == 1 && first.status == -1, c.noAnswerEntry);
    }
}

TEST(FetchWrappers, MessagesNeverGrowAndTakeTheOptionTexts) {
    FakeStatus fake;
    fake.script("GetDevStatus", {statuses(30)});
    int seenRequests = 0;
    DWORD seenOptions = 0;
    // The override below captures nothing, so it reaches the locals through static pointers. They
    // are assigned separately from their declaration so that a repeated run points at its own
    // locals, not at those of the run before.
    static int* requests;
    static DWORD* options;
    requests = &seenRequests;
    options = &seenOptions;
    fake.script("GetMsg", {{0, 30, {}}});
    StatusApi api = fake.api();
    // The override goes in front of the fake's own entries and still hands over to the fake's
    // answer, which keeps the script and the call count working.
    api.overrides.insert(
        api.overrides.begin(),
        {"GetMsg", [](STATAPI_DEVICE* d, void* p1, void* p2, void* out, int cap, int* count) {
             EXPECT_EQ(d->transport, STATAPI_TRANSPORT_MSG);
             *requests = int(reinterpret_cast<std::intptr_t>(p2));
             *options = static_cast<STATAPI_MSGREQUEST*>(p1)[0].keys[0].count;
             return FakeStatus::current->answer("GetMsg", out, cap, count, 1028);
         }});
    SetPtr optionSet = std::make_shared<ResultSet>();
    optionSet->arrays.resize(4);
    // All four arrays hold two entries, so the expected option count is 2 whichever of them the
    // request takes.
    for (EntryArray& a : optionSet->arrays) {
        a.entrySize = 268;
        a.capacity = a.count = 2;
        a.bytes.assign(2 * 268, 0);
    }
    STATAPI_DEVICE device{};
    device.transport = 2;
    SetPtr set = fetchStatusSet(api, device, nullptr, optionSet.get());
    ASSERT_TRUE(set);
    EXPECT_EQ(seenRequests, 30);
    EXPECT_EQ(seenOptions, 2u);
    // The 30 reported messages meet the default room of 16 and are cut there, whereas the 30
    // statuses did cause a second call.
    EXPECT_EQ(set->arrays[status_array::kMessages].capacity, 16);
    EXPECT_EQ(set->arrays[status_array::kMessages].valid(), 16);
    EXPECT_EQ(fake.calls("GetMsg"), 1);

    // A failed status call asks for messages without the option texts.
    fake.script("GetDevStatus", {statuses(0, 100)});
    fetchStatusSet(api, device, nullptr, optionSet.get());
    // The value was 2 before, so reading 0 also proves that the message call was made again.
    EXPECT_EQ(seenOptions, 0u);
}

TEST(FetchWrappers, OtherKindsAreNullWithoutAnAnswerOrWithoutEntries) {
    struct Case {
        const char* name;
        std::vector<Answer> toner, tray;
        bool present;
        int tonerCalls, trayCalls;
    } cases[] = {
        {"both answer", {{0, 2, {}}}, {{0, 1, {}}}, true, 1, 1},
        {"only trays", {{0, 0, {}}}, {{0, 7, {}}}, true, 1, 2},
        {"nothing to report", {{0, 0, {}}}, {{0, 0, {}}}, false, 1, 1},
        {"no answer ends the fetch", {{100, 0, {}}}, {{0, 1, {}}}, false, 1, 0},
        {"no answer on the growth", {{0, 9, {}}, {100, 0, {}}}, {{0, 1, {}}}, false, 2, 0},
    };
    // No previous set is passed, so default room applies: 7 trays exceed it and cost a second
    // call, while 2 toners fit. A failed toner call, first or second, ends the fetch before the
    // trays are asked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStatus fake;
        fake.script("GetDevToner", c.toner);
        fake.script("GetDevTray", c.tray);
        STATAPI_DEVICE device{};
        SetPtr set = fetchSet(fake.api(), Kind::TonerTray, device, nullptr);
        EXPECT_EQ(set != nullptr, c.present);
        EXPECT_EQ(fake.calls("GetDevToner"), c.tonerCalls);
        EXPECT_EQ(fake.calls("GetDevTray"), c.trayCalls);
    }
}
