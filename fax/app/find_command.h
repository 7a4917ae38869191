// The find command of the main frame: one stored set of conditions per log (sent, received,
// outbox) offered again in the find dialog, a fresh search from a log folder or a narrowing
// from its result folder, and the result folder shown in the tree.
#pragma once

#include "fax/app/find_conditions.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvia::faxapp {

inline constexpr int kFindButton = 9020;

struct FindChoice {
    std::string text;
    int code{0};
};

// What the find dialog edits: the rows and how many of them are in use (0 before the first).
struct FindConditionSet {
    std::array<FindRow, 3> rows;
    int activeRows{0};
};

// The dialog's lists for a folder's log: its columns and the choices of its choice column.
std::vector<FindColumn> FindColumnsOf(int folder, const TextLoader& texts);
std::vector<FindChoice> FindChoicesOf(int folder, const TextLoader& texts);

struct FindCommandHooks {
    // Runs the find dialog on a copy of the stored set: kFindButton after a valid search.
    std::function<int(const std::vector<FindColumn>&, const std::vector<FindChoice>&,
                      FindConditionSet&)>
        runDialog;
    // The tree selects the result folder, adding it first when it has none.
    std::function<void(int resultFolder)> showResultFolder;
};

class FindCommand {
public:
    FindCommand(LogSearch& search, LogViewConnection& connection, TextLoader texts,
                FindCommandHooks hooks);

    // Command 7005 in the folder shown: 1 after a search, 0 when nothing was searched.
    int Run(int shownFolder);
    // The stored set of a folder's log.
    const FindConditionSet& Stored(int folder) const;

private:
    LogSearch& m_search;
    LogViewConnection& m_connection;
    TextLoader m_texts;
    FindCommandHooks m_hooks;
    std::array<FindConditionSet, 3> m_stored; // sent, received, outbox
    std::optional<FindConditionSet> m_current;
    int m_lastFindFolder{0};
};

} // namespace orvia::faxapp
