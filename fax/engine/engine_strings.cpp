/*
 * Answers a string id with its text by walking one constant table from the top. Row order has no
 * meaning to the lookup: 3131 stands between 3402 and 3405. The pointers handed out refer to
 * string literals, so a caller may keep them as long as the program runs and must not free them.
 */
#include "fax/engine/engine_strings.h"

namespace orvia::faxengine {
namespace {

struct Text {
    unsigned id;
    const char* text;
};

// Ids must stay unique, because the walk stops at the first match and a second row with the same
// id would be unreachable. Text 3400 is a format that takes one string argument.
const Text kTexts[] = {
    {901, "ENU"},
    {1400, ";LANGID=0x0409;CP=1252;COUNTRY=0"},
    {3400, "%s\nYou can't send a fax, because there is no image file to be sent."},
    {3402, "Forwarded fax"},
    {3131, "W"},
    {3405, "You can't send, because there is no image file to be sent."},
    {8043, "Courier New"},
    {8048, "FaxLogENU.mdb"},
    {8049, "SENDLOG"},
    {8050, "UNSENDLOG"},
    {8051, "RECEIVELOG"},
    {8052, "S_SENDLOG"},
    {8053, "S_UNSENDLOG"},
    {8054, "S_RECEIVELOG"},
    {8150, "Date"},
    {8151, "Name"},
    {8152, "Recipient Information"},
    {8153, "Transmssion Time"},
    {8154, "Recipient Telephone Number"},
    {8155, "Page number"},
    {8156, "Subject"},
    {8157, "Communication Result"},
    {8158, "Sender Information"},
    {8160, "Reception Time"},
    {8161, "Page Number"},
    {8162, "Retry Number"},
    {8163, "NextSendPage"},
    {8164, "Untransmission Record Key"},
    {8165, "Reception Condition"},
    {8166, "STimeTransFlg"},
    {8167, "Start Date/Time"},
    {8168, "End Date/Time"},
    {8169, "Transmission and Reception file name"},
    {8170, "Status"},
    {8171, "Device Name"},
    {8172, "Destination List File"},
    {8173, "Destination Count"},
    {9903, "Couldn't open tables more."},
    {13001, "Received fax"},
    {16020, "Broadcast"},
    {16021, "All destinations"},
    {16031, "PC fax document"},
    {16524, "No fax device has been chosen."},
    {16550, "The device selection library cannot be used."},
    {16600, "The document is larger than the fax device's memory can hold."},
};

} // namespace

const char* EngineString(unsigned id) {
    for (const auto& t : kTexts) {
        if (t.id == id)
            return t.text;
    }
    // Not null, so a caller can build a string from the result without a test.
    return "";
}

} // namespace orvia::faxengine
