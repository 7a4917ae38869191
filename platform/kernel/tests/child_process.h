// Starts the kernel test helper program as a second process and collects its exit code.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::kernel::testing {

// Runs kernel_test_child with the arguments, in this test's sysroot unless `sysroot` names
// another one.
pid_t startChild(const std::vector<std::string>& arguments,
                 const std::filesystem::path& sysroot = {});
// The child's exit code (-1 when it did not exit normally).
int waitChild(pid_t pid);
// True when the child has ended (its code in `code`); false while it still runs.
bool childEnded(pid_t pid, int& code);
int runChild(const std::vector<std::string>& arguments, const std::filesystem::path& sysroot = {});

} // namespace orvia::kernel::testing
