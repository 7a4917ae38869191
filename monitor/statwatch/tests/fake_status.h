// A status service of the tests' own: each call answers from a script of results and counts,
// so that growth, no-answer and empty answers can be played exactly.
#pragma once

#include "monitor/statwatch/result_sets.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace statwatchtest {

struct Answer {
    int result = 0;
    int count = 0;
    // Fills entry i of the written ones (i < min(count, capacity)).
    std::function<void(BYTE* entry, int i)> fill = {};
};

// Scripted answers per call name, consumed in order; the last one repeats.
class FakeStatus {
public:
    FakeStatus();
    void script(const std::string& call, std::vector<Answer> answers);
    int calls(const std::string& call) const;
    const orvia::monitor::statwatch::StatusApi& api() const { return m_api; }
    static FakeStatus* current;

    int answer(const std::string& call, void* out, int capacity, int* count, std::size_t entrySize);

private:
    orvia::monitor::statwatch::StatusApi m_api;
    std::map<std::string, std::vector<Answer>> m_scripts;
    std::map<std::string, int> m_calls;
};

// A status entry with group, index, code and level.
void setStatus(BYTE* entry, int group, int index, int code, int level);

} // namespace statwatchtest
