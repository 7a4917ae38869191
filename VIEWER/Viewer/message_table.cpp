// The Viewer's message table, in its own records, and its lookup.
#include "VIEWER/Viewer/message_table.h"

#include "common/MessageTable.h"

const MSGENTRY* FindMessageEntry(std::span<const MSGCATEGORY> table, int category, int code,
                                 int subcode) {
    const auto found = orvia::common::LookUpMessage(table, category, code, subcode);
    // The index counts within the category's own entries; a lookup without a category gives null.
    return found.category ? &found.category->pEntries[found.index] : nullptr;
}

namespace orvia::viewer {

std::span<const MSGCATEGORY> ViewerMessageTable() {
    using orvia::common::MessageCategoryRows, orvia::common::MessageRow;
    // Built on the first call and never deleted, so the span and the entry pointers taken from it
    // stay valid until the program ends.
    static const auto* table = new common::MessageRecords<MSGENTRY, MSGCATEGORY>(
        [](const MessageRow& r) {
            // The values are positional and must follow the field order of MSGENTRY; the subcode
            // is 0 in every record.
            return MSGENTRY{std::uint32_t(r.stringId),
                            r.code,
                            0,
                            std::uint32_t(r.icon),
                            std::uint32_t(r.buttons),
                            std::uint32_t(r.defaultButton),
                            {0, 0}};
        },
        [](const MessageCategoryRows& c, const MSGENTRY* entries, int count) {
            return MSGCATEGORY{c.category, entries, count};
        });
    return table->categories();
}

} // namespace orvia::viewer
