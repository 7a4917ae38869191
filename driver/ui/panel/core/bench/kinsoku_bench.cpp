// One full constraint evaluation of a devmode (forced, so every rule is applied again and every
// setting checked) next to libcups marking the same settings in the PPD file of the same rules,
// finding the conflicts and resolving them. Model mf4260 with its duplex unit and finisher.
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "driver/ui/panel/core/tests/ppd_model.h"

#include "platform/testing/test_support.h"

#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace {

using namespace orvia::panel;

// The steps build on one another: the list is built and evaluated before its atoms are read, the
// samples are drawn from those atoms, and the PPD file is written last from the values the samples
// produced.
struct Setup {
    Setup() : m("mf4260") {
        orvia::testing::useFreshSysroot();
        m.build(true, true, true);
        m.list->Evaluate(&m.dm, 1);
        // Settings without atoms are left out, since the sampling below takes a remainder by the
        // number of atoms.
        for (const auto& f : fields)
            if (auto* item = m.list->LookupItem(f.id); item && !item->Atoms().empty()) {
                used.push_back(&f);
                settings.push_back(f.id);
            }
        // A condition is kept once, at the first setting that depends on it and holds rules of it;
        // the break prevents duplicates.
        for (std::uint16_t c = 204; c <= 242; ++c)
            for (auto s : settings)
                if (m.list->IsDependent(c, s) && m.list->LookupItem(s)->HasRulesOf(c)) {
                    conditions.push_back(c);
                    break;
                }
        // The fixed seed gives both benchmarks the same 256 samples in each run.
        std::mt19937 rng(7);
        for (int n = 0; n < 256; ++n) {
            KinsokuDevmode dm = m.dm;
            for (const auto* f : used) {
                const auto& atoms = m.list->LookupItem(f->id)->Atoms();
                f->set(dm, atoms[rng() % atoms.size()]->value);
            }
            // Each condition value seen in a sample has to exist as a choice in the PPD file, so
            // the values are collected before it is written.
            for (auto c : conditions)
                domains[c].insert(m.list->ConditionValue(c, dm));
            samples.push_back(dm);
        }
        auto path = orvia::testing::makeTempDirectory("bench") / "model.ppd";
        // The temporary stream closes at the end of this statement, so the file is complete when
        // libcups opens it.
        std::ofstream(path) << test::writePpd(*m.list, settings, domains);
        ppd = ppdOpenFile(path.c_str());
    }
    ~Setup() {
        if (ppd)
            ppdClose(ppd);
    }

    std::vector<test::SettingField> fields = test::settingFields();
    test::ModelCase m;
    // These point into fields, which must not be resized after the constructor has run.
    std::vector<const test::SettingField*> used;
    std::vector<std::uint16_t> settings, conditions;
    std::map<std::uint16_t, std::set<std::uint32_t>> domains;
    std::vector<KinsokuDevmode> samples;
    ppd_file_t* ppd = nullptr;
};

Setup& setup() {
    // The models and devmodefix lie in the build's bin folder, beside this bench's folder.
    if (!std::getenv("ORVIA_BIN"))
        setenv("ORVIA_BIN", (orvia::testing::binDirectory().parent_path() / "bin").c_str(), 1);
    // Built on the first call, after the environment variable is set, and then shared by both
    // benchmarks outside their timed loops.
    static Setup s;
    return s;
}

void BM_EngineFullEvaluation(benchmark::State& state) {
    auto& s = setup();
    std::size_t i = 0;
    for (auto _ : state) {
        // Evaluate gets a copy because it takes a writable devmode; the shared sample must stay as
        // drawn. The copy is part of the measured time.
        KinsokuDevmode dm = s.samples[i++ % s.samples.size()];
        s.m.list->Evaluate(&dm, 1);
        benchmark::DoNotOptimize(dm);
    }
}
BENCHMARK(BM_EngineFullEvaluation);

void BM_LibcupsMarkConflictsResolve(benchmark::State& state) {
    auto& s = setup();
    if (!s.ppd) {
        state.SkipWithError("libcups could not open the PPD file");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const KinsokuDevmode& dm = s.samples[i++ % s.samples.size()];
        cups_option_t* options = nullptr;
        int n = 0;
        for (const auto* f : s.used)
            n = cupsAddOption(("S" + std::to_string(f->id)).c_str(),
                              test::choice(f->get(dm)).c_str(), n, &options);
        for (auto c : s.conditions)
            n = cupsAddOption(("C" + std::to_string(c)).c_str(),
                              test::choice(s.m.list->ConditionValue(c, dm)).c_str(), n, &options);
        // Marks stay in the PPD object between rounds, so each round starts again from the
        // defaults.
        ppdMarkDefaults(s.ppd);
        cupsMarkOptions(s.ppd, n, options);
        benchmark::DoNotOptimize(ppdConflicts(s.ppd));
        // Resolving may replace the option array and its count, so both go in by address and the
        // release below uses the updated pair.
        benchmark::DoNotOptimize(cupsResolveConflicts(s.ppd, nullptr, nullptr, &n, &options));
        cupsFreeOptions(n, options);
    }
}
BENCHMARK(BM_LibcupsMarkConflictsResolve);

} // namespace

BENCHMARK_MAIN();
