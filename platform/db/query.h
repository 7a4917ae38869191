// A row query as data: the table, conditions and order. Values are always bound, never
// spliced into the statement, and column names must be columns of the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/ole_variant.h"

namespace orvia::db {

enum class Op {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Contains,
    BeginsWith,
    EndsWith
};
enum class Connector { None, And, Or };

struct Condition {
    std::string column;
    Op op{Op::Equal};
    COleVariant value; // text is converted to the column's type
    Connector next{Connector::None};
};

// Rows of the query's table kept when they have a partner in a second table (the columns
// compare equal) whose filter column holds a value. The rows are the first table's alone.
struct Join {
    std::string table;
    std::string column;      // of the query's table
    std::string otherColumn; // of the joined table
    std::string filterColumn;
    std::int64_t filterValue{0};
};

struct Query {
    std::string table;
    std::vector<Condition> where;
    std::string sortColumn; // empty: the counter column's order
    bool ascending{true};
    std::optional<Join> join; // conditions and order stay on the query's table
};

// The operator and connector words of a search form; anything else is refused.
// "*" contains, "_*" begins with, "*_" ends with.
std::optional<Op> parseOp(std::string_view text);
std::optional<Connector> parseConnector(std::string_view text);

// The text of a LIKE pattern with \ % _ taken literally (ESCAPE '\').
std::string likePattern(Op op, std::string_view value);

} // namespace orvia::db
