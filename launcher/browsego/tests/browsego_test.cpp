// browsego with a recording opener in place of the desktop's.
#include "devicelink/testing/suite_printers.h"
#include "launcher/browsego/browsego.h"
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvia::launcher {
namespace {

// Runs RunBrowsego against a message box hook and a shell opener that record their calls, so no
// test shows a window or starts a browser.
class Browsego : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives each test its own empty settings, so an address stored by one is not seen by the
        // next.
        orvia::testing::useFreshSysroot();
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_messages.push_back(r.caption + ": " + r.text);
            // Checked in the hook, so the style is verified for each message in each test.
            EXPECT_EQ(r.type, MB_SYSTEMMODAL | MB_ICONINFORMATION);
            return IDOK;
        });
        orvia::base::setShellOpener([this](const std::string& target, const std::string& verb) {
            m_opened.push_back(verb + " " + target);
            // Read at the time of the call, so a test can make the opener fail after SetUp.
            return m_openerWorks;
        });
        // Only the path is made; the file is missing until a test writes it.
        m_ini = orvia::testing::makeTempDirectory("browsego") / "browsego.INI";
    }
    // Both hooks hold this fixture's address and must be gone before it is.
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        orvia::base::setShellOpener(nullptr);
    }
    void setUrl(const std::string& url) {
        devlink::testing::setMachineText("Software\\Arventa\\Orvia", "SupportURL", url);
    }

    std::vector<std::string> m_messages;
    std::vector<std::string> m_opened;
    bool m_openerWorks{true};
    std::filesystem::path m_ini;
};

TEST_F(Browsego, OpensTheSupportPage) {
    setUrl("https://support.example.test/orvia?lang=en");
    EXPECT_EQ(RunBrowsego(m_ini.string()), 0);
    EXPECT_EQ(m_opened,
              std::vector<std::string>{"open https://support.example.test/orvia?lang=en"});
    EXPECT_TRUE(m_messages.empty());
}

// No address is stored, which must give the registry message without trying to open anything.
TEST_F(Browsego, NoAddressIsARegistryError) {
    EXPECT_EQ(RunBrowsego(m_ini.string()), 0);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_messages, std::vector<std::string>{"browsego: Registry Error"});
}

TEST_F(Browsego, RefusedOpenShowsTheLanguageText) {
    setUrl("http://support.example.test/");
    // The address is valid here, so the message comes from the failed open.
    m_openerWorks = false;
    RunBrowsego(m_ini.string());
    EXPECT_EQ(m_messages, std::vector<std::string>{"browsego: You can't open the web site."});

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // second run reads it. The file's text then replaces the built-in one.
    std::ofstream(m_ini) << "[Message]\nIDS_EXECERR=Die Seite kann nicht geöffnet werden.\n";
    m_messages.clear();
    RunBrowsego(m_ini.string());
    EXPECT_EQ(m_messages,
              std::vector<std::string>{"browsego: Die Seite kann nicht geöffnet werden."});
}

TEST_F(Browsego, OnlyWebAddressesAreOpened) {
    // A stored value naming a program or a file is not handed to the desktop.
    for (const char* url : {"/bin/sh", "C:\\Windows\\notepad.exe", "file:///etc/passwd", "http://",
                            "https:///x", "http://host/a b", "javascript:alert(1)"}) {
        SCOPED_TRACE(url);
        setUrl(url);
        // Cleared for each address, so one address's message cannot satisfy the check of another.
        m_messages.clear();
        m_opened.clear();
        RunBrowsego(m_ini.string());
        EXPECT_TRUE(m_opened.empty());
        EXPECT_EQ(m_messages, std::vector<std::string>{"browsego: You can't open the web site."});
    }
}

} // namespace
} // namespace orvia::launcher
