/*
 * Sets up an isolated installation for each launcher test and catches what the launcher does to
 * the outside. Started programs are copies of one recorder, which finds its output file through an
 * environment variable; message boxes and shell opens go to hooks that append to the fixture's
 * lists. The hooks refer to the fixture, so TearDown has to remove them before it is destroyed.
 */
#include "launcher/hubstart/tests/launch_fixture.h"

#include "devicelink/testing/suite_printers.h"
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace orvia::launcher::test {

void LaunchFixture::SetUp() {
    orvia::testing::useFreshSysroot();
    install = orvia::testing::makeTempDirectory("install");
    record = install / "record.txt";
    setenv("LAUNCH_RECORD", record.c_str(), 1);
    devlink::testing::setMachineText("Software\\Arventa\\Orvia", "DefaultDir", install.string());
    orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return IDOK;
    });
    orvia::base::setShellOpener([this](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
}

void LaunchFixture::TearDown() {
    orvia::mfc::setMessageBoxHook(nullptr);
    orvia::base::setShellOpener(nullptr);
}

fs::path LaunchFixture::installProgram(const std::string& name) {
    fs::path to = install / name;
    fs::copy_file(orvia::testing::binDirectory() / "launch_recorder", to,
                  fs::copy_options::overwrite_existing);
    return to;
}

std::vector<std::string> LaunchFixture::takeRecord() {
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    in.close();
    // Without the removal, a test that waits for the file would take the old one for the next
    // program's.
    fs::remove(record);
    return lines;
}

} // namespace orvia::launcher::test
