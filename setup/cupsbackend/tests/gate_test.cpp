// The backend the CUPS server runs as root, as the server runs it: the job reaches the
// sysroot's program with the owner's rights only, its document on standard input (the owner
// could not open the server's copy); a sysroot of root's that another account could change,
// and a queue that leads nowhere, stop the queue with the reason and run nothing.
#include "platform/testing/test_support.h"

#include <cups/backend.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sysroot's program as a stand-in that writes down who ran it, with what, and what it read.
const char* kProgram = "#!/bin/sh\n"
                       "{ id -u; id -g; id -G; echo \"$HOME|$USER|$ORVIA_SYSROOT|$TMPDIR\";\n"
                       "  echo \"$# $1 $5\"; cat; } > \"$ORVIA_SYSROOT/ran\"\n";

struct Gate {
    int exitCode{-1};
    std::string errors;
};

// Runs the gate with the server's arguments and the queue's device URI; the document is the
// server's copy, readable by root alone.
Gate runGate(const std::string& uri, const fs::path& document, const fs::path& errors) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        setenv("DEVICE_URI", uri.c_str(), 1);
        setenv("TMPDIR", "/var/spool/cups/tmp", 1);
        const std::string gate = (orvia::testing::binDirectory() / "orviacups-backend").string();
        execl(gate.c_str(), "orvia", "7", "someone", "notes", "1", "copies=1", document.c_str(),
              nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(errors)};
}

class BackendGate : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "the server runs the backend as root; this test needs root";
        }
        m_nobody = getpwnam("nobody");
        if (!m_nobody) {
            GTEST_SKIP() << "no account nobody here";
        }
        // Outside the test's private area, which the owner could not enter.
        std::string pattern = (fs::temp_directory_path() / "orvia-gate-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        m_document = m_dir / "d00007-001";
        std::ofstream(m_document) << "%PDF-1.4 the job's document\n";
        fs::permissions(m_document, fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A sysroot with the stand-in program, owned by `uid`.
    fs::path makeSysroot(const fs::path& at, uid_t uid, gid_t gid) {
        fs::create_directories(at / "program");
        std::ofstream(at / "program" / "orviacups") << kProgram;
        fs::permissions(at / "program" / "orviacups",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
        for (const fs::path& p : {at, at / "program", at / "program" / "orviacups"}) {
            EXPECT_EQ(chown(p.c_str(), uid, gid), 0);
        }
        return at;
    }
    static std::string uriOf(const fs::path& sysroot) {
        return "orvia:/Printer?sysroot=" + sysroot.string();
    }

    fs::path m_dir, m_document;
    struct passwd* m_nobody{nullptr};
};

} // namespace

TEST_F(BackendGate, TheJobRunsAsTheSysrootsOwnerWithThatAccountsRightsOnly) {
    const uid_t uid = m_nobody->pw_uid;
    const gid_t gid = m_nobody->pw_gid;
    const std::string home = m_nobody->pw_dir;
    fs::path sysroot = makeSysroot(m_dir / "sysroot", uid, gid);
    Gate g = runGate(uriOf(sysroot), m_document, m_dir / "errors");
    ASSERT_EQ(g.exitCode, 0) << g.errors;
    ASSERT_TRUE(fs::exists(sysroot / "ran")) << g.errors;
    struct stat st {};
    ASSERT_EQ(stat((sysroot / "ran").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);

    // Its own ids and groups, none of root's; its own home and name; the server's temporary
    // folder left behind; the server's arguments without the file, whose bytes come on input.
    gid_t groups[64];
    int count = 64;
    getgrouplist(m_nobody->pw_name, gid, groups, &count);
    std::string expectedGroups;
    for (int i = 0; i < count; ++i) {
        expectedGroups += (i ? " " : "") + std::to_string(groups[i]);
    }
    std::string expected = std::to_string(uid) + "\n" + std::to_string(gid) + "\n" +
                           expectedGroups + "\n" + home + "|" + m_nobody->pw_name + "|" +
                           sysroot.string() + "|\n" + "5 7 copies=1\n" +
                           "%PDF-1.4 the job's document\n";
    EXPECT_EQ(readText(sysroot / "ran"), expected);
}

TEST_F(BackendGate, AQueueThatLeadsWhereOthersCouldStepInStopsAndRunsNothing) {
    // Root's sysroot in a folder every account may write to: another could put its own there.
    fs::path open = m_dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    fs::path underOpen = makeSysroot(open / "sysroot", 0, 0);
    // Root's sysroot whose program folder others may write to.
    fs::path programOpen = makeSysroot(m_dir / "program-open", 0, 0);
    fs::permissions(programOpen / "program", fs::perms::all);

    struct Case {
        const char* name;
        std::string uri;
        fs::path sysroot;
        const char* reason;
    };
    const Case cases[] = {
        {"under a folder open to all", uriOf(underOpen), underOpen, "may be changed by others"},
        {"program folder open to all", uriOf(programOpen), programOpen, "may be changed by others"},
        {"missing sysroot", uriOf(m_dir / "missing"), m_dir / "missing", "is missing"},
        {"not the suite's URI", "ipp://host/printers/x", {}, "does not name a printer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate g = runGate(c.uri, m_document, m_dir / "errors");
        EXPECT_EQ(g.exitCode, CUPS_BACKEND_STOP) << g.errors;
        EXPECT_NE(g.errors.find("ERROR: "), std::string::npos) << g.errors;
        EXPECT_NE(g.errors.find(c.reason), std::string::npos) << g.errors;
        if (!c.sysroot.empty()) {
            EXPECT_FALSE(fs::exists(c.sysroot / "ran"));
        }
    }
}
