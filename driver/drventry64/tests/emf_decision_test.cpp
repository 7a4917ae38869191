// Which jobs go through metafile recording: each condition alone sets the flag; a replay by the
// player never records again.
#include "driver/drventry64/entry_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace orvia::drventry {
namespace {

// Builds zeroed devmodes, switches on one reason for recording in each and checks the flag that
// DecideEmfRecording leaves in dwJobFlags. Every row then runs a second time as a replay, which
// must clear the flag. The helper writes a 16-bit value at a byte offset into the private part,
// and memcpy keeps that valid for any alignment. The offsets are tied to the private layout and
// must change with it.
void setWord(DRVDEVMODEW& dm, std::size_t at, WORD v) {
    std::memcpy(reinterpret_cast<BYTE*>(&dm.priv) + at, &v, 2);
}

TEST(EmfDecision, EachConditionAloneRecords) {
    struct Row {
        const char* name;
        std::function<void(DRVDEVMODEW&)> set;
        bool record;
    };
    const Row rows[] = {
        {"nothing", [](DRVDEVMODEW&) {}, false},
        {"collated copies",
         [](DRVDEVMODEW& d) {
             d.dm.dmFields |= DM_COPIES | DM_COLLATE;
             d.dm.dmCollate = 1;
             d.dm.dmCopies = 2;
         },
         true},
        {"collated copies the device sorts",
         [](DRVDEVMODEW& d) {
             d.dm.dmFields |= DM_COPIES | DM_COLLATE;
             d.dm.dmCollate = 1;
             d.dm.dmCopies = 2;
             // This bit alone separates the row from the one above and turns the decision round.
             d.priv.dwCaps1 |= 0x8000;
         },
         false},
        {"watermark",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps2 |= 1u << 19;
             // The row sets both the capability bit and the selecting value in the private part.
             reinterpret_cast<BYTE*>(&d.priv)[520] = 2;
         },
         true},
        {"booklet",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps2 |= 1u << 2;
             setWord(d, 256, 2);
             d.dm.dmFields |= DM_DUPLEX;
             d.dm.dmDuplex = 3;
         },
         true},
        {"pages per sheet",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps2 |= 1u << 3;
             setWord(d, 256, 1);
         },
         true},
        {"fit without an output paper",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps2 |= 1u;
             // The word at 256 also drives the booklet and pages per sheet rows. With 8 and no
             // output paper set, nothing is recorded.
             setWord(d, 256, 8);
         },
         false},
        {"reverse order",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps1 |= 1u << 12;
             setWord(d, 82, 1);
         },
         true},
        {"back cover",
         [](DRVDEVMODEW& d) {
             d.priv.dwCaps1 |= (1u << 21) | (1u << 23);
             setWord(d, 102, 2);
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DRVDEVMODEW dm{};
        // The flag starts as the opposite of the expected result, so a decision that left it alone
        // would fail in each row.
        dm.priv.dwJobFlags = r.record ? 0 : DRVJOB_RECORD_EMF; // the decision overwrites it
        r.set(dm);
        DecideEmfRecording(dm);
        EXPECT_EQ((dm.priv.dwJobFlags & DRVJOB_RECORD_EMF) != 0, r.record);
        // A replay by the player clears the flag whatever asks for it.
        dm.priv.dwJobFlags |= DRVJOB_EMF_REPLAY | DRVJOB_RECORD_EMF;
        DecideEmfRecording(dm);
        EXPECT_EQ(dm.priv.dwJobFlags & DRVJOB_RECORD_EMF, 0u);
    }
}

} // namespace
} // namespace orvia::drventry
