// The keys of a recordset's rows in the recordset's order, kept as runs of consecutive keys: a
// table read in key order, or rows appended one after the other (a log), take a few runs rather
// than 8 bytes a row, so a recordset that adds a million rows holds no more than one that adds
// ten.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::db {

class KeyList {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() {
        m_runs.clear();
        m_size = 0;
        m_hint = 0;
    }
    void push_back(std::int64_t key) {
        if (!m_runs.empty() &&
            key == m_runs.back().first + std::int64_t(m_size - m_runs.back().at)) {
            ++m_size;
            return;
        }
        m_runs.push_back({key, m_size});
        ++m_size;
    }
    // The key at a position below size().
    std::int64_t operator[](std::size_t pos) const {
        std::size_t i = m_hint;
        // Walks go row by row: the run of the last look-up, or the next one, is the usual answer.
        if (!holds(i, pos) && !holds(++i, pos)) {
            auto after = std::upper_bound(m_runs.begin(), m_runs.end(), pos,
                                          [](std::size_t p, const Run& r) { return p < r.at; });
            i = std::size_t(after - m_runs.begin()) - 1;
        }
        m_hint = i;
        return m_runs[i].first + std::int64_t(pos - m_runs[i].at);
    }

private:
    struct Run {
        std::int64_t first; // the key at position `at`; the keys after it follow one by one
        std::size_t at;
    };
    bool holds(std::size_t run, std::size_t pos) const {
        return run < m_runs.size() && m_runs[run].at <= pos &&
               (run + 1 == m_runs.size() || pos < m_runs[run + 1].at);
    }

    std::vector<Run> m_runs;
    std::size_t m_size{0};
    mutable std::size_t m_hint{0};
};

} // namespace orvia::db
