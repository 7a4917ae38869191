// The rules of the search settings dialog without its window: adding a range or a single
// address (width, duplicates, the 255-address total), deleting lines, the list line form and
// its reading back, the time-out field, and the searching dialog's expected progress ticks.
#pragma once

#include "launcher/sitecfg/search_types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::launcher::sitecfg {

enum class AddResult { Added, TooWide, SameAddress, TotalTooLarge };

class AddressEntries {
public:
    explicit AddressEntries(const SEARCH_SETTINGS& settings);

    AddResult AddRange(const BYTE start[4], const BYTE end[4]);
    AddResult AddSingle(const BYTE address[4]);
    // Removes the lines at these indices and recounts the total.
    void Delete(std::vector<int> indices);

    const std::vector<ADDRESS_ENTRY>& entries() const { return m_entries; }
    int total() const { return m_total; }
    std::vector<std::string> Lines() const;

private:
    AddResult add(const ADDRESS_ENTRY& candidate, int count);

    std::vector<ADDRESS_ENTRY> m_entries;
    int m_total = 0;
};

// "%3d.%3d.%3d.%3d", with " - " and the end for a range.
std::string EntryLine(const ADDRESS_ENTRY& entry);
ADDRESS_ENTRY EntryFromLine(const std::string& line);
int AddressCount(const ADDRESS_ENTRY& entry);

// The time-out field after a change: the text to show instead, or nothing; `stored` gets a
// value 1..60 to keep at once.
std::optional<std::string> TimeOutFieldChanged(const std::string& text, std::optional<int>& stored);

// 500-ms ticks the search is expected to take.
int ExpectedTicks(const SEARCH_SETTINGS& settings);

} // namespace orvia::launcher::sitecfg
