// The model INI files (ModelType.ini, AddDrvInfoI.ini): one section per model, MODEL1 upward.
// A loop reads one key of each section in order and stops at the first section without it, or
// after MODEL127 where the loop is bounded.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::setupkit {

inline constexpr int kLastModel = 127;

// "MODEL" and the number.
std::string modelSection(int number);

// The key's value of MODEL1, MODEL2 ... up to the first section that lacks it (an empty value
// counts as lacking), at most `bound` sections (0: no bound).
std::vector<std::string> readModelKey(const std::filesystem::path& ini, const char* key,
                                      int bound = kLastModel);

} // namespace orvia::setupkit
