// Test helper program: a second client process of the channel. Loads lanlink by name and
//     lanlink_client send <code> <count>   sends count commands (application 36, the code)
//                                          to 127.0.0.1 and checks that each answer is the
//                                          one the device gives for that code (its first
//                                          payload byte equals the code); prints "ok <count>"
//                                          or "failed <i> <result>"
//     lanlink_client hold                  prints "sending", then one command and its result
#include "devicelink/lanlink/tests/lanlink_exports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    orvia::lanlink::testing::LanlinkExports lanlink;
    if (!lanlink.complete() || argc < 2) {
        std::puts("no lanlink");
        return 2;
    }
    auto target = orvia::lanlink::testing::loopbackTarget();
    const std::string mode = argv[1];
    BYTE code = argc > 2 ? static_cast<BYTE>(std::strtoul(argv[2], nullptr, 16)) : 0x50;
    int count = argc > 3 ? std::atoi(argv[3]) : 1;
    if (mode == "hold") {
        std::puts("sending");
        std::fflush(stdout);
    }
    for (int i = 0; i < count; ++i) {
        DEVCMD_RECORD request{};
        request.code = code;
        request.application = 0x36;
        BYTE buffer[255] = {};
        DEVCMD_RECORD answer{};
        answer.length = sizeof buffer;
        answer.data = buffer;
        int rc = lanlink.sendResponse(&target, &request, &answer);
        if (rc != 0 || answer.length < 1 || buffer[0] != code) {
            std::printf("failed %d %d\n", i, rc);
            return 1;
        }
    }
    std::printf("ok %d\n", count);
    return 0;
}
