// MAPISendMail through a recording sendmail and a recording xdg-email; the messages are read back
// with Python's email module.
#include "platform/mail/mapi.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/testing/file_bytes.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using orvia::testing::runTool;

namespace {

// A file that does not exist reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeScript(const fs::path& file, const std::string& text) {
    // The temporary stream closes at the end of this statement; a script still open for writing
    // could not be executed.
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

// Sets the registry value that MAPISendMail reads on each call, or deletes it for an empty
// program. The value outlasts the test, so each test sets its own before sending. A failed ASSERT
// leaves only this helper, not the calling test.
void setSendmail(const std::string& program) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Mail", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (program.empty())
        RegDeleteValue(key, "Sendmail");
    else
        RegSetValueEx(key, "Sendmail", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                      static_cast<DWORD>(program.size() + 1));
    RegCloseKey(key);
}

// Loads the library by its Windows name, as a client program would, and keeps it loaded for the
// whole run. Null means that loading failed, which SetUp turns into a test failure.
LPMAPISENDMAIL sendMail() {
    static HMODULE module = LoadLibrary("MAPI32.DLL");
    return module ? orvia::base::procAs<LPMAPISENDMAIL>(module, "MAPISendMail") : nullptr;
}

// Prints each header that matters, then per attachment: name, content type, size, sha256.
constexpr const char* Reader = R"(import email, email.policy, hashlib, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for h in ('To', 'Cc', 'Bcc', 'Subject'):
    if m[h] is not None: print(h + ':', m[h])
print('text:', m.get_body(('plain',)).get_content().strip())
for part in m.iter_attachments():
    data = part.get_payload(decode=True)
    print('file:', part.get_filename(), part.get_content_type(), len(data), hashlib.sha256(data).hexdigest())
)";

// Hashes with an outside tool, so the expected value doesn't depend on the code under test. The
// first 64 characters are the hex digest; the file name follows it. sum.txt is overwritten on each
// call.
std::string sha256(const fs::path& file, const fs::path& dir) {
    fs::path out = dir / "sum.txt";
    EXPECT_EQ(runTool({"sha256sum", file.string()}, {{}, out, {}}), 0);
    return readText(out).substr(0, 64);
}

// Gives each test its own directory with a recording sendmail, which writes its arguments to
// args.txt and its standard input to message.eml. Neither file exists until that script has run.
class SendMail : public ::testing::Test {
protected:
    void SetUp() override {
        dir = orvia::testing::makeTempDirectory("mail");
        ASSERT_NE(sendMail(), nullptr);
        writeScript(dir / "sendmail", "#!/bin/sh\necho \"$@\" > '" + (dir / "args.txt").string() +
                                          "'\ncat > '" + (dir / "message.eml").string() + "'\n");
    }
    fs::path makeFile(const std::string& name, std::size_t size) {
        // Seeded with the size, so the bytes are the same on each run, and two files of one size
        // have equal contents.
        std::mt19937 random(static_cast<unsigned>(size));
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        orvia::testing::writeBytes(dir / name, bytes);
        return dir / name;
    }
    fs::path dir;
};

// Sends four attachments through the recording sendmail and compares what Python's parser reads
// back with the files on disk, so coding, names and types are checked by an independent reader.
TEST_F(SendMail, SendmailGetsMimeMessageWhoseAttachmentsEqualTheFilesUnderTheirNames) {
    setSendmail((dir / "sendmail").string());
    struct File {
        std::string onDisk;
        const char* shownName; // nullptr: the name of the file
        std::size_t size;
        // The sizes reach the edges of the base64 code. 57 * 1024 + 5 fills one chunk and leaves 5
        // bytes, which end in one '='; 1 byte ends in "=="; 0 bytes give no lines; 3000 divides by
        // 3 and needs no padding, with a last line of 48 characters. The names cover the plain
        // form, UTF-8, quotes with a semicolon, and an empty name that falls back to the file's
        // own.
        std::string expectName, expectType;
    } files[] = {
        {"scan_001.pdf", nullptr, 57 * 1024 + 5, "scan_001.pdf", "application/pdf"},
        {"page.tif", "Überweisung März 1.tif", 1, "Überweisung März 1.tif", "image/tiff"},
        {"q.jpg", "say \"hi\"; now.jpg", 0, "say \"hi\"; now.jpg", "image/jpeg"},
        {"x.bin", "", 3000, "x.bin", "application/octet-stream"},
    };
    std::vector<MapiFileDesc> descs;
    std::string expected;
    for (auto& f : files) {
        fs::path p = makeFile(f.onDisk, f.size);
        // p ends with this turn of the loop, so the path pointer stored here is only provisional
        // and is replaced from keep before the call.
        descs.push_back({0, 0, 0xFFFFFFFFu, const_cast<char*>(p.c_str()),
                         const_cast<char*>(f.shownName), nullptr});
        expected += "file: " + f.expectName + " " + f.expectType + " " + std::to_string(f.size) +
                    " " + sha256(p, dir) + "\n";
    }
    // Kept alive: descs point into the paths.
    std::vector<fs::path> keep;
    for (auto& f : files)
        keep.push_back(dir / f.onDisk);
    // Done in a second loop, once keep has stopped growing: growth moves the paths and could leave
    // earlier pointers dangling.
    for (std::size_t i = 0; i < descs.size(); ++i)
        descs[i].lpszPathName = const_cast<char*>(keep[i].c_str());

    // One recipient has a name and the "SMTP:" prefix, the other neither, so both forms of mailbox
    // are used.
    MapiRecipDesc recips[] = {
        {0, MAPI_TO, const_cast<char*>("Ann Example"), const_cast<char*>("SMTP:ann@example.org"), 0,
         nullptr},
        {0, MAPI_CC, nullptr, const_cast<char*>("bob@example.org"), 0, nullptr}};
    MapiMessage message{};
    // The line break tries to smuggle in a Bcc header. It must arrive as two blanks inside the
    // subject.
    message.lpszSubject = const_cast<char*>("Scan\r\nBcc: evil@example.org");
    message.lpszNoteText = const_cast<char*>("Pages attached.");
    message.nRecipCount = 2;
    message.lpRecips = recips;
    message.nFileCount = static_cast<std::uint32_t>(descs.size());
    message.lpFiles = descs.data();
    // MAPI_DIALOG is set as well, which shows that a configured sendmail is preferred to the
    // desktop program.
    ASSERT_EQ(sendMail()(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0), SUCCESS_SUCCESS);

    EXPECT_EQ(readText(dir / "args.txt"), "-t -i\n");
    fs::path script = dir / "read.py", out = dir / "read.txt";
    std::ofstream(script) << Reader;
    ASSERT_EQ(runTool({"python3", script.string(), (dir / "message.eml").string()}, {{}, out, {}}),
              0);
    // The reader prints only headers that exist, so the absence of a "Bcc:" line proves that the
    // subject added none. The attachments must also come in the order in which they were passed.
    EXPECT_EQ(readText(out), "To: Ann Example <ann@example.org>\nCc: bob@example.org\n"
                             "Subject: Scan  Bcc: evil@example.org\ntext: Pages attached.\n" +
                                 expected);
}

// Runs through the refusals and failures, each with its own result code. Most cases pass flags 9,
// MAPI_LOGON_UI with MAPI_DIALOG, so a failing sendmail must be reported although the desktop way
// would be allowed.
TEST_F(SendMail, RefusedMessagesAndFailingPrograms) {
    writeScript(dir / "failing", "#!/bin/sh\ncat > /dev/null\nexit 1\n");
    fs::path file = makeFile("a.pdf", 10);
    MapiFileDesc good{0, 0, 0xFFFFFFFFu, const_cast<char*>(file.c_str()), nullptr, nullptr};
    std::string missingPath = (dir / "missing.pdf").string(), folder = dir.string();
    MapiFileDesc missing{0, 0, 0, missingPath.data(), nullptr, nullptr};
    MapiFileDesc noPath{0, 0, 0, nullptr, nullptr, nullptr};
    MapiFileDesc aFolder{0, 0, 0, folder.data(), nullptr, nullptr};
    // Class 7 lies above MAPI_BCC, the highest one accepted.
    MapiRecipDesc badClass{0, 7, nullptr, const_cast<char*>("a@example.org"), 0, nullptr};
    struct Case {
        const char* what;
        std::string sendmail;
        MapiFileDesc* file;
        MapiRecipDesc* recip;
        FLAGS flags;
        std::uint32_t result;
    } cases[] = {
        {"missing attachment", (dir / "sendmail").string(), &missing, nullptr, 9,
         MAPI_E_ATTACHMENT_NOT_FOUND},
        {"attachment without path", (dir / "sendmail").string(), &noPath, nullptr, 9,
         MAPI_E_ATTACHMENT_NOT_FOUND},
        {"folder as attachment", (dir / "sendmail").string(), &aFolder, nullptr, 9,
         MAPI_E_ATTACHMENT_NOT_FOUND},
        {"unknown recipient class", (dir / "sendmail").string(), &good, &badClass, 9,
         MAPI_E_BAD_RECIPTYPE},
        {"sendmail fails", (dir / "failing").string(), &good, nullptr, 9, MAPI_E_FAILURE},
        {"sendmail missing", (dir / "no-such-program").string(), &good, nullptr, 9, MAPI_E_FAILURE},
        {"no sendmail, no dialog", "", &good, nullptr, 0, MAPI_E_FAILURE},
    };
    for (auto& c : cases) {
        setSendmail(c.sendmail);
        MapiMessage message{};
        message.nFileCount = 1;
        message.lpFiles = c.file;
        message.nRecipCount = c.recip ? 1 : 0;
        message.lpRecips = c.recip;
        // A program that can't be started and one that exits with 1 give the same code, so the
        // label tells which case failed.
        EXPECT_EQ(sendMail()(0, 0, &message, c.flags, 0), c.result) << c.what;
    }
    EXPECT_EQ(sendMail()(0, 0, nullptr, 9, 0), MAPI_E_FAILURE);
    // The refused messages named the recording sendmail, so a missing message.eml proves that they
    // were turned down before any program started.
    EXPECT_FALSE(fs::exists(dir / "message.eml"));
    // The temporary message is removed after a failed run, but the caller's attachment must stay.
    EXPECT_TRUE(fs::exists(file));
}

// With no sendmail value, MAPI_DIALOG leads to xdg-email, here a script that records what it was
// given.
TEST_F(SendMail, WithoutSendmailTheDesktopMailProgramGetsTheFiles) {
    setSendmail("");
    fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // One argument per line shows where each begins and ends, so a file name split at its blank or
    // semicolon would be noticed.
    writeScript(bin / "xdg-email", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                       (dir / "xdg.txt").string() + "'\n");
    // Copied into a string because setenv may invalidate the pointer from getenv. The script's
    // directory goes first, ahead of a real xdg-email.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    fs::path one = makeFile("scan 001.jpg", 5), two = makeFile("scan;002.jpg", 6);
    MapiFileDesc files[] = {{0, 0, 0xFFFFFFFFu, const_cast<char*>(one.c_str()), nullptr, nullptr},
                            {0, 0, 0xFFFFFFFFu, const_cast<char*>(two.c_str()), nullptr, nullptr}};
    MapiMessage message{};
    message.nFileCount = 2;
    message.lpFiles = files;
    EXPECT_EQ(sendMail()(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0), SUCCESS_SUCCESS);
    // No --subject or --body appears, since both fields are null and empty values are left out.
    EXPECT_EQ(readText(dir / "xdg.txt"),
              "--utf8\n--attach\n" + one.string() + "\n--attach\n" + two.string() + "\n");

    // An address that starts with '-' would reach xdg-email as an option, so the whole message is
    // refused.
    MapiRecipDesc optionLike{0, MAPI_TO, nullptr, const_cast<char*>("--help"), 0, nullptr};
    message.nRecipCount = 1;
    message.lpRecips = &optionLike;
    EXPECT_EQ(sendMail()(0, 0, &message, MAPI_DIALOG, 0), MAPI_E_INVALID_RECIPS);
    // Puts the search path back for later tests in the same process.
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
