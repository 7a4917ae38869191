// The constraint engine: the list and its enabled features, rules and reasons, the evaluation
// with its corrections, and the lists built from the models of the build (mf4260: duplex unit,
// booklet, finisher, colour; mf4160: monochrome, manual duplex, no finisher).
#include "driver/ui/panel/core/kinsoku.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "driver/ui/panel/core/user_paper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::panel {
namespace {

using test::BuiltModel;
using test::Bytes;
using test::FakeModel;
using test::FakePrinterData;
using test::ModelCase;

// Builds a zeroed devmode with valid sizes and signature. A and B land in the two capability words
// of the private part, which the case names below call by those letters.
KinsokuDevmode devmode(std::uint32_t fields, std::uint32_t A = 0, std::uint32_t B = 0) {
    KinsokuDevmode dm{};
    dm.dm.dmSize = sizeof(DEVMODEW);
    dm.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    dm.dm.dmFields = fields;
    dm.dm.dmOrientation = 1;
    dm.priv.dwSignature = DRVPRIVATE_SIGNATURE;
    dm.priv.dwCaps1 = A;
    dm.priv.dwCaps2 = B;
    return dm;
}

// The enabled set comes from the devmode handed to the constructor: its field bits and the two
// capability words. Some ids need both, for example 240 needs DM_PAPERSIZE and bit 5 of B, while
// 204 and 32 need nothing. Ids 0, 100 and 243 are refused even with all bits set, so a range check
// comes before any bit can count.
TEST(KinsokuList, EnabledFeaturesFollowTheDevmode) {
    struct Case {
        const char* name;
        KinsokuDevmode dm;
        std::uint16_t id;
        int enabled;
    } cases[] = {
        {"duplex without DM_DUPLEX", devmode(DM_PAPERSIZE), 22, 0},
        {"duplex condition without DM_DUPLEX", devmode(DM_PAPERSIZE), 225, 0},
        {"duplex with duplex type", devmode(DM_DUPLEX, 1u << 9), 235, 1},
        {"duplex with type, no DM_DUPLEX", devmode(0, 1u << 9), 235, 0},
        {"colour mode without B bit 5", devmode(DM_PAPERSIZE), 240, 0},
        {"colour mode without paper size", devmode(0, 0, 1u << 5), 240, 0},
        {"colour mode", devmode(DM_PAPERSIZE, 0, 1u << 5), 240, 1},
        {"options always", devmode(0), 204, 1},
        {"halftone always", devmode(0), 32, 1},
        {"between the ranges", devmode(~0u, ~0u, ~0u), 100, 0},
        {"slot 0", devmode(~0u, ~0u, ~0u), 0, 0},
        {"beyond the conditions", devmode(~0u, ~0u, ~0u), 243, 0},
        {"job type", devmode(0, 1u << 28), 241, 1},
        {"cover switches and duplex type", devmode(0, (1u << 9) | (1u << 22)), 234, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKinsokuList list(nullptr, nullptr, &c.dm);
        EXPECT_EQ(list.IsValidFeatureId(c.id), c.enabled);
    }
}

// AddDependent takes the condition first and the setting second, while GetDependentItem takes them
// the other way round. GetItem creates the item of an enabled feature on demand; LookupItem merely
// finds one that exists.
TEST(KinsokuList, ItemsAndDependencies) {
    auto dm = devmode(DM_PAPERSIZE | DM_MEDIATYPE);
    CKinsokuList list(nullptr, nullptr, &dm);
    EXPECT_EQ(list.GetItem(22), nullptr); // not enabled: nothing registered
    EXPECT_EQ(list.LookupItem(22), nullptr);
    // Both ends must be enabled: here the condition 225 is not, and in the next call the setting
    // 22 is not.
    EXPECT_EQ(list.AddDependent(225, 1), 0);
    EXPECT_EQ(list.AddDependent(205, 22), 0);
    EXPECT_FALSE(list.IsDependentOfAny(22));
    EXPECT_EQ(list.AddDependent(208, 1), 1);
    // Adding the same pair again succeeds but is not counted, so the single RemoveDependent below
    // is enough to drop it.
    EXPECT_EQ(list.AddDependent(208, 1), 1);
    EXPECT_EQ(list.AddDependent(205, 2), 1);
    EXPECT_TRUE(list.IsDependent(208, 1));
    EXPECT_EQ(list.GetDependentItem(1, 208), nullptr); // registered, but no item yet
    CKinsokuItem* paper = list.GetItem(1);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(list.GetDependentItem(1, 208), paper);
    // Paper now has an item, but 205 was registered for setting 2 and not for 1, so the pair must
    // match as well.
    EXPECT_EQ(list.GetDependentItem(1, 205), nullptr);
    list.RemoveDependent(208, 1);
    EXPECT_FALSE(list.IsDependentOfAny(1));
    EXPECT_TRUE(list.IsDependentOfAny(2));
}

TEST(KinsokuItem, AtomsAndValueList) {
    CKinsokuItem item(34);
    EXPECT_EQ(item.GetValueList(), nullptr);
    // SetAtom returns the atom's position, and a value already present keeps its position and
    // reasons. Callers may therefore refresh parameters without losing prohibitions already worked
    // out.
    EXPECT_EQ(item.SetAtom(1, 100, 200), 0);
    EXPECT_EQ(item.SetAtom(2, 101), 1);
    EXPECT_EQ(item.SetAtom(3, 102), 2);
    item.GetValueRule(209, 7)->Allow(1);
    item.ApplyRule(209, 7);                // 2 and 3 now have reason 209
    EXPECT_EQ(item.SetAtom(2, 555, 9), 1); // existing value: parameters only
    ASSERT_EQ(item.Atoms().size(), 3u);
    EXPECT_EQ(item.Atoms()[1]->value, 2u);
    EXPECT_EQ(item.Atoms()[1]->param1, 555u);
    EXPECT_EQ(item.Atoms()[1]->reasons, std::vector<std::uint16_t>{209});
    // The linked list follows atom order and reduces the reasons to a flag: 2 and 3 carry reason
    // 209 and come out as prohibited.
    KINSOKUVALUE* v = item.GetValueList();
    ASSERT_NE(v, nullptr);
    std::vector<std::tuple<int, int, int>> seen;
    for (; v; v = v->next)
        seen.emplace_back(v->value, v->param1, v->prohibited);
    EXPECT_EQ(seen,
              (std::vector<std::tuple<int, int, int>>{{1, 100, 0}, {2, 555, 1}, {3, 102, 1}}));
}

// A condition without rules prohibits nothing, but as soon as it has one, a condition value that
// no rule covers prohibits everything. Paper 5 shows this: 205 has rules for 9 and 20, so 1, 2 and
// 3 are all refused.
TEST(KinsokuItem, RulesReasonsAndPreferredValues) {
    CKinsokuItem item(22);
    for (std::uint32_t v : {1, 2, 3})
        item.SetAtom(v);
    item.SetDefault(1);
    // No rule of a condition: it prohibits nothing.
    EXPECT_EQ(item.ApplyRule(205, 9), 0);
    EXPECT_EQ(item.CheckRule(2, 205, 9), 0);
    // Value rules of 205 for papers 9 and 20, no feature rule.
    item.GetValueRule(205, 9)->allowAll = 1;
    item.GetValueRule(205, 20)->Allow(1);
    struct Case {
        std::uint32_t paper;
        std::vector<int> prohibited; // of 1, 2, 3
    } cases[] = {{9, {0, 0, 0}}, {20, {0, 1, 1}}, {5, {1, 1, 1}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.paper);
        // Applying a condition again replaces the reasons it left before, so going from paper 9 to
        // 20 to 5 needs no reset. CheckRule must reach the same verdict from the rules themselves.
        item.ApplyRule(205, c.paper);
        for (std::uint32_t v = 1; v <= 3; ++v) {
            EXPECT_EQ(item.IsProhibited(v), c.prohibited[v - 1]);
            EXPECT_EQ(item.CheckRule(v, 205, c.paper), c.prohibited[v - 1]);
        }
    }
    EXPECT_EQ(item.IsProhibited(4), 1); // not offered
    // Paper 5 prohibits everything: the preferred value falls back to the default.
    EXPECT_EQ(item.GetPreferredValue(), 1u);
    item.ApplyRule(205, 20);
    // A staple rule with a preferred duplex value: the candidate wins only when allowed.
    CValidRule* staple = item.GetValueRule(220, 6);
    staple->Allow(2);
    staple->Allow(3);
    staple->SetPreferred(3);
    EXPECT_EQ(item.GetPreferredValue(220, 6), 1u); // 3 has reason 205, first allowed is 1
    // Paper 9 allows everything, which takes reason 205 off value 3 and lets the candidate win on
    // the next line.
    item.ApplyRule(205, 9);
    EXPECT_EQ(item.GetPreferredValue(220, 6), 3u);
    EXPECT_EQ(item.GetPreferredValue(220, 5), 1u); // no such rule: the default
    // Removing the condition's rules clears its reasons.
    item.ApplyRule(205, 20);
    // Returns the number of rules removed, the ones for papers 9 and 20. After that 205 counts as
    // a condition without rules, so the same ApplyRule call prohibits nothing.
    EXPECT_EQ(item.RemoveRulesOf(205), 2);
    EXPECT_EQ(item.IsProhibited(2), 0);
    EXPECT_EQ(item.ApplyRule(205, 20), 0);
}

TEST(KinsokuItem, ExclusionsAndOptionsBlock) {
    CKinsokuItem q(34);
    for (std::uint32_t v : {1, 2, 3, 4})
        q.SetAtom(v);
    const std::int16_t codes[] = {1, 3};
    // Exclusions are turned into an allow list made of the item's remaining values: 1 to 4 without
    // 1 and 3 leaves 2 and 4.
    EXPECT_TRUE(q.AddExclusions(205, 9, codes, 2));
    EXPECT_EQ(q.FindValueRule(205, 9)->allowed, (std::vector<std::uint32_t>{2, 4}));
    const std::int16_t seven[] = {7};
    // A code need not equal the value it excludes: code 7 takes out value 2 here.
    EXPECT_TRUE(q.AddExclusions(205, 20, seven, 1));
    EXPECT_EQ(q.FindValueRule(205, 20)->allowed, (std::vector<std::uint32_t>{1, 3, 4}));
    EXPECT_FALSE(q.AddExclusions(205, 1, nullptr, 1));
    // An empty list succeeds without creating a rule, whereas a null pointer with a nonzero count
    // is refused.
    EXPECT_TRUE(q.AddExclusions(205, 1, codes, 0));
    EXPECT_EQ(q.FindValueRule(205, 1), nullptr);
    q.GetValueRule(204, 0)->Allow(1);
    // The rules of 205 were never applied, so value 1 is free although paper 9 would exclude it;
    // value 3 is blocked by reason 204.
    q.ApplyRule(204, 0);
    EXPECT_EQ(q.IsBlockedByOptions(1), 0);
    EXPECT_EQ(q.IsBlockedByOptions(3), 1);
}

TEST(KinsokuList, UserPapersAreValuesOfThePaperSize) {
    orvia::testing::useFreshSysroot();
    auto dm = devmode(DM_PAPERSIZE);
    CKinsokuList list(nullptr, nullptr, &dm);
    CKinsokuItem* paper = list.GetItem(1);
    paper->SetAtom(9);
    CUserPaper papers;
    USERPAPERENTRY e{};
    std::strcpy(e.name, "Card");
    papers.Add(&e);
    std::strcpy(e.name, "Banner");
    papers.Add(&e);
    ASSERT_EQ(papers.Count(), 2u);
    // The second round must give the same three values: registering again replaces the earlier
    // user papers and does not append them, and the model's own paper 9 stays in front.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(RegisterUserPapers(nullptr, &list, &papers));
        std::vector<std::uint32_t> values;
        for (auto& a : paper->Atoms())
            values.push_back(a->value);
        EXPECT_EQ(values,
                  (std::vector<std::uint32_t>{9, papers.At(0)->paperId, papers.At(1)->paperId}));
    }
    // The id is saved first, because after RemoveAt index 0 refers to the other paper.
    const std::uint16_t gone = papers.At(0)->paperId;
    papers.RemoveAt(0);
    EXPECT_TRUE(RegisterUserPapers(nullptr, &list, &papers));
    EXPECT_EQ(paper->FindAtom(gone), nullptr);
    EXPECT_EQ(paper->Atoms().size(), 2u);
    // This list never had GetItem(1) called, and registration does not create the item itself.
    CKinsokuList empty(nullptr, nullptr, &dm);
    EXPECT_FALSE(RegisterUserPapers(nullptr, &empty, &papers)); // no item of feature 1
    EXPECT_FALSE(RegisterUserPapers(nullptr, &list, nullptr));
}

// Checks which values remain after a forced evaluation with the default settings. The lists come
// out in the order of the item's atoms, not sorted, which is why 70 stands before 13.
TEST(KinsokuModels, ValueListsAndDefaults) {
    ModelCase m("mf4260");
    ASSERT_TRUE(m.model.ok());
    m.build(true, true, true);
    m.list->Evaluate(&m.dm, 1);
    // Plain paper (the default media) goes in every size but the envelopes.
    EXPECT_EQ(m.allowed(1), (std::vector<std::uint32_t>{1, 5, 7, 9, 11, 70, 13, 14}));
    EXPECT_EQ(m.allowed(22), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(m.allowed(21), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(m.allowed(4), (std::vector<std::uint32_t>{513, 769, 770})); // the finisher's bins
    // Saddle stitch only with a booklet.
    EXPECT_EQ(m.allowed(6), (std::vector<std::uint32_t>{0, 1, 2, 5}));
    EXPECT_EQ(m.allowed(5), (std::vector<std::uint32_t>{0, 2, 3, 1}));
    EXPECT_EQ(m.list->LookupItem(4)->Default(), 513u);
    EXPECT_EQ(m.allowed(9), (std::vector<std::uint32_t>{0, 1, 4, 5, 2, 3})); // bit order
    EXPECT_EQ(m.allowed(34), (std::vector<std::uint32_t>{1, 2})); // 1200 dpi needs 512 MB

    // Without the duplex unit only manual duplex is left; without the finisher unit 99.
    ModelCase bare("mf4260");
    bare.build(false, false, false);
    bare.list->Evaluate(&bare.dm, 1);
    // Setting 21 still has an item with one value left, while the staple setting 6 gets no item at
    // all. Code using LookupItem has to expect null for equipment that is absent.
    EXPECT_EQ(bare.allowed(21), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(bare.allowed(4), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(bare.list->LookupItem(6), nullptr);
    EXPECT_EQ(bare.options->Lookup(kOptOutputUnit, 99)->installed, 1u);

    ModelCase mono("mf4160");
    ASSERT_TRUE(mono.model.ok());
    mono.build(false, false, false);
    mono.list->Evaluate(&mono.dm, 1);
    EXPECT_EQ(mono.list->LookupItem(21), nullptr); // no duplex type: manual duplex only
    // All duplex values remain available although the duplex type has no item, so the two settings
    // must not be assumed to exist together.
    EXPECT_EQ(mono.allowed(22), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(mono.allowed(33), (std::vector<std::uint32_t>{1})); // raster only
    EXPECT_EQ(mono.list->LookupItem(41), nullptr);                // no text-as-black in grey
}

// Each case spoils a settled devmode and checks which setting gives way. A fresh model per case
// keeps one correction from influencing the next.
TEST(KinsokuModels, Corrections) {
    struct Case {
        const char* name;
        void (*change)(KinsokuDevmode&);
        void (*check)(const KinsokuDevmode&);
    } cases[] = {
        {"envelopes are simplex",
         [](auto& d) {
             d.dm.dmPaperSize = 20;
             // The media is changed together with the size: an envelope on plain paper sets off
             // corrections that undo each other, as the bound test further down shows.
             d.dm.dmMediaType = 259;
             d.dm.dmDuplex = 2;
         },
         [](auto& d) {
             EXPECT_EQ(d.dm.dmDuplex, 1);
             EXPECT_EQ(d.dm.dmPaperSize, 20);
             EXPECT_EQ(d.dm.dmMediaType, 259u);
         }},
        {"transparencies take the paper that goes with them",
         [](auto& d) {
             d.dm.dmPaperSize = 11;
             d.dm.dmMediaType = 2;
         },
         [](auto& d) {
             // The paper gives way to the media, from 11 to 9, and not the other way round.
             EXPECT_EQ(d.dm.dmPaperSize, 9);
             EXPECT_EQ(d.dm.dmMediaType, 2u);
         }},
        {"transparencies go through the tray that goes with them",
         [](auto& d) { d.dm.dmMediaType = 2; },
         [](auto& d) {
             // The default paper 1 already goes with transparencies, so the source alone is moved.
             EXPECT_EQ(d.dm.dmDefaultSource, 4);
             EXPECT_EQ(d.dm.dmPaperSize, 1);
         }},
        {"a paper the source cannot take gives way to the source's own paper",
         [](auto& d) {
             d.dm.dmPaperSize = 70;
             d.dm.dmDefaultSource = 1;
         },
         [](auto& d) {
             EXPECT_EQ(d.dm.dmPaperSize, 9);
             // Replacing the paper must also update the dimensions, which are in tenths of a
             // millimetre: 2100 by 2970 is A4, code 9.
             EXPECT_EQ(d.dm.dmPaperWidth, 2100);
             EXPECT_EQ(d.dm.dmPaperLength, 2970);
         }},
        {"transparencies are simplex",
         [](auto& d) {
             d.dm.dmMediaType = 2;
             d.dm.dmDuplex = 3;
         },
         [](auto& d) { EXPECT_EQ(d.dm.dmDuplex, 1); }},
        {"booklet duplexes on the short edge and collates",
         [](auto& d) {
             d.priv.wLayout = 2;
             d.dm.dmDuplex = 1;
             d.dm.dmCollate = 0;
         },
         [](auto& d) {
             // The booklet wins over duplex and collation, which are both changed to suit it; in
             // the next case the envelope wins over the booklet.
             EXPECT_EQ(d.dm.dmDuplex, 3);
             EXPECT_EQ(d.dm.dmCollate, 1);
             EXPECT_EQ(d.priv.wLayout, 2);
         }},
        {"booklet on an envelope is switched off",
         [](auto& d) {
             d.dm.dmPaperSize = 27;
             d.dm.dmMediaType = 259;
             d.priv.wLayout = 2;
         },
         [](auto& d) { EXPECT_EQ(d.priv.wLayout & 2, 0); }},
        {"saddle stitch restricts duplex to its preferred mode",
         [](auto& d) {
             d.priv.wStaple = 6;
             // Saddle stitch is allowed only with a booklet, so the layout is set too. Otherwise
             // the staple itself would be corrected away before duplex could be judged.
             d.priv.wLayout = 2;
             d.dm.dmDuplex = 1;
             d.priv.wOutputTray = 770;
             d.priv.wSortMethod = 1;
         },
         [](auto& d) {
             EXPECT_EQ(d.priv.wStaple, 6);
             EXPECT_EQ(d.dm.dmDuplex, 3);
         }},
        {"job type 4 makes the printer collate the copies",
         [](auto& d) {
             d.priv.wJobType = 4;
             d.priv.wCopyMode = 1;
             d.dm.dmCollate = 0;
         },
         [](auto& d) {
             EXPECT_EQ(d.priv.wCopyMode, 0);
             EXPECT_EQ(d.dm.dmCollate, 1);
         }},
        {"1200 dpi without the memory", [](auto& d) { d.priv.wQuality = 3; },
         [](auto& d) {
             EXPECT_EQ(d.priv.wQuality, 2);
             // The private quality and the public resolution describe the same choice, so a
             // correction from 3 to 2 must carry through to 600 dpi.
             EXPECT_EQ(d.dm.dmPrintQuality, 600);
         }},
        {"a staple the finisher cannot put there",
         [](auto& d) {
             d.priv.wOutputTray = 769;
             d.priv.wStaple = 1;
         },
         [](auto& d) { EXPECT_EQ(d.priv.wStaple, 0); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelCase m("mf4260");
        ASSERT_TRUE(m.model.ok());
        m.build(true, true, false);
        // Also gives the next call something to compare with, since the unforced evaluation works
        // from what changed since the last one.
        m.list->Evaluate(&m.dm, 1); // the defaults settle first
        c.change(m.dm);
        m.list->Evaluate(&m.dm, 0);
        c.check(m.dm);
        // Every setting with an item now holds an allowed value, and a second evaluation of
        // the result changes nothing.
        KinsokuDevmode again = m.dm;
        // A forced run treats all conditions as changed, so a violation the first run overlooked
        // would alter the copy and fail the comparison.
        m.list->Evaluate(&again, 1);
        EXPECT_EQ(std::memcmp(&again, &m.dm, sizeof again), 0);
        // Passes() was reset by the second run, so this says that the settled devmode converges,
        // not how long the correction took.
        EXPECT_LT(m.list->Passes(), CKinsokuList::kMaxPasses);
    }
}

// An envelope size on plain paper: the paper is corrected first, the media then sees the
// paper's stale rules, and the two keep undoing each other. The evaluation stops at its bound.
TEST(KinsokuModels, CorrectionsThatUndoEachOtherStopAtTheBound) {
    ModelCase m("mf4260");
    m.build(true, true, false);
    m.list->Evaluate(&m.dm, 1);
    // The media stays at the default plain paper, which does not go with size 27. The devmode left
    // behind is not checked, as hitting the bound gives no promise that it is consistent.
    m.dm.dm.dmPaperSize = 27;
    m.list->Evaluate(&m.dm, 0);
    EXPECT_EQ(m.list->Passes(), CKinsokuList::kMaxPasses);
}

TEST(KinsokuModels, EvaluationSkipsAnUnchangedDevmode) {
    ModelCase m("mf4260");
    m.build(true, true, true);
    m.list->Evaluate(&m.dm, 1);
    EXPECT_GE(m.list->Passes(), 1);
    m.list->Evaluate(&m.dm, 0);
    // Zero passes means the call returned before any work, and the list of changed conditions was
    // emptied rather than left over from the forced run.
    EXPECT_EQ(m.list->Passes(), 0);
    EXPECT_TRUE(m.list->Changed().empty());
    // Forced: every condition counts as changed, the options' rules included.
    m.list->Evaluate(&m.dm, 1);
    // Guards the front() call below, which is undefined on an empty vector. 204 has to lead, so
    // the options are judged before the other conditions.
    ASSERT_FALSE(m.list->Changed().empty());
    EXPECT_EQ(m.list->Changed().front(), 204);
}

TEST(KinsokuModels, RevisionByOptionsTwiceChangesNothing) {
    for (const char* name : {"mf4260", "mf4160"}) {
        SCOPED_TRACE(name);
        ModelCase m(name);
        m.build(false, false, false);
        // Works on a copy filled with settings that need a finisher, a duplex unit or a mailbox,
        // none of which this build has.
        KinsokuDevmode dm = m.dm;
        dm.priv.wStaple = 5;
        dm.priv.wPunch = 2;
        dm.priv.wOutputTray = 513;
        dm.dm.dmDuplex = 2;
        dm.priv.wJobType = 2; // mailbox: the model does not have it
        // Merging goes first and fits the devmode to the installed equipment; the forced
        // evaluation then applies the rules to that result.
        ASSERT_EQ(MergeDevmodeByOptions(m.context(), &dm), 1);
        m.list->Evaluate(&dm, 1);
        EXPECT_EQ(dm.priv.wStaple, 0);
        EXPECT_EQ(dm.priv.wPunch, 0);
        // Unit 99's only bin, the inner tray; the monochrome model has no output units.
        EXPECT_EQ(dm.priv.wOutputTray, std::string(name) == "mf4260" ? 1 : 0);
        // Holds for both models: 99 stands for no finisher even where the model has no output
        // units, although the tray then differs, 1 against 0.
        EXPECT_EQ(dm.priv.wFinisherUnit, 99);
        KinsokuDevmode once = dm;
        ASSERT_EQ(MergeDevmodeByOptions(m.context(), &dm), 1);
        m.list->Evaluate(&dm, 1);
        // Compares the whole structure, so duplex and job type, which have no check of their own
        // above, must be stable as well.
        EXPECT_EQ(std::memcmp(&once, &dm, sizeof dm), 0);
    }
}

TEST(KinsokuModels, MaxScaleAndPosterGrid) {
    ModelCase m("mf4260");
    m.build(true, true, true);
    KinsokuDevmode dm = m.dm;
    dm.dm.dmPrintQuality = 600;
    dm.priv.wLayoutResolution = 600;
    std::uint16_t h = 0, v = 0;
    // No Evaluate comes before this call: the scale is worked out from the devmode passed in, not
    // from the reasons on the items.
    ASSERT_EQ(m.list->GetMaxScale(&dm, &h, &v), 1);
    EXPECT_GT(h, 1);
    EXPECT_GT(v, 1);
    // An overlap as large as the page: no scale, outputs untouched.
    dm.priv.wPosterOverlap = 30000;
    // The marker 77 shows that a failed call leaves the output alone, so a caller must look at the
    // return value before using the scales.
    std::uint16_t h2 = 77, v2 = 77;
    EXPECT_EQ(m.list->GetMaxScale(&dm, &h2, &v2), 0);
    EXPECT_EQ(h2, 77);
    EXPECT_EQ(m.list->GetMaxScale(nullptr, &h2, &v2), 0);
}

} // namespace
} // namespace orvia::panel
