// The suite's firewall exceptions as an nftables table of its own, "inet orvia": its chain
// "input" (a filter at the input hook that accepts the exceptions' ports) and its chain
// "programs" (no hook: Linux firewalls match no program, so program exceptions are kept there
// by name and open nothing). The host's other tables are read (is a firewall on) and never
// changed. Everything goes through the nft program, arguments as separate words.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvia::fwtool {

class NftTable {
public:
    // The nft program to run (tests may name another); empty: "nft" on PATH or in /usr/sbin.
    explicit NftTable(std::string program = {});

    // nft runs and can read the ruleset (InitFirewall).
    bool available();
    // Some table of the host drops at the input hook unless accepted.
    std::optional<bool> firewallOn();

    // The exception is in the table; nothing when the table cannot be read.
    std::optional<bool> portOpen(int port, const std::string& protocol);
    std::optional<bool> programAllowed(const std::string& name);
    // Adds what is missing; false on failure (a name nft cannot carry is refused).
    bool openPort(int port, const std::string& protocol, const std::string& name);
    bool allowProgram(const std::string& name);
    // Removes the exception when it is there under that name (one of another name fails); the
    // table goes once it holds no exception.
    bool closePort(int port, const std::string& protocol, const std::string& name);
    bool removeProgram(const std::string& name);

private:
    struct Rule {
        std::string chain;
        std::string text; // the rule as nft lists it, without its comment and handle
        std::string comment;
        long handle{0};
    };
    std::optional<std::vector<Rule>> rules();
    bool run(const std::vector<std::string>& args, const std::string& input, std::string* output);
    bool ensureTable();
    bool dropEmptyTable();

    std::string m_program;
};

// A text nft takes as a rule comment: printable, no quote or backslash, at most 127 bytes.
bool acceptableComment(const std::string& text);

} // namespace orvia::fwtool
