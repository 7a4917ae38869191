// GoogleTest main: each test process gets a temporary area and a sysroot of its own in it,
// removed at the end, so tests never touch the real machine and run in parallel. What the
// tests started and left running is ended with the area.
#include "platform/base/sysroot.h"
#include "platform/testing/leftovers.h"
#include "platform/testing/object_folders.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "orvia-test-XXXXXX").string();
    char* dir = mkdtemp(pattern.data());
    if (dir == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    setenv("ORVIA_TEST_TMP", dir, 1);
    // GoogleTest's TempDir() is the machine's /tmp otherwise, shared by every test program that
    // runs at once: two runs of one program wrote and converted the same file names there (and
    // left them behind).
    setenv("TEST_TMPDIR", dir, 1);
    const bool keep = std::getenv("ORVIA_KEEP_TEST_TMP") != nullptr;
    fs::path root = fs::path(dir) / "sysroot";
    orvia::testing::sweepStaleObjectFolders();
    orvia::testing::prepareObjectFolder(root);
    setenv("ORVIA_SYSROOT", root.c_str(), 1);
    orvia::base::setSysroot(root);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // Named, so that the test that leaves a program running is found and mended.
    for (const std::string& program :
         orvia::testing::stopProgramsOfArea(dir, std::chrono::seconds(3))) {
        std::fprintf(stderr, "left running by the tests, now ended: %s\n", program.c_str());
    }
    if (!keep) {
        orvia::testing::removeTestArea(dir);
    }
    return rc;
}
