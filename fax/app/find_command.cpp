/*
 * Takes a find command from the folder shown to a search. Run maps the folder to its log group (0
 * sent, 1 received, 2 outbox), lets the dialog edit a copy of that group's stored conditions and,
 * after the find button, passes them through BuildFindRequest to LogSearch. The two tables below
 * are indexed by that same group, so their order must match LogSlotOf and m_stored.
 */
#include "fax/app/find_command.h"

#include "fax/app/log_list_model.h"
#include "fax/app/result_texts.h"
#include "fax/engine/engine_strings.h"

#include <cstring>

namespace orvia::faxapp {
namespace {

constexpr int kResultFolders[] = {kFolderFoundSent, kFolderFoundReceived, kFolderFoundOutbox};
// Received is group 1 but count 2, and outbox is group 2 but count 1, so a group must pass through
// this table before it reaches SetFoundCount.
constexpr int kFoundCountIndex[] = {0, 2,
                                    1}; // the connection's found counts: sent, outbox, received

} // namespace

std::vector<FindColumn> FindColumnsOf(int folder, const TextLoader& texts) {
    std::vector<FindColumn> columns;
    for (const LOGVIEWCOLUMN& c : ColumnsOf(folder))
        columns.push_back({ColumnTitle(texts(c.header)), orvia::faxengine::EngineString(c.dbColumn),
                           int(c.kind)});
    return columns;
}

std::vector<FindChoice> FindChoicesOf(int folder, const TextLoader& texts) {
    std::vector<FindChoice> choices;
    const int group = LogSlotOf(folder);
    // The outbox offers two fixed choices, codes 0 and 2; the other logs take theirs from
    // GetResultChoices.
    if (group == 2) {
        choices.push_back({texts(8203), 0});
        choices.push_back({texts(8205), 2});
        return choices;
    }
    if (group < 0)
        return choices;
    const int kind = group == 0 ? 1 : 2;
    std::vector<RESULTCHOICE> entries(std::size_t(GetResultChoiceCount(kind)));
    GetResultChoices(texts, entries.data(), kind);
    for (const RESULTCHOICE& e : entries)
        choices.push_back({std::string(e.text, strnlen(e.text, sizeof e.text)), e.code});
    return choices;
}

FindCommand::FindCommand(LogSearch& search, LogViewConnection& connection, TextLoader texts,
                         FindCommandHooks hooks)
    : m_search(search), m_connection(connection), m_texts(std::move(texts)),
      m_hooks(std::move(hooks)) {}

const FindConditionSet& FindCommand::Stored(int folder) const {
    const int group = LogSlotOf(folder);
    return m_stored[std::size_t(group < 0 ? 0 : group)];
}

int FindCommand::Run(int shownFolder) {
    const int group = LogSlotOf(shownFolder);
    if (group < 0 || !m_hooks.runDialog)
        return 0;
    if (m_current && LogSlotOf(m_lastFindFolder) != group)
        m_current.reset();
    m_current = m_stored[std::size_t(group)];
    m_lastFindFolder = shownFolder;
    const std::vector<FindColumn> columns = FindColumnsOf(shownFolder, m_texts);
    // The dialog works on this copy, so a cancel leaves the stored set as it was.
    FindConditionSet edited = *m_current;
    if (m_hooks.runDialog(columns, FindChoicesOf(shownFolder, m_texts), edited) != kFindButton)
        return 0;
    m_current = edited;
    m_stored[std::size_t(group)] = edited;
    const int resultFolder = kResultFolders[group];
    // For a result folder MainFolderOf gives the log's folder instead, so the test fails and the
    // earlier hits stay to be narrowed.
    if (MainFolderOf(shownFolder) == shownFolder) {
        // A search from the log itself starts afresh.
        SHORT error = 0;
        m_connection.Database().DeleteAllOnce(m_connection.WorkSlot(group), &error);
        m_connection.SetFoundCount(kFoundCountIndex[group], 0);
    }
    if (m_hooks.showResultFolder)
        m_hooks.showResultFolder(resultFolder);
    return m_search.Find(BuildFindRequest(resultFolder, columns, edited.rows));
}

} // namespace orvia::faxapp
