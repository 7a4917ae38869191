// The nft program run with pipes: a script on its standard input, its listing read back.
#include "setup/fwtool/nft_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Keeps the exceptions in an nftables table by starting the nft program for each query and change.
// run is the single path to nft; rules parses its listing, and the public methods decide from that
// list what to add or delete. No state is cached between calls, so each answer reflects the table
// at that moment. Adding goes through ensureTable first, and removing ends in dropEmptyTable, so
// the table exists only while it is needed.
extern char** environ;

namespace orvia::fwtool {

namespace {

// The scripts fed to "nft -f -" spell this name out, so a change here has to be made there too.
constexpr const char* kTable = "orvia";
// Limits each wait for output, not the whole run: every chunk that arrives starts the ten seconds
// again.
constexpr int kTimeoutMs = 10000;

// Searches PATH first, then the two system directories that an ordinary user's PATH often lacks.
// An empty result makes every later run fail, so available() is false.
std::string findNft() {
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            // An empty PATH element would mean the current directory; it is skipped.
            if (!dir.empty() && access((dir + "/nft").c_str(), X_OK) == 0) {
                return dir + "/nft";
            }
        }
    }
    for (const char* dir : {"/usr/sbin", "/sbin"}) {
        std::string p = std::string(dir) + "/nft";
        if (access(p.c_str(), X_OK) == 0) {
            return p;
        }
    }
    return {};
}

// The text must match nft's own listing character for character, for example "tcp dport 9100
// accept", since portOpen and closePort compare it with what rules() read back.
std::string ruleFor(int port, const std::string& protocol) {
    return protocol + " dport " + std::to_string(port) + " accept";
}

} // namespace

// The name is placed between quotes in an nft script, where a quote would end it early and a line
// break would end the command.
bool acceptableComment(const std::string& text) {
    if (text.empty() || text.size() > 127) {
        return false;
    }
    // As unsigned values the bytes of UTF-8 letters are 0x80 or more and pass; as signed ones they
    // would fall below 0x20.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

NftTable::NftTable(std::string program) : m_program(program.empty() ? findNft() : program) {}

// Starts nft without a shell, writes input to it, collects its output and waits for it. True means
// exit code 0 only. Once nft was started, output is filled on failure too, which rules() relies
// on.
bool NftTable::run(const std::vector<std::string>& args, const std::string& input,
                   std::string* output) {
    if (m_program.empty()) {
        return false;
    }
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting in[1]; holding that end itself, nft would
    // never see the end of its input. The descriptors made by dup2 do not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Errors share the pipe with the listing so that rules() can recognise the message for a
    // missing table.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv{const_cast<char*>(m_program.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies. If out[1] stayed open here, the read loop would never reach
    // the end of the output.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    // If nft exits before it has read everything, write then fails instead of ending this process.
    // The setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += std::size_t(n);
    }
    // Closing the pipe is the end of the script for "nft -f -".
    close(in[1]);
    std::string text;
    char buffer[4096];
    while (true) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) <= 0) {
            kill(pid, SIGKILL); // nft that does not answer is given up
            break;
        }
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, std::size_t(n));
        // Output beyond 4 MiB is given up in the same way as a timeout.
        if (text.size() > (4u << 20)) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out[0]);
    int status = 0;
    // The child is reaped on every path, and a wait broken by a signal is repeated. A killed nft
    // did not exit normally, so the result below is false.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output) {
        *output = text;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool NftTable::available() {
    return run({"list", "tables"}, "", nullptr);
}

// Works because nft prints a chain's hook and policy on one line. The suite's own input chain has
// policy accept and so does not count as a firewall.
std::optional<bool> NftTable::firewallOn() {
    std::string listing;
    if (!run({"list", "ruleset"}, "", &listing)) {
        return std::nullopt;
    }
    std::stringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("hook input") != std::string::npos &&
            line.find("policy drop") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<NftTable::Rule>> NftTable::rules() {
    std::string listing;
    // -a makes nft print the handles, which are needed to delete a single rule.
    if (!run({"-a", "list", "table", "inet", kTable}, "", &listing)) {
        // No table yet is an empty one; nft failing otherwise is an error.
        if (listing.find("No such file or directory") != std::string::npos) {
            return std::vector<Rule>{};
        }
        return std::nullopt;
    }
    std::vector<Rule> list;
    std::stringstream lines(listing);
    std::string line, chain;
    while (std::getline(lines, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continue;
        }
        line = line.substr(start);
        if (line.rfind("chain ", 0) == 0) {
            // From "chain input {" the space is found at 11, so 11 - 6 = 5 characters are taken:
            // "input".
            chain = line.substr(6, line.find(' ', 6) - 6);
            continue;
        }
        std::size_t handle = line.find(" # handle ");
        // The table's own line also carries a handle, but comes before any chain; the "type" line
        // describes the chain and is no rule.
        if (chain.empty() || handle == std::string::npos || line.rfind("type ", 0) == 0) {
            continue;
        }
        Rule r;
        r.chain = chain;
        // " # handle " is 10 characters long, as is the comment opening below. The line: tcp dport
        // 9100 accept comment "Orv" # handle 4, gives the text "tcp dport 9100 accept", the
        // comment Orv and the handle 4.
        r.handle = std::atol(line.c_str() + handle + 10);
        std::string body = line.substr(0, handle);
        std::size_t comment = body.find(" comment \"");
        if (comment != std::string::npos) {
            r.comment = body.substr(comment + 10);
            if (!r.comment.empty() && r.comment.back() == '"') {
                r.comment.pop_back();
            }
            body.resize(comment);
        }
        r.text = body;
        list.push_back(std::move(r));
    }
    return list;
}

// nft's "add" accepts a table or chain that already exists, so this can be called before each new
// rule.
bool NftTable::ensureTable() {
    return run({"-f", "-"},
               "add table inet orvia\n"
               "add chain inet orvia input { type filter hook input priority filter; policy "
               "accept; }\n"
               "add chain inet orvia programs\n",
               nullptr);
}

bool NftTable::dropEmptyTable() {
    auto list = rules();
    if (!list) {
        return false;
    }
    // An empty list means either no table or a table without rules; the second listing tells them
    // apart. Any rule left in the table, also one of another owner, keeps it.
    if (list->empty()) {
        std::string listing;
        if (run({"list", "table", "inet", kTable}, "", &listing)) {
            return run({"delete", "table", "inet", kTable}, "", nullptr);
        }
    }
    return true;
}

std::optional<bool> NftTable::portOpen(int port, const std::string& protocol) {
    auto list = rules();
    if (!list) {
        return std::nullopt;
    }
    for (const auto& r : *list) {
        if (r.chain == "input" && r.text == ruleFor(port, protocol)) {
            return true;
        }
    }
    return false;
}

std::optional<bool> NftTable::programAllowed(const std::string& name) {
    auto list = rules();
    if (!list) {
        return std::nullopt;
    }
    for (const auto& r : *list) {
        // Only the name is compared: the listed rule text contains the counter's packet and byte
        // numbers.
        if (r.chain == "programs" && r.comment == name) {
            return true;
        }
    }
    return false;
}

bool NftTable::openPort(int port, const std::string& protocol, const std::string& name) {
    if (port < 1 || port > 65535 || (protocol != "tcp" && protocol != "udp") ||
        !acceptableComment(name)) {
        return false;
    }
    auto open = portOpen(port, protocol);
    if (!open) {
        return false;
    }
    // An open port counts as done whatever name its rule carries, so no second rule is added.
    if (*open) {
        return true;
    }
    return ensureTable() && run({"-f", "-"},
                                "add rule inet orvia input " + ruleFor(port, protocol) +
                                    " comment \"" + name + "\"\n",
                                nullptr);
}

bool NftTable::allowProgram(const std::string& name) {
    if (!acceptableComment(name)) {
        return false;
    }
    auto allowed = programAllowed(name);
    if (!allowed) {
        return false;
    }
    if (*allowed) {
        return true;
    }
    // The counter neither accepts nor drops anything; the rule is there to carry the name.
    return ensureTable() &&
           run({"-f", "-"}, "add rule inet orvia programs counter comment \"" + name + "\"\n",
               nullptr);
}

bool NftTable::closePort(int port, const std::string& protocol, const std::string& name) {
    auto list = rules();
    if (!list) {
        return false;
    }
    // The loop runs on after a match, so repeated rules go as well. Deleting one leaves the
    // handles of the others valid. No match at all is a success.
    for (const auto& r : *list) {
        if (r.chain == "input" && r.text == ruleFor(port, protocol)) {
            if (r.comment != name) {
                return false; // someone else's exception of that port stays
            }
            if (!run(
                    {"delete", "rule", "inet", kTable, "input", "handle", std::to_string(r.handle)},
                    "", nullptr)) {
                return false;
            }
        }
    }
    return dropEmptyTable();
}

bool NftTable::removeProgram(const std::string& name) {
    auto list = rules();
    if (!list) {
        return false;
    }
    for (const auto& r : *list) {
        if (r.chain == "programs" && r.comment == name &&
            !run({"delete", "rule", "inet", kTable, "programs", "handle", std::to_string(r.handle)},
                 "", nullptr)) {
            return false;
        }
    }
    return dropEmptyTable();
}

} // namespace orvia::fwtool
