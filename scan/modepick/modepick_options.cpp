/*
 * Walks the command line once with a single index. The loop looks for a hyphen and compares the
 * name behind it; readValue then moves the same index past the value, so the scan resumes behind
 * it. No input is reported as an error: an absent value simply yields an empty string.
 */
#include "scan/modepick/modepick_options.h"

namespace orvia::modepick {
namespace {

constexpr std::size_t kMaxValue = 259;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The value at `i` (quoted or up to the next blank); none when it starts a switch.
std::string readValue(const std::string& line, std::size_t& i) {
    std::string value;
    if (i >= line.size() || line[i] == '-')
        return value;
    if (line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"')
            value += line[i++];
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && !isBlank(line[i]))
            value += line[i++];
    }
    // The cut comes after the whole value has been consumed, so the excess is not scanned again
    // for switches.
    if (value.size() > kMaxValue)
        value.resize(kMaxValue);
    return value;
}

} // namespace

ModepickOptions ParseModepickCommandLine(const std::string& line) {
    ModepickOptions o;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '-') {
            ++i;
            continue;
        }
        ++i;
        // Must be tested before the bare M, which would read -MODEL as M with the value "ODEL".
        if (line.compare(i, 5, "MODEL") == 0) {
            i += 5 + 1; // the separator after the name
            o.model = readValue(line, i);
            o.modelGiven = true;
        } else if (line.compare(i, 4, "LANG") == 0) {
            i += 4 + 1;
            o.language = readValue(line, i);
        } else if (i < line.size() && line[i] == 'M') {
            ++i;
            while (i < line.size() && isBlank(line[i]))
                ++i;
            if (readValue(line, i) == "INST_ONLY")
                o.installOnly = true;
        } else {
            while (i < line.size() && !isBlank(line[i]))
                ++i;
        }
    }
    return o;
}

} // namespace orvia::modepick
