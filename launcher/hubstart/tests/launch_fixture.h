// A fresh installation for the launcher's tests: an install folder that the registry names,
// programs in it that are the recorder (it writes its argv to the record file), and the message
// boxes and shell opens recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::launcher::test {

class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The recorder under a suite program's name in the install folder.
    std::filesystem::path installProgram(const std::string& name);
    // The lines the recorder wrote; the record file is removed for the next start.
    std::vector<std::string> takeRecord();

    std::filesystem::path install;
    std::filesystem::path record;
    std::vector<std::string> boxes;  // "caption: text" of each message box
    std::vector<std::string> opened; // targets handed to the shell
};

} // namespace orvia::launcher::test
