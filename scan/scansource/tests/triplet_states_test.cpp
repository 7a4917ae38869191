// Triplets against the source's states: the return code, the condition code DAT_STATUS then
// reports, and the state the source answers like afterwards. States 4 to 7 are reached through
// the source manager as an application reaches them; state 3 (loaded, not open) is the
// source's own DS_Entry before any opening.
#include "platform/base/memory.h"
#include "platform/base/module.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "scan/scansource/tests/source_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orvia::scan::testing;

namespace {

// One triplet sent in one starting state: the return code, the condition code read straight
// afterwards and the state the source is then in. Rows do not build on each other, as each gets
// its own session.
struct Row {
    const char* name;
    int state;
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_UINT16 rc;
    TW_UINT16 cc;
    int after;
};

constexpr TW_UINT16 OK = TWRC_SUCCESS;
constexpr TW_UINT16 FAIL = TWRC_FAILURE;
constexpr TW_UINT16 NONE = TWCC_SUCCESS;
constexpr TW_UINT16 SEQ = TWCC_SEQERROR;
constexpr TW_UINT16 PROTO = TWCC_BADPROTOCOL;

// Grouped by starting state. A failure with SEQ is a triplet the source knows but refuses in that
// state; one with PROTO is a triplet it does not support. For instance MSG_SET of a capability is
// accepted in state 4 and gives SEQ in 5 and 6, while DAT_PALETTE8 gives PROTO. Where the last
// column differs from the starting state, the triplet itself moves the source: a native transfer
// goes from 6 to 7, and MSG_ENDXFER from 7 to 5.
const Row kRows[] = {
    {"cap get", 4, DG_CONTROL, DAT_CAPABILITY, MSG_GET, OK, NONE, 4},
    {"cap set", 4, DG_CONTROL, DAT_CAPABILITY, MSG_SET, OK, NONE, 4},
    {"cap reset", 4, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, OK, NONE, 4},
    {"cap querysupport", 4, DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, FAIL, PROTO, 4},
    {"cap getfirst", 4, DG_CONTROL, DAT_CAPABILITY, MSG_GETFIRST, FAIL, PROTO, 4},
    {"processevent", 4, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, FAIL, SEQ, 4},
    {"identity get", 4, DG_CONTROL, DAT_IDENTITY, MSG_GET, OK, NONE, 4},
    {"pending get", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, OK, NONE, 4},
    {"pending reset", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, FAIL, SEQ, 4},
    {"endxfer", 4, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, FAIL, SEQ, 4},
    {"setupmem", 4, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, OK, NONE, 4},
    {"status", 4, DG_CONTROL, DAT_STATUS, MSG_GET, OK, NONE, 4},
    {"xfergroup", 4, DG_CONTROL, DAT_XFERGROUP, MSG_GET, OK, NONE, 4},
    {"setupfilexfer", 4, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, FAIL, PROTO, 4},
    {"imageinfo", 4, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, FAIL, SEQ, 4},
    {"layout get", 4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, OK, NONE, 4},
    {"layout getdefault", 4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETDEFAULT, OK, NONE, 4},
    {"layout set", 4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, OK, NONE, 4},
    {"layout reset", 4, DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, OK, NONE, 4},
    {"memxfer", 4, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, FAIL, SEQ, 4},
    {"nativexfer", 4, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, FAIL, SEQ, 4},
    {"filexfer", 4, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, FAIL, PROTO, 4},
    {"palette8", 4, DG_IMAGE, DAT_PALETTE8, MSG_GET, FAIL, PROTO, 4},
    {"data group 4", 4, 4, DAT_CAPABILITY, MSG_GET, FAIL, PROTO, 4},
    {"disableds", 4, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, OK, NONE, 4},

    {"cap get", 5, DG_CONTROL, DAT_CAPABILITY, MSG_GET, OK, NONE, 5},
    {"cap set", 5, DG_CONTROL, DAT_CAPABILITY, MSG_SET, FAIL, SEQ, 5},
    {"cap reset", 5, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, FAIL, SEQ, 5},
    {"processevent", 5, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, TWRC_NOTDSEVENT, NONE, 5},
    {"pending reset", 5, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, OK, NONE, 5},
    {"endxfer", 5, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, FAIL, SEQ, 5},
    {"setupmem", 5, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, OK, NONE, 5},
    {"xfergroup", 5, DG_CONTROL, DAT_XFERGROUP, MSG_GET, OK, NONE, 5},
    {"imageinfo", 5, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, FAIL, SEQ, 5},
    {"layout get", 5, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, OK, NONE, 5},
    {"layout set", 5, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, FAIL, SEQ, 5},
    {"nativexfer", 5, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, FAIL, SEQ, 5},
    {"disableds", 5, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, OK, NONE, 4},

    {"cap get", 6, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, OK, NONE, 6},
    {"cap set", 6, DG_CONTROL, DAT_CAPABILITY, MSG_SET, FAIL, SEQ, 6},
    {"imageinfo", 6, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, OK, NONE, 6},
    {"setupmem", 6, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, OK, NONE, 6},
    {"xfergroup", 6, DG_CONTROL, DAT_XFERGROUP, MSG_GET, OK, NONE, 6},
    {"layout get", 6, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, OK, NONE, 6},
    {"pending reset", 6, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, OK, NONE, 5},
    {"endxfer", 6, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, OK, NONE, 5},
    {"nativexfer", 6, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_XFERDONE, NONE, 7},
    {"memxfer", 6, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, OK, NONE, 7},

    {"cap get", 7, DG_CONTROL, DAT_CAPABILITY, MSG_GETDEFAULT, OK, NONE, 7},
    {"imageinfo", 7, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, OK, NONE, 7},
    {"setupmem", 7, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, FAIL, SEQ, 7},
    {"xfergroup", 7, DG_CONTROL, DAT_XFERGROUP, MSG_GET, FAIL, SEQ, 7},
    {"layout get", 7, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, FAIL, SEQ, 7},
    {"pending reset", 7, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, FAIL, SEQ, 7},
    {"nativexfer", 7, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, FAIL, SEQ, 7},
    {"memxfer", 7, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, OK, NONE, 7},
    {"endxfer aborts the page", 7, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, OK, NONE, 5},
};

// Data for any row: the records, with a one-value container for capability sets.
struct RowData {
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, nullptr};
    TW_EVENT event{};
    TW_IDENTITY identity{};
    TW_PENDINGXFERS pending{};
    TW_SETUPMEMXFER setup{};
    TW_STATUS status{};
    TW_UINT32 group{0};
    TW_USERINTERFACE ui{};
    TW_IMAGEINFO info{};
    // 0, 0, 1 and 0.5 inches (32768 / 65536 is 0.5), the frame reach() sets as well. It lies
    // within the paper, so a set answers TWRC_SUCCESS and not TWRC_CHECKSTATUS.
    TW_IMAGELAYOUT layout{{{0, 0}, {0, 0}, {1, 0}, {0, 32768}}, 1, 1, 1};
    TW_IMAGEMEMXFER mem{};
    TW_HANDLE handle{nullptr};
    // A member, not a local of forRow(), because mem points into it when the triplet is sent.
    std::vector<BYTE> buffer;
    // For the data types without a record here, which the rows expect to be refused.
    BYTE spare[512]{};

    // Gives the record that the row's data type calls for. The pointer leads into this object, so
    // the object must outlive the call. minBuffer matters for memory transfers only.
    void* forRow(const Row& row, TW_UINT32 minBuffer) {
        switch (row.dat) {
        case DAT_CAPABILITY:
            // Only a set brings its own container; for other messages hContainer starts null and
            // is left to the source to fill. The 0xFFFF stored below is -1 as an INT16, the
            // transfer count that asks for all images.
            if (row.msg == MSG_SET) {
                cap.hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
                auto* v = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
                *v = {TWTY_INT16, 0xFFFF};
                GlobalUnlock(cap.hContainer);
            }
            return &cap;
        case DAT_EVENT:
            return &event;
        case DAT_IDENTITY:
            return &identity;
        case DAT_PENDINGXFERS:
            return &pending;
        case DAT_SETUPMEMXFER:
            return &setup;
        case DAT_STATUS:
            return &status;
        case DAT_XFERGROUP:
            return &group;
        case DAT_USERINTERFACE:
            return &ui;
        case DAT_IMAGEINFO:
            return &info;
        case DAT_IMAGELAYOUT:
            return &layout;
        case DAT_IMAGEMEMXFER:
            buffer.assign(minBuffer, 0);
            mem.Memory = {TWMF_APPOWNS | TWMF_POINTER, minBuffer, buffer.data()};
            return &mem;
        case DAT_IMAGENATIVEXFER:
            return &handle;
        default:
            return spare;
        }
    }
    // Frees the capability container, whichever side allocated it, and the picture handle that a
    // native transfer hands over to the application. Both are still null for rows that use
    // neither.
    ~RowData() {
        GlobalFree(cap.hContainer);
        GlobalFree(handle);
    }
};

class TripletStates : public ::testing::Test {
protected:
    void SetUp() override {
        installSource();
        // The source runs inside this process and takes its device settings from the environment.
        // The 1 overwrites what an earlier test may have set.
        setenv("ORVIA_SCAN_PATTERN", "dpi=100", 1);
        // Records the text and answers OK, so a message from the source cannot hold up the test
        // waiting for input.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    // The hook holds this fixture's address, so it has to go before the fixture does.
    void TearDown() override { orvia::mfc::setMessageBoxHook({}); }

    // Opens a fresh session and brings the source to the state.
    void reach(SourceSession& s, int state) {
        // An ASSERT in here leaves reach() only, so a caller that must stop checks
        // HasFatalFailure().
        ASSERT_EQ(s.open(), TWRC_SUCCESS);
        ASSERT_EQ(s.setOneValue(ICAP_XRESOLUTION, TWTY_FIX32, fix32(100)), TWRC_SUCCESS);
        ASSERT_EQ(s.setOneValue(ICAP_YRESOLUTION, TWTY_FIX32, fix32(100)), TWRC_SUCCESS);
        // One by half an inch at 100 dpi gives 100 x 50 pixels; the buffer sizes in the tests rest
        // on this.
        ASSERT_EQ(s.setFrame(0, 0, 1, 0.5f), TWRC_SUCCESS);
        if (state >= 5) {
            ASSERT_EQ(s.enable(), MSG_XFERREADY);
        }
        // The ready notice means state 6, so state 5 is reached from above: dropping the pending
        // transfers brings the source back to 5, still enabled.
        if (state == 5) {
            TW_PENDINGXFERS p{};
            ASSERT_EQ(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p), TWRC_SUCCESS);
        }
        // The minimum buffer holds one line of the 50, so this first strip leaves the page
        // unfinished and the source in state 7.
        if (state == 7) {
            TW_SETUPMEMXFER setup{};
            ASSERT_EQ(s.ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
            std::vector<BYTE> buffer(setup.MinBufSize);
            TW_IMAGEMEMXFER mem{};
            mem.Memory = {TWMF_APPOWNS | TWMF_POINTER, setup.MinBufSize, buffer.data()};
            ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mem), TWRC_SUCCESS);
        }
        ASSERT_EQ(s.probeState(), state);
    }

    std::vector<std::string> boxes;
};

TEST_F(TripletStates, EachTripletAnswersByState) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + " in state " + std::to_string(row.state));
        // A new session for each row, closed at the end of the loop body, because several rows
        // change the state.
        SourceSession s;
        reach(s, row.state);
        if (HasFatalFailure()) {
            return;
        }
        RowData data;
        // One row of 100 pixels of 24 bits: the smallest buffer a memory transfer takes.
        TW_UINT16 rc = s.ds(row.dg, row.dat, row.msg, data.forRow(row, 300));
        EXPECT_EQ(rc, row.rc);
        // The condition is read first: probing state 4 provokes a sequence error of its own and
        // then clears the code.
        EXPECT_EQ(s.condition(), row.cc);
        EXPECT_EQ(s.probeState(), row.after);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TripletStates, ALoadedSourceAnswersBeforeItIsOpened) {
    // The source's own entry, with no opening: state 3.
    std::filesystem::path lib = installSource();
    // The library is loaded directly, past the source manager, so nothing has sent it MSG_OPENDS.
    HMODULE module = LoadLibrary(lib.c_str());
    ASSERT_NE(module, nullptr);
    auto entry = orvia::base::procAs<DSENTRYPROC>(module, "DS_Entry");
    ASSERT_NE(entry, nullptr);
    TW_IDENTITY app{};
    // Reads the condition code through the bare entry, since SourceSession::condition() goes
    // through the source manager. Reading clears the code, so one call answers for one failure.
    auto status = [&] {
        TW_STATUS st{};
        EXPECT_EQ(entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &st), TWRC_SUCCESS);
        return st.ConditionCode;
    };
    TW_CAPABILITY cap{CAP_XFERCOUNT, 0, nullptr};
    EXPECT_EQ(entry(&app, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_SEQERROR);
    EXPECT_EQ(status(), TWCC_SUCCESS); // a second read finds the code cleared
    TW_IDENTITY identity{};
    EXPECT_EQ(entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
    EXPECT_STREQ(identity.Manufacturer, "Arventa");
    EXPECT_STREQ(identity.ProductFamily, "Arventa Orvalis");
    EXPECT_STREQ(identity.ProductName, "Arventa Orvia Scan");
    EXPECT_EQ(identity.ProtocolMajor, 1);
    EXPECT_EQ(identity.ProtocolMinor, 9);
    EXPECT_EQ(+identity.SupportedGroups, DG_CONTROL | DG_IMAGE);
    EXPECT_EQ(identity.Version.Language, TWLG_USA);
    // Closing a source that was not opened succeeds and leaves it in state 3, as the sequence
    // errors below show.
    EXPECT_EQ(entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity), TWRC_SUCCESS);
    TW_EVENT event{};
    EXPECT_EQ(entry(&app, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_SEQERROR);
    TW_IMAGELAYOUT layout{};
    EXPECT_EQ(entry(&app, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_SEQERROR);
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(entry(&app, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    // 0xFFFF is -1 in 16 bits, the count for an unknown number of images.
    EXPECT_EQ(pending.Count, 0xFFFF);
    // A missing data pointer is refused, not followed.
    EXPECT_EQ(entry(&app, DG_CONTROL, DAT_IDENTITY, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(status(), TWCC_BADVALUE);
    FreeLibrary(module);
}

TEST_F(TripletStates, ASecondApplicationIsTurnedAway) {
    SourceSession first;
    // State 4 is enough: an open source holds the scanner even when nothing is enabled.
    reach(first, 4);
    // twscan runs as a process of its own, which makes it a different application from this one.
    auto result = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "twscan").string(), "--format", "pnm", "--out",
         (orvia::testing::makeTempDirectory("second") / "p").string()},
        {}, std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("message: Arventa Orvalis: The Scanner driver is already being "
                                 "used in another application. "),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("open failed: condition 5"), std::string::npos) << result.output;
    // Once the first application closes, the second gets the source.
    first.close();
    result = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "twscan").string(), "--dpi", "100", "--frame", "0,0,1,1",
         "--format", "pnm", "--out", (orvia::testing::makeTempDirectory("second") / "p").string()},
        {}, std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // One inch at 100 dpi each way; 24 bits is what twscan gets when no --pixel is given.
    EXPECT_NE(result.output.find("page 1 100x100 24"), std::string::npos) << result.output;
}

TEST_F(TripletStates, MemoryBuffersOutsideTheSetupSizesAreRefused) {
    SourceSession s;
    reach(s, 6);
    TW_SETUPMEMXFER setup{};
    ASSERT_EQ(s.ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // 100 pixels of 3 bytes make a 300-byte line. The maximum is the whole page of 50 lines, 15000
    // bytes, and the preferred size is 16 lines, 4800 bytes.
    EXPECT_EQ(+setup.MinBufSize, 300u);
    EXPECT_EQ(+setup.MaxBufSize, 300u * 50);
    EXPECT_EQ(+setup.Preferred, 300u * 16);
    // 299 and 15001 bytes, one byte outside each limit.
    for (TW_UINT32 length : {setup.MinBufSize - 1, setup.MaxBufSize + 1}) {
        std::vector<BYTE> buffer(length);
        TW_IMAGEMEMXFER mem{};
        mem.Memory = {TWMF_APPOWNS | TWMF_POINTER, length, buffer.data()};
        EXPECT_EQ(s.ds(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mem), TWRC_FAILURE);
        EXPECT_EQ(s.condition(), TWCC_BADVALUE);
        // A refused buffer does not start the transfer, so the second length is tried from state 6
        // too.
        EXPECT_EQ(s.probeState(), 6);
    }
}

TEST_F(TripletStates, LayoutIsClampedToThePaper) {
    SourceSession s;
    reach(s, 4);
    // The pattern device has A4, Letter and Legal: 8.5 x 14 inches at most.
    auto fix = [](float v) {
        TW_UINT32 w = fix32(v);
        return TW_FIX32{TW_INT16(w & 0xFFFF), TW_UINT16(w >> 16)};
    };
    // Three edges lie off the paper: left -1 should become 0, right 20 become 8.5 and bottom 30
    // become 14.
    TW_IMAGELAYOUT layout{{fix(-1), fix(0), fix(20), fix(30)}, 1, 1, 1};
    // TWRC_CHECKSTATUS says the layout was taken but altered, so the values in force have to be
    // read back.
    EXPECT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_CHECKSTATUS);
    TW_IMAGELAYOUT now{};
    ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &now), TWRC_SUCCESS);
    EXPECT_EQ(now.Frame.Left.Whole, 0);
    EXPECT_EQ(now.Frame.Right.Whole, 8);
    EXPECT_EQ(now.Frame.Right.Frac, 32768);
    EXPECT_EQ(now.Frame.Bottom.Whole, 14);
    EXPECT_EQ(now.Frame.Bottom.Frac, 0);
    EXPECT_EQ(layout.Frame.Left.Whole, -1); // the caller's record stays as it was
    // Left lies beyond right. Such a frame is refused rather than adjusted, and the earlier one
    // stays in force, with its bottom at 14.
    TW_IMAGELAYOUT inverted{{fix(2), fix(0), fix(1), fix(1)}, 1, 1, 1};
    EXPECT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &inverted), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &now), TWRC_SUCCESS);
    EXPECT_EQ(now.Frame.Bottom.Whole, 14);
    // The reset writes the default frame into now: 8.5 x 11 inches, not the 14-inch maximum.
    ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_RESET, &now), TWRC_SUCCESS);
    EXPECT_EQ(now.Frame.Right.Whole, 8);
    EXPECT_EQ(now.Frame.Bottom.Whole, 11);
}

TEST_F(TripletStates, ADeviceWithoutThePixelTypeAsksToBeClosed) {
    // Replaces the setting from SetUp() before the source is opened.
    setenv("ORVIA_SCAN_PATTERN", "dpi=100,kinds=3", 1);
    SourceSession s;
    ASSERT_EQ(s.open(), TWRC_SUCCESS);
    // enable() returns the first notice, whichever it is. reach() would not do here, as it insists
    // on MSG_XFERREADY for states above 4.
    EXPECT_EQ(s.enable(), MSG_CLOSEDSREQ);
    // The source only asks to be closed; it stays enabled until the application acts on the
    // request.
    EXPECT_EQ(s.probeState(), 5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The image type which is selected is not supported.\nPlease change image "
                        "type selection.");
}

TEST_F(TripletStates, AFailedStandbyEndsTheBatch) {
    // The device does not answer the standby command sent after the page: three attempts a
    // second apart, then the communication message, and the next end of transfer reports no
    // further image although the feeder holds one.
    setenv("ORVIA_SCAN_PATTERN", "dpi=100,sources=3,pages=2,standby=0", 1);
    SourceSession s;
    reach(s, 6);
    TW_HANDLE dib = nullptr;
    // The transfer itself still succeeds; the trouble shows up only afterwards.
    ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    GlobalFree(dib);
    // The message waits for the application's next call into the source.
    for (int i = 0; i < 100 && boxes.empty(); ++i) {
        // Waits about 10 seconds at most, which leaves room for the three attempts, and stops at
        // the first message.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.condition();
    }
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    EXPECT_EQ(s.probeState(), 5);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 tests for a prefix, so the rest of the text is left open.
    EXPECT_EQ(boxes[0].rfind("Communication error has occurred.", 0), 0u);
}

} // namespace
