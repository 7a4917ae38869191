// File associations on a private XDG tree: where xdg-mime reads the tree the same way (one
// default per type, a program named without quotes) its answer is checked against ours.
#include "platform/base/file_associations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds a small set of MIME and application folders in a temporary directory and points the XDG
// variables at it, so that the lookup and xdg-mime both read these files and not the user's
// settings.
class FileAssociationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test processes running side by side apart, and the removal clears
        // what an earlier run with the same ID left.
        root = fs::temp_directory_path() / ("assoc-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* dir : {"config", "data/mime", "data/applications/vendor", "sys/mime",
                                "sys/applications", "bin", "docs"})
            fs::create_directories(root / dir);
        setVar("XDG_CONFIG_HOME", root / "config");
        // This folder is not created, so system-wide configuration adds nothing.
        setVar("XDG_CONFIG_DIRS", root / "noconfig");
        setVar("XDG_DATA_HOME", root / "data");
        setVar("XDG_DATA_DIRS", root / "sys");
        // A desktop name would bring desktop-specific mimeapps.list files into the search.
        unsetenv("XDG_CURRENT_DESKTOP");
        // A line holds weight, type, pattern and optional flags. page.ed.bmp fits both *.bmp at 50
        // and *.ed.bmp at 60, and the 60 decides. The cs flag makes README match only in this
        // case.
        write("sys/mime/globs2", "# comment\n50:image/bmp:*.bmp\n50:image/x-odd:*.odd\n"
                                 "50:text/x-readme:README:cs\n60:image/x-editor-only:*.ed.bmp\n"
                                 "50:image/x-fallback:*.fb\n");
        program("recorder");
        program("my editor");
        // vendor-rec.desktop lives in a vendor sub-folder; of a list, the first application
        // that is there is the default.
        write("config/mimeapps.list", "[Added Associations]\nimage/bmp=other.desktop;\n"
                                      "[Default Applications]\nimage/bmp=vendor-rec.desktop;\n"
                                      "text/x-readme=quoted.desktop\n"
                                      "image/x-editor-only=missing-program.desktop\n"
                                      "image/x-fallback=gone.desktop;other.desktop;\n");
        // This list disagrees with the user's list about image/bmp, and the expected
        // vendor-rec.desktop shows that the user's list comes first.
        write("sys/applications/mimeapps.list",
              "[Default Applications]\nimage/bmp=other.desktop\n");
        // The ID is the path below applications with the slash turned into a dash, so
        // vendor/rec.desktop is found as vendor-rec.desktop.
        write("data/applications/vendor/rec.desktop",
              "[Desktop Entry]\nType=Application\nName=Rec\nExec=recorder --edit %f\n");
        write("data/applications/other.desktop", "[Desktop Entry]\nExec=/bin/false\n");
        // The quotes keep the space in "my editor" inside the program's path; without them the
        // command would end at "my".
        write("sys/applications/quoted.desktop",
              "[Desktop Entry]\nExec=\"" + (root / "bin/my editor").string() + "\" %U\n");
        write("sys/applications/missing-program.desktop",
              "[Desktop Entry]\nExec=no-such-program-here %f\n");
        for (const char* doc :
             {"page.bmp", "page.BMP", "page.odd", "README", "page.ed.bmp", "page.none", "page.fb"})
            write(std::string("docs/") + doc, "x");
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The test's bin folder goes first so that a bare "recorder" is found there; the old path
        // stays behind it so that xdg-mime and the shell's tools still run.
        setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            unsetenv(name);
        fs::remove_all(root);
    }
    static void setVar(const char* name, const fs::path& value) { setenv(name, value.c_str(), 1); }
    void write(const std::string& file, const std::string& text) {
        std::ofstream(root / file) << text;
    }
    void program(const std::string& name) {
        write("bin/" + name, "#!/bin/sh\necho \"$@\" >> \"$0.log\"\n");
        // A file made through a stream has no execute permission, and a program lookup would pass
        // over it.
        fs::permissions(root / "bin" / name, fs::perms::owner_all);
    }
    // What xdg-mime answers on the same tree.
    static std::string xdgDefault(const std::string& type) {
        const std::string command = "xdg-mime query default '" + type + "' 2>/dev/null";
        FILE* out = ::popen(command.c_str(), "r");
        // No expected desktop ID equals "?", so a command that could not be started shows up as a
        // mismatch.
        if (!out)
            return "?";
        std::string text;
        std::array<char, 256> buf{};
        // Lines longer than the buffer arrive in pieces of up to 255 characters and are joined
        // again.
        while (std::fgets(buf.data(), int(buf.size()), out))
            text += buf.data();
        ::pclose(out);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    fs::path root;
    std::string oldPath;
};

TEST_F(FileAssociationsTest, TheDefaultProgramOfTheFilesType) {
    const std::string bin = (root / "bin").string();
    // The type depends on the name alone, so absent.bmp still has a type and a default application
    // although opening it fails. The code 42 stands for any success.
    struct Case {
        const char* file;
        const char* directory; // relative to root; null: none
        std::intptr_t code;
        std::string program;
        const char* type;
        const char* desktopId;
        bool asXdgMime; // xdg-mime reads this case's tree as we do
    } cases[] = {
        {"page.bmp", "docs", 42, bin + "/recorder", "image/bmp", "vendor-rec.desktop", true},
        {"page.BMP", "docs", 42, bin + "/recorder", "image/bmp", "vendor-rec.desktop", true},
        {"README", "docs", 42, bin + "/my editor", "text/x-readme", "quoted.desktop", false},
        {"page.fb", "docs", 42, "/bin/false", "image/x-fallback", "other.desktop", false},
        // The heavier pattern wins; its application names a program that is not there.
        {"page.ed.bmp", "docs", SE_ERR_NOASSOC, "", "image/x-editor-only", "", true},
        {"page.odd", "docs", SE_ERR_NOASSOC, "", "image/x-odd", "", true},
        {"page.none", "docs", SE_ERR_NOASSOC, "", "", "", false},
        {"absent.bmp", "docs", SE_ERR_FNF, "", "image/bmp", "vendor-rec.desktop", false},
        {"page.bmp", "no-such-folder", SE_ERR_PNF, "", "image/bmp", "vendor-rec.desktop", false},
        {"", "docs", SE_ERR_FNF, "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The old text shows that a failed lookup empties the buffer, since those rows expect an
        // empty program.
        char result[MAX_PATH] = "stale";
        const std::string folder = (root / c.directory).string();
        const auto code =
            reinterpret_cast<std::intptr_t>(FindExecutable(c.file, folder.c_str(), result));
        // FindExecutable reports success as any value above 32, so successes are compared only by
        // that limit and failures by their exact code.
        EXPECT_EQ(c.code > 32, code > 32);
        if (c.code <= 32)
            EXPECT_EQ(code, c.code);
        EXPECT_EQ(std::string(result), c.program);
        EXPECT_EQ(orvia::base::mimeTypeOfName(c.file), c.type);
        // A name without a type has no default application to ask for.
        if (*c.type)
            EXPECT_EQ(orvia::base::defaultApplication(c.type), c.desktopId);
        if (c.asXdgMime)
            EXPECT_EQ(xdgDefault(c.type), c.desktopId);
    }
    // An absolute path needs no folder.
    char result[MAX_PATH] = {};
    const std::string absolute = (root / "docs/page.bmp").string();
    EXPECT_GT(reinterpret_cast<std::intptr_t>(FindExecutable(absolute.c_str(), nullptr, result)),
              32);
    EXPECT_EQ(std::string(result), bin + "/recorder");
}

} // namespace
