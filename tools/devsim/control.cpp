// Parsing and running the control commands of the devsim program.
#include "tools/devsim/control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvia::devsim {
namespace {

// Accepts the text only as a whole: strtoul must stop at its end, so 12x fails in base 10. With
// base 0 the prefix picks the base, so 0x10 gives 16 and 010 gives 8. On failure *value keeps what
// it had.
bool parseNumber(const std::string& text, int base, unsigned long max, unsigned long* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoul sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number fail.
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, base);
    // A minus sign would not stop strtoul: it wraps the result round to a large unsigned value.
    // Signs are therefore refused by looking at the first character.
    if (*end != '\0' || errno != 0 || v > max || text[0] == '-' || text[0] == '+') {
        return false;
    }
    *value = v;
    return true;
}

// The rest of the line after the words taken so far, as hex bytes.
bool restAsHex(std::istringstream& in, Bytes* out) {
    // Reads from the stream's present position, so the caller must have extracted its own words
    // first. The blank that ended the last word is still there and goes to parseHex with the
    // digits.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseHex(rest, out);
}

ControlOutcome failure(std::string message) {
    return {false, false, std::move(message)};
}

} // namespace

std::string describeCommand(const ReceivedCommand& command) {
    char head[40];
    // With two-digit codes this is 27 characters and a NUL, which fits head. The parameters can be
    // of any length and are appended to the string instead.
    std::snprintf(head, sizeof head, "recv app=%02x code=%02x params=", command.application,
                  command.code);
    std::string text = head;
    for (BYTE b : command.parameters) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    return text;
}

// Each verb takes its words and checks them before it touches the model or the USB side, so a line
// refused for its arguments changes neither. A failure leaves quit false: only the quit verb sets
// it.
ControlOutcome runControl(const std::string& line, DeviceModel& model, SimulatedUsb& usb) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.empty() || verb[0] == '#') {
        return {};
    }
    unsigned long a = 0, b = 0;
    std::string word1, word2;
    Bytes data;
    if (verb == "quit") {
        return {true, true, {}};
    }
    if (verb == "device-id") {
        // The rest of the line, as it is, is the printer interface's device ID.
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only leading spaces are dropped; inner and trailing ones stay part of the ID. With no
        // text at all the ID becomes empty.
        size_t start = rest.find_first_not_of(' ');
        usb.deviceId = start == std::string::npos ? std::string() : rest.substr(start);
        return {};
    }
    if (verb == "paper") {
        // The printer's paper: out (cassette 1 empty) or in again.
        in >> word1 >> word2;
        // The second word is read only to be refused: it stays empty when the line has ended, so
        // "paper out" passes and "paper out now" does not.
        if ((word1 != "out" && word1 != "in") || !word2.empty()) {
            return failure("usage: paper out|in");
        }
        // The whole ID is built anew, which replaces one set earlier by device-id or
        // device-id-hex.
        usb.deviceId = familyDeviceId(word1 == "out" ? PrinterState::PaperOut : PrinterState::Ready,
                                      usb.description);
        return {};
    }
    if (verb == "device-id-hex") {
        // A device ID with any bytes (a status block behind its text).
        if (!restAsHex(in, &data)) {
            return failure("usage: device-id-hex <hex>");
        }
        // The string carries its own length, so zero bytes in the data do not end the ID here.
        usb.deviceId.assign(data.begin(), data.end());
        return {};
    }
    if (verb == "item" || verb == "sysinfo") {
        in >> word1;
        // Base 0 lets "item 16" and "item 0x10" name the same item. The limit keeps the cast to
        // WORD from cutting the number.
        if (!parseNumber(word1, 0, 0xFFFF, &a) || !restAsHex(in, &data)) {
            return failure("usage: " + verb + " <n> <hex>");
        }
        verb == "item" ? model.setItem(WORD(a), data) : model.setSystemInfo(WORD(a), data);
        return {};
    }
    if (verb == "announce") {
        in >> word1;
        if (!parseNumber(word1, 0, 0xFFFFFFFF, &a)) {
            return failure("usage: announce <length>");
        }
        model.setAnnouncedLength(DWORD(a));
        return {};
    }
    if (verb == "devinfo") {
        in >> word1 >> word2;
        // Base 16 needs no prefix here: 34 means 0x34.
        if (!parseNumber(word1, 16, 0xFF, &a) || !parseNumber(word2, 16, 0xFF, &b) ||
            !restAsHex(in, &data)) {
            return failure("usage: devinfo <app> <cmd> <hex>");
        }
        model.setDevInfo(BYTE(a), BYTE(b), data);
        return {};
    }
    if (verb == "status" || verb == "service-status") {
        in >> word1 >> word2;
        if (!parseNumber(word1, 16, 0xFF, &a) || !word2.empty()) {
            return failure("usage: " + verb + " <hex>");
        }
        verb == "status" ? model.setStatus(BYTE(a)) : model.setServiceStatus(BYTE(a));
        return {};
    }
    if (verb == "fax") {
        if (!restAsHex(in, &data) || data.empty()) {
            return failure("usage: fax <hex>");
        }
        model.setWaitingFax(data);
        return {};
    }
    if (verb == "fax-file") {
        std::string path;
        // getline keeps spaces inside the path, which >> would split; std::ws removes only the
        // blanks before it.
        std::getline(in >> std::ws, path);
        std::ifstream file(path, std::ios::binary);
        if (path.empty() || !file) {
            return failure("cannot read " + path);
        }
        // The PC's fax buffer holds at most 8 MiB.
        constexpr size_t kMaxFax = 0x800000;
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // The size is known only once the whole file is in memory; exactly 0x800000 bytes still
        // pass.
        if (data.empty() || data.size() > kMaxFax) {
            return failure("fax file " + path + " is empty or larger than 8 MiB");
        }
        model.setWaitingFax(data);
        return {};
    }
    if (verb == "silent") {
        in >> word1 >> word2;
        if ((word1 != "on" && word1 != "off") || !word2.empty()) {
            return failure("usage: silent on|off");
        }
        model.setSilent(word1 == "on");
        return {};
    }
    if (verb == "corrupt-trailer") {
        in >> word1 >> word2;
        if ((word1 != "on" && word1 != "off") || !word2.empty()) {
            return failure("usage: corrupt-trailer on|off");
        }
        model.corruptFaxTrailer(word1 == "on");
        return {};
    }
    if (verb == "event") {
        in >> word1 >> word2;
        if (!parseNumber(word1, 16, 0xFF, &a) || !parseNumber(word2, 16, 0xFF, &b) ||
            !restAsHex(in, &data)) {
            return failure("usage: event <app> <code> [<hex, up to 24 bytes>]");
        }
        if (!usb.raiseEvent(BYTE(a), BYTE(b), data)) {
            return failure("event data longer than 24 bytes, or too many events waiting");
        }
        return {};
    }
    return failure("unknown command " + verb);
}

} // namespace orvia::devsim
