// Get-next requests and table walks against one agent, through the suite's SNMP library (the
// default community, one request at a time, answers matched to their request). Every walk is
// bounded, so an agent that never ends a table cannot keep the caller.
#pragma once

#include "driver/portquery64/portquery.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvia::portquery {

struct Variable {
    std::string oid;
    BYTE type = 0;
    std::vector<BYTE> value;
    long integer() const; // an INTEGER's value; 0 for other types
    // The last sub-identifier of the variable's identifier.
    long lastNumber() const;
};

// One get-next of the identifiers; nothing when the request fails or the answer carries an
// error status or index.
std::optional<std::vector<Variable>> getNext(const Agent& agent,
                                             const std::vector<std::string>& oids);

// The first value below a column (one get-next), when it has the type asked for.
std::optional<Variable> firstBelow(const Agent& agent, const std::string& column, BYTE type);

enum class WalkEnd { Normal, Failed, Stopped };

struct Column {
    std::string oid;
    BYTE type;
};

// Walks the columns row by row from the columns themselves: an answer belongs to the walk while
// each of its variables lies below its column and has the column's type. `row` answers false to
// stop. At most `maxRows` rows are visited; the walk stops there (Stopped).
WalkEnd walk(const Agent& agent, const std::vector<Column>& columns, std::size_t maxRows,
             const std::function<bool(const std::vector<Variable>&)>& row);

// Rows of a table that a query visits at most (a device has a handful).
inline constexpr std::size_t kMaxTableRows = 256;

} // namespace orvia::portquery
