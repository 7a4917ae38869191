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
//     lock-and-die               takes the request mutex and ends without releasing it
//     quit
// It prints "ready" once it is attached.
#include "devicelink/unitlink/unitlink.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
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
