// MAPISendMail: the message goes to a configured sendmail as MIME, or to the desktop's mail
// program through xdg-email. Programs are started from argument vectors, never a shell.
#include "platform/mail/mapi.h"
#include "platform/mail/mime_message.h"

#include "platform/base/errors.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp so that started programs inherit this process's environment.
extern char** environ;

namespace {

using namespace orvia::mail;
namespace fs = std::filesystem;

constexpr auto SendmailLimit = std::chrono::seconds(120);
constexpr auto MailProgramLimit = std::chrono::seconds(60);

// Returns the configured program path, or an empty string when the key or value is missing, is not
// a REG_SZ or can't be read into the buffer. MAPISendMail takes empty as "no sendmail".
std::string configuredSendmail() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Mail", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    char value[1024] = {};
    // One byte less than the buffer, so the zeroed last byte still ends the string when the stored
    // value has no terminator.
    DWORD size = sizeof value - 1, type = 0;
    LONG rc =
        RegQueryValueEx(key, "Sendmail", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

// How run saw the program end. Running is returned only when killLate is false; a killed program
// counts as NonZero.
enum class Ended { Zero, NonZero, Running, NotStarted };

// Starts argv (stdin from a file when given) and waits up to limit for it to end. A program
// still running at the limit is killed when killLate, else left to run.
Ended run(const std::vector<std::string>& argv, const std::string& input,
          std::chrono::seconds limit, bool killLate) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without an input file the program reads end-of-file at once instead of sharing the caller's
    // standard input.
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn call. The array has to
    // end with a null pointer.
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // A program name without a slash is searched for in PATH. The error comes back as the return
    // value, not through errno.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return Ended::NotStarted;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop polls every 20 ms and
    // can notice the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            if (!killLate)
                return Ended::Running;
            kill(pid, SIGKILL);
            // Blocks until the killed child is gone, which also reaps it.
            waitpid(pid, &status, 0);
            return Ended::NonZero;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // An end by signal counts as NonZero, just like a failing exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ended::Zero : Ended::NonZero;
}

// Eight fixed characters and 32 random ones from 0-9 and a-z: 10 becomes 'a', 35 becomes 'z'. The
// "=_" can't occur in base64 text, and writeMime codes all parts that way, so no content line can
// look like a boundary. The length of 40 stays within MIME's limit of 70.
std::string randomBoundary() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 35);
    std::string b = "=_orvia_";
    for (int i = 0; i < 32; ++i) {
        int d = digit(device);
        b += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    }
    return b;
}

// Writes the whole message to a temporary file first and starts sendmail only when that succeeded,
// so a missing attachment can't lead to half a mail being sent.
std::uint32_t sendThroughSendmail(const std::string& sendmail, const Message& message) {
    // The message holds the attachments' contents: a private file, removed when sent.
    std::string pattern = (fs::temp_directory_path() / "orvia-mail-XXXXXX").string();
    // mkstemp creates the file readable by its owner only and puts the real name into pattern. The
    // stream below reopens it by that name and keeps those permissions.
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return MAPI_E_FAILURE;
    close(fd);
    std::uint32_t result = MAPI_E_FAILURE;
    {
        // The inner block closes the stream before sendmail opens the file.
        std::ofstream out(pattern, std::ios::binary | std::ios::trunc);
        switch (writeMime(out, message, randomBoundary())) {
        case WriteResult::AttachmentMissing:
            // MAPISendMail has already checked that the file exists; this covers one that can't be
            // opened or has gone since.
            result = MAPI_E_ATTACHMENT_OPEN_FAILURE;
            break;
        case WriteResult::WriteFailed:
            result = MAPI_E_FAILURE;
            break;
        case WriteResult::Ok:
            result = SUCCESS_SUCCESS;
            break;
        }
    }
    // -t takes the recipients from the To, Cc and Bcc headers, and -i keeps a line with a single
    // dot from ending the message. Since a late sendmail is killed, it is no longer running when
    // its input file is removed.
    if (result == SUCCESS_SUCCESS)
        result = run({sendmail, "-t", "-i"}, pattern, SendmailLimit, true) == Ended::Zero
                     ? SUCCESS_SUCCESS
                     : MAPI_E_FAILURE;
    // Failed writes and failed runs come through here as well. The error code overload keeps a
    // failing removal from throwing and from changing the result.
    std::error_code ec;
    fs::remove(pattern, ec);
    return result;
}

// Translates the message into xdg-email arguments: options first, the To addresses last. Empty
// subject and text are left out.
std::uint32_t sendThroughDesktop(const Message& message) {
    std::string program = orvia::base::findProgram("xdg-email");
    if (program.empty())
        return MAPI_E_FAILURE;
    std::vector<std::string> argv{program, "--utf8"};
    if (!message.subject.empty())
        argv.insert(argv.end(), {"--subject", message.subject});
    if (!message.text.empty())
        argv.insert(argv.end(), {"--body", message.text});
    std::vector<std::string> to;
    for (auto& r : message.recipients) {
        std::string address = r.address.rfind("SMTP:", 0) == 0 ? r.address.substr(5) : r.address;
        // The originator is skipped because the mail program sends from its own account.
        if (address.empty() || r.kind == MAPI_ORIG)
            continue;
        if (address.front() == '-')
            return MAPI_E_INVALID_RECIPS; // would be read as an option
        if (r.kind == MAPI_CC)
            argv.insert(argv.end(), {"--cc", address});
        else if (r.kind == MAPI_BCC)
            argv.insert(argv.end(), {"--bcc", address});
        else
            to.push_back(address);
    }
    for (auto& a : message.attachments)
        argv.insert(argv.end(), {"--attach", fs::absolute(a.path).string()});
    argv.insert(argv.end(), to.begin(), to.end());
    // The mail program may stay open with its compose window: that is success.
    Ended ended = run(argv, {}, MailProgramLimit, false);
    return ended == Ended::Zero || ended == Ended::Running ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

} // namespace

// Checks the caller's structures, copies them into a Message and picks the way to send it.
// Recipients and attachments are checked before any program starts. No exception leaves this C
// function; each becomes a MAPI code.
extern "C" std::uint32_t MAPISendMail(LHANDLE, std::uintptr_t, MapiMessage* mapi, FLAGS flags,
                                      std::uint32_t) {
    try {
        if (!mapi || (mapi->nFileCount > 0 && !mapi->lpFiles) ||
            (mapi->nRecipCount > 0 && !mapi->lpRecips))
            return MAPI_E_FAILURE;
        Message message;
        message.subject = mapi->lpszSubject ? mapi->lpszSubject : "";
        message.text = mapi->lpszNoteText ? mapi->lpszNoteText : "";
        auto addRecipient = [&](const MapiRecipDesc& r) {
            message.recipients.push_back(
                {r.ulRecipClass, r.lpszName ? r.lpszName : "", r.lpszAddress ? r.lpszAddress : ""});
        };
        if (mapi->lpOriginator)
            addRecipient(*mapi->lpOriginator);
        for (std::uint32_t i = 0; i < mapi->nRecipCount; ++i) {
            // Classes above MAPI_BCC have no header in writeMime, so they are refused here instead
            // of being dropped there.
            if (mapi->lpRecips[i].ulRecipClass > MAPI_BCC)
                return MAPI_E_BAD_RECIPTYPE;
            addRecipient(mapi->lpRecips[i]);
        }
        for (std::uint32_t i = 0; i < mapi->nFileCount; ++i) {
            const MapiFileDesc& f = mapi->lpFiles[i];
            struct stat st {};
            // stat follows symbolic links, so a link to a regular file is accepted, while folders
            // and devices are refused.
            if (!f.lpszPathName || stat(f.lpszPathName, &st) != 0 || !S_ISREG(st.st_mode))
                return MAPI_E_ATTACHMENT_NOT_FOUND;
            // A null or empty display name falls back to the last part of the path.
            std::string name = f.lpszFileName && *f.lpszFileName
                                   ? f.lpszFileName
                                   : fs::path(f.lpszPathName).filename().string();
            message.attachments.push_back({f.lpszPathName, name});
        }
        std::string sendmail = configuredSendmail();
        // A configured sendmail wins even when MAPI_DIALOG is set, and its failure is returned
        // without trying the desktop program.
        if (!sendmail.empty())
            return sendThroughSendmail(sendmail, message);
        if (flags & MAPI_DIALOG)
            return sendThroughDesktop(message);
        return MAPI_E_FAILURE;
    } catch (const std::bad_alloc&) {
        return MAPI_E_INSUFFICIENT_MEMORY;
    } catch (...) {
        return MAPI_E_FAILURE;
    }
}
