// Requests through mibwire's simple form; the walk's bounds and its membership test.
#include "driver/portquery64/snmp_walk.h"

#include "status/mibwire/mibwire.h"
#include "status/mibwire/transport.h"

#include <cstring>

namespace orvia::portquery {

long Variable::integer() const {
    // The simple form holds an INTEGER as a 32-bit number in the machine's order.
    if (type != 0x02 || value.size() != 4)
        return 0;
    // Copying into a signed 32-bit variable avoids an unaligned read and keeps negative values
    // negative when they widen to long.
    std::int32_t v;
    std::memcpy(&v, value.data(), 4);
    return v;
}

long Variable::lastNumber() const {
    const auto dot = oid.rfind('.');
    return dot == std::string::npos ? 0 : std::strtol(oid.c_str() + dot + 1, nullptr, 10);
}

std::optional<std::vector<Variable>> getNext(const Agent& agent,
                                             const std::vector<std::string>& oids) {
    std::vector<SNMP_SIMPLE_VAR> vars(oids.size());
    for (std::size_t i = 0; i < oids.size(); ++i) {
        // The comparison includes equality because the terminating zero needs a place too; an
        // identifier that does not fit fails the request before anything is sent.
        if (oids[i].size() >= sizeof vars[i].oid)
            return std::nullopt;
        std::memcpy(vars[i].oid, oids[i].c_str(), oids[i].size() + 1);
    }
    SNMP_SIMPLE_PDU request{};
    request.type = SNMP_PDU_GETNEXT;
    request.count = DWORD(vars.size());
    request.vars = vars.data();
    // The answer structure only points at this storage, so it must outlive the call. It has one
    // slot per identifier asked for, which keeps the answers in the order of the columns.
    std::vector<SNMP_SIMPLE_VAR> answers(oids.size());
    SNMP_SIMPLE_PDU answer{};
    answer.count = DWORD(answers.size());
    answer.vars = answers.data();
    if (mibwire::requestOneSimple(agent.host.c_str(), agent.port, agent.timeoutSeconds, &request,
                                  &answer) != 0 ||
        answer.errorStatus != 0 || answer.errorIndex != 0)
        return std::nullopt;
    std::vector<Variable> out;
    for (const SNMP_SIMPLE_VAR& v : answers) {
        Variable var;
        // Both copies are bounded by the field sizes, so neither an identifier without a
        // terminating zero nor an overlong length reads past the field.
        var.oid.assign(v.oid, strnlen(v.oid, sizeof v.oid));
        var.type = v.type;
        var.value.assign(v.value, v.value + std::min<std::size_t>(v.valueLength, sizeof v.value));
        out.push_back(std::move(var));
    }
    return out;
}

namespace {

// Below the column: the column's identifier and at least one more sub-identifier.
bool below(const std::string& oid, const std::string& column) {
    // The dot check rejects a sibling with the same leading digits: below a column ending in .1,
    // an answer ending in .13.1 matches as text but has 3 where the dot belongs.
    return oid.size() > column.size() + 1 && oid.compare(0, column.size(), column) == 0 &&
           oid[column.size()] == '.';
}

} // namespace

std::optional<Variable> firstBelow(const Agent& agent, const std::string& column, BYTE type) {
    auto answer = getNext(agent, {column});
    if (!answer || answer->empty() || (*answer)[0].type != type || !below((*answer)[0].oid, column))
        return std::nullopt;
    return (*answer)[0];
}

WalkEnd walk(const Agent& agent, const std::vector<Column>& columns, std::size_t maxRows,
             const std::function<bool(const std::vector<Variable>&)>& row) {
    std::vector<std::string> next;
    for (const Column& c : columns)
        next.push_back(c.oid);
    for (std::size_t rows = 0; rows < maxRows; ++rows) {
        auto answer = getNext(agent, next);
        // A failure on a later row also ends as Failed, after earlier rows have reached the
        // callback, so callers must not take their collected rows as complete without checking the
        // result.
        if (!answer)
            return WalkEnd::Failed;
        if (answer->size() != columns.size())
            return WalkEnd::Normal;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Variable& v = (*answer)[i];
            // The first column to run out ends the walk for all, before the callback sees the row.
            // The callback can thus index one value of the expected type per column.
            if (v.type != columns[i].type || !below(v.oid, columns[i].oid))
                return WalkEnd::Normal;
            // An agent that does not move on would hold the walk to its bound for nothing.
            if (v.oid == next[i] && rows > 0)
                return WalkEnd::Normal;
        }
        if (!row(*answer))
            return WalkEnd::Stopped;
        // Each answer's identifiers become the next request, which is how get-next moves on by one
        // row.
        for (std::size_t i = 0; i < columns.size(); ++i)
            next[i] = (*answer)[i].oid;
    }
    return WalkEnd::Stopped;
}

} // namespace orvia::portquery
