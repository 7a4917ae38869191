// The devmode tracker's follow-up rules on model records in memory: a paper bringing its media
// and source when the group changes, leaving booklet, cover sources the list allows.
#include "driver/ui/panel/core/track_dm.h"

#include "driver/ui/panel/core/tests/fake_model.h"

#include <cstring>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;

// Paper grouping record (item 20, info type 10).
Bytes paperGroup(std::uint16_t media, std::uint16_t source, std::uint32_t mediaGroup,
                 std::uint32_t sourceGroup, std::uint32_t flags) {
    // Flag 2 lets a paper bring its media and flag 4 its source, each only if its group differs
    // from that of the paper before.
    return Bytes().u16(0).u16(media).u16(source).u16(0).u32(mediaGroup).u32(sourceGroup).u32(flags);
}
// Media record (item 22, info type 7).
Bytes mediaGroup(std::uint16_t source, std::uint32_t group, std::uint32_t flags) {
    return Bytes().u16(0).u16(0).u16(source).u16(0).u32(0).u32(group).u32(flags);
}

class Tracker : public ::testing::Test {
protected:
    // The starting point for the tests is paper 1 with media 1 and source 7, where both records
    // are in group 1 and carry no flags.
    void SetUp() override {
        dm.dm.dmSize = sizeof(DEVMODEW);
        dm.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        dm.dm.dmPaperSize = 1;
        dm.dm.dmMediaType = 1;
        dm.dm.dmDefaultSource = 7;
        model.set(20, 1, 10, paperGroup(0, 0, 1, 1, 0));
        model.set(22, 1, 7, mediaGroup(0, 1, 0));
        list = std::make_unique<CKinsokuList>(&binding, nullptr, &dm);
    }
    FakeModel model;
    // The order of these members matters: the binding is made from the model and the context from
    // the binding. The list comes last, so it is destroyed before the objects it was given
    // pointers to.
    SpecBinding binding = model.binding();
    FeatureContext context{&binding, nullptr};
    DRVDEVMODEW dm{};
    std::unique_ptr<CKinsokuList> list;
};

TEST_F(Tracker, APaperBringsItsMediaAndSourceOnlyAcrossGroups) {
    struct Case {
        const char* name;
        Bytes record;
        short media, source;
    };
    const Case cases[] = {
        {"other media group, take media", paperGroup(5, 0, 2, 1, 2), 5, 7},
        {"same media group", paperGroup(5, 0, 1, 1, 2), 1, 7},
        {"flag missing", paperGroup(5, 0, 2, 1, 0), 1, 7},
        {"other source group, take source", paperGroup(0, 11, 1, 2, 4), 1, 11},
        {"preferred source 0", paperGroup(0, 0, 1, 2, 4), 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.set(20, 9, 10, c.record);
        DRVDEVMODEW d = dm;
        CTrackDM tracker(&binding, list.get(), &context);
        ASSERT_TRUE(tracker.Load(&d));
        // The paper is changed after Load, so the tracker has paper 1 to compare with. In the
        // first case media group 1 becomes 2 with flag 2 set, and media 5 is taken.
        d.dm.dmPaperSize = 9;
        const int changed = tracker.ChangePaperSize(&d);
        EXPECT_EQ(d.dm.dmMediaType, DWORD(c.media));
        EXPECT_EQ(d.dm.dmDefaultSource, c.source);
        EXPECT_EQ(changed, c.media != 1 || c.source != 7 ? 1 : 0);
    }
}

TEST_F(Tracker, NothingChangesBeforeTheFirstLoad) {
    // Groups and flags (6 = 2 + 4) would bring both media 5 and source 11, so the 0 below is due
    // to the absent Load alone.
    model.set(20, 9, 10, paperGroup(5, 11, 2, 2, 6));
    CTrackDM tracker(&binding, list.get(), &context);
    DRVDEVMODEW d = dm;
    d.dm.dmPaperSize = 9;
    EXPECT_EQ(tracker.ChangePaperSize(&d), 0);
    // The comparison stops before dmPaperSize, which the test itself has changed.
    EXPECT_EQ(std::memcmp(&d.dm, &dm.dm, offsetof(DEVMODEW, dmPaperSize)), 0);
    EXPECT_EQ(d.dm.dmMediaType, 1u);
    EXPECT_FALSE(tracker.Load(nullptr));
}

TEST_F(Tracker, LeavingBookletPrintsOneSided) {
    dm.priv.wLayout = 2;
    dm.priv.dwBindingFlags = 1;
    CTrackDM tracker(&binding, list.get(), &context);
    ASSERT_TRUE(tracker.Load(&dm));
    // Load has seen layout 2, so this is the change the tracker reacts to; the paper stays the
    // same.
    dm.priv.wLayout = 0;
    dm.dm.dmDuplex = 2; // the user had chosen duplex
    EXPECT_EQ(tracker.ChangePaperSize(&dm), 1);
    EXPECT_EQ(dm.dm.dmDuplex, 1);
    EXPECT_EQ(dm.priv.dwBindingFlags & 1, 0u);
}

TEST_F(Tracker, ACoverSourceTheListProhibitsIsNotTaken) {
    // Media 3 is in group 2 and asks for source 11 with flag 4, while media 1 is in group 1.
    model.set(22, 3, 7, mediaGroup(11, 2, 4));
    dm.priv.dwFrontCoverMedia = 1;
    dm.priv.wFrontCoverSource = 4;
    CTrackDM tracker(&binding, list.get(), &context);
    ASSERT_TRUE(tracker.Load(&dm));
    dm.priv.dwFrontCoverMedia = 3;
    KINSOKUVALUE allowed{11, 0, 0, 0, nullptr};
    KINSOKUVALUE prohibited{11, 0, 0, 1, nullptr};
    // The prohibited entry is second in the chain, so the search has to go past source 4 to find
    // that 11 is not allowed.
    KINSOKUVALUE other{4, 0, 0, 0, &prohibited};
    EXPECT_EQ(tracker.MatchCoverTray(&dm, &other, true), 0);
    EXPECT_EQ(dm.priv.wFrontCoverSource, 4);
    EXPECT_EQ(tracker.MatchCoverTray(&dm, nullptr, true), 0);
    EXPECT_EQ(tracker.MatchCoverTray(&dm, &allowed, false), 0) << "the back cover did not change";
    // The refused calls before this one did not use up the change of media, so the source can
    // still be taken.
    EXPECT_EQ(tracker.MatchCoverTray(&dm, &allowed, true), 1);
    EXPECT_EQ(dm.priv.wFrontCoverSource, 11);
}

} // namespace
} // namespace orvia::panel
