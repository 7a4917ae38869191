// vfork and exec rather than posix_spawn, so that the child gets a parent-death signal. vfork
// rather than fork: a sanitized test process is large, and fork copies its page tables and then
// takes a copy-on-write fault for every page either side writes until the exec. Every string the
// child needs is prepared before the vfork; the child, which shares our memory until it execs,
// only makes system calls and writes nothing.
#include "platform/testing/child_process.h"

#include "platform/testing/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Starts a program, talks to it over pipes or collects its output in a file, and follows it until
// it is reaped. The constructor prepares paths, arguments and descriptors, then starts the child;
// the parent keeps the pid and its own pipe ends. A positive m_pid means a child not yet reaped,
// and waitExit turns it into a stored m_exit. Pipe output gathers in m_pending, where readLine
// cuts lines for waitFor; with an output file, output and waitForOutput reread that file instead.
// runProgram wraps the whole sequence for callers that want just the exit code and the text.
extern char** environ;

namespace orvia::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string resolveProgram(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    std::filesystem::path built = binDirectory() / program;
    // An empty binDirectory would make the candidate relative to the working directory, so it is
    // ruled out here.
    if (!binDirectory().empty() && std::filesystem::exists(built))
        return built.string();
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    // execve does no PATH search: a bare name is tried in the working directory, and if it is not
    // there the child exits with 127.
    return program;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& changes) {
    // Without a '=' find gives npos and the whole entry is the name, so the change "B" matches the
    // inherited "B=2".
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || name(change) == name(entry);
        if (!replaced)
            result.push_back(entry);
    }
    // Inherited entries with a changed name are already dropped, so a bare name simply stays out.
    // With A=0, B=2, C=3 inherited, the changes "A=1" and "B" give C=3, A=1.
    for (const auto& change : changes)
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    return result;
}

// The pointers borrow the strings' buffers, so the vector must stay alive and unchanged until the
// exec. execve finds the end of the list by the closing null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// waitpid has no time limit, so this polls with WNOHANG every 5 ms. The deadline is tested after
// the poll, so a zero timeout still checks once.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A program killed by SIGKILL (9) reports 137.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args,
                           ChildOptions options) {
    std::string path = resolveProgram(program);
    args.insert(args.begin(), path);
    std::vector<std::string> env = mergedEnvironment(options.environment);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    int input = -1, output = -1;
    if (!options.outputFile.empty()) {
        m_outputFile = options.outputFile;
        output = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    } else {
        // Close-on-exec matters on the parent's ends: a child that inherited the write end of its
        // own input would never see end of file after closeInput.
        if (::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        output = fromChild[1];
        if (!options.inputFile.empty())
            input = ::open(options.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
        else if (::pipe2(toChild, O_CLOEXEC) == 0)
            input = toChild[0];
    }
    // Returning here leaves m_pid at -1 and m_exit empty, so started() is false.
    if (input < 0 || output < 0) {
        for (int fd : {input, output, toChild[1], fromChild[0]})
            if (fd >= 0)
                ::close(fd);
        return;
    }
    const bool errorsToOutput = !options.outputFile.empty();
    // Taken before the vfork: a parent that dies before the child's prctl triggers no death
    // signal, and the child notices only because getppid has changed.
    const pid_t parent = ::getpid();
    // The parent resumes once the child has exec'd or exited. A failed exec therefore still counts
    // as started and shows up as exit code 127.
    m_pid = ::vfork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        if (errorsToOutput)
            ::dup2(output, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input);
    ::close(output);
    // Either end stays -1 when a file took the pipe's place; writeLine, closeInput and readLine
    // all test for that.
    m_in = toChild[1];
    m_out = fromChild[0];
    if (m_pid < 0) {
        m_pid = -1;
        release();
    }
    // Process-wide: writing to a child that has gone then fails with EPIPE, and writeLine returns
    // false instead of the test dying.
    std::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    kill();
    release();
}

// The default member initialisers run first, so the assignment's kill and release find nothing to
// end or close.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        kill();
        release();
        m_pid = std::exchange(other.m_pid, -1);
        m_in = std::exchange(other.m_in, -1);
        m_out = std::exchange(other.m_out, -1);
        m_outputFile = std::move(other.m_outputFile);
        m_pending = std::move(other.m_pending);
        // A moved-from optional keeps its engaged state, which would leave other.started() true;
        // exchange empties it.
        m_exit = std::exchange(other.m_exit, std::nullopt);
        m_transcript = std::move(other.m_transcript);
    }
    return *this;
}

void ChildProcess::release() {
    closeInput();
    if (m_out >= 0) {
        ::close(m_out);
        m_out = -1;
    }
}

bool ChildProcess::writeLine(const std::string& line) {
    std::string text = line + "\n";
    return m_in >= 0 && ::write(m_in, text.data(), text.size()) == ssize_t(text.size());
}

void ChildProcess::closeInput() {
    if (m_in >= 0) {
        ::close(m_in);
        m_in = -1;
    }
}

// Buffered text is searched before the clock is looked at, so a line already in m_pending is
// returned even with a zero timeout. One read may bring several lines; the rest wait there for
// later calls.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::size_t nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            m_transcript.push_back(line);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || m_out < 0)
            return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        int ready = ::poll(&p, 1, int(left.count()));
        // A signal interrupted the poll; the next round works out the remaining time from the same
        // deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        m_pending.append(buffer, std::size_t(n));
    }
}

std::optional<std::string> ChildProcess::waitFor(const std::string& prefix,
                                                 std::chrono::milliseconds timeout) {
    // One deadline covers all the lines read. Lines that don't match are consumed and remain only
    // in the transcript, so a later waitFor cannot find them.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto line = readLine(left);
        if (!line)
            return std::nullopt;
        if (line->rfind(prefix, 0) == 0)
            return line;
    }
}

std::string ChildProcess::output() const {
    std::ifstream in(m_outputFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (output().find(text) != std::string::npos)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
    if (m_pid <= 0)
        return m_exit;
    m_exit = reap(m_pid, timeout);
    // Clearing the pid keeps later kills from hitting a process that has reused the number;
    // further calls return the stored code.
    if (m_exit)
        m_pid = -1;
    return m_exit;
}

// Signals other than SIGKILL leave the child unreaped, so the caller still has to call waitExit.
void ChildProcess::kill(int signal) {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, signal);
    if (signal == SIGKILL)
        waitExit(std::chrono::seconds(5));
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (!waitExit(grace))
        kill(SIGKILL);
}

RunResult runProgram(const std::vector<std::string>& argv, std::vector<std::string> environment,
                     std::chrono::milliseconds timeout) {
    RunResult result;
    if (argv.empty())
        return result;
    const std::filesystem::path dir = makeTempDirectory("run");
    ChildOptions options;
    options.environment = std::move(environment);
    options.outputFile = dir / "output";
    {
        // The inner block destroys the child, killing it if it timed out, before its folder is
        // removed. Output is read first, so a timeout still returns what was written so far.
        ChildProcess child(argv[0], {argv.begin() + 1, argv.end()}, options);
        auto code = child.waitExit(timeout);
        result.exitCode = code ? *code : -1;
        result.output = child.output();
    }
    std::filesystem::remove_all(dir);
    return result;
}

// gdb's error messages land in the same text, so a refused attach is visible there. Without gdb
// only the heading line comes back.
std::string threadBacktraces(pid_t pid) {
    if (pid <= 0)
        return {};
    return "threads of process " + std::to_string(pid) + ":\n" +
           runProgram({"gdb", "-batch", "-p", std::to_string(pid), "-ex", "thread apply all bt"})
               .output;
}

} // namespace orvia::testing
