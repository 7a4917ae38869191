/*
 * Turns raw device values into the strings and bar widths the pages show, keeping no state between
 * calls. Unit words are fetched by message id through the Texts callback, and numbers go through
 * formatText, whose buffer cuts a result at 599 characters. The tray and toner texts prefer the
 * wording in the device's record and compute one from numbers only when that is empty. layoutSize
 * works the other way round and reads two numbers back out of a stored text.
 */
#include "monitor/statwatch/formats.h"

#include <cstdlib>

#include <cstdio>
#include <cstring>

namespace orvia::monitor::statwatch {

namespace {

// factor must be the reciprocal of unit. With unit 1024, 2048 divides evenly and gives "2", while
// 1536 gives 1536 * 0.0009765625 = "1.50".
std::string scaled(long v, long unit, double factor, const std::string& name) {
    if (v % unit == 0) {
        return formatText("%d %s", int(v / unit), name.c_str());
    }
    return formatText("%.02f %s", double(v) * factor, name.c_str());
}

// The length is bounded by the field's size because a text that fills its field has no terminating
// zero.
std::string field(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

} // namespace

std::string sizeText(long v, const Texts& texts) {
    if (double(v) < 1024.0) {
        return formatText("%d %s", int(v), texts(800).c_str());
    }
    // The input is already in kilobytes, so 1048576 is one gigabyte; 1048575 still goes out as a
    // fraction of message 801's unit.
    if (v < 1048576) {
        return scaled(v, 1024, 0.0009765625, texts(801));
    }
    return scaled(v, 1048576, 0.00000095367431640625, texts(802));
}

std::string speedText(long v, const Texts& texts) {
    if (v < 1000) {
        return formatText("%d %s", int(v), texts(815).c_str());
    }
    if (v < 1000000) {
        return scaled(v, 1000, 0.001, texts(816));
    }
    return scaled(v, 1000000, 0.000001, texts(817));
}

// Once a unit is shown, the smaller ones follow even when zero: 86400 gives 1 day, 0 hours, 0
// minutes, 0 seconds, while 61 gives just 1 minute, 1 second.
std::string operatingTime(std::uint32_t s, const Texts& texts) {
    const int d = int(s / 86400), h = int(s % 86400 / 3600), m = int(s % 3600 / 60),
              c = int(s % 60);
    const std::string day = texts(814), hour = texts(811), minute = texts(812), second = texts(813);
    if (d > 0) {
        return formatText("%d %s %d %s %d %s %d %s", d, day.c_str(), h, hour.c_str(), m,
                          minute.c_str(), c, second.c_str());
    }
    if (h > 0) {
        return formatText("%d %s %d %s %d %s", h, hour.c_str(), m, minute.c_str(), c,
                          second.c_str());
    }
    if (m > 0) {
        return formatText("%d %s %d %s", m, minute.c_str(), c, second.c_str());
    }
    return formatText("%d %s", c, second.c_str());
}

std::string macText(const BYTE* b) {
    return formatText("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

std::string ipv4Text(const BYTE* b) {
    return formatText("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

// FE80:0:0:0:1:0:0:2 becomes "FE80::1:0:0:2": the first three zero groups are only counted, and
// the next non-zero group writes the double colon for them.
std::string ipv6Text(const std::array<BYTE, 16>& a) {
    bool zero = true;
    for (BYTE b : a) {
        zero = zero && b == 0;
    }
    // Handled apart because the loop would otherwise count eight zero groups and return just "::".
    if (zero) {
        return "0:0:0:0:0:0:0:0";
    }
    std::string out;
    bool compressed = false;
    int run = 0;
    for (int g = 0; g < 8; ++g) {
        const unsigned value = unsigned(a[std::size_t(2 * g)]) << 8 | a[std::size_t(2 * g + 1)];
        if (value != 0) {
            if (g != 0) {
                out += ':';
            }
            // The separator was written just above, so one more colon completes "::". With leading
            // zeros this gives "::1", since g is no longer 0 there.
            if (!compressed && run > 0) {
                out += ':';
                compressed = true;
            }
            out += formatText("%X", value);
        } else if (!compressed) {
            ++run;
        } else {
            if (g != 0) {
                out += ':';
            }
            out += '0';
        }
    }
    // Zero groups that reach the end meet no later group to write their colons, so FE80 followed
    // by seven zeros gets its "::" here.
    if (!compressed && run > 0) {
        out += "::";
    }
    return out;
}

std::string trayPaperSize(const STATAPI_TRAY& t, const Texts& texts) {
    const std::string paper = field(t.paper, sizeof t.paper);
    if (!paper.empty()) {
        return paper;
    }
    const std::string unit = field(t.sizeUnitText, sizeof t.sizeUnitText);
    if (t.widthValid == 1 && t.lengthValid == 1 && t.sizeUnit.valid == 1 && t.width >= 0 &&
        t.length >= 0 && !unit.empty()) {
        return formatText("%.02f x %.02f %s", t.width, t.length, unit.c_str());
    }
    return texts(999);
}

std::string trayRemaining(const STATAPI_TRAY& t, const Texts& texts) {
    const std::string remain = field(t.remainText, sizeof t.remainText);
    if (!remain.empty()) {
        return remain;
    }
    if (t.level.valid == 1 && t.maximumValid == 1 && t.maximum != 0) {
        // Widened before multiplying so that a large level times 100 does not overflow. A level of
        // 120 out of 500 gives 24; the fraction is dropped.
        return formatText("%d %s", int(static_cast<long long>(t.level.value) * 100 / t.maximum),
                          texts(807).c_str());
    }
    return {};
}

std::string tonerRatio(const STATAPI_TONER& t) {
    const std::string remain = field(t.remainText, sizeof t.remainText);
    return remain.empty() ? formatText("%d%%", int(t.percent)) : remain;
}

int tonerBarWidth(const STATAPI_TONER& t, int clientWidth) {
    if (t.percentValid != 1 || t.percent < 0 || t.percent > 100) {
        return -1;
    }
    // One pixel less than the client width is the full bar: at width 201, 50 percent gives 100 and
    // 100 percent gives 200.
    return int(t.percent) * (clientWidth - 1) / 100;
}

std::string panelText(const ResultSet& status) {
    const EntryArray& lines = status.arrays[status_array::kDisplay];
    std::string out;
    for (int i = 0; i < lines.valid(); ++i) {
        const STATAPI_TEXT& line = lines.at<STATAPI_TEXT>(i);
        const std::string text = field(line.text, sizeof line.text);
        if (text.empty()) {
            continue;
        }
        out += text;
        if (i + 1 < lines.valid()) {
            out += "\r\n";
        }
    }
    return out;
}

std::string supportText(const ResultSet* info, const Texts& texts) {
    if (!info) {
        return {};
    }
    const EntryArray& entries = info->arrays[0];
    std::string out;
    for (int i = 0; i < entries.valid(); ++i) {
        const STATAPI_SRVINFO& e = entries.at<STATAPI_SRVINFO>(i);
        std::string description = field(e.description, sizeof e.description);
        // Continuation lines are indented by a tab. The search resumes two characters on, past the
        // inserted pair; starting at the same place would find the same newline forever.
        for (std::size_t at = description.find('\n'); at != std::string::npos;
             at = description.find('\n', at + 2)) {
            description.replace(at, 1, "\n\t");
        }
        out += texts(850) + " " + std::to_string(i + 1) + "\r\n";
        out += " " + texts(851) + description + "\r\n";
        out += " " + texts(852) + field(e.url, sizeof e.url) + "\r\n";
        out += " " + texts(853) + field(e.email, sizeof e.email) + "\r\n";
        out += "\r\n";
    }
    return out;
}

// For "a,b,10,20,300,200" the passes take 200, 300, 20 and 10, so cx is 300 and cy is 200, and the
// comma in "a,b" does no harm. Both outputs stay untouched on failure.
bool layoutSize(const std::string& value, long* cx, long* cy) {
    long numbers[4] = {};
    std::size_t end = value.size();
    // The four numbers are the last four fields, counted from the end.
    for (int taken = 0; taken < 4; ++taken) {
        const std::size_t comma = end == 0 ? std::string::npos : value.rfind(',', end - 1);
        if (comma == std::string::npos) {
            return false;
        }
        const std::string field = value.substr(comma + 1, end - comma - 1);
        char* stop = nullptr;
        numbers[taken] = std::strtol(field.c_str(), &stop, 10);
        // strtol leaves stop at the start when it finds no digits, so an empty or wordy field
        // fails, even for x and y, whose values are not returned.
        if (stop == field.c_str()) {
            return false;
        }
        end = comma;
    }
    *cx = numbers[1];
    *cy = numbers[0];
    return true;
}

} // namespace orvia::monitor::statwatch
