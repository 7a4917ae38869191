// Filling a constraint list from the model: dependencies (item 95), the values and defaults of
// the settings, the rules by condition, the user papers and the installed-option rules; and the
// devmode corrections the installed options call for.
#pragma once

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/kinsoku.h"

#include <memory>

namespace orvia::panel {

void BuildKinsokuDependencies(const SpecBinding* spec, CKinsokuList* list);
void BuildKinsokuValues(const SpecBinding* spec, CKinsokuList* list, bool full);
int BuildKinsokuRules(const SpecBinding* spec, CKinsokuList* list, bool full);
bool RegisterUserPapers(const SpecBinding* spec, CKinsokuList* list, const CUserPaper* papers);

int ApplyOptionsToKinsoku(const FeatureContext& context, CKinsokuList* list);
int ReviseDevmodeByOptions(const FeatureContext& context, KinsokuDevmode* devmode);
int MergeDevmodeByOptions(const FeatureContext& context, KinsokuDevmode* devmode);

// A new list filled as every creator fills it: dependencies, rules, user papers (when given),
// installed-option rules (when options are given).
std::unique_ptr<CKinsokuList> BuildAllKinsoku(const FeatureContext& context,
                                              const CUserPaper* papers,
                                              const KinsokuDevmode* devmode);

} // namespace orvia::panel
