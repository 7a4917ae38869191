// One run of fwtool: its files, groups, firewall, presence, rights, the check of the exceptions,
// the user's choice (or the quiet default) and the action; the result is the exit code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::fwtool {

enum Result {
    kAdded = 1,
    kAddFailed = 2,
    kRemoved = 3,
    kRemoveFailed = 4,
    kNotAdministrator = 5,
    kNoFirewall = 10,
    kFirewallOff = 11,
    kNothingInstalled = 12,
    kCancelledAllInPlace = 13,
    kCancelledSomeMissing = 14,
    kGeneralError = 99,
};

struct Options {
    bool quiet{false};
    bool add{false};
    bool remove{false};
    bool requireOn{false};
    std::string setupFile;
};

// An argument of "-" or "/" and letters is a set of option letters; any other names the setup
// file (the last wins), so an absolute path is a file.
Options parseOptions(const std::vector<std::string>& args);

struct Environment {
    std::filesystem::path folder; // the program's
    std::string nftProgram;       // empty: nft
    bool administrator{false};
};

int runFwtool(const Options& options, const Environment& environment);

} // namespace orvia::fwtool
