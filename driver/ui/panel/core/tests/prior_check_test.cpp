// The prior-print check on model records in memory and a scripted device and user: which
// answer asks which question, what Yes and No do, grayscale for missing colour toner, and the
// paper-size comparison of a specific tray.
#include "driver/ui/panel/core/prior_check.h"

#include "driver/ui/panel/core/tests/fake_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;

// Runs the prior-print check with neither a printer nor a dialog: the fixture puts model records
// into a FakeModel, and run() hands RunPriorCheck three lambdas that answer for the device, answer
// for the user and supply texts. A result of 1 lets the job print and 0 stops it. The lambdas
// record the request and the question ids, which the tests then compare. The devmode is shared by
// the runs of one test, so a setting changed by one run is seen by the next.
constexpr std::uint16_t kA4 = 9, kTray1 = 2, kAuto = 7;

class PriorCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // General flags: every report, the per-paper table.
        model.set(71, 0, 1, Bytes().u32(0).u8(0x4F).pad(3));
        // The last value, 21, is the paper number the check has to send for A4; the cases expect
        // it in request.paper.
        model.set(71, kA4, 2, Bytes().u32(0).u32(1).u16(1).u16(21));
        model.set(71, kTray1, 4, Bytes().u32(0).u8(0x0C).pad(3).u16(1).u16(2));
        model.set(71, kAuto, 4, Bytes().u32(0).u8(0x0C).pad(3).u16(1).u16(0));
        model.set(71, 1, 5, Bytes().u16(0).u16(0));
        model.set(71, 12, 3, Bytes().u16(0).u16(30));
        model.set(71, 13, 3, Bytes().u16(0).u16(99));
        // Ties paper 22 to text 8001, while the A4 record below carries text 8009, so a tray
        // holding 22 fills the question with "text 8009" and "text 8001".
        model.set(71, 0, 3, Bytes().u16(0).u16(22).u16(8001).pad(130), 1);
        model.set(20, kA4, 3, Bytes().u16(kA4).u16(8009));
        dm.dm.dmPaperSize = kA4;
        dm.dm.dmDefaultSource = kTray1;
        dm.priv.wColorMode = 2;
    }
    // The result with the device's answer and the user's answer; the questions asked.
    int run(PRIORCHECKANSWER device, bool yes, int deviceResult = 0) {
        asked.clear();
        const SpecBinding b = model.binding();
        return RunPriorCheck(
            &b, nullptr, dm,
            [&](const PRIORCHECKREQUEST& r, PRIORCHECKANSWER& a) {
                request = r;
                a = device;
                return deviceResult;
            },
            [&](unsigned id, const std::string& text) {
                asked.push_back(id);
                lastText = text;
                return yes;
            },
            [](unsigned id) {
                // Question 20015 takes two paper names and so needs a format; the other texts
                // carry their own id, which lets lastText show what was looked up.
                return id == 20015 ? std::string("(%s)(%s)") : "text " + std::to_string(id);
            });
    }
    FakeModel model;
    DRVDEVMODEW dm{};
    std::vector<unsigned> asked;
    std::string lastText;
    PRIORCHECKREQUEST request{};
};

TEST_F(PriorCheck, EachProblemAsksItsQuestion) {
    struct Case {
        const char* name;
        PRIORCHECKANSWER device;
        int deviceResult;
        std::vector<unsigned> asked;
    };
    // The second number of an answer is the error and the fourth the paper found. An error decides
    // before the paper does: error 2 with paper 99 asks 20008, not 20012.
    const Case cases[] = {
        {"ready, paper as expected", {0, 0, 0, 21}, 0, {}},
        {"no answer", {0, 0, 0, 0}, 1, {20012}},
        {"status class 5", {5, 0, 0, 21}, 0, {20007}},
        {"no toner", {0, -2, 0, 21}, 0, {20010}},
        {"check the printer", {0, -1, 0, 21}, 0, {20013}},
        {"jam", {0, 3, 0, 21}, 0, {20011}},
        {"other error", {0, 99, 0, 21}, 0, {20012}},
        {"no paper", {0, 1, 0, 21}, 0, {20009}},
        {"tray open", {0, 2, 0, 21}, 0, {20008}},
        {"unknown paper in the tray", {0, 0, 0, 99}, 0, {20012}},
        {"unknown paper in an open tray", {0, 2, 0, 99}, 0, {20008}},
        {"other paper in the tray", {0, 0, 0, 22}, 0, {20015}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With No, the result is 1 just where nothing had to be asked.
        EXPECT_EQ(run(c.device, false, c.deviceResult), c.asked.empty() ? 1 : 0);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(request.paper, 21);
        EXPECT_EQ(request.tray, 2);
        EXPECT_EQ(run(c.device, true, c.deviceResult), 1) << "Yes prints";
    }
    run({0, 0, 0, 22}, false);
    EXPECT_EQ(lastText, "(text 8009)(text 8001)");
}

// Yes turns mode 2 into 1, so the second run with the same answer 98 has nothing to ask and passes
// although the user would say No.
TEST_F(PriorCheck, NoColourTonerOffersGrayscale) {
    EXPECT_EQ(run({0, 98, 0, 21}, true), 1);
    EXPECT_EQ(asked, std::vector<unsigned>{20018});
    EXPECT_EQ(dm.priv.wColorMode, 1);
    EXPECT_EQ(dm.priv.wColor302, 1);
    EXPECT_EQ(dm.dm.dmICMMethod, 1u);
    // Already grayscale: nothing to ask.
    EXPECT_EQ(run({0, 98, 0, 21}, false), 1);
    EXPECT_TRUE(asked.empty());
    dm.priv.wColorMode = 2;
    EXPECT_EQ(run({0, 98, 0, 21}, false), 0);
    EXPECT_EQ(dm.priv.wColorMode, 2) << "No leaves the colour mode";
}

TEST_F(PriorCheck, TheAutomaticTrayNeverComparesSizes) {
    dm.dm.dmDefaultSource = kAuto;
    EXPECT_EQ(run({0, 0, 0, 22}, false), 1);
    EXPECT_TRUE(asked.empty());
    // The third number set to 1 still raises a question, 20014, for the automatic tray.
    EXPECT_EQ(run({0, 0, 1, 22}, false), 0);
    EXPECT_EQ(asked, std::vector<unsigned>{20014});
}

TEST_F(PriorCheck, MissingRecordsLetTheJobPrint) {
    // On tray 1, error 3 asks 20011; without a record for source 5 the same answer passes unasked.
    dm.dm.dmDefaultSource = 5; // no per-source record
    EXPECT_EQ(run({0, 3, 0, 0}, false), 1);
    EXPECT_TRUE(asked.empty());
    FakeModel none;
    const SpecBinding b = none.binding();
    EXPECT_EQ(RunPriorCheck(&b, nullptr, dm, nullptr, nullptr, nullptr), 1);
}

} // namespace
} // namespace orvia::panel
