// The player's messages: the built-in table, and a translator's language file beside the player
// module compiled into its cache by the next job and used for the messages after it.
#include "driver/emfplay/messages.h"
#include "driver/emfplay/tests/job_writer.h"

#include "platform/base/module.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

using namespace emfplaytest;
using namespace orvia::emfplay;

namespace {

// Collects message boxes in place of showing them, and answers each with IDNO so that no test
// waits for a user. The hook keeps a pointer to this object, so a log must not be copied or moved.
// The destructor removes the hook altogether and does not bring back an earlier one, so logs must
// not be nested.
class MessageLog {
public:
    MessageLog() {
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            shown.push_back(r);
            return IDNO;
        });
    }
    ~MessageLog() { orvia::mfc::setMessageBoxHook(nullptr); }
    std::vector<orvia::mfc::MessageBoxRequest> shown;
};

TEST(PlayerMessages, TableOfTheBuiltInTexts) {
    struct Case {
        int index;
        const char* text;
        const char* caption;
        // Only the flags of the table itself; the check below adds MB_SYSTEMMODAL, which is
        // expected on every message. The two questions carry MB_DEFBUTTON2, which makes No the
        // default answer.
        UINT type;
    } cases[] = {
        {0, "Not enough memory. Close some application and retry printing again.", "Error",
         MB_ICONHAND | MB_SETFOREGROUND},
        {1, "Cannot read printing data correctly. Quit printing.", "Error",
         MB_ICONHAND | MB_SETFOREGROUND},
        {2, "Cannot read the overlay file.", "Print Overlay",
         MB_ICONEXCLAMATION | MB_SETFOREGROUND},
        {3, "Cannot read the watermark file.\nDo you want to continue printing without it?",
         "Print Watermark", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND},
        {4, "Failed to create an overlay file.", "Make Overlay", MB_ICONHAND | MB_SETFOREGROUND},
        {5, "The file you specified already exists.\nDo you want to replace it?", "Make Overlay",
         MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND},
        {6, "Failed to print a document.", "Error", MB_ICONHAND | MB_SETFOREGROUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        MessageLog log;
        // IDNO is the hook's answer, passed through unchanged even for boxes without a No button.
        EXPECT_EQ(ShowPlayerMessage(nullptr, c.index), IDNO);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, c.text);
        EXPECT_EQ(log.shown[0].caption, c.caption);
        EXPECT_EQ(log.shown[0].type, c.type | MB_SYSTEMMODAL);
        EXPECT_EQ(log.shown[0].owner, nullptr);
    }
}

TEST(PlayerMessages, LanguageFileBesideThePlayerModule) {
    orvia::testing::useFreshSysroot();
    const fs::path folder = orvia::testing::makeTempDirectory("emfplay-language");
    // The player is copied so that the language files can lie beside it without touching the
    // build's own folder.
    fs::copy_file(orvia::testing::binDirectory() / "libemfplay64.so", folder / "libemfplay64.so");
    {
        // The inner block closes both streams, so the files are complete before the player is
        // loaded. The doubled backslashes put a literal \n and \t in the file, and the player has
        // to turn them into a line break and a tab. Entry 7 replaces the text of message 1, entry
        // 10 its caption.
        std::ofstream t(folder / "libemfplay64.RCT");
        t << "[Main]\nVersion=2\n[String]\n7=\"Druckdaten nicht "
             "lesbar.\\n\\tAbbruch.\"\n10=Fehler\n";
        std::ofstream p(folder / "libemfplay64.RCP");
        p << "[Dlg102]\n";
    }
    HMODULE player = LoadLibrary((folder / "libemfplay64.so").string().c_str());
    ASSERT_NE(player, nullptr);
    auto play = orvia::base::procAs<PFN_WktPrintEMF>(player, "WktPrintEMF");
    ASSERT_NE(play, nullptr);
    HMODULE devmodefix =
        LoadLibrary((orvia::testing::binDirectory() / "libdevmodefix64.so").string().c_str());
    ASSERT_NE(devmodefix, nullptr);
    // modules keeps only a raw pointer to this data, so the vector has to outlive the calls to
    // play.
    const std::vector<BYTE> model = readFile(orvia::testing::binDirectory() / "mf4250.ndf");
    const std::string work = (folder / "work").string() + "/";
    PRINTEMFMODULES modules{devmodefix, model.data()};

    // Without a cache the module's own text; a job that adds a page builds the cache.
    PRINTEMFJOB job{};
    job.dwJobId = 50100;
    job.dwFlags = EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE;
    std::snprintf(job.szWorkFolder, sizeof job.szWorkFolder, "%s", work.c_str());
    {
        MessageLog log;
        // Job 50100 was never written, so play fails with message 1. The cache does not exist yet
        // and the built-in English text appears.
        EXPECT_EQ(play(&job, &modules), 0); // no job file
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, "Cannot read printing data correctly. Quit printing.");
    }
    // A job that fails this early must not leave a cache behind.
    EXPECT_FALSE(fs::exists(folder / "libemfplay64.RCB"));
    Devmode make = makeDevmode();
    // Flag 1 has the job make an overlay, so its result is Form.POL in the work folder and no box
    // appears.
    drv(make).priv.dwOverlayFlags = 1;
    std::strcpy(drv(make).priv.szOverlayFile, "Form");
    writeJob(work, 50101, "Office", "overlay", {{make, {}, pageEmf(480, 680, 60, {})}});
    job.dwJobId = 50101;
    {
        MessageLog log;
        EXPECT_EQ(play(&job, &modules), 1);
        EXPECT_TRUE(log.shown.empty());
    }
    EXPECT_TRUE(fs::exists(folder / "libemfplay64.RCB"));
    EXPECT_TRUE(fs::exists(work + "Form.POL"));
    // Again a job without a file, giving the same message as the first run. Only the cache built
    // in between differs, and it supplies the translated text and caption.
    job.dwJobId = 50102;
    {
        MessageLog log;
        EXPECT_EQ(play(&job, &modules), 0);
        ASSERT_EQ(log.shown.size(), 1u);
        EXPECT_EQ(log.shown[0].text, "Druckdaten nicht lesbar.\n\tAbbruch.");
        EXPECT_EQ(log.shown[0].caption, "Fehler");
    }
    // Arguments the player cannot use: 0 at once, without a message.
    {
        MessageLog log;
        // The job is still 50102, whose file is missing. Had the player gone on to read it, a
        // message would have been logged, so the empty log shows that the arguments are checked
        // first.
        PRINTEMFMODULES noData{devmodefix, nullptr};
        EXPECT_EQ(play(&job, &noData), 0);
        EXPECT_EQ(play(nullptr, &modules), 0);
        EXPECT_EQ(play(&job, nullptr), 0);
        EXPECT_TRUE(log.shown.empty());
    }
    FreeLibrary(devmodefix);
}

} // namespace

#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QTimer>

namespace {

// The overlay-name dialog: an empty name and a name with a refused character get their
// warnings and the dialog stays; a 63-character name is taken.
TEST(PlayerMessages, OverlayNameDialog) {
    MessageLog log;
    std::string name = "Form";
    std::string shownName;
    const std::string longName(70, 'n');
    // askOverlayName blocks until the dialog closes, so the input has to be queued beforehand. The
    // timer fires inside the dialog's own event loop, and the captured locals are still alive
    // then.
    QTimer::singleShot(0, [&] {
        HWND dialog = FindWindow(nullptr, "Input File Name");
        ASSERT_NE(dialog, nullptr);
        HWND edit = GetDlgItem(dialog, IDC_OVERLAY_NAME);
        char text[128] = {};
        GetWindowText(edit, text, sizeof text);
        shownName = text;
        // Types a value and presses OK. SendMessage returns only when the dialog has handled the
        // click, so a warning is logged before the next value is entered.
        auto ok = [&](const char* value) {
            SetWindowText(edit, value);
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        };
        ok("");
        ok("a.b");
        // The last value has to be one the dialog accepts, since that is what closes it and lets
        // askOverlayName return.
        ok(longName.substr(0, 63).c_str());
    });
    EXPECT_EQ(askOverlayName(name), IDOK);
    // The name passed in is what the edit field shows at first; the same variable receives the
    // accepted one.
    EXPECT_EQ(shownName, "Form");
    ASSERT_EQ(log.shown.size(), 2u);
    EXPECT_EQ(log.shown[0].text, "Type the name of the overlay file.");
    // rfind with position 0 tests for a prefix, so whatever follows this sentence in the warning
    // is left unchecked.
    EXPECT_EQ(log.shown[1].text.rfind("The following characters cannot be used. Please change.", 0),
              0u);
    EXPECT_EQ(log.shown[0].caption, "Make Overlay");
    EXPECT_EQ(name, longName.substr(0, 63));
}

} // namespace
