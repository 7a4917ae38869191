// The command lines and device URIs both backend programs take a job from, and what they answer
// to the others (the server reads the exit code: a failed job, or a stopped queue).
#include "setup/cupsbackend/backend_start.h"

#include <cups/backend.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using orvia::cupsbackend::jobQueue;

namespace {

// What recordingUsage saw. The count is reset for each case but g_usageAsked is not, so it is
// compared only in cases that expect a call.
int g_usageCalls = 0;
bool g_usageAsked = false;

// The 2 for an unasked usage differs from CUPS_BACKEND_FAILED, which is 1, so the cases can tell
// whether the exit code is usage's own (--version) or jobQueue's (a wrong number of arguments).
int recordingUsage(bool asked) {
    ++g_usageCalls;
    g_usageAsked = asked;
    return asked ? 0 : 2;
}

} // namespace

TEST(BackendStart, JobArgumentsAndDeviceUri) {
    struct Case {
        std::vector<std::string> args; // after the program's name
        const char* uri;               // DEVICE_URI, unset when null
        bool job;
        int exitCode;
        int usageCalls;
    };
    const char* suite = "orvia:/Desk?sysroot=/home/u/.local/share/orvia";
    // Five or six arguments make a job; four or seven fail it and show the usage. With a right
    // count but a foreign or unset URI the queue is stopped and the usage stays silent.
    const Case cases[] = {
        {{"7", "u", "title", "1", ""}, suite, true, 0, 0},
        {{"7", "u", "title", "1", "", "/var/spool/cups/d00007-001"}, suite, true, 0, 0},
        {{"--help"}, suite, false, 0, 1},
        {{"--version"}, suite, false, 2, 1},
        {{"7", "u", "title", "1"}, suite, false, CUPS_BACKEND_FAILED, 1},
        {{"7", "u", "title", "1", "", "file", "extra"}, suite, false, CUPS_BACKEND_FAILED, 1},
        {{"7", "u", "title", "1", ""}, "ipp://host/printers/Desk", false, CUPS_BACKEND_STOP, 0},
        {{"7", "u", "title", "1", ""}, nullptr, false, CUPS_BACKEND_STOP, 0},
    };
    const char* before = std::getenv("DEVICE_URI");
    // Copied because the loop's setenv and unsetenv calls can invalidate the pointer from getenv;
    // afterwards `before` serves only as a null check.
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& a : c.args)
            trace += "[" + a + "] ";
        SCOPED_TRACE(trace + (c.uri ? c.uri : "(no DEVICE_URI)"));
        if (c.uri)
            setenv("DEVICE_URI", c.uri, 1);
        else
            unsetenv("DEVICE_URI");
        std::vector<std::string> texts = {"orviacups"};
        texts.insert(texts.end(), c.args.begin(), c.args.end());
        // Holds pointers into the strings of texts, so texts must be complete first: growing it
        // later could move them.
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        // Ends argv as main's does; the count passed on is that of texts, which leaves this entry
        // out.
        argv.push_back(nullptr);
        g_usageCalls = 0;
        // No case expects -1, so a refusal that forgets to set the code is noticed.
        int exitCode = -1;
        auto queue = jobQueue(int(texts.size()), argv.data(), &recordingUsage, exitCode);
        EXPECT_EQ(bool(queue), c.job);
        if (queue) {
            EXPECT_EQ(queue->printer, "Desk");
        } else {
            EXPECT_EQ(exitCode, c.exitCode);
        }
        EXPECT_EQ(g_usageCalls, c.usageCalls);
        if (c.usageCalls)
            EXPECT_EQ(g_usageAsked, c.args[0] == "--help");
    }
    if (before)
        setenv("DEVICE_URI", saved.c_str(), 1);
    else
        unsetenv("DEVICE_URI");
}
