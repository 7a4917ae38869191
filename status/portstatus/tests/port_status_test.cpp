// The port status mapping's content and life, its readers, statwatch.err and the broadcast.
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/kernel/file_mapping.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "status/portstatus/port_status.h"
#include "status/portstatus/tests/broadcast_listener.h"
#include "status/portstatus/tests/device_notice.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvia::portstatus;
using namespace std::chrono_literals;

namespace {

// A device's answer to the device ID query: big-endian length, then the text.
Bytes answer(const std::string& text) {
    // The length counts its own two bytes: a text of 108 characters gives 110, stored as 0x00
    // 0x6E.
    Bytes b{BYTE((text.size() + 2) >> 8), BYTE(text.size() + 2)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::string text(const Bytes& b, size_t from = 0) {
    return std::string(b.begin() + long(from), b.end());
}

// A 36-byte status block whose code (bytes 21 and 22) is `code`.
Bytes block(WORD code) {
    Bytes b(36);
    for (size_t i = 0; i < b.size(); ++i) {
        // 35 * 7 is 245, so no value wraps and the filler bytes all differ: a lost, shifted or
        // swapped byte shows when the decoded block is compared. From index 19 on they are above
        // 0x7F, which also covers bytes that are negative as signed chars.
        b[i] = BYTE(i * 7);
    }
    b[21] = BYTE(code >> 8);
    b[22] = BYTE(code);
    return b;
}

std::string base64(const Bytes& b) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each group of three bytes fills 24 bits, which are written as four 6-bit characters; "="
    // stands in for the bytes a short last group lacks. The 36-byte block makes 12 full groups, so
    // 48 characters without padding.
    for (size_t i = 0; i < b.size(); i += 3) {
        unsigned v = unsigned(b[i]) << 16;
        if (i + 1 < b.size())
            v |= unsigned(b[i + 1]) << 8;
        if (i + 2 < b.size())
            v |= b[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < b.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < b.size() ? abc[v & 63] : '=';
    }
    return out;
}

TEST(PortStatus, MappingNames) {
    EXPECT_EQ(mappingName("Mon", "USB001", false), "MonUSB001");
    EXPECT_EQ(mappingName("Mon", "USB001", true), "Global\\MonUSB001");
}

TEST(PortStatus, ContentOfADecodedBlock) {
    // 60 bytes up to and including "VSTATUS:", then 48 Base64 characters: L = 2 + 60 + 36.
    std::string prefix = "MFG:Arventa;MDL:QV-MRSZ4T;CMD:GDI;FL1;CLS:PRINTER;";
    // The prefix has 50 characters and "VSTATUS:" 8, so two "y" fill the gap. They follow the last
    // ";" and so form no element of their own.
    std::string head = prefix + std::string(60 - prefix.size() - 8, 'y') + "VSTATUS:";
    ASSERT_EQ(head.size(), 60u);
    // 50130 is 0xC3D2: both bytes have their top bit set, so sign extension while joining them
    // would give another code.
    Bytes b = block(50130);
    std::string encoded = base64(b);
    ASSERT_EQ(encoded.size(), 48u);
    Bytes content = statusContent(answer(head + encoded));
    // The answer had 110 bytes; decoding turns 48 characters into 36 bytes, and the length field
    // has to be rewritten to match.
    ASSERT_EQ(content.size(), 98u);
    EXPECT_EQ((content[0] << 8) | content[1], 98);
    // The text ends at 62, two length bytes plus 60 characters, so the searches for the flag
    // cannot hit bytes of the binary block.
    std::string id = text(Bytes(content.begin(), content.begin() + 62), 2);
    EXPECT_NE(id.find("FL0;"), std::string::npos);
    EXPECT_EQ(id.find("FL1;"), std::string::npos);
    EXPECT_EQ(Bytes(content.begin() + 62, content.end()), b);
    EXPECT_EQ(statusCode(content), WORD(50130));
    EXPECT_EQ(elementValue(content, "MDL:"), "QV-MRSZ4T");
    EXPECT_EQ(elementValue(content, "MFG:"), "Arventa");
    EXPECT_FALSE(elementValue(content, "SN:"));
}

TEST(PortStatus, RawContentWhenTheBlockIsNotDecoded) {
    // Each case fails a different condition in `statusContent`. The third has both markers but in
    // the wrong order. The last has 24 characters behind "VSTATUS:", a multiple of 4, so it gets
    // as far as `decodeBase64`, which refuses the "*".
    struct Case {
        const char* name;
        std::string id;
    } cases[] = {
        {"no FL1", "MFG:Arventa;MDL:QV-MRSZ4T;VSTATUS:ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"length not a multiple of 4", "MFG:Arventa;FL1;VSTATUS:ABCDEFGHIJKLMNOPQRSTUVWXYZa"},
        {"FL1 after VSTATUS", "MFG:Arventa;VSTATUS:ABCD;FL1;"},
        {"not Base64", "FL1;VSTATUS:AB*DEFGHIJKLMNOPQRSTUVWX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes a = answer(c.id);
        EXPECT_EQ(statusContent(a), a);
    }
    // The code of a raw block comes from the raw text.
    std::string raw = "MFG:A;VSTATUS:" + std::string(21, '0') + "\x27\x74" + "zz";
    // The block starts at 2 + 14 = 16, so the code is read from offsets 37 and 38, right behind
    // the 21 zeros. The two "z" show that bytes after the code don't matter.
    EXPECT_EQ(statusCode(statusContent(answer(raw))), WORD(0x2774));
    // A block too short for its code gives none; answers shorter than they say give nothing.
    EXPECT_FALSE(statusCode(statusContent(answer("MFG:A;VSTATUS:0123456789"))));
    // One byte cannot hold the length field; the next answer claims 0x40 = 64 bytes but has three.
    EXPECT_TRUE(statusContent({0x00}).empty());
    EXPECT_TRUE(statusContent({0x00, 0x40, 'M'}).empty());
}

TEST(PortStatus, MappingKeepsItsFirstSize) {
    orvia::testing::useFreshSysroot();
    StatusMapping writer;
    Bytes first(98, 'a');
    first[0] = 0;
    first[1] = 98;
    Bytes second(120, 'b');
    second[0] = 0;
    second[1] = 120;
    ASSERT_TRUE(writer.publish("MonUSB001", first));
    EXPECT_FALSE(writer.publish("MonUSB001", second)); // longer than the mapping
    // Published under the plain name, opened with the prefix that `readPrinterStatus` uses: both
    // have to lead to the same mapping.
    HANDLE m = OpenFileMapping(FILE_MAP_READ, FALSE, "Global\\MonUSB001");
    ASSERT_NE(m, nullptr);
    auto* view = static_cast<const BYTE*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    // The refused second content must have left the first one untouched.
    EXPECT_EQ(std::memcmp(view, first.data(), first.size()), 0);
    // The reader's view and handle have to go before the check below: a named mapping lives until
    // its last user lets go, so either one could keep it alive after the writer closes.
    UnmapViewOfFile(view);
    CloseHandle(m);
    writer.close();
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "MonUSB001"), nullptr);
    // `close` also cleared the handle, so `publish` creates a mapping sized for 120 bytes instead
    // of comparing with the old 98.
    ASSERT_TRUE(writer.publish("MonUSB001", second)); // created again, with the new size
}

TEST(PortStatus, ReaderFindsTheMappingOfAPrinter) {
    orvia::testing::useFreshSysroot();
    // Driver and port are registered before the printer that refers to them by name. The reader
    // later joins the driver's monitor name and the printer's port, "Mon" and "USB001", into the
    // mapping's name.
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>("Orvalis MF4250");
    d.pMonitorName = const_cast<LPSTR>("Mon");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PORT_INFO_1A port{const_cast<LPSTR>("USB001")};
    ASSERT_TRUE(
        AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port), const_cast<LPSTR>("USB Monitor")));
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>("Office");
    p.pPortName = const_cast<LPSTR>("USB001");
    p.pDriverName = const_cast<LPSTR>("Orvalis MF4250");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);

    // A raw content longer than a reader copies.
    Bytes content =
        statusContent(answer("MFG:Arventa;MDL:QV-MRSZ4T;VSTATUS:" + std::string(400, 'z')));
    StatusMapping writer;
    ASSERT_TRUE(writer.publish("MonUSB001", content)); // the plain name, as the monitor makes it
    auto read = readPrinterStatus("Office");
    ASSERT_TRUE(read);
    // The content has 2 + 34 + 400 = 436 bytes and its length field says so, so it is the default
    // limit of 256 that cuts the copy.
    EXPECT_EQ(read->size(), kReadLimit);
    EXPECT_TRUE(std::equal(read->begin(), read->end(), content.begin()));
    writer.close();
    // An unknown printer fails at the first `OpenPrinter`, before any request to the spool helper,
    // so the 200 ms are not used up.
    EXPECT_FALSE(readPrinterStatus("Nobody", 200));
}

TEST(PortStatus, DeviceErrorNoticeAndBroadcast) {
    orvia::testing::useFreshSysroot();
    // The window has to exist before anything is sent, since a broadcast reaches only windows
    // present at that moment.
    portstatustest::BroadcastListener listener;
    // Without the monitor's folder in the registry: neither file nor broadcast.
    EXPECT_FALSE(writeDeviceErrorNotice("Arventa QV-MRSZ4T", "Orvalis MF4250", "Office", "USB001"));
    auto folder = orvia::testing::makeTempDirectory("monitor");
    // The old MODELNAME has to be replaced, while the unrelated section has to survive the
    // writing.
    std::string keep = "[OTHER]\nA=1\n[DEVICE]\nMODELNAME=old\n";
    { std::ofstream((folder / "statwatch.err").string()) << keep; }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::string f = folder.string();
    // The size leaves out the terminating zero, so this also covers `monitorFolder` reading an
    // unterminated value.
    RegSetValueEx(key, "Installed Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(f.data()),
                  DWORD(f.size()));
    RegCloseKey(key);
    // 100 messages are never expected: the high count keeps the pump running for the whole 300 ms,
    // so a stray broadcast would be recorded.
    listener.waitFor(100, 300ms); // nothing came for the first notice
    EXPECT_TRUE(portstatustest::BroadcastListener::received().empty());
    ASSERT_TRUE(writeDeviceErrorNotice("Arventa QV-MRSZ4T", "Orvalis MF4250", "Office", "USB001"));
    std::string file = (folder / "statwatch.err").string();
    portstatustest::expectDeviceNotice(file,
                                       {"Arventa QV-MRSZ4T", "Orvalis MF4250", "Office", "USB001"});
    char value[64];
    GetPrivateProfileString("OTHER", "A", "", value, sizeof value, file.c_str());
    EXPECT_STREQ(value, "1");
    // The listener's record is static and counts from the start; it was empty just above, so one
    // entry means exactly this notice's broadcast.
    auto& got = listener.waitFor(1, 5s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, TVK_COMMAND_DEVICE_ERROR);
    EXPECT_EQ(got[0].second, 1);
}

} // namespace
