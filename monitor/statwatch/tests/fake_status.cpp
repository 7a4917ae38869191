/*
 * Plays the status service from scripts: the overrides in the API table lead to generated
 * functions, which pass each call by name to the FakeStatus in `current`. That object counts the
 * call, picks the scripted answer for that count and writes its entries into the caller's buffer.
 * It must stay alive as long as calls are made through its API.
 */
#include "fake_status.h"

#include <cstring>

namespace statwatchtest {

FakeStatus* FakeStatus::current = nullptr;

namespace {
// The name becomes the script's key, and size is the distance in bytes between entries of the
// caller's buffer.
#define FAKE_CALL(name, size)                                                                      \
    int fake_##name(STATAPI_DEVICE*, void*, void*, void* out, int capacity, int* count) {          \
        return FakeStatus::current->answer(#name, out, capacity, count, size);                     \
    }
FAKE_CALL(GetDevStatus, 44)
FAKE_CALL(GetMsg, 1028)
FAKE_CALL(GetDevDispMsg, 264)
FAKE_CALL(GetDevToner, 1092)
FAKE_CALL(GetDevTray, 1624)
FAKE_CALL(GetDevSupplies, 812)
FAKE_CALL(GetDevOption1, 268)
FAKE_CALL(GetDevOption2, 268)
FAKE_CALL(GetDevOption3, 268)
FAKE_CALL(GetDevOption4, 268)
#undef FAKE_CALL
} // namespace

// The newest instance takes over the calls of any earlier one.
FakeStatus::FakeStatus() {
    current = this;
    m_api.overrides = {
        {"GetDevStatus", fake_GetDevStatus},   {"GetMsg", fake_GetMsg},
        {"GetDevDispMsg", fake_GetDevDispMsg}, {"GetDevToner", fake_GetDevToner},
        {"GetDevTray", fake_GetDevTray},       {"GetDevSupplies", fake_GetDevSupplies},
        {"GetDevOption1", fake_GetDevOption1}, {"GetDevOption2", fake_GetDevOption2},
        {"GetDevOption3", fake_GetDevOption3}, {"GetDevOption4", fake_GetDevOption4}};
}

// The call count isn't reset: a script set after two calls starts at its third answer, or its last
// if shorter.
void FakeStatus::script(const std::string& call, std::vector<Answer> answers) {
    m_scripts[call] = std::move(answers);
}

int FakeStatus::calls(const std::string& call) const {
    auto it = m_calls.find(call);
    return it == m_calls.end() ? 0 : it->second;
}

int FakeStatus::answer(const std::string& call, void* out, int capacity, int* count,
                       std::size_t entrySize) {
    const int n = m_calls[call]++;
    auto it = m_scripts.find(call);
    if (it == m_scripts.end() || it->second.empty()) {
        *count = 0;
        return 0;
    }
    // With two answers, calls 0, 1, 2 get answers 0, 1, 1.
    const Answer& a = it->second[std::min<std::size_t>(std::size_t(n), it->second.size() - 1)];
    if (out && capacity > 0) {
        std::memset(out, 0, std::size_t(capacity) * entrySize);
    }
    *count = a.count;
    // With count 5 and capacity 2, two entries are filled but 5 is reported, so the caller can see
    // that its buffer is too small.
    for (int i = 0; a.fill && out && i < std::min(a.count, capacity); ++i) {
        a.fill(static_cast<BYTE*>(out) + std::size_t(i) * entrySize, i);
    }
    return a.result;
}

void setStatus(BYTE* entry, int group, int index, int code, int level) {
    auto& s = *reinterpret_cast<STATAPI_STATUS*>(entry);
    s.groupValid = s.indexValid = s.codeValid = s.statusValid = 1;
    s.group = group;
    s.index = index;
    s.code = code;
    s.status = level;
}

} // namespace statwatchtest
