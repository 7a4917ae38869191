// The settings store on a fresh sysroot's registry; what it wrote is read back through the
// registry's text export.
#include "fax/app/fax_settings.h"

#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvia::faxapp {
namespace {

class FaxSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { sysroot = orvia::testing::useFreshSysroot(); }

    static void Import(const std::string& text) {
        std::string bad;
        ASSERT_EQ(base::registryImport(text, &bad), ERROR_SUCCESS) << bad;
    }
    static std::string Exported(const char* root) { return base::registryExport(root); }

    std::filesystem::path sysroot;
    FaxSettingsStore store;
};

const char kUserPcfax[] = "[HKEY_CURRENT_USER\\Software\\Arventa\\Orvia\\PCFAX]\n";
const char kUserLog[] = "[HKEY_CURRENT_USER\\Software\\Arventa\\Orvia\\PCFAX\\FAXLOG]\n";
const char kMachineLog[] = "[HKEY_LOCAL_MACHINE\\Software\\Arventa\\Orvia\\PCFAX\\FAXLOG]\n";

TEST_F(FaxSettingsTest, FirstRunCreatesTheKeyAndGivesTheDefaults) {
    const PCFAXSETTINGS* s = store.LoadSettings();
    EXPECT_NE(Exported("HKEY_CURRENT_USER\\Software\\Arventa\\Orvia").find("PCFAX]"),
              std::string::npos);
    EXPECT_EQ(s->nConfirmation, 1);
    EXPECT_EQ(s->nSortField, 1);
    const std::int32_t* zeroes[] = {
        &s->nForward,        &s->nDelAfterSend,   &s->nDispAfterRecv,    &s->nStartWinType,
        &s->nLogX,           &s->nLogH,           &s->nTreeSelItem,      &s->nSort,
        &s->nSndColWidth[6], &s->nRcvColWidth[5], &s->nUnsndColWidth[0], &s->nKeepSendTime,
        &s->nSendTime};
    for (const std::int32_t* value : zeroes)
        EXPECT_EQ(*value, 0);
    EXPECT_STREQ(s->szForwardNum, "");
    EXPECT_STREQ(s->szRedialNo[9], "");
    EXPECT_STREQ(s->szDeviceName, "");
    EXPECT_STREQ(s->szViewerPath, ".\\Viewer.exe");
    // A second call gives the same record, not a reload.
    Import(std::string(kUserPcfax) + "\"FORWARD\"=dword:00000001\n");
    EXPECT_EQ(store.LoadSettings(), s);
    EXPECT_EQ(s->nForward, 0);
}

TEST_F(FaxSettingsTest, StoredAndDamagedValues) {
    Import(std::string(kUserPcfax) +
           "\"FORWARD\"=dword:00000001\n"
           "\"FORWARDNUM\"=\"0123456789\"\n"
           "\"DELAFTERSEND\"=\"1\"\n"      // a text where a number belongs
           "\"DISPAFTERRECV\"=hex:01,00\n" // two bytes
           "\"STARTWINTYPE\"=hex(4):01,00,00,00\n"
           "\"REDIALNO3\"=\"555\"\n"
           "\"REDIALNO4\"=\"" +
           std::string(40, '9') +
           "\"\n" // longer than its member
           "\"TSTIME\"=dword:0000021c\n"
           "\"DEVICENAME\"=\"Office Fax\"\n"
           "\"FORWARDDEVICE\"=dword:00000005\n" // a number where a text belongs
           "\"CONFIRMATION\"=dword:00000000\n" +
           kUserLog +
           "\"LOG_X\"=dword:ffffffff\n\"LOG_SORTFILED\"=dword:00000003\n"
           "\"LOG_RCV_COL06\"=dword:00000050\n");
    const PCFAXSETTINGS* s = store.LoadSettings();
    EXPECT_EQ(s->nForward, 1);
    EXPECT_STREQ(s->szForwardNum, "0123456789");
    EXPECT_EQ(s->nDelAfterSend, 0);
    EXPECT_EQ(s->nDispAfterRecv, 0);
    EXPECT_EQ(s->nStartWinType, 1);
    EXPECT_STREQ(s->szRedialNo[3], "555");
    EXPECT_STREQ(s->szRedialNo[4], "");
    EXPECT_EQ(s->nSendTime, 540);
    EXPECT_STREQ(s->szDeviceName, "Office Fax");
    EXPECT_STREQ(s->szForwardDevice, "");
    EXPECT_EQ(s->nConfirmation, 0);
    EXPECT_EQ(s->nLogX, -1);
    EXPECT_EQ(s->nSortField, 3);
    EXPECT_EQ(s->nRcvColWidth[5], 80);
}

TEST_F(FaxSettingsTest, LogValuesFallBackToTheMachine) {
    Import(
        std::string(kMachineLog) +
        "\"LOG_W\"=dword:00000280\n\"LOG_H\"=dword:000001e0\n\"LOG_SND_COL02\"=dword:00000011\n" +
        kUserLog + "\"LOG_H\"=dword:00000190\n" +
        // The general values have no machine-wide fallback.
        "[HKEY_LOCAL_MACHINE\\Software\\Arventa\\Orvia\\PCFAX]\n\"FORWARD\"=dword:00000001\n");
    const PCFAXSETTINGS* s = store.LoadSettings();
    EXPECT_EQ(s->nLogW, 640);
    EXPECT_EQ(s->nLogH, 400);
    EXPECT_EQ(s->nSndColWidth[1], 17);
    EXPECT_EQ(s->nForward, 0);
}

TEST_F(FaxSettingsTest, MachineValuesServeWithoutAUserLogKey) {
    Import(std::string(kMachineLog) + "\"LOG_TREESELITEM\"=dword:00001f42\n");
    EXPECT_EQ(store.LoadSettings()->nTreeSelItem, 8002);
}

TEST_F(FaxSettingsTest, WritesReadBackByANewStore) {
    const PCFAXSETTINGS* s = store.LoadSettings();
    struct Case {
        const char* key;
        int id;
        std::int32_t value;
        const char* text;
        int result;
    };
    const std::string device260(260, 'd');
    const std::string device259(259, 'd');
    const Case cases[] = {
        {kPcfaxKey, 15, 1, nullptr, 0},
        {kPcfaxKey, 21, 1, nullptr, 0},
        {kPcfaxKey, 40, 1, nullptr, 0},
        {kPcfaxKey, 42 | 0x70000, 1, nullptr, 0}, // only the low 16 bits name the setting
        {kPcfaxKey, 41, 0, "0612345678", 0},
        {kPcfaxKey, 41, 0, "123456789012345678901234567890123", kSettingTooLong},
        {kPcfaxKey, 41, 0, nullptr, kSettingNoText},
        {kPcfaxKey, 70, 0, "", kSettingNoText},
        {kPcfaxKey, 70, 0, device260.c_str(), kSettingTooLong},
        {kPcfaxKey, 72, 0, device259.c_str(), 0},
        {kPcfaxKey, 70, 0, "Office Fax", 0},
        {kPcfaxKey, 304, 3, "0311", 0},
        {kPcfaxKey, 323, 1, nullptr, 0},
        {kPcfaxKey, 324, 2, nullptr, 0},
        {kPcfaxKey, 325, 600, nullptr, 0},
        {kPcfaxKey, 999, 5, nullptr, 0},
        {kFaxLogKey, 100, -20, nullptr, 0},
        {kFaxLogKey, 103, 480, nullptr, 0},
        {kFaxLogKey, 104, 8003, nullptr, 0},
        {kFaxLogKey, 105, 1, nullptr, 0},
        {kFaxLogKey, 106, 4, nullptr, 0},
        {kFaxLogKey, 113, 70, nullptr, 0},
        {kFaxLogKey, 125, 60, nullptr, 0},
        {kFaxLogKey, 130, 50, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.WriteSetting(c.key, c.id, c.value, c.text), c.result) << c.id;

    // The record followed every write that succeeded, and only those.
    EXPECT_STREQ(s->szForwardNum, "0612345678");
    EXPECT_STREQ(s->szDeviceName, "Office Fax");
    EXPECT_EQ(std::string(s->szForwardDevice), device259);
    EXPECT_STREQ(s->szRedialNo[3], "");
    EXPECT_EQ(s->nDispAfterRecv, 1);
    EXPECT_EQ(s->nLogX, -20);
    EXPECT_EQ(s->nUnsndColWidth[0], 50);

    const std::string user = Exported("HKEY_CURRENT_USER\\Software\\Arventa\\Orvia\\PCFAX");
    EXPECT_NE(user.find("\"REDIALNO3\"=\"0311\""), std::string::npos) << user;
    EXPECT_NE(user.find("\"TSTIME\"=dword:00000258"), std::string::npos) << user;
    EXPECT_EQ(user.find("999"), std::string::npos) << user;

    FaxSettingsStore reread;
    const PCFAXSETTINGS* r = reread.LoadSettings();
    // The same record, but for the redial number the caller keeps in the record itself.
    PCFAXSETTINGS expected;
    std::memcpy(&expected, s, sizeof expected);
    std::strcpy(expected.szRedialNo[3], "0311");
    EXPECT_EQ(std::memcmp(&expected, r, sizeof expected), 0);
    EXPECT_EQ(r->nDelAfterSend, 1);
    EXPECT_EQ(r->nStartWinType, 1);
    EXPECT_EQ(r->nForward, 1);
    EXPECT_STREQ(r->szRedialNo[3], "0311");
    EXPECT_EQ(r->nSendTimeMode, 2);
    EXPECT_EQ(r->nTreeSelItem, 8003);
    EXPECT_EQ(r->nSortField, 4);
    EXPECT_EQ(r->nSndColWidth[6], 70);
    EXPECT_EQ(r->nRcvColWidth[5], 60);
    EXPECT_EQ(r->nLogH, 480);
}

// The user's hive refuses every value write (a trigger set with the sqlite3 tool), as a full
// disk would: the record keeps what the registry still holds.
TEST_F(FaxSettingsTest, AFailedWriteLeavesTheRecordAsStored) {
    const PCFAXSETTINGS* s = store.LoadSettings();
    ASSERT_EQ(store.WriteSetting(kPcfaxKey, 70, 0, "Office Fax"), 0);
    ASSERT_EQ(store.WriteSetting(kPcfaxKey, 15, 1, nullptr), 0);
    std::filesystem::path hive;
    for (const auto& entry : std::filesystem::directory_iterator(base::registryDirectory()))
        if (entry.path().filename().string().starts_with("HKCU-") &&
            entry.path().extension() == ".db")
            hive = entry.path();
    ASSERT_FALSE(hive.empty());
    const std::string said = orvia::db::test::sqliteTool(
        hive, "CREATE TRIGGER full_insert BEFORE INSERT ON vals BEGIN SELECT RAISE(ABORT, "
              "'full'); END; CREATE TRIGGER full_update BEFORE UPDATE ON vals BEGIN SELECT "
              "RAISE(ABORT, 'full'); END;");
    ASSERT_EQ(said, "") << hive;
    EXPECT_EQ(store.WriteSetting(kPcfaxKey, 70, 0, "Other Fax"), kSettingWriteFailed);
    EXPECT_EQ(store.WriteSetting(kPcfaxKey, 15, 0, nullptr), kSettingWriteFailed);
    EXPECT_EQ(store.WriteSetting(kFaxLogKey, 100, 9, nullptr), kSettingWriteFailed);
    EXPECT_STREQ(s->szDeviceName, "Office Fax");
    EXPECT_EQ(s->nDelAfterSend, 1);
    EXPECT_EQ(s->nLogX, 0);
}

TEST_F(FaxSettingsTest, AnUnknownIdStillCreatesTheKey) {
    EXPECT_EQ(store.WriteSetting("Software\\Arventa\\Orvia\\PCFAX\\Other", 1, 1, nullptr), 0);
    EXPECT_NE(Exported("HKEY_CURRENT_USER\\Software\\Arventa\\Orvia\\PCFAX").find("Other]"),
              std::string::npos);
    EXPECT_EQ(store.WriteSetting(nullptr, 15, 1, nullptr), kSettingNoKey);
}

TEST_F(FaxSettingsTest, FolderPaths) {
    const std::filesystem::path tx = sysroot / "fax" / "send";
    std::filesystem::create_directories(tx);
    Import("[HKEY_LOCAL_MACHINE\\Software\\Arventa\\Orvia]\n\"SENDFILE\"=\"" + tx.string() +
           "/../send\"\n\"RECVFILE\"=\"" + std::string(300, 'r') + "\"\n");
    const PCFAXSETTINGS* s = store.LoadSettings();
    EXPECT_EQ(std::filesystem::path(s->szTxPath), tx);
    // A folder that does not exist stays as written, cut to fit.
    EXPECT_EQ(std::string(s->szRxPath), std::string(255, 'r'));

    char buffer[8];
    EXPECT_FALSE(FaxSettingsStore::ResolveFolderPath(tx.c_str(), buffer, sizeof buffer));
    EXPECT_FALSE(FaxSettingsStore::ResolveFolderPath("", buffer, sizeof buffer));
}

} // namespace
} // namespace orvia::faxapp
