/*
 * Hands pages to other programs through a temporary file and a child process. For editing, the
 * page is written as BMP, its modification time is noted, the editor runs to its end, and the page
 * is replaced only when the time differs, so the order of these steps matters. For OCR, a work
 * file is made from the current entry and the program is left running while the caller goes on.
 * Both ways start in Spawn; one then polls the child, the other leaves a thread to reap it. Editor
 * paths come from the registry or the file association when the caller names none.
 */
#include "VIEWER/Viewer/outside_programs.h"

#include "platform/base/file_associations.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;

// A string value of an HKLM key (its default value when name is null); empty when missing.
std::string RegistryDefault(const char* key, const char* name = nullptr) {
    HKEY h{};
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != 0)
        return {};
    char value[260] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the text even when
    // the stored value has no terminator.
    DWORD size = sizeof value - 1, type = 0;
    LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(h);
    return rc == 0 ? std::string(value) : std::string();
}

bool KeyExists(const char* key) {
    HKEY h{};
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != 0)
        return false;
    RegCloseKey(h);
    return true;
}

std::string ExpandSystemRoot(std::string program) {
    std::string head = program.substr(0, 12);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Only a leading variable is expanded, in upper or lower case: with the root "C:\WINNT",
    // "%SystemRoot%\a.exe" becomes "C:\WINNT\a.exe". The 12 is the length of the variable with its
    // percent signs.
    if (head != "%systemroot%")
        return program;
    const char* nt = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string root = RegistryDefault(
        KeyExists(nt) ? nt : "Software\\Microsoft\\Windows\\CurrentVersion", "SystemRoot");
    return root + program.substr(12);
}

struct ModTime {
    bool known{false};
    timespec at{};
    // Nanoseconds count too, so two saves within one second can differ; two unknown times are
    // equal.
    bool operator==(const ModTime& o) const {
        return known == o.known && at.tv_sec == o.at.tv_sec && at.tv_nsec == o.at.tv_nsec;
    }
};

ModTime ModifiedAt(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return {true, st.st_mtim};
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& folder) {
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which outlive the call; the null pointer added
    // after them ends the list, as posix_spawn requires.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// A temporary file name of the form <temp>/CwNNNNNNN.bmp that no other file has.
std::string MakeEditorWorkFile() {
    char folder[MAX_PATH] = {};
    if (GetTempPath(MAX_PATH, folder) == 0)
        std::snprintf(folder, sizeof folder, "%s/", fs::temp_directory_path().c_str());
    std::string pattern = std::string(folder);
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += "CwvXXXXXX.bmp";
    // Fills in the X characters in place and creates the file, which reserves the name; 4 is the
    // length of ".bmp". The caller has to delete the file.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

// The imaging program's registered path, empty when none is registered.
std::string ImagingEditor() {
    const std::string appPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    const std::string imaging = appPaths + "kodakimg.exe";
    // The existence of the first key decides: when it is there with an empty value, the second is
    // not tried.
    const std::string program = RegistryDefault(
        KeyExists(imaging.c_str()) ? imaging.c_str() : (appPaths + "wangimg.exe").c_str());
    return program.empty() ? program : ExpandSystemRoot(program);
}

// The paint program's registered path, empty when none is registered.
std::string PaintEditor() {
    const std::string appPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    for (std::string key :
         {appPaths + "PBRUSH.EXE", appPaths + "MSPAINT.EXE",
          std::string("Software\\Classes\\PBrush\\protocol\\StdFileEditing\\server")}) {
        if (!KeyExists(key.c_str()))
            continue;
        // The first key that exists settles the result, even when its value is empty.
        const std::string program = RegistryDefault(key.c_str());
        return program.empty() ? program : ExpandSystemRoot(program);
    }
    return {};
}

} // namespace

std::string FindImageEditor() {
    const std::string imaging = ImagingEditor();
    return imaging.empty() ? PaintEditor() : imaging;
}

bool RunAndWait(const std::vector<std::string>& argv, const std::string& folder,
                const std::function<void()>& pump) {
    const pid_t pid = Spawn(argv, folder);
    if (pid < 0)
        return false;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // With WNOHANG the result is 0 while the program runs. The exit status is not looked at,
        // so a program that started and then failed still counts as run; an error other than an
        // interruption also ends the wait.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        if (pump)
            pump();
    }
}

bool StartDetached(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, {});
    if (pid < 0)
        return false;
    // Nobody waits for the program; this reaps it when it ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void EditInOutsideEditor(CDIRavovDoc& doc, DocumentHost& host, const std::function<void()>& pump,
                         std::string editor) {
    const int cur = doc.m_nCurEntry, page = doc.m_nCurPage;
    if (cur < 0 || page < 0)
        return;
    const std::string work = MakeEditorWorkFile();
    if (work.empty()) {
        host.ReportMessage(9, 2013);
        return;
    }
    if (doc.m_nViewMode == 21032) {
        // The thumbnails do not keep the page in the working image: load it as it is shown.
        if (!doc.m_image.LoadDIBObject(doc.entry(cur).szPath, page + 1)) {
            ::unlink(work.c_str());
            host.ReportMessage(4, doc.m_image.GetErrorInformation());
            return;
        }
        const PAGEENTRY& e = doc.entry(cur);
        // The file holds the page without its pending turn and inversion, so both are applied here
        // before the page is stored for the editor.
        if (e.abRotate[page] != 0)
            doc.m_image.Rotate(e.abRotate[page] & 3);
        if (e.abInvert[page] == 1)
            doc.m_image.Invert();
    }
    if (!doc.m_image.StoreBMPFile(work.c_str())) {
        host.ReportMessage(4, doc.m_image.GetErrorInformation());
        ::unlink(work.c_str());
        return;
    }
    // Taken after the page is written and before an editor starts, so that writing the page does
    // not itself count as a change.
    const ModTime before = ModifiedAt(work);
    if (!before.known)
        host.ReportMessage(9, 2012);
    const std::string folder = fs::path(work).parent_path().string();
    // The first editor whose process starts is used: the imaging program, the paint program,
    // then the desktop's program for BMP files.
    std::vector<std::string> editors{editor};
    // An editor named by the caller is the only one tried; the search below is for an empty name.
    if (editor.empty()) {
        char associated[MAX_PATH] = {};
        editors = {ImagingEditor(), PaintEditor()};
        if (reinterpret_cast<std::intptr_t>(
                FindExecutable(work.c_str(), folder.c_str(), associated)) > 32)
            editors.push_back(associated);
    }
    // The search stops at the first program that started, and RunAndWait returns true only after
    // waiting for it, so the time below is read after the editing.
    const bool started = std::ranges::any_of(editors, [&](const std::string& program) {
        return !program.empty() && RunAndWait({program, work}, folder, pump);
    });
    if (!started) {
        host.ReportMessage(9, 2013);
        ::unlink(work.c_str());
        return;
    }
    const ModTime after = ModifiedAt(work);
    if (!after.known)
        host.ReportMessage(9, 2012);
    // When only the first time was unknown the two differ, and the page is taken back as well.
    if (after.known && !(after == before))
        doc.ReplaceFromFile(work.c_str()); // deletes the work file
    else
        ::unlink(work.c_str());
}

std::string RunOcr(CDIRavovDoc& doc, DocumentHost& host, const std::string& ocrProgram,
                   bool& started) {
    WaitCursor wait(host);
    // Set first, so that the early return after a failed conversion reports that nothing was
    // started.
    started = false;
    std::string file;
    const int cur = doc.m_nCurEntry;
    if (cur >= 0) {
        const std::string path = doc.entry(cur).szPath;
        char folder[MAX_PATH] = {};
        GetTempPath(MAX_PATH, folder);
        std::string ext = fs::path(path).extension().string();
        file =
            std::string(folder) + (std::string(folder).ends_with('/') ? "" : "/") + "OcrTemp" + ext;
        std::error_code ec;
        // The name is the same for every run with this extension, so an earlier work file is
        // removed first; the error code keeps a missing one from throwing.
        fs::remove(file, ec);
        // Only three-letter extensions give a kind: ".tif" becomes "TIF", while ".tiff" leaves it
        // empty and takes the last branch.
        std::string kind = ext.size() == 4 ? ext.substr(1) : std::string();
        std::transform(kind.begin(), kind.end(), kind.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        if (kind == "TIF") {
            CDIB converter;
            if (!converter.ConvertFormat(path.c_str(), file.c_str())) {
                host.ShowMessage(host.LoadText(2024), 0x40);
                return file;
            }
        } else if (kind == "BMP" || kind == "JPG") {
            fs::copy_file(path, file, fs::copy_options::overwrite_existing, ec);
        } else {
            CDIB counter;
            const DWORD pages = counter.GetTotalPage(path.c_str());
            if (pages < 2) {
                doc.m_image.StoreDIBObject(file.c_str());
            } else {
                for (DWORD p = 1; p <= pages && doc.m_image.LoadDIBObject(path.c_str(), int(p));
                     ++p)
                    doc.m_image.StoreDIBObject(file.c_str());
                // The loop used the working image for every page it loaded, so the current page is
                // loaded again: with index 1 of three pages, page 3 is replaced by page 2.
                doc.m_image.LoadDIBObject(path.c_str(), doc.m_nCurPage + 1);
                host.ShowCurrentPage();
            }
        }
    }
    // Without a current entry the program is started with no file argument.
    std::vector<std::string> argv{ocrProgram};
    if (!file.empty())
        argv.push_back(file);
    started = StartDetached(argv);
    return file;
}

} // namespace orvia::viewer
