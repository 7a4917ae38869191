// The fax engine's device access object as a program, for the tests that run it against the
// real device link: loading unitlink attaches to linkhost (starting it when needed), so the
// tests start this program in their own machine. Commands from stdin, one a line:
//
//     lists DEVICE                 ReadDeviceSettings: "one <i> <name>|<number>|<members>|
//                                  <manual numbers>" per one-touch entry, "dir <i>
//                                  <name>|<number>" per directory entry, then "result <0|1>
//                                  <last result>"
//     send DEVICE DOC DIAL NAME [LIST]   a document file sent as the outbox sends it (with a
//                                  list file: to the list) -> "result <r> <sent length>"
//     receive FOLDER               a received document into FOLDER/rx.tif and each page as a
//                                  received page file -> "page <n> <path> <length>" a page,
//                                  then "result <r> <length> <pages>"
//     quit
// It prints "ready" once it is attached.
#include "fax/engine/fax_device.h"
#include "fax/engine/fax_document.h"
#include "fax/engine/fax_transfer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace orvia::faxengine;

namespace {

std::int16_t field16(const BYTE* record, int at) {
    return std::int16_t(record[at] | record[at + 1] << 8);
}

std::uint32_t get32(const BYTE* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

void lists(CFaxDevice& device, FaxDeviceHost& host, const std::string& name,
           std::vector<DIALENTRY>& dial, std::vector<DIRENTRY>& directory) {
    host.deviceName = [name] { return name; };
    // The application sizes its tables from the device's counts before it reads the lists.
    if (!device.ReadDeviceSettings(6, nullptr)) {
        say("result 0 " + std::to_string(device.GetLastResult()));
        return;
    }
    dial.assign(size_t(std::max<int>(0, field16(host.systemRecord, 46))), DIALENTRY{});
    directory.assign(size_t(std::max<int>(0, field16(host.systemRecord, 54))), DIRENTRY{});
    BOOL ok = device.ReadDeviceSettings(0, nullptr);
    for (size_t i = 0; i < dial.size(); ++i) {
        std::string members, manual;
        for (size_t m = 0; m < dial[i].members.size(); ++m)
            members += (m ? " " : "") + std::to_string(dial[i].members[m]);
        for (size_t m = 0; m < dial[i].memberNames.size(); ++m)
            manual += (m ? "," : "") + dial[i].memberNames[m];
        say("one " + std::to_string(i) + " " + dial[i].name + "|" + dial[i].number + "|" + members +
            "|" + manual);
    }
    for (size_t i = 0; i < directory.size(); ++i)
        say("dir " + std::to_string(i) + " " + directory[i].name + "|" + directory[i].number);
    say("result " + std::to_string(ok ? 1 : 0) + " " + std::to_string(device.GetLastResult()));
}

void send(CFaxDevice& device, CFaxTransfer& transfer, std::istringstream& args) {
    std::string name, doc, dial, recipient, list;
    args >> name >> doc >> dial >> recipient >> list;
    std::vector<BYTE> block;
    DWORD length = 0;
    if (!transfer.LoadDocumentFile(doc.c_str(), block, length) ||
        !transfer.PrepareSendBlock(block.data(), dial.data(), length,
                                   list.empty() ? FALSE : TRUE)) {
        say("result -1 0");
        return;
    }
    UNSENDLOGRECORD job{};
    std::strncpy(job.name, recipient.c_str(), sizeof job.name - 1);
    std::strncpy(job.recipientNumber, dial.c_str(), sizeof job.recipientNumber - 1);
    std::strncpy(job.deviceName, name.c_str(), sizeof job.deviceName - 1);
    std::strncpy(job.listFile, list.c_str(), sizeof job.listFile - 1);
    DWORD sent = 0;
    LONG r = device.SendFax(block.data(), length, &sent, &job);
    say("result " + std::to_string(r) + " " + std::to_string(sent));
}

// The directories of a document, first to last; a chain that leaves the buffer or runs past
// 255 pages ends there.
std::vector<std::uint32_t> directories(const std::vector<BYTE>& b, DWORD length) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t d = length >= 8 ? get32(&b[4]) : 0;
         d != 0 && std::uint64_t(d) + 2 <= length && found.size() < 255;) {
        found.push_back(d);
        const std::uint64_t next = std::uint64_t(d) + 2 + 12 * std::uint64_t(b[d] | b[d + 1] << 8);
        d = next + 4 <= length ? get32(&b[next]) : 0;
    }
    return found;
}

void receive(CFaxDevice& device, const std::string& folder) {
    std::vector<BYTE> buffer(kReceiveBufferSize, 0);
    DWORD length = 0;
    LONG r = device.ReceiveFax(buffer.data(), &length);
    std::vector<std::uint32_t> pages;
    if (r == 0) {
        std::ofstream(std::filesystem::path(folder) / "rx.tif", std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer.data()), long(length));
        pages = directories(buffer, length);
        for (size_t i = 0; i < pages.size(); ++i) {
            FAXPAGERECORD page{buffer.data(), pages[i], WORD(i + 1), WORD(pages.size()), length};
            std::string path = device.MakeReceivedPageName(folder.c_str(), int(i + 1));
            long written = device.WriteReceivedPageFile(path.c_str(), &page);
            say("page " + std::to_string(i + 1) + " " + path + " " + std::to_string(written));
        }
        device.AnswerReceivedFax(TRUE); // stored: the device may forget it
    }
    say("result " + std::to_string(r) + " " + std::to_string(length) + " " +
        std::to_string(pages.size()));
}

} // namespace

int main() {
    FaxDeviceHost host;
    CFaxDevice device(&host, UnitlinkApi());
    std::vector<DIALENTRY> dial;
    std::vector<DIRENTRY> directory;
    device.SetRecords(host.systemRecord, &dial, &directory);
    // Only the send block is made here: no document is stored in the folders.
    CFaxTransfer transfer("", "");
    say("ready");
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream args(line);
        std::string verb, word;
        args >> verb;
        if (verb == "quit")
            break;
        if (verb == "lists") {
            args >> word;
            lists(device, host, word, dial, directory);
        } else if (verb == "send") {
            send(device, transfer, args);
        } else if (verb == "receive") {
            args >> word;
            receive(device, word);
        } else {
            say("error " + verb);
        }
    }
    return 0;
}
