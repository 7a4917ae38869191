// The source manager against two small sources installed in the test's sysroot: the walk over
// the installed sources, opening by product name, forwarding, and the DAT_NULL notice handed to
// the application by its next MSG_PROCESSEVENT, which takes only its own wake-up message.
#include "platform/testing/test_support.h"
#include "platform/twain/dsm.h"
#include "platform/window/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SourceManager : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        fs::path folder = orvia::twain::sourceFolder();
        fs::create_directories(folder / "b");
        fs::create_directories(folder / "a");
        fs::path bin = orvia::testing::binDirectory();
        fs::create_symlink(bin / "libtwtestsource1.so", folder / "a" / "libtwtestsource1.so");
        fs::create_symlink(bin / "libtwtestsource2.so", folder / "b" / "libtwtestsource2.so");
        std::ofstream(folder / "a" / "notes.txt") << "not a source";
        std::strcpy(app.ProductName, "dsm test");
    }
    TW_UINT16 dsm(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return DSM_Entry(&app, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 status() {
        TW_STATUS st{};
        dsm(DAT_STATUS, MSG_GET, &st);
        return st.ConditionCode;
    }

    TW_IDENTITY app{};
    void* parent{nullptr};
};

TEST_F(SourceManager, WalksOpensAndForwards) {
    TW_IDENTITY id{};
    EXPECT_EQ(dsm(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_FAILURE); // not open yet
    EXPECT_EQ(status(), TWCC_SEQERROR);
    ASSERT_EQ(dsm(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    EXPECT_NE(app.Id, 0u);
    EXPECT_EQ(dsm(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_FAILURE);
    ASSERT_EQ(dsm(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, "Test source 1");
    ASSERT_EQ(dsm(DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, "Test source 2");
    EXPECT_EQ(dsm(DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);
    ASSERT_EQ(dsm(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, "Test source 1");

    TW_IDENTITY missing{};
    std::strcpy(missing.ProductName, "No such source");
    EXPECT_EQ(dsm(DAT_IDENTITY, MSG_OPENDS, &missing), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_NODS);

    TW_IDENTITY source{};
    std::strcpy(source.ProductName, "Test source 2");
    ASSERT_EQ(dsm(DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    EXPECT_NE(source.Id, 0u);
    EXPECT_NE(source.Id, app.Id);
    // The manager does not close while a source is open.
    EXPECT_EQ(dsm(DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_SEQERROR);

    // Before the source's notice, events are not the source's; the notice comes once.
    TW_EVENT event{nullptr, 0x1234};
    EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event),
              TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    TW_USERINTERFACE ui{};
    ASSERT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui),
              TWRC_SUCCESS); // the source's notice was taken
    EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event),
              TWRC_DSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_XFERREADY);
    EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event),
              TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);

    // The notice comes with the application's next message, whichever it is; one of the
    // application's own stays its own (the source's answer), the manager's wake-up is taken.
    MSG key{nullptr, WM_KEYDOWN, 'A', 0, 0, {}};
    MSG wakeUp{nullptr, WM_NULL, 0, 0, 0, {}};
    for (MSG* message : {&key, &wakeUp}) {
        SCOPED_TRACE(message->message);
        ASSERT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui),
                  TWRC_SUCCESS);
        TW_EVENT withMessage{message, MSG_NULL};
        EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &withMessage),
                  message == &key ? TWRC_NOTDSEVENT : TWRC_DSEVENT);
        EXPECT_EQ(withMessage.TWMessage, MSG_XFERREADY);
        EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event),
                  TWRC_NOTDSEVENT);
    }

    // A notice from a source that is not open, or to another application, is refused.
    TW_IDENTITY stranger{};
    stranger.Id = 999;
    EXPECT_EQ(DSM_Entry(&stranger, &app, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_FAILURE);
    EXPECT_EQ(DSM_Entry(&source, &stranger, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr),
              TWRC_FAILURE);
    // A destination that is not open.
    EXPECT_EQ(DSM_Entry(&app, &stranger, DG_CONTROL, DAT_STATUS, MSG_GET, &event), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADDEST);

    ASSERT_EQ(dsm(DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    EXPECT_EQ(DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event),
              TWRC_FAILURE);
    ASSERT_EQ(dsm(DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
}

TEST_F(SourceManager, NoSourceFolderMeansNoSources) {
    fs::remove_all(orvia::twain::sourceFolder());
    ASSERT_EQ(dsm(DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    TW_IDENTITY id{};
    EXPECT_EQ(dsm(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_ENDOFLIST);
    EXPECT_EQ(dsm(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_NODS);
    ASSERT_EQ(dsm(DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
}

} // namespace
