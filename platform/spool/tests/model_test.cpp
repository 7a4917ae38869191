// The spooler's model without the spooler process: printers, drivers, ports, forms, printer
// data, the default printer and the buffer rules of every query.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/spool/model.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace spooltest;

namespace {

// Drives the spooler's model through the Win32 print API, with each test starting from a fresh
// sysroot that holds one driver, one TCP port and the printer "Office" joining them. Queries
// mostly run twice: a call without a buffer gives the needed size, then a second call fills a
// vector whose start is read as the level's records. Changes are checked by reading them back
// through the API or by loading the stored record with loadPrinter. Refusals are checked by the
// failed result and its error code, which has to be read before another call replaces it.
class SpoolModel : public ::testing::Test {
protected:
    // The driver and the port come before the printer, since a printer naming an unknown port or
    // driver is refused. A failed ASSERT here skips the test's body, so tests may use the handle
    // without checking it.
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        ASSERT_TRUE(addDriver("Orvalis MF4250"));
        ASSERT_TRUE(addTcpPort("IP_127.0.0.1", 9100));
        printer = addPrinter("Office", "IP_127.0.0.1", "Orvalis MF4250");
        ASSERT_NE(printer, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early, when no printer was opened and the
        // handle is still null.
        if (printer) {
            ClosePrinter(printer);
        }
    }
    // Open for the length of a test. A test that deletes the printer still leaves this handle to
    // be closed, and one that puts another handle here has to close the old one first.
    HANDLE printer{nullptr};
};

TEST_F(SpoolModel, EnumPrintersAtEachLevel) {
    // The handle is closed at once but the printer stays, so the counts below are two: closing a
    // handle does not delete its printer.
    HANDLE second = addPrinter("Lab", "FILE:", "Orvalis MF4250");
    ASSERT_NE(second, nullptr);
    ClosePrinter(second);
    DWORD count = 0;
    auto b1 = enumBytes(PRINTER_ENUM_LOCAL, 1, &count);
    ASSERT_EQ(count, 2u);
    auto* p1 = reinterpret_cast<PRINTER_INFO_1A*>(b1.data());
    EXPECT_STREQ(p1[0].pName, "Lab"); // registry order: by name
    EXPECT_STREQ(p1[1].pName, "Office");
    // The description joins name, driver and location with commas. The location is not among the
    // arguments given to addPrinter in SetUp; it is filled in behind that call.
    EXPECT_STREQ(p1[1].pDescription, "Office,Orvalis MF4250,Room 2");

    auto b2 = enumBytes(PRINTER_ENUM_LOCAL, 2, &count);
    ASSERT_EQ(count, 2u);
    auto* p2 = reinterpret_cast<PRINTER_INFO_2A*>(b2.data());
    EXPECT_STREQ(p2[1].pPrinterName, "Office");
    EXPECT_STREQ(p2[1].pPortName, "IP_127.0.0.1");
    EXPECT_STREQ(p2[1].pDriverName, "Orvalis MF4250");
    EXPECT_STREQ(p2[1].pLocation, "Room 2");
    EXPECT_STREQ(p2[1].pDatatype, "RAW");
    EXPECT_EQ(p2[1].pServerName, nullptr);
    EXPECT_TRUE(p2[1].Attributes & PRINTER_ATTRIBUTE_LOCAL);
    // Every text lies inside the buffer, behind the records.
    for (LPSTR s : {p2[0].pPrinterName, p2[1].pComment, p2[1].pParameters}) {
        // The lower bound skips both records, because the texts may start only after the last one.
        // A pointer into the model's own memory, or into a record, would fail one of the two
        // bounds.
        EXPECT_GE(reinterpret_cast<BYTE*>(s), b2.data() + 2 * sizeof(PRINTER_INFO_2A));
        EXPECT_LT(reinterpret_cast<BYTE*>(s), b2.data() + b2.size());
    }

    auto b4 = enumBytes(PRINTER_ENUM_LOCAL, 4, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_4A*>(b4.data())[1].pPrinterName, "Office");
    auto b5 = enumBytes(PRINTER_ENUM_LOCAL, 5, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_5A*>(b5.data())[0].pPortName, "FILE:");

    DWORD needed = 0;
    // The level is checked before the size: a null buffer of 0 bytes would otherwise give
    // ERROR_INSUFFICIENT_BUFFER, as it does for a known level.
    EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolModel, TooSmallBuffersAreLeftUntouched) {
    // The count starts at 99 so that the 0 expected below proves the failed call wrote it.
    DWORD needed = 0, count = 99;
    EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(count, 0u);
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2A));
    // The fill pattern makes a partial write visible. The next call is told of one byte less than
    // it needs, and it must fail without writing the records that would still have fitted.
    std::vector<BYTE> buffer(needed, 0xAB);
    EXPECT_FALSE(
        EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed - 1, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    for (BYTE b : buffer) {
        ASSERT_EQ(b, 0xAB);
    }
    DWORD got = 0;
    // With one printer in the sysroot, GetPrinter needs exactly what EnumPrinters needed for the
    // whole list at the same level, so the two sizes can be compared.
    EXPECT_FALSE(GetPrinter(printer, 2, buffer.data(), 8, &got));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(got, needed);
}

TEST_F(SpoolModel, NamesAreCheckedBeforeTheyBecomeKeys) {
    // Each row goes through both validPrinterName and addPrinter, so the check and the API have to
    // agree. Spaces, parentheses and letters outside ASCII pass; separators, a comma, a control
    // character, ".." and the empty name do not.
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"Office 2", true},   {"Büro-Drucker (Farbe)", true},
        {"..", false},        {"a\\b", false},
        {"a/b", false},       {"a,b", false},
        {"tab\there", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orvia::spool::validPrinterName(c.name), c.valid);
        HANDLE h = addPrinter(c.name, "FILE:", "Orvalis MF4250");
        EXPECT_EQ(h != nullptr, c.valid);
        if (h) {
            // A valid name is deleted again through its own handle, which is then closed as a
            // separate step.
            EXPECT_TRUE(DeletePrinter(h));
            ClosePrinter(h);
        } else {
            EXPECT_EQ(GetLastError(),
                      DWORD(c.name[0] ? ERROR_INVALID_PRINTER_NAME : ERROR_INVALID_PRINTER_NAME));
        }
    }
    // Length is a rule of its own: each character here would be accepted, but 221 of them are too
    // many.
    std::string longName(221, 'x');
    EXPECT_FALSE(orvia::spool::validPrinterName(longName));
    // Port names may not look like paths either. A comma is refused too, as Win32 uses it to
    // separate the ports of a printer that has several.
    for (const char* port : {"..\\..\\x", "C:\\out.prn", "a/b", "USB001,USB002"}) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(addPort(port, orvia::spool::kLocalPortMonitor));
    }
    // Nothing reached the registry outside the printers' key.
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Print\\a", 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
}

TEST_F(SpoolModel, AddPrinterChecksItsParts) {
    // Each of the three attempts has one wrong part and is otherwise valid, so the error code can
    // have one cause: first the name is taken, then the port is unknown, then the driver is.
    EXPECT_EQ(addPrinter("Office", "FILE:", "Orvalis MF4250"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_ALREADY_EXISTS));
    EXPECT_EQ(addPrinter("P2", "USB009", "Orvalis MF4250"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PORT));
    EXPECT_EQ(addPrinter("P2", "FILE:", "No Such Driver"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTER_DRIVER));
    HANDLE h = nullptr;
    // The two refused calls for "P2" must not leave a half-made printer behind, so opening that
    // name fails as for a printer that never existed.
    EXPECT_FALSE(OpenPrinter("P2", &h, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    // Printer names compare without case, as registry names do.
    EXPECT_TRUE(OpenPrinter("OFFICE", &h, nullptr));
    DWORD needed = 0;
    GetPrinter(h, 1, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(GetPrinter(h, 1, b.data(), needed, &needed));
    // The record gives the name as it was stored, not the spelling the handle was opened with.
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_1A*>(b.data())->pName, "Office");
    ClosePrinter(h);
}

TEST_F(SpoolModel, SetPrinterChangesTheRecord) {
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    // Level 2 replaces the whole record, so the test reads the current one, redirects two of its
    // pointers and passes it back. The vector has to outlive these calls because the other
    // pointers still lead into it.
    ASSERT_TRUE(GetPrinter(printer, 2, b.data(), needed, &needed));
    auto* i = reinterpret_cast<PRINTER_INFO_2A*>(b.data());
    i->pLocation = const_cast<LPSTR>("Room 7");
    i->pPortName = const_cast<LPSTR>("FILE:");
    ASSERT_TRUE(SetPrinter(printer, 2, b.data(), 0));
    // The refused port must not replace the stored one: the record loaded below still has "FILE:"
    // from the call before.
    i->pPortName = const_cast<LPSTR>("LPT9:");
    EXPECT_FALSE(SetPrinter(printer, 2, b.data(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PORT));
    auto p = orvia::spool::loadPrinter("Office");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->location, "Room 7");
    EXPECT_EQ(p->port, "FILE:");

    DWORD status = PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_USER_INTERVENTION;
    // At level 0 with this command, the pointer leads to a bare DWORD of status bits instead of a
    // printer record.
    ASSERT_TRUE(
        SetPrinter(printer, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
    ASSERT_TRUE(SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(orvia::spool::loadPrinter("Office")->status, status | PRINTER_STATUS_PAUSED);
    // Setting the status replaces the reported bits but not the pause. Jam and intervention go
    // with the zero, while the paused bit, which came from the PAUSE command, remains.
    status = 0;
    ASSERT_TRUE(
        SetPrinter(printer, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
    EXPECT_EQ(orvia::spool::loadPrinter("Office")->status, PRINTER_STATUS_PAUSED);
    // A command number that is not known is refused instead of being taken as a plain level 0
    // call.
    EXPECT_FALSE(SetPrinter(printer, 0, nullptr, 77));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_COMMAND));
}

// Level 7: the publication is kept with the printer; publish, update, republish and unpublish
// each read back through GetPrinter, and what a caller may not ask is refused.
TEST_F(SpoolModel, DirectoryPublicationRoundTripsThroughLevelSeven) {
    // Reads level 7 and returns copies, since the record's text lies in a buffer that goes when
    // the lambda ends. A null GUID becomes "(none)", so a missing publication can be compared like
    // any other. The size query inside it fails on purpose, which overwrites the last error.
    const auto publication = [](HANDLE h) {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinter(h, 7, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> b(needed);
        EXPECT_TRUE(GetPrinter(h, 7, b.data(), needed, &needed));
        const auto* i = reinterpret_cast<const PRINTER_INFO_7A*>(b.data());
        return std::pair{std::string(i->pszObjectGUID ? i->pszObjectGUID : "(none)"), i->dwAction};
    };
    // The GUID passed in is deliberately not a valid one. Had the model stored it, the length and
    // character checks after the first publish would fail.
    const auto set = [](HANDLE h, DWORD action) {
        PRINTER_INFO_7A i{const_cast<LPSTR>("{ignored}"), action};
        return SetPrinter(h, 7, reinterpret_cast<LPBYTE>(&i), 0);
    };
    // Loads the stored record anew at each call, so it shows what was saved and not what a handle
    // may remember.
    const auto attributes = [] { return orvia::spool::loadPrinter("Office")->attributes; };
    EXPECT_EQ(publication(printer), std::pair(std::string("(none)"), DSPRINT_UNPUBLISH));

    // An update of a printer that is not published changes nothing but the action kept.
    ASSERT_TRUE(set(printer, DSPRINT_UPDATE));
    // Two values are kept apart here. The action read through GetPrinter tells the state,
    // published or not, while publicationAction holds the last action asked for. After this update
    // the first is still UNPUBLISH, the second is UPDATE and the update counter stays at 0.
    EXPECT_EQ(publication(printer).second, DSPRINT_UNPUBLISH);
    EXPECT_EQ(orvia::spool::loadPrinter("Office")->publicationUpdates, 0u);
    EXPECT_EQ(orvia::spool::loadPrinter("Office")->publicationAction, DSPRINT_UPDATE);

    ASSERT_TRUE(set(printer, DSPRINT_PUBLISH));
    const auto [guid, action] = publication(printer);
    EXPECT_EQ(action, DSPRINT_PUBLISH);
    // 38 characters are 32 hex digits, 4 hyphens and 2 braces.
    ASSERT_EQ(guid.size(), 38u) << guid;
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid.back(), '}');
    EXPECT_EQ(guid.find_first_not_of("{}-0123456789ABCDEF"), std::string::npos) << guid;
    EXPECT_TRUE(attributes() & PRINTER_ATTRIBUTE_PUBLISHED);
    ASSERT_TRUE(set(printer, DSPRINT_PUBLISH));
    EXPECT_EQ(publication(printer).first, guid) << "publishing again keeps the object";
    // The counter reads 1 and then 2, so neither the early update nor the two publish calls were
    // counted. Updates count while the printer is published.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(set(printer, DSPRINT_UPDATE));
        EXPECT_EQ(orvia::spool::loadPrinter("Office")->publicationUpdates, DWORD(n));
    }
    EXPECT_EQ(publication(printer), std::pair(guid, DSPRINT_PUBLISH));

    // Level 2 cannot change the published bit; a reopened handle reads the same publication.
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(GetPrinter(printer, 2, b.data(), needed, &needed));
    auto* info2 = reinterpret_cast<PRINTER_INFO_2A*>(b.data());
    EXPECT_TRUE(info2->Attributes & PRINTER_ATTRIBUTE_PUBLISHED);
    // The call with the cleared bit succeeds, but the bit is not taken from the caller: it follows
    // the publication, which changes through level 7.
    info2->Attributes &= ~PRINTER_ATTRIBUTE_PUBLISHED;
    ASSERT_TRUE(SetPrinter(printer, 2, b.data(), 0));
    EXPECT_TRUE(attributes() & PRINTER_ATTRIBUTE_PUBLISHED);
    HANDLE reader = nullptr;
    // Opened without asking for any access, this handle can read the publication but not change
    // it. The first refusal below relies on that.
    ASSERT_TRUE(OpenPrinter("Office", &reader, nullptr));
    EXPECT_EQ(publication(reader), std::pair(guid, DSPRINT_PUBLISH));

    // Refusals: a handle opened for use only, actions that are not one action, a command, no
    // record, a closed handle; none of them changes the publication.
    struct Refusal {
        HANDLE handle;
        DWORD action, command;
        bool record;
        DWORD error;
    };
    // Each row breaks one rule. The action must be exactly one known bit: 0 has none, two joined
    // actions have too many, PENDING may not be added by a caller, and 16 is a single bit that
    // names no action.
    const Refusal refusals[] = {
        {reader, DSPRINT_UNPUBLISH, 0, true, DWORD(ERROR_ACCESS_DENIED)},
        {printer, 0, 0, true, DWORD(ERROR_INVALID_PARAMETER)},
        {printer, DSPRINT_PUBLISH | DSPRINT_UPDATE, 0, true, DWORD(ERROR_INVALID_PARAMETER)},
        {printer, DSPRINT_PENDING | DSPRINT_PUBLISH, 0, true, DWORD(ERROR_INVALID_PARAMETER)},
        {printer, 16, 0, true, DWORD(ERROR_INVALID_PARAMETER)},
        {printer, DSPRINT_UNPUBLISH, PRINTER_CONTROL_PAUSE, true,
         DWORD(ERROR_INVALID_PRINTER_COMMAND)},
        {printer, DSPRINT_UNPUBLISH, 0, false, DWORD(ERROR_INVALID_PARAMETER)},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.action);
        PRINTER_INFO_7A i{nullptr, r.action};
        EXPECT_FALSE(
            SetPrinter(r.handle, 7, r.record ? reinterpret_cast<LPBYTE>(&i) : nullptr, r.command));
        // The error has to be read before publication() runs, because the size query in there sets
        // an error of its own.
        EXPECT_EQ(GetLastError(), r.error);
        EXPECT_EQ(publication(printer), std::pair(guid, DSPRINT_PUBLISH));
    }
    ClosePrinter(reader);
    // The variable still holds the closed handle's value, which must now be refused as invalid and
    // not reach the printer it once belonged to.
    EXPECT_FALSE(set(reader, DSPRINT_UNPUBLISH));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DWORD returned = 0;
    // Level 7 exists for a single printer. Listing refuses it by level, before looking at the
    // missing buffer.
    EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 7, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));

    // Unlike a second publish, which kept the GUID, a republish gives the printer a new one of the
    // same form.
    ASSERT_TRUE(set(printer, DSPRINT_REPUBLISH));
    const std::string again = publication(printer).first;
    EXPECT_EQ(again.size(), 38u);
    EXPECT_NE(again, guid) << "republishing makes a new object";
    ASSERT_TRUE(set(printer, DSPRINT_UNPUBLISH));
    EXPECT_EQ(publication(printer), std::pair(std::string("(none)"), DSPRINT_UNPUBLISH));
    EXPECT_FALSE(attributes() & PRINTER_ATTRIBUTE_PUBLISHED);
    EXPECT_EQ(orvia::spool::loadPrinter("Office")->publicationAction, DSPRINT_UNPUBLISH);
}

TEST_F(SpoolModel, PrinterDataAnswersMoreDataWithTheSize) {
    // The size passed for a REG_SZ counts the closing NUL, so these 7 letters are stored as 8
    // bytes and 8 is the size reported back.
    std::string text = "Orvalis";
    ASSERT_EQ(SetPrinterData(printer, const_cast<LPSTR>("Model"), REG_SZ,
                             reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size() + 1)),
              DWORD(ERROR_SUCCESS));
    DWORD type = 0, needed = 0;
    BYTE small[3];
    // The printer data functions return the error code itself, so these checks look at the result
    // and not at GetLastError. Three bytes are too few for eight, and the needed size comes with
    // the refusal.
    EXPECT_EQ(
        GetPrinterData(printer, const_cast<LPSTR>("Model"), &type, small, sizeof small, &needed),
        DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, text.size() + 1);
    char out[32]{};
    EXPECT_EQ(GetPrinterData(printer, const_cast<LPSTR>("Model"), &type,
                             reinterpret_cast<LPBYTE>(out), sizeof out, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(out, "Orvalis");
    EXPECT_EQ(GetPrinterData(printer, const_cast<LPSTR>("Missing"), &type,
                             reinterpret_cast<LPBYTE>(out), sizeof out, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));

    DWORD mono = 1;
    ASSERT_EQ(SetPrinterDataEx(printer, "DsDriver", "Orv_MonoMode", REG_DWORD,
                               reinterpret_cast<LPBYTE>(&mono), sizeof mono),
              DWORD(ERROR_SUCCESS));
    DWORD read = 0;
    EXPECT_EQ(GetPrinterDataEx(printer, "DsDriver", "Orv_MonoMode", &type,
                               reinterpret_cast<LPBYTE>(&read), sizeof read, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(read, 1u);
    // A null buffer of size 0 is treated as one that is too small, which makes this the size
    // query: 4 bytes for a DWORD.
    EXPECT_EQ(GetPrinterDataEx(printer, "DsDriver", "Orv_MonoMode", &type, nullptr, 0, &needed),
              DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 4u);
    // A key name never leaves the printer's key.
    for (const char* key : {"..\\..\\Other", "a\\..\\b", "", "a\\\\b"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SetPrinterDataEx(printer, key, "x", REG_DWORD, reinterpret_cast<LPBYTE>(&mono),
                                   sizeof mono),
                  DWORD(ERROR_INVALID_PARAMETER));
    }
    // The registry folder that holds printer data is the user's alone.
    auto perms = std::filesystem::status(orvia::base::registryDirectory()).permissions();
    // Masking with all leaves the nine read, write and execute bits. They must equal the owner's
    // three, so group and others have none.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(SpoolModel, DriverLevelsNameFilesInTheDriverFolder) {
    char folder[512];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                          sizeof folder, &needed));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::string base = std::string(folder) + "/";

    GetPrinterDriver(printer, nullptr, 3, nullptr, 0, &needed);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(GetPrinterDriver(printer, nullptr, 3, b.data(), needed, &needed));
    auto* d = reinterpret_cast<DRIVER_INFO_3A*>(b.data());
    EXPECT_STREQ(d->pName, "Orvalis MF4250");
    EXPECT_STREQ(d->pEnvironment, "Windows x64");
    EXPECT_EQ(std::string(d->pDataFile), base + "mf4250.ndf"); // only the file's name is kept
    EXPECT_EQ(std::string(d->pConfigFile), base + "drventry64.dll");
    // EXPECT_STREQ tells a null pointer from an empty text, so a driver without a monitor has to
    // give the latter.
    EXPECT_STREQ(d->pMonitorName, "");
    // The dependent files form one block of NUL-terminated texts with an empty one at the end.
    // Each step skips a text and its NUL, so after two files the pointer must stand on the closing
    // NUL.
    const char* dep = d->pDependentFiles;
    EXPECT_EQ(std::string(dep), base + "drvpanel64.dll");
    dep += std::strlen(dep) + 1;
    EXPECT_EQ(std::string(dep), base + "devmodefix64.dll");
    dep += std::strlen(dep) + 1;
    EXPECT_EQ(*dep, '\0');

    GetPrinterDriver(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> b2(needed);
    ASSERT_TRUE(GetPrinterDriver(printer, nullptr, 2, b2.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<DRIVER_INFO_2A*>(b2.data())->pName, "Orvalis MF4250");
    // The buffer is large enough from the call before, so the unknown environment is the one thing
    // wrong here.
    EXPECT_FALSE(
        GetPrinterDriver(printer, const_cast<LPSTR>("Windows 4.0"), 2, b2.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));
}

TEST_F(SpoolModel, PortsMonitorsAndForms) {
    ASSERT_TRUE(addPort("USB001", orvia::spool::kUsbPortMonitor));
    // Port names compare without case, so this is the port just added and not a second one.
    EXPECT_FALSE(addPort("usb001", orvia::spool::kUsbPortMonitor));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(addPort("X1", "No Such Monitor"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINT_MONITOR));
    DWORD needed = 0, count = 0;
    EnumPorts(nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(EnumPorts(nullptr, 2, b.data(), needed, &needed, &count));
    // Three ports, in order of name: "FILE:", which no call in this test adds, the TCP port from
    // SetUp and the USB port. The two refused calls above have added nothing.
    ASSERT_EQ(count, 3u);
    auto* p = reinterpret_cast<PORT_INFO_2A*>(b.data());
    EXPECT_STREQ(p[0].pPortName, "FILE:");
    EXPECT_STREQ(p[1].pPortName, "IP_127.0.0.1");
    EXPECT_STREQ(p[1].pMonitorName, "Standard TCP/IP Port");
    EXPECT_STREQ(p[2].pPortName, "USB001");
    EXPECT_STREQ(p[2].pMonitorName, "USB Monitor");
    // A port in use stays.
    EXPECT_FALSE(DeletePort(nullptr, nullptr, const_cast<LPSTR>("IP_127.0.0.1")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    EXPECT_TRUE(DeletePort(nullptr, nullptr, const_cast<LPSTR>("USB001")));

    MONITOR_INFO_2A m{const_cast<LPSTR>("Orvalis Language Monitor"), nullptr,
                      const_cast<LPSTR>("portwatch")};
    EXPECT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
    EXPECT_EQ(orvia::spool::monitorModule("Orvalis Language Monitor"), "portwatch");
    m.pDLLName = const_cast<LPSTR>("..\\evil");
    EXPECT_FALSE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));

    EnumForms(printer, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> f(needed);
    ASSERT_TRUE(EnumForms(printer, 1, f.data(), needed, &needed, &count));
    auto* forms = reinterpret_cast<FORM_INFO_1A*>(f.data());
    // Looks for A4 by name, as its place in the list is not fixed here. Form sizes are in
    // thousandths of a millimetre, so 210 by 297 mm reads 210000 by 297000. If A4 is missing, the
    // flag stays false and the test fails.
    bool a4 = false;
    for (DWORD i = 0; i < count; ++i) {
        if (std::string(forms[i].pName) == "A4") {
            a4 = forms[i].Size.cx == 210000 && forms[i].Size.cy == 297000 &&
                 forms[i].Flags == FORM_BUILTIN;
        }
    }
    EXPECT_TRUE(a4);
}

TEST_F(SpoolModel, DefaultPrinterFollowsItsPrinter) {
    char name[64];
    DWORD size = sizeof name;
    EXPECT_FALSE(GetDefaultPrinter(name, &size));
    ASSERT_TRUE(SetDefaultPrinter("Office"));
    // The size goes in as the buffer's length and comes back as the length needed, counting the
    // NUL: 3 goes in, and "Office" needs 6 + 1 = 7. The next call passes that 7 on unchanged and
    // so shows that an exact fit is enough.
    size = 3;
    EXPECT_FALSE(GetDefaultPrinter(name, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 7u);
    ASSERT_TRUE(GetDefaultPrinter(name, &size));
    EXPECT_STREQ(name, "Office");
    DWORD count = 0;
    auto b = enumBytes(PRINTER_ENUM_DEFAULT, 4, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_FALSE(SetDefaultPrinter("Nobody"));
    // Deleting the printer also clears the default, which would otherwise name a printer that
    // cannot be opened. The handle itself is still closed by TearDown.
    ASSERT_TRUE(DeletePrinter(printer));
    size = sizeof name;
    EXPECT_FALSE(GetDefaultPrinter(name, &size));
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinter("Office", &h, nullptr));
}

// A driver that names no configuration module has the spooler's own settings; one whose
// module is missing or cannot be loaded has none to give, and says so.
TEST_F(SpoolModel, DocumentPropertiesWithoutAUiModule) {
    // Zeroed first, so the fields not set below stay null. That includes pConfigFile, the field
    // that would name a configuration module.
    DRIVER_INFO_3A plain{};
    plain.cVersion = 3;
    plain.pName = const_cast<LPSTR>("Plain Driver");
    plain.pDriverPath = const_cast<LPSTR>("rendercore.dll");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&plain)));
    HANDLE lab = addPrinter("Lab", "FILE:", "Plain Driver");
    ASSERT_NE(lab, nullptr);
    LONG size = DocumentProperties(nullptr, lab, const_cast<LPSTR>("Lab"), nullptr, nullptr, 0);
    // Mode 0 asks for the size of the devmode. It is the bare structure here, with no private
    // driver bytes behind it.
    ASSERT_EQ(size, LONG(sizeof(DEVMODEA)));
    DEVMODEA out{};
    // 1 is IDOK, the success result when a mode is given; failures return a negative number.
    ASSERT_EQ(DocumentProperties(nullptr, lab, nullptr, &out, nullptr, DM_OUT_BUFFER), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(out.dmDeviceName), "Lab");
    EXPECT_EQ(out.dmCopies, 1);
    // The input is a copy of what the spooler just gave, changed in one field, so the 3 copies in
    // the merged output can have come only from the input.
    DEVMODEA in = out;
    in.dmCopies = 3;
    ASSERT_EQ(DocumentProperties(nullptr, lab, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
              1);
    EXPECT_EQ(out.dmCopies, 3);
    ClosePrinter(lab);
    // A value that was never a printer handle gives -1 as well; it must be looked up and not
    // followed as a pointer.
    EXPECT_EQ(DocumentProperties(nullptr, reinterpret_cast<HANDLE>(0x1234), nullptr, &out, nullptr,
                                 DM_OUT_BUFFER),
              -1);

    // "Office"'s driver names drventry64.dll: first missing from the driver folder, then a file
    // that is no module.
    const std::filesystem::path module =
        orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3" / "libdrventry64.so";
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        DWORD error;
    } cases[] = {{"missing", nullptr, DWORD(ERROR_MOD_NOT_FOUND)},
                 {"not a module", "not a module", DWORD(ERROR_BAD_EXE_FORMAT)}};
    // The rows have to run in this order: the second one writes the file, and nothing removes it
    // within the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.content) {
            std::filesystem::create_directories(module.parent_path());
            std::ofstream(module) << c.content;
        }
        // Cleared before each call so that the code read afterwards comes from this call. The size
        // query and the merge are both tried, because each needs the module and neither may fall
        // back to the spooler's own settings.
        SetLastError(0);
        EXPECT_EQ(
            DocumentProperties(nullptr, printer, const_cast<LPSTR>("Office"), nullptr, nullptr, 0),
            -1);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(
            DocumentProperties(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
            -1);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace

// Level 8 is the printer's default devmode (the one level 2 shows); level 9 is the calling
// user's own, which only that user sees and which goes when it is set to none or the printer
// is deleted.
TEST_F(SpoolModel, GlobalAndPerUserDevmodes) {
    // The private bytes directly follow the public structure, where a reader of dmSize and
    // dmDriverExtra looks for them.
    struct Devmode {
        DEVMODEA dm{};
        BYTE priv[12]{};
    };
    // The mark fills the private bytes, so comparing the whole block shows that these were stored
    // too and not just the public fields.
    auto devmode = [](short copies, BYTE mark) {
        Devmode d;
        d.dm.dmSize = sizeof(DEVMODEA);
        d.dm.dmDriverExtra = sizeof d.priv;
        d.dm.dmFields = DM_COPIES;
        d.dm.dmCopies = copies;
        std::memset(d.priv, mark, sizeof d.priv);
        return d;
    };
    // The record's pDevMode points into the vector's own storage. Returning the vector keeps that
    // storage in place, whereas a copy would leave the pointer aimed at the old buffer.
    auto read = [&](DWORD level) -> std::vector<BYTE> {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinter(printer, level, nullptr, 0, &needed));
        std::vector<BYTE> b(needed);
        EXPECT_TRUE(GetPrinter(printer, level, b.data(), needed, &needed));
        return b;
    };
    // Levels 8 and 9 both consist of a single devmode pointer, so one cast serves for the two.
    // Level 2 has a different layout and is cast on its own below. The result is valid as long as
    // the vector lives.
    auto dmOf = [](const std::vector<BYTE>& b) {
        return reinterpret_cast<const PRINTER_INFO_9A*>(b.data())->pDevMode;
    };

    auto none = read(9);
    // With no devmode set, the needed size is that of the record alone and its pointer is null.
    ASSERT_EQ(none.size(), sizeof(PRINTER_INFO_9A));
    EXPECT_EQ(dmOf(none), nullptr);

    // The two devmodes differ in copies, 3 against 7, and in their private bytes, so a mix-up of
    // the levels would show.
    Devmode global = devmode(3, 0x33);
    PRINTER_INFO_8A i8{&global.dm};
    ASSERT_TRUE(SetPrinter(printer, 8, reinterpret_cast<LPBYTE>(&i8), 0));
    Devmode mine = devmode(7, 0x77);
    PRINTER_INFO_9A i9{&mine.dm};
    ASSERT_TRUE(SetPrinter(printer, 9, reinterpret_cast<LPBYTE>(&i9), 0));

    auto g = read(8);
    ASSERT_NE(dmOf(g), nullptr);
    EXPECT_EQ(std::memcmp(dmOf(g), &global, sizeof global), 0);
    auto u = read(9);
    ASSERT_NE(dmOf(u), nullptr);
    EXPECT_EQ(std::memcmp(dmOf(u), &mine, sizeof mine), 0);
    auto two = read(2);
    // Level 2 shows the printer's default of 3 copies even though this user has a devmode of their
    // own with 7.
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2A*>(two.data())->pDevMode->dmCopies, 3);

    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 9, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));

    // A header too short to be a devmode's is refused and changes nothing.
    Devmode broken = devmode(9, 0x99);
    broken.dm.dmSize = 8;
    i9.pDevMode = &broken.dm;
    EXPECT_FALSE(SetPrinter(printer, 9, reinterpret_cast<LPBYTE>(&i9), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Still the 7 copies from before and not the refused 9. The temporary vector lives to the end
    // of the statement, so the pointer into it may be used here.
    EXPECT_EQ(dmOf(read(9))->dmCopies, 7);

    // A null devmode removes the user's own one. The printer's default at level 8 is a separate
    // value and stays.
    i9.pDevMode = nullptr;
    ASSERT_TRUE(SetPrinter(printer, 9, reinterpret_cast<LPBYTE>(&i9), 0));
    EXPECT_EQ(dmOf(read(9)), nullptr);
    EXPECT_NE(dmOf(read(8)), nullptr);

    // Set once more so that there is something to lose: a new printer of the same name must not
    // inherit the settings of the deleted one. The old handle is closed before it is overwritten,
    // and TearDown closes the new one.
    i9.pDevMode = &mine.dm;
    ASSERT_TRUE(SetPrinter(printer, 9, reinterpret_cast<LPBYTE>(&i9), 0));
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    printer = addPrinter("Office", "IP_127.0.0.1", "Orvalis MF4250");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(dmOf(read(9)), nullptr);
}

TEST_F(SpoolModel, DriversMonitorsAndPrintProcessorsComeAndGo) {
    ASSERT_TRUE(addDriver("Spare Driver", "Orv Monitor"));
    // Copies the names out while the buffer is alive. If the second call fails, the list is empty
    // and the comparison with the expected names fails.
    auto driverNamesNow = [] {
        DWORD needed = 0, returned = 0;
        EnumPrinterDrivers(nullptr, nullptr, 3, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed);
        std::vector<std::string> names;
        if (EnumPrinterDrivers(nullptr, nullptr, 3, buffer.data(), needed, &needed, &returned)) {
            auto* d = reinterpret_cast<DRIVER_INFO_3A*>(buffer.data());
            for (DWORD i = 0; i < returned; ++i) {
                names.push_back(d[i].pName);
                EXPECT_STREQ(d[i].pEnvironment, "Windows x64");
            }
        }
        return names;
    };
    EXPECT_EQ(driverNamesNow(), (std::vector<std::string>{"Orvalis MF4250", "Spare Driver"}));
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrinterDrivers(nullptr, const_cast<LPSTR>("Windows NT x86"), 3, nullptr, 0,
                                    &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));

    // A driver a printer uses stays; an unused one goes, and only once.
    EXPECT_FALSE(DeletePrinterDriver(nullptr, nullptr, const_cast<LPSTR>("Orvalis MF4250")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_DRIVER_IN_USE));
    EXPECT_TRUE(DeletePrinterDriver(nullptr, nullptr, const_cast<LPSTR>("Spare Driver")));
    EXPECT_FALSE(DeletePrinterDriver(nullptr, nullptr, const_cast<LPSTR>("Spare Driver")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTER_DRIVER));
    EXPECT_EQ(driverNamesNow(), (std::vector<std::string>{"Orvalis MF4250"}));

    MONITOR_INFO_2A m{const_cast<LPSTR>("Orv Monitor"), nullptr,
                      const_cast<LPSTR>("libportwatch.so")};
    ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
    EXPECT_EQ(orvia::spool::monitorModule("Orv Monitor"), "libportwatch.so");
    // The built-in local port monitor cannot be deleted, while one that was added can, and only
    // once.
    EXPECT_FALSE(DeleteMonitor(nullptr, nullptr, const_cast<LPSTR>("Local Port")));
    EXPECT_TRUE(DeleteMonitor(nullptr, nullptr, const_cast<LPSTR>("Orv Monitor")));
    // An unknown monitor gives an empty module name instead of an error.
    EXPECT_EQ(orvia::spool::monitorModule("Orv Monitor"), "");
    EXPECT_FALSE(DeleteMonitor(nullptr, nullptr, const_cast<LPSTR>("Orv Monitor")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINT_MONITOR));

    auto processors = [] {
        DWORD needed = 0, returned = 0;
        EnumPrintProcessors(nullptr, nullptr, 1, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed);
        std::vector<std::string> names;
        if (EnumPrintProcessors(nullptr, nullptr, 1, buffer.data(), needed, &needed, &returned)) {
            auto* p = reinterpret_cast<PRINTPROCESSOR_INFO_1A*>(buffer.data());
            for (DWORD i = 0; i < returned; ++i) {
                names.push_back(p[i].pName);
            }
        }
        return names;
    };
    EXPECT_EQ(processors(), (std::vector<std::string>{"winprint"}));
    EXPECT_TRUE(AddPrintProcessor(nullptr, nullptr, const_cast<LPSTR>("liborvproc.so"),
                                  const_cast<LPSTR>("OrvProc")));
    // Names compare without case, so "WinPrint" is already taken by "winprint". The call after it
    // is refused for a name that looks like a path.
    EXPECT_FALSE(AddPrintProcessor(nullptr, nullptr, const_cast<LPSTR>("x.so"),
                                   const_cast<LPSTR>("WinPrint")));
    EXPECT_FALSE(AddPrintProcessor(nullptr, nullptr, const_cast<LPSTR>("x.so"),
                                   const_cast<LPSTR>("../escape")));
    // The built-in processor comes first and the added one after it; sorted by name, "OrvProc"
    // would lead.
    EXPECT_EQ(processors(), (std::vector<std::string>{"winprint", "OrvProc"}));
    EXPECT_FALSE(DeletePrintProcessor(nullptr, nullptr, const_cast<LPSTR>("winprint")));
    // The lower-case spelling finds "OrvProc", so the next call has nothing left to delete.
    EXPECT_TRUE(DeletePrintProcessor(nullptr, nullptr, const_cast<LPSTR>("orvproc")));
    EXPECT_FALSE(DeletePrintProcessor(nullptr, nullptr, const_cast<LPSTR>("OrvProc")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTPROCESSOR));
    EXPECT_EQ(processors(), (std::vector<std::string>{"winprint"}));
}
