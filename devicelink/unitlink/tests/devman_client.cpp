// A client program of unitlink for the tests: loading unitlink attaches to linkhost (starting
// it when needed); then it runs commands from stdin, one a line, and answers each on stdout:
//
//     open NAME | open-null      -> "handle <n>" (the n-th handle opened) or "handle -1"
//     service-open NAME          -> "handle <n>" or "handle -1"  DEVMAN_ServiceOpen
//     close N                    -> "closed <result>"
//     writeitem N ITEM LENGTH    -> "result <r>"                 DEVMAN_WriteDBItem
//     devconsole N FLAG          -> "result <r>"                 DEVMAN_WriteDevconsole
//     service N PARAM HEX        -> "result <r> <hex>"           DEVMAN_ServiceCommand
//     devinfo N LENGTH APP CMD   -> "result <r>"                 DEVMAN_GetDevInfo
//     readitem N ITEM | readitem-null N ITEM | service-bad  -> "result <r>"
//     faxdest N COUNT            -> "result <TRUE/FALSE>"       DEVMAN_SetFaxDest (at most
//                                   2 records are really there, whatever COUNT claims)
//     read N ITEM LENGTH         -> "result <r> <hex>"           DEVMAN_ReadDBItem
//     status N KIND              -> "result <r> <hex>"           DEVMAN_GetDeviceStatus
//     dest N PARAM HEX           -> "result <TRUE/FALSE>"       DEVMAN_SetFaxDest (HEX: records)
//     sendfax N FILE             -> "result <r>"                 DEVMAN_SendPcFax
//     recvfax N                  -> "result <r> <count> <hex>"   DEVMAN_RecvPcFax
//     recvdone N STORED          -> "result <r>"                 DEVMAN_RecvPcFaxDone
//     manualrecv N               -> "result <r>"                 DEVMAN_ManualRecvRequest
//     svcstatus N                -> "result <r> <hex>"           DEVMAN_GetServiceStatus
//     svcdata N KIND HEX         -> "result <r> <hex>"           DEVMAN_ServiceData
//     sysinfo N ITEM LENGTH      -> "result <r> <hex>"           DEVMAN_GetSystemInfo
//     info N LENGTH APP CMD      -> "result <r> <hex>"           DEVMAN_GetDevInfo
//     svcclose N                 -> "result <r>"                 DEVMAN_ServiceClose
//     lock-and-die               takes the request mutex and ends without releasing it
//     quit
// It prints "ready" once it is attached.
#include "devicelink/unitlink/unitlink.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<BYTE> fromHex(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string toHex(const std::vector<BYTE>& bytes) {
    std::string text;
    char two[3];
    for (BYTE b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

} // namespace

int main() {
    std::vector<HANDLE> handles;
    auto handleAt = [&](size_t n) {
        return n < handles.size() ? handles[n] : INVALID_HANDLE_VALUE;
    };
    auto slotOf = [&](HANDLE h) -> long {
        if (h == INVALID_HANDLE_VALUE) {
            return -1;
        }
        return static_cast<long>(handles.size());
    };
    say("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "open" || verb == "open-null" || verb == "service-open") {
            std::string name;
            in >> name;
            HANDLE h = verb == "service-open"
                           ? DEVMAN_ServiceOpen(name.c_str())
                           : DEVMAN_Open(verb == "open" ? name.c_str() : nullptr);
            long index = slotOf(h);
            if (h != INVALID_HANDLE_VALUE) {
                handles.push_back(h);
            }
            say("handle " + std::to_string(index));
        } else if (verb == "close") {
            size_t n = 0;
            in >> n;
            say("closed " + std::to_string(DEVMAN_Close(handleAt(n))));
        } else if (verb == "writeitem") {
            size_t n = 0;
            std::string item, length;
            in >> n >> item >> length;
            DWORD size = static_cast<DWORD>(std::stoul(length, nullptr, 0));
            std::vector<BYTE> data(std::max<DWORD>(size, 1), 0x41); // never a NULL pointer
            say("result " + std::to_string(DEVMAN_WriteDBItem(
                                handleAt(n), std::stoul(item, nullptr, 0), data.data(), size, 0)));
        } else if (verb == "devconsole") {
            size_t n = 0;
            int flag = 0;
            in >> n >> flag;
            say("result " + std::to_string(DEVMAN_WriteDevconsole(handleAt(n), flag)));
        } else if (verb == "service") {
            size_t n = 0;
            std::string param, hex;
            in >> n >> param >> hex;
            std::vector<BYTE> data = fromHex(hex);
            LONG r = DEVMAN_ServiceCommand(handleAt(n), std::stoul(param, nullptr, 0),
                                           data.empty() ? nullptr : data.data(),
                                           static_cast<DWORD>(data.size()));
            say("result " + std::to_string(r) + " " + toHex(data));
        } else if (verb == "service-bad") {
            say("result " +
                std::to_string(DEVMAN_ServiceCommand(INVALID_HANDLE_VALUE, 0, nullptr, 0)));
        } else if (verb == "devinfo") {
            size_t n = 0;
            unsigned length = 0, app = 0, cmd = 0;
            in >> n >> length >> app >> cmd;
            std::vector<BYTE> buffer(length);
            say("result " + std::to_string(DEVMAN_GetDevInfo(handleAt(n), buffer.data(), length,
                                                             BYTE(app), BYTE(cmd))));
        } else if (verb == "readitem" || verb == "readitem-null") {
            size_t n = 0;
            unsigned item = 0;
            in >> n >> item;
            BYTE buffer[16] = {};
            say("result " + std::to_string(DEVMAN_ReadDBItem(handleAt(n), item,
                                                             verb == "readitem" ? buffer : nullptr,
                                                             sizeof buffer)));
        } else if (verb == "faxdest") {
            size_t n = 0;
            std::string count;
            in >> n >> count;
            DWORD claimed = static_cast<DWORD>(std::stoul(count, nullptr, 0));
            std::vector<TELPLACEINFO> places(std::clamp<DWORD>(claimed, 1, 2));
            say("result " +
                std::to_string(DEVMAN_SetFaxDest(handleAt(n), places.data(), claimed, 0)));
        } else if (verb == "read" || verb == "sysinfo") {
            size_t n = 0;
            unsigned item = 0, length = 0;
            in >> n >> item >> length;
            std::vector<BYTE> buffer(length);
            LONG r = verb == "read"
                         ? DEVMAN_ReadDBItem(handleAt(n), item, buffer.data(), length)
                         : DEVMAN_GetSystemInfo(handleAt(n), item, buffer.data(), length);
            say("result " + std::to_string(r) + " " + toHex(buffer));
        } else if (verb == "status") {
            size_t n = 0;
            unsigned kind = 0;
            in >> n >> kind;
            std::vector<BYTE> buffer(4);
            LONG r = DEVMAN_GetDeviceStatus(handleAt(n), kind, buffer.data());
            say("result " + std::to_string(r) + " " + toHex(buffer));
        } else if (verb == "dest") {
            size_t n = 0;
            std::string param, hex;
            in >> n >> param >> hex;
            std::vector<BYTE> records = fromHex(hex);
            DWORD count = DWORD(records.size() / sizeof(TELPLACEINFO));
            say("result " + std::to_string(DEVMAN_SetFaxDest(
                                handleAt(n), reinterpret_cast<TELPLACEINFO*>(records.data()), count,
                                std::stoul(param, nullptr, 0))));
        } else if (verb == "sendfax") {
            size_t n = 0;
            std::string path;
            in >> n >> path;
            std::ifstream file(path, std::ios::binary);
            std::vector<BYTE> doc((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
            say("result " +
                std::to_string(DEVMAN_SendPcFax(handleAt(n), doc.data(), DWORD(doc.size()))));
        } else if (verb == "recvfax") {
            size_t n = 0;
            in >> n;
            std::vector<BYTE> buffer(0x800004);
            LONG r = DEVMAN_RecvPcFax(handleAt(n), buffer.data(), DWORD(buffer.size()));
            DWORD count = 0;
            std::copy(buffer.begin() + 0x800000, buffer.end(), reinterpret_cast<BYTE*>(&count));
            count = std::min<DWORD>(count, 0x800000);
            say("result " + std::to_string(r) + " " + std::to_string(count) + " " +
                toHex(std::vector<BYTE>(buffer.begin(), buffer.begin() + count)));
        } else if (verb == "recvdone") {
            size_t n = 0;
            int stored = 0;
            in >> n >> stored;
            say("result " + std::to_string(DEVMAN_RecvPcFaxDone(handleAt(n), stored)));
        } else if (verb == "manualrecv") {
            size_t n = 0;
            in >> n;
            say("result " + std::to_string(DEVMAN_ManualRecvRequest(handleAt(n))));
        } else if (verb == "svcstatus") {
            size_t n = 0;
            in >> n;
            std::vector<BYTE> buffer(1);
            LONG r = DEVMAN_GetServiceStatus(handleAt(n), buffer.data());
            say("result " + std::to_string(r) + " " + toHex(buffer));
        } else if (verb == "svcdata") {
            size_t n = 0;
            unsigned kind = 0;
            std::string hex;
            in >> n >> kind >> hex;
            std::vector<BYTE> data = fromHex(hex);
            LONG r = DEVMAN_ServiceData(handleAt(n), kind, data.empty() ? nullptr : data.data(),
                                        DWORD(data.size()));
            say("result " + std::to_string(r) + " " + toHex(data));
        } else if (verb == "info") {
            size_t n = 0;
            unsigned length = 0, app = 0, cmd = 0;
            in >> n >> length >> app >> cmd;
            std::vector<BYTE> buffer(length);
            LONG r = DEVMAN_GetDevInfo(handleAt(n), buffer.data(), length, BYTE(app), BYTE(cmd));
            say("result " + std::to_string(r) + " " + toHex(buffer));
        } else if (verb == "svcclose") {
            size_t n = 0;
            in >> n;
            say("result " + std::to_string(DEVMAN_ServiceClose(handleAt(n))));
        } else if (verb == "lock-and-die") {
            HANDLE mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kDevmanRequestMutex);
            DWORD wait = WaitForSingleObject(mutex, 10000);
            say("locked " + std::to_string(wait));
            _exit(0);
        } else if (verb == "quit") {
            break;
        }
    }
    return 0;
}
