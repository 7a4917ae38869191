// The constraint engine against libcups: the rules of each test model are written as a PPD
// file, and on a few thousand random settings libcups' verdict on every setting (conflicted
// or not) must equal the engine's (prohibited or not). Half the settings are drawn at random
// throughout; the other half are the engine's corrected form of such a draw with one or two
// settings changed again, so that single conflicts next to clean settings are judged too.
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "driver/ui/panel/core/tests/ppd_model.h"

#include "platform/testing/test_support.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace orvia::panel {
namespace {

using test::ModelCase;

struct Config {
    const char* model;
    bool duplexUnit, finisher, punch;
    int samples;
};

TEST(KinsokuAgainstLibcups, VerdictsAgreeOnRandomSettings) {
    const Config configs[] = {
        {"mf4260", true, true, true, 1000},
        {"mf4260", false, false, false, 600},
        {"mf4160", false, false, false, 600},
    };
    const auto fields = test::settingFields();
    for (const auto& cfg : configs) {
        SCOPED_TRACE(std::string(cfg.model) + (cfg.finisher ? " with options" : ""));
        ModelCase m(cfg.model);
        ASSERT_TRUE(m.model.ok());
        m.build(cfg.duplexUnit, cfg.finisher, cfg.punch);
        m.list->Evaluate(&m.dm, 1);
        std::vector<const test::SettingField*> used;
        std::vector<std::uint16_t> settings;
        for (const auto& f : fields)
            if (auto* item = m.list->LookupItem(f.id); item && !item->Atoms().empty()) {
                used.push_back(&f);
                settings.push_back(f.id);
            }
        std::vector<std::uint16_t> conditions;
        for (std::uint16_t c = 204; c <= 242; ++c)
            for (auto s : settings)
                if (m.list->IsDependent(c, s) && m.list->LookupItem(s)->HasRulesOf(c)) {
                    conditions.push_back(c);
                    break;
                }
        ASSERT_GT(conditions.size(), 10u);

        // Random settings: every setting takes one of its values.
        std::mt19937 rng(20261217);
        std::vector<KinsokuDevmode> samples;
        std::map<std::uint16_t, std::set<std::uint32_t>> domains;
        auto randomValue = [&](const test::SettingField* f, KinsokuDevmode& dm) {
            const auto& atoms = m.list->LookupItem(f->id)->Atoms();
            f->set(dm, atoms[rng() % atoms.size()]->value);
        };
        for (int n = 0; n < cfg.samples; ++n) {
            KinsokuDevmode dm = m.dm;
            if (n % 2 == 0) {
                for (const auto* f : used)
                    randomValue(f, dm);
            } else {
                dm = samples.back();
                m.list->Evaluate(&dm, 1);
                for (int k = 1 + int(rng() % 2); k > 0; --k)
                    randomValue(used[rng() % used.size()], dm);
            }
            for (auto c : conditions)
                domains[c].insert(m.list->ConditionValue(c, dm));
            samples.push_back(dm);
        }
        const auto path = orvia::testing::makeTempDirectory("ppd") / "model.ppd";
        std::ofstream(path) << test::writePpd(*m.list, settings, domains);
        ppd_file_t* ppd = ppdOpenFile(path.c_str());
        ASSERT_NE(ppd, nullptr) << ppdErrorString(ppdLastError(nullptr));

        int disagreements = 0, conflicted = 0, clean = 0;
        for (const auto& dm : samples) {
            ppdMarkDefaults(ppd);
            for (const auto* f : used)
                ppdMarkOption(ppd, ("S" + std::to_string(f->id)).c_str(),
                              test::choice(f->get(dm)).c_str());
            for (auto c : conditions) {
                const std::uint32_t v = m.list->ConditionValue(c, dm);
                ppdMarkOption(ppd, ("C" + std::to_string(c)).c_str(), test::choice(v).c_str());
                m.list->NotifyDependents(c, v);
            }
            const int conflicts = ppdConflicts(ppd);
            (conflicts ? conflicted : clean)++;
            for (const auto* f : used) {
                ppd_option_t* o = ppdFindOption(ppd, ("S" + std::to_string(f->id)).c_str());
                ASSERT_NE(o, nullptr);
                const bool cups = o->conflicted != 0;
                const bool engine = m.list->IsValueProhibited(f->id, f->get(dm)) != 0;
                if (cups != engine && ++disagreements <= 5)
                    ADD_FAILURE() << "setting " << f->id << " value " << f->get(dm) << ": libcups "
                                  << cups << ", engine " << engine;
            }
        }
        ppdClose(ppd);
        EXPECT_EQ(disagreements, 0);
        // Both kinds of verdict occur, so the comparison means something.
        EXPECT_GT(conflicted, cfg.samples / 10);
        EXPECT_GT(clean, cfg.samples / 10);
    }
}

} // namespace
} // namespace orvia::panel
