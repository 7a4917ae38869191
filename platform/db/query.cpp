/*
 * Translates the operator and connector words of a query into enum values and builds LIKE
 * patterns. An unknown word gives an empty optional, which the caller has to tell apart from
 * Connector::None, the result for empty text.
 */
#include "platform/db/query.h"

#include <strings.h>

namespace orvia::db {

std::optional<Op> parseOp(std::string_view t) {
    struct Word {
        const char* text;
        Op op;
    };
    static const Word words[] = {
        {"=", Op::Equal},      {"<>", Op::NotEqual},   {"<", Op::Less},
        {"<=", Op::LessEqual}, {">", Op::Greater},     {">=", Op::GreaterEqual},
        {"*", Op::Contains},   {"_*", Op::BeginsWith}, {"*_", Op::EndsWith}};
    for (const auto& w : words) {
        if (t == w.text)
            return w.op;
    }
    return std::nullopt;
}

std::optional<Connector> parseConnector(std::string_view t) {
    if (t.empty())
        return Connector::None;
    // The length is tested first: strncasecmp alone would accept "ANDY", and a string_view need
    // not end in a null.
    if (t.size() == 3 && strncasecmp(t.data(), "AND", 3) == 0)
        return Connector::And;
    if (t.size() == 2 && strncasecmp(t.data(), "OR", 2) == 0)
        return Connector::Or;
    return std::nullopt;
}

// Contains with the value "5%" gives "%5\%%". The pattern works only where the LIKE names the
// backslash as its escape character.
std::string likePattern(Op op, std::string_view value) {
    std::string p;
    if (op == Op::Contains || op == Op::EndsWith)
        p += '%';
    for (char c : value) {
        if (c == '\\' || c == '%' || c == '_')
            p += '\\';
        p += c;
    }
    if (op == Op::Contains || op == Op::BeginsWith)
        p += '%';
    return p;
}

} // namespace orvia::db
