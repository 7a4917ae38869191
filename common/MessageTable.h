// The message table the Viewer and the scan library share: a caller names a category and a
// code, the table gives the string id of the text (in the program's language module) and the
// message box's type. Each keeps its own record of an entry, filled from these rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvia::common {

// Message box type flags of the entries.
inline constexpr std::int32_t kMessageQuestion = 0x20, kMessageInformation = 0x40;
inline constexpr std::int32_t kMessageOk = 0, kMessageOkCancel = 1, kMessageYesNo = 4,
                              kMessageRetryCancel = 5;
inline constexpr std::int32_t kMessageSecondDefault = 0x100;

struct MessageRow {
    std::int32_t stringId;
    std::int32_t code; // the subcode is 0 in every row
    std::int32_t icon;
    std::int32_t buttons;
    std::int32_t defaultButton;
};

struct MessageCategoryRows {
    std::int32_t category;
    std::span<const MessageRow> rows; // the last one (code 0) stands for any other code
    const char* description;
};

// Categories 1, 2, 4, 5 and 9, then the catch-all category 0 with its single row.
std::span<const MessageCategoryRows> SharedMessageRows();

// A program's own records of the shared rows: `makeEntry` turns a row into its entry,
// `makeCategory` a category's rows with its entries and their count into its category record.
template <class Entry, class Category> class MessageRecords {
public:
    template <class MakeEntry, class MakeCategory>
    MessageRecords(MakeEntry makeEntry, MakeCategory makeCategory) {
        const std::span<const MessageCategoryRows> rows = SharedMessageRows();
        for (std::size_t i = 0; i < m_categories.size() && i < rows.size(); ++i) {
            for (const MessageRow& row : rows[i].rows)
                m_entries[i].push_back(makeEntry(row));
            m_categories[i] = makeCategory(rows[i], m_entries[i].data(), int(m_entries[i].size()));
        }
    }
    std::span<const Category> categories() const { return m_categories; }

private:
    std::array<std::vector<Entry>, 6> m_entries;
    std::array<Category, 6> m_categories{};
};

// The lookup of both tables, on either's records (fields nCategory, pEntries, nCount; entries
// nCode, nSubCode): the first of the first five categories with the number, else the sixth; in
// it the index of the first entry with both codes, else of its last entry. Null when the table
// has fewer than six categories or the chosen one has no entries.
template <class Category> struct MessageLookup {
    const Category* category;
    int index;
};
template <class Category>
MessageLookup<Category> LookUpMessage(std::span<const Category> table, int category, int code,
                                      int subcode) {
    if (table.size() < 6)
        return {nullptr, -1};
    const Category* chosen = &table[5];
    for (std::size_t i = 0; i < 5; ++i) {
        if (table[i].nCategory == category) {
            chosen = &table[i];
            break;
        }
    }
    if (chosen->nCount <= 0 || chosen->pEntries == nullptr)
        return {nullptr, -1};
    for (int i = 0; i < chosen->nCount; ++i) {
        if (chosen->pEntries[i].nCode == code && chosen->pEntries[i].nSubCode == subcode)
            return {chosen, i};
    }
    return {chosen, chosen->nCount - 1};
}

} // namespace orvia::common
