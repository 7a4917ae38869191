// The send command on a real log database, real fax documents and the transfer object's outbox,
// with a scripted device link: what sqlite3 finds in the outbox, which files are left, and the
// destination list file a group job names.
#include "fax/app/send_command.h"

#include "fax/app/log_commands.h"

#include "devicelink/testing/suite_printers.h"
#include "fax/app/telesend_texts.h"
#include "fax/app/tests/log_view_fixture.h"
#include "fax/engine/tests/transfer_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/file_bytes.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace orvia::faxapp {
namespace {

namespace fs = std::filesystem;
using orvia::faxengine::test::ScriptedFaxDevice;
using orvia::faxengine::test::TestTransferHost;

// The command under test works on a real log database, transfer object and dial tables, while the
// device is scripted and the fixture answers the message boxes and the send dialog. SendDocument()
// gets a path, or null for the selected log row; the tests then look at the outbox table, the
// boxes shown and the files left. The members are built from one another, so their order of
// declaration has to stay.
class SendCommandTest : public test::LogViewFixture {
protected:
    SendCommandTest() : LogViewFixture("faxsend") {}
    void SetUp() override {
        // This comes before anything is installed, so that the printers and the machine number
        // land in this test's own sysroot.
        orvia::testing::useFreshSysroot();
        // Two fax printers of the suite: the device check goes on with DEVICENAME and asks no
        // one to choose.
        namespace dt = orvia::devlink::testing;
        ASSERT_TRUE(dt::installUsbPrinter("faxsend", "FS0001"));
        ASSERT_TRUE(dt::installLanPrinter("127.0.0.1", 9100));
        dt::setMachineNumber("Software\\Arventa\\Orvia\\Device List\\MF4250", "PcFax", 1);
        ASSERT_EQ(host.device.GetInstalledFaxDeviceCount(), 2);
        ASSERT_NO_FATAL_FAILURE(OpenLogTables());
        fs::create_directories(sendDir);
        fs::create_directories(receiveDir);
        transfer.Attach(&host, folder.string());
        ASSERT_EQ(transfer.OpenLogTables(), 1);
        std::strcpy(settings.szDeviceName, "Fax Printer");
        boxes.clear();
    }
    // A document as the fax printer writes it: the text at byte 8, the first directory at byte
    // 298; each page two white rows in Group 4 (least significant bit first) at 200 dpi.
    std::string Document(const std::string& name, int pages) {
        // The zeroes behind the 16 text bytes end the text early: the description entry covers 44
        // bytes from byte 8, up to byte 52, and the directory starts only at 298.
        std::vector<BYTE> d(298, 0);
        auto put16 = [&](std::size_t at, unsigned v) {
            d[at] = BYTE(v);
            d[at + 1] = BYTE(v >> 8);
        };
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                d[at + std::size_t(i)] = BYTE(v >> (8 * i));
        };
        d[0] = d[1] = 'I';
        put16(2, 42);
        put32(4, 298);
        std::memcpy(d.data() + 8, "Quarterly report", 16);
        const unsigned entries = 14;
        for (int page = 0; page < pages; ++page) {
            // A page takes 194 bytes: 2 for the entry count, 14 entries of 12, 4 for the link, 4
            // of picture data and 16 for two resolutions. The first page therefore runs from 298
            // to 492, where a second directory would start.
            const std::size_t at = d.size(), dataAt = at + 2 + 12 * entries + 4;
            const std::size_t resolutionAt = dataAt + 4, next = resolutionAt + 16;
            // Growing the vector can move its bytes, so everything is addressed by offset and
            // written only after the resize.
            d.resize(next, 0);
            put16(at, entries);
            // tag, type, count, value; the description is the private area at byte 8.
            const unsigned tags[entries][4] = {{256, 3, 1, 1728},
                                               {257, 3, 1, 2},
                                               {258, 3, 1, 1},
                                               {259, 3, 1, 4},
                                               {262, 3, 1, 0},
                                               {266, 3, 1, 2},
                                               {270, 2, 44, 8},
                                               {273, 4, 1, unsigned(dataAt)},
                                               {277, 3, 1, 1},
                                               {278, 3, 1, 2},
                                               {279, 4, 1, 4},
                                               {282, 5, 1, unsigned(resolutionAt)},
                                               {283, 5, 1, unsigned(resolutionAt + 8)},
                                               {296, 3, 1, 2}};
            for (unsigned e = 0; e < entries; ++e) {
                const std::size_t entry = at + 2 + 12 * e;
                put16(entry, tags[e][0]);
                put16(entry + 2, tags[e][1]);
                put32(entry + 4, tags[e][2]);
                put32(entry + 8, tags[e][3]);
            }
            // The link is the offset at which the next round finds d.size(); 0 on the last page
            // ends the chain. Two pages give 492, then 0.
            put32(at + 2 + 12 * entries, page + 1 < pages ? std::uint32_t(next) : 0);
            // Read from the lowest bit up, 0x03 starts with the two 1 bits of the rows; eleven
            // zeros and a 1 follow, ending at bit 5 of 0x20, and again eleven zeros and a 1,
            // ending at bit 1 of 0x02. The remaining bits are padding.
            const BYTE strip[4] = {0x03, 0x20, 0x00, 0x02}; // V0 V0 EOFB
            std::memcpy(d.data() + dataAt, strip, 4);
            put32(resolutionAt, 200);
            put32(resolutionAt + 4, 1);
            put32(resolutionAt + 8, 200);
            put32(resolutionAt + 12, 1);
        }
        const fs::path p = folder / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
        return p.string();
    }
    // Fills the list model from one folder's log and selects its first row, the one
    // SendDocument(nullptr) works on. The old selection goes first because its row numbers belong
    // to the previous fill. The folder also picks the log slot: 0 for sent, 1 for received, 2 for
    // anything else, which in these tests is the outbox.
    void Show(int folderId) {
        selection = SelectedRows();
        const int index = folderId == kFolderSent ? 0 : folderId == kFolderReceived ? 1 : 2;
        ASSERT_GE(model.Fill(connection.Database(), connection.LogSlot(index), folderId), 0);
        selection.SetSelected(0, true);
    }

    fs::path sendDir = folder / "SENDFILE", receiveDir = folder / "RECVFILE";
    LogSearch search{connection, messages, view};
    PCFAXSETTINGS settings{};
    FaxSettingsStore store;
    LogListModel model{TelesendText, LocalePictures{}, &settings};
    SelectedRows selection;
    LogRecordActions actions{connection, model, search,           selection,
                             messages,   view,  LocalePictures{}, LogActionHooks{}};
    ScriptedFaxDevice script;
    TestTransferHost host{script, {"Fax Printer"}};
    CFaxTransfer transfer{sendDir.string(), receiveDir.string()};
    FaxDialTables tables;
    BYTE infoBlock[128]{};
    int dialogs{0};
    // Plays the user in the send dialog. Confirm() gives 0 when it accepts the input, and only
    // then does the dialog end with IDOK. The clock reading is a fixed one, so no result depends
    // on the day of the run.
    std::function<int(SendDialogModel&)> dialog = [this](SendDialogModel& d) {
        ++dialogs;
        d.number = "0711 222";
        return d.Confirm({2026, 12, 18, 9, 0, 0}) == 0 ? IDOK : IDCANCEL;
    };
    // The hook goes through the dialog member at each call, so a test can assign another answer to
    // dialog without building the command again.
    SendCommand command{
        actions,     model,
        connection,  transfer,
        host.device, settings,
        store,       tables,
        infoBlock,   messages,
        view,        SendCommandHooks{{}, [this](SendDialogModel& d) { return dialog(d); }, {}}};
};

// Each case runs in three places, with the outbox, the boxes and the files cleared between rounds.
// A queued job keeps its document wherever it lies; without a job, only a real file in the send
// folder is removed.
TEST_F(SendCommandTest, AHandedOverDocumentBecomesAnOutboxJobOrGoes) {
    struct Case {
        const char* name;
        int pages;
        bool confirm;
        bool header; // a fax document of this program
        const char* box;
        bool queued;
    };
    const Case cases[] = {
        {"confirmed", 2, true, true, nullptr, true},
        {"150 pages are accepted", 150, true, true, nullptr, true},
        {"151 pages are refused", 151, true, true,
         "The document has more than 150 pages and cannot be sent.", false},
        {"cancelled", 1, false, true, nullptr, false},
        {"not a fax document", 1, true, false, "This file cannot be sent as a fax.", false},
    };
    // The fax printer's temporary file in the send folder goes when nothing was queued; a file
    // the user named elsewhere (or a link to it in the send folder) always stays.
    const fs::path userFolder = folder / "thesis";
    fs::create_directories(userFolder);
    enum Where { kSendFolder, kUserFolder, kLinkInSendFolder };
    for (Where where : {kSendFolder, kUserFolder, kLinkInSendFolder})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (where == kSendFolder   ? " (send folder)"
                                                : where == kUserFolder ? " (user's folder)"
                                                                       : " (link)"));
            Sql("DELETE FROM UNSENDLOG;");
            boxes.clear();
            const std::string name = std::string("in-") + std::to_string(c.pages) + ".tif";
            const fs::path made = Document(name, c.pages);
            const fs::path file = (where == kSendFolder ? sendDir : userFolder) / name;
            fs::rename(made, file);
            std::string path = file.string();
            // The command is given the link, while the real file lies in the user's folder. The
            // check for a remaining file looks at that file, not at the link.
            if (where == kLinkInSendFolder) {
                path = (sendDir / ("link-" + name)).string();
                fs::create_symlink(file, path);
            }
            if (!c.header) {
                // Opened for reading and writing so that the rest of the document stays. The count
                // is given because the text holds a zero byte.
                std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                f.write("MM\0*", 4);
            }
            dialog = [&](SendDialogModel& d) {
                EXPECT_EQ(d.subject, "Quarterly report");
                EXPECT_EQ(d.pages, c.pages);
                d.number = "0711 222";
                return c.confirm && d.Confirm({2026, 12, 18, 9, 0, 0}) == 0 ? IDOK : IDCANCEL;
            };
            EXPECT_EQ(command.SendDocument(path.c_str()), c.queued ? 1 : 0);
            EXPECT_FALSE(command.Running());
            EXPECT_EQ(fs::exists(file), c.queued || where != kSendFolder);
            EXPECT_EQ(boxes.empty() ? std::string() : boxes.back(), c.box ? c.box : "");
            // The log names the path the command was given: in the link rounds this is the link's,
            // not that of the file behind it.
            EXPECT_EQ(Sql("SELECT [Recipient Telephone Number], [Page number], Subject, "
                          "[Transmission and Reception file name], [Device Name] FROM UNSENDLOG;"),
                      c.queued ? "0711 222|" + std::to_string(c.pages) + "|Quarterly report|" +
                                     path + "|Fax Printer\n"
                               : std::string());
            // Removing a link leaves its target, so the file is removed by its own name too; where
            // both names are the same, the second call finds nothing, which is no error. Two cases
            // share the name in-1.tif, and a leftover link would make create_symlink() throw.
            fs::remove(path);
            fs::remove(file);
        }
}

// The free memory counts only after a device answer of 0, and as many bytes as the document's
// length are enough: 1878016 pass, 1878015 do not. Answers 1 and 2 put a question to the user,
// whose yes goes on even with 0 bytes reported; answer 7 is refused without a question.
TEST_F(SendCommandTest, TheDevicesMemoryDecides) {
    struct Case {
        const char* name;
        LONG result;
        std::int32_t freeBytes;
        int answer;
        const char* box;
        BOOL enough;
    };
    const long long length = 1878016;
    const Case cases[] = {
        {"room to spare", 0, 2000000, IDOK, nullptr, TRUE},
        {"exactly enough", 0, 1878016, IDOK, nullptr, TRUE},
        {"too little", 0, 1878015, IDOK,
         "The document is larger than the fax device's memory can hold.", FALSE},
        {"device error", 7, 0, IDOK, "The fax device reports an error. Please check the device.",
         FALSE},
        {"busy, and the user goes on", 2, 0, IDYES, "The fax device is busy. Send anyway?", TRUE},
        {"no answer, and the user stops", 1, 0, IDNO,
         "The fax device's free memory could not be read. Send anyway?", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        script.infoResult = c.result;
        script.maxEver = c.freeBytes;
        boxAnswer = c.answer;
        EXPECT_EQ(command.CheckDeviceMemory(length), c.enough);
        EXPECT_EQ(boxes.empty() ? std::string() : boxes.front(), c.box ? c.box : "");
    }
    boxes.clear();
    EXPECT_FALSE(command.CheckDeviceMemory(0));
}

// A null path means the selected row of the log. The received document stays where it is and a
// copy in the send folder is queued, so cancelling has to remove the copy and nothing else.
TEST_F(SendCommandTest, ForwardingSendsACopyThatGoesWhenNothingIsQueued) {
    const std::string received = Document("rx1.tif", 1);
    Sql("INSERT INTO RECEIVELOG ([Sender Information], [Transmission and Reception file name]) "
        "VALUES ('Head office', '" +
        received + "');");
    Show(kFolderReceived);
    dialog = [](SendDialogModel& d) {
        EXPECT_EQ(d.subject, "PC fax document");
        return IDCANCEL;
    };
    EXPECT_EQ(command.SendDocument(nullptr), 0);
    EXPECT_TRUE(fs::is_empty(sendDir)); // the copy went
    EXPECT_TRUE(fs::exists(received));
    dialog = [](SendDialogModel& d) {
        d.number = "9";
        return d.Confirm({2026, 12, 18, 9, 0, 0}) == 0 ? IDOK : IDCANCEL;
    };
    EXPECT_EQ(command.SendDocument(nullptr), 1);
    const std::string queued = Sql("SELECT [Transmission and Reception file name] FROM UNSENDLOG;");
    ASSERT_FALSE(queued.empty());
    // Sql() ends a row with a line end, which is cut off to get the path; the check for an empty
    // answer above keeps size() - 1 from wrapping round.
    EXPECT_EQ(fs::path(queued.substr(0, queued.size() - 1)).parent_path(), sendDir);
    EXPECT_TRUE(fs::exists(queued.substr(0, queued.size() - 1)));
}

// Received faxes are forwarded from the received log: one the engine stores now, and one it
// kept earlier in the page holder's layout, which the copy lays out again.
TEST_F(SendCommandTest, AReceivedFaxTheEngineStoredIsForwarded) {
    // One two-page document reaches the received log in two forms: stored through
    // SaveReceivedDocument(), and copied byte for byte, so that it keeps the holder's layout. Both
    // must be queued in the form the send check accepts.
    const fs::path engineForm = folder / "holder.tif";
    ASSERT_TRUE(orvia::faxengine::test::storeFaxDocument(engineForm, 2, "from the device"));
    std::vector<BYTE> fromDevice = orvia::testing::readBytes(engineForm);
    ASSERT_TRUE(transfer.SaveReceivedDocument(fromDevice.data(), DWORD(fromDevice.size())));
    const fs::path keptEarlier = receiveDir / "rx1.tif";
    fs::copy_file(engineForm, keptEarlier);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {{"stored now", transfer.GetReceivedPath()},
                          {"kept earlier", keptEarlier.string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both logs are emptied so that row 0, which Show() selects, is this case's fax and the
        // outbox query returns a single path.
        Sql("DELETE FROM RECEIVELOG; DELETE FROM UNSENDLOG;");
        Sql("INSERT INTO RECEIVELOG ([Sender Information], [Transmission and Reception file "
            "name]) VALUES ('Head office', '" +
            c.path + "');");
        Show(kFolderReceived);
        boxes.clear();
        dialog = [](SendDialogModel& d) {
            EXPECT_EQ(d.pages, 2);
            d.number = "9";
            return d.Confirm({2026, 12, 18, 9, 0, 0}) == 0 ? IDOK : IDCANCEL;
        };
        EXPECT_EQ(command.SendDocument(nullptr), 1);
        // The text behind << is evaluated only when the check fails, that is, when boxes has a
        // first element.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        std::string copy = Sql("SELECT [Transmission and Reception file name] FROM UNSENDLOG;");
        ASSERT_FALSE(copy.empty());
        const std::vector<BYTE> head = orvia::testing::readBytes(copy.substr(0, copy.size() - 1));
        ASSERT_GE(head.size(), 8u);
        // The copy must open with II, 42 and a first directory at 0x12A, which is 298, the place
        // Document() uses as well. The size check above keeps begin() + 8 within the vector.
        EXPECT_EQ(std::vector<BYTE>(head.begin(), head.begin() + 8),
                  (std::vector<BYTE>{0x49, 0x49, 0x2A, 0x00, 0x2A, 0x01, 0x00, 0x00}));
    }
}

// Members are held as codes: 256 plus the entry number for the three one-touch entries, then 259
// for the speed-dial. So 258 is Bob, 259 is Cay, and 0 ends the group. Ann, 257, is in the tables
// but not in the group, and must not show up in the job.
TEST_F(SendCommandTest, AGroupJobNamesItsMembersInAListFile) {
    // Device: 3 one-touch entries, the first a group of 3 members; 1 speed-dial entry.
    for (auto [at, v] : {std::pair{46, 3}, {48, 1}, {52, 3}, {54, 1}, {58, 20}})
        infoBlock[at] = BYTE(v);
    ASSERT_TRUE(tables.EnsureDialTables(infoBlock));
    auto& dial = *tables.DialEntries();
    dial[1] = {"Ann", "0711 1", {}, {}, 0};
    dial[2] = {"Bob", "0711 2", {}, {}, 0};
    (*tables.Directory())[0] = {"Cay", "0711 3", 0};
    dial[0].members = {256 + 2, 256 + 3, 0};
    const auto choices = BuildDestChoices(tables, TelesendText, nullptr);
    const std::string doc = Document("group.tif", 1);
    dialog = [&](SendDialogModel& d) {
        EXPECT_TRUE(d.ChooseDestination(choices[0]));
        int caret = 0;
        EXPECT_FALSE(d.InsertAtCaret('5', caret)); // a group's number is not typed into
        return d.Confirm({2026, 12, 18, 9, 0, 0}) == 0 ? IDOK : IDCANCEL;
    };
    ASSERT_EQ(command.SendDocument(doc.c_str()), 1);
    // The job takes the group's title as its name and the members' names in brackets as its
    // number; the closing 0 is not counted as a destination.
    EXPECT_EQ(Sql("SELECT Name, [Recipient Telephone Number], [Destination Count] FROM UNSENDLOG;"),
              "<All destinations>|<Bob><Cay>|2\n");
    const std::string list = Sql("SELECT [Destination List File] FROM UNSENDLOG;");
    std::ifstream in(list.substr(0, list.size() - 1), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Bob\r\n0711 2\r\nCay\r\n0711 3\r\n");
}

// The parts build on the rows that earlier parts left: the one job that the first Resend() queues
// for Ann is still in the outbox when the later counts are taken.
TEST_F(SendCommandTest, FrameCommandsOnTheSelectedRows) {
    const std::string doc = Document("sent.tif", 2);
    Sql("INSERT INTO SENDLOG (Name, [Recipient Telephone Number], "
        "[Transmission and Reception file name], [Device Name]) VALUES "
        "('Ann', '0711', '" +
        doc +
        "', 'Fax Printer'), "
        "('Group', '<Ann><Bob>', '" +
        doc +
        "', 'Fax Printer'), "
        "('Gone', '0722', '" +
        (folder / "gone.tif").string() + "', 'Fax Printer');");
    std::vector<std::string> viewed, started;
    int scopeAnswer = IDOK;
    LogCommands commands{
        actions,
        command,
        model,
        selection,
        connection,
        host.device,
        settings,
        messages,
        frame,
        (folder / "TmpFaxOcr.tif").string(),
        LogCommandHooks{[&](UINT, UINT, UINT, UINT) { return scopeAnswer; },
                        {},
                        {},
                        [&](int kind, const std::string& path) {
                            viewed.push_back(std::to_string(kind) + " " + path);
                        },
                        [&](const std::string& program, const std::string& parameters) {
                            started.push_back(program + "|" + parameters);
                        },
                        {},
                        {}}};
    Show(kFolderSent);
    model.ApplySort(0, 1); // Ann, Gone, Group
    commands.SelectAll();
    boxes.clear();
    // The boxes follow the sorted rows: after the question, boxes[1] is for Gone, whose file does
    // not exist, and boxes[2] for the group, so only Ann is queued.
    commands.Resend(); // three rows: the question box, then a box per row left out
    // The log row was inserted without a page number; the 2 is the number of pages in the
    // document.
    EXPECT_EQ(Sql("SELECT Name, [Recipient Telephone Number], [Page number], [Retry Number] "
                  "FROM UNSENDLOG;"),
              "Ann|0711|2|0\n");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[1].find("gone.tif"), std::string::npos);
    EXPECT_EQ(boxes[2].substr(0, 25), "A fax sent to a group can");

    // One row and Re-Add: the send dialog, which alone would queue.
    selection = SelectedRows();
    selection.SetSelected(0, true);
    scopeAnswer = kReAdd;
    dialogs = 0;
    dialog = [&](SendDialogModel&) {
        ++dialogs;
        return IDCANCEL;
    };
    commands.Resend();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM UNSENDLOG;"), "1\n");

    // Change of destination: one fax at a time.
    Show(kFolderOutbox);
    Sql("INSERT INTO UNSENDLOG (Name) VALUES ('second');");
    // The model shows what it read when filled, so the row just inserted needs another fill before
    // SelectAll() can include it.
    Show(kFolderOutbox);
    commands.SelectAll();
    boxes.clear();
    commands.ChangeDestination();
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "You can change the destination of a single fax at a time."});

    // Delete All asks with the folder's name directly before the question.
    boxAnswer = IDCANCEL;
    boxes.clear();
    commands.DeleteAll();
    EXPECT_EQ(boxes, std::vector<std::string>{"OutboxDelete all of the log.\nIs it OK?"});
    EXPECT_EQ(Sql("SELECT count(*) FROM UNSENDLOG;"), "2\n");

    // View of three received faxes: the Viewer for each, then all three are read.
    Sql("INSERT INTO RECEIVELOG ([Sender Information], [Transmission and Reception file name], "
        "[Page Number], [Reception Condition]) VALUES ('a', '" +
        doc + "', 2, 0), ('b', '" + doc + "', 2, 0), ('c', '" + doc + "', 2, 0);");
    Show(kFolderReceived);
    commands.SelectAll();
    commands.View();
    EXPECT_EQ(viewed, std::vector<std::string>(3, "2 " + doc));
    EXPECT_EQ(Sql("SELECT count(*) FROM RECEIVELOG WHERE [Reception Condition] = 1;"), "3\n");

    // OCR with nothing selected starts the program without a file.
    std::strcpy(settings.szOcrPath, "/opt/ocr/reader");
    selection = SelectedRows();
    commands.Ocr();
    EXPECT_EQ(started, std::vector<std::string>{"/opt/ocr/reader|"});
}

// A new destination for a waiting job: the job goes to the new number and its old row goes,
// leaving the document that the new job names; a cancelled dialog keeps the old job.
TEST_F(SendCommandTest, AChangedDestinationReplacesTheOutboxJob) {
    const std::string doc = Document("waiting.tif", 2);
    Sql("INSERT INTO UNSENDLOG (Name, [Recipient Telephone Number], "
        "[Transmission and Reception file name], [Page number], [Device Name]) VALUES "
        "('Ann', '0711', '" +
        doc + "', 2, 'Fax Printer');");
    LogCommands commands{
        actions,          command,  model,    selection, connection,
        host.device,      settings, messages, frame,     (folder / "TmpFaxOcr.tif").string(),
        LogCommandHooks{}};
    struct Case {
        const char* name;
        bool confirm;
        const char* outbox;
    };
    // The cancelled case must run first, since it has to leave the job that the confirmed case
    // then replaces.
    const Case cases[] = {
        {"cancelled", false, "|0711|2\n"},
        {"confirmed", true, "|0733 9|2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(kFolderOutbox);
        dialog = [&](SendDialogModel& d) {
            // The dialog gets the waiting job's own document, not a copy, so that file has to
            // outlive the old row.
            EXPECT_EQ(d.document, doc);
            d.number = "0733 9";
            return c.confirm && d.Confirm({2026, 12, 18, 9, 0, 0}) == 0 ? IDOK : IDCANCEL;
        };
        commands.ChangeDestination();
        EXPECT_EQ(Sql("SELECT Name, [Recipient Telephone Number], [Page number] FROM UNSENDLOG;"),
                  std::string(c.confirm ? "" : "Ann") + c.outbox);
        EXPECT_TRUE(fs::exists(doc));
    }
}

// Two length limits meet here: the field takes 32 characters, while the device's limit of 20, from
// byte 58, cuts only the number in the job. The kept send time is in minutes since midnight, so 17
// * 60 + 45 = 1065 comes back as hour 17 and minute 45.
TEST(SendDialogModelTest, TheDialPadAndTheTypedNumber) {
    orvia::testing::useFreshSysroot();
    PCFAXSETTINGS settings{};
    std::strcpy(settings.szDeviceName, "Dev");
    settings.nKeepSendTime = 1;
    settings.nSendTimeMode = 1;
    settings.nSendTime = 17 * 60 + 45;
    FaxSettingsStore store;
    FaxDialTables tables;
    BYTE block[128]{};
    block[58] = 20;
    SendDialogModel d(settings, store, tables, block);
    EXPECT_EQ(d.timeMode, 1);
    EXPECT_EQ(d.hour, 17);
    EXPECT_EQ(d.minute, 45);
    int caret = 0;
    for (char c : std::string(32, '1'))
        ASSERT_TRUE(d.InsertAtCaret(c, caret));
    EXPECT_FALSE(d.InsertAtCaret('2', caret));
    EXPECT_EQ(d.number.size(), 32u);
    EXPECT_EQ(caret, 32);
    d.Clear();
    EXPECT_FALSE(d.OkEnabled());
    // 30000 is the answer to a number without a digit, whether it is empty or, as below, made of
    // signs only.
    EXPECT_EQ(d.Confirm({2026, 1, 1, 0, 0, 0}), 30000u);
    d.number = "*#-";
    EXPECT_EQ(d.Confirm({2026, 1, 1, 0, 0, 0}), 30000u);
    d.number = "1234567890123456789012345";
    ASSERT_EQ(d.Confirm({2026, 1, 1, 18, 0, 0}), 0u);
    EXPECT_STREQ(d.Job().recipientNumber, "12345678901234567890");
    // The redial list keeps all 25 digits, though the job has only the first 20.
    EXPECT_STREQ(settings.szRedialNo[0], "1234567890123456789012345");
    EXPECT_EQ(d.Job().date.day, 2); // 17:45 has passed at 18:00
}

} // namespace
} // namespace orvia::faxapp
