// The job stream reader: walks the bytes once, keeping every record it recognises.
#include "driver/tools/jobdump/job_reader.h"

#include <cstring>

namespace orvia::jobdump {

namespace {

const std::string kUel = "\x1b%-12345X";
// The two short forms have the same length, which the reader relies on when it steps over either
// of them.
const std::string kShortUelStart = "\x1b&&0Z";
const std::string kShortUelEnd = "\x1b&&1Z";

// Includes the bounds check, so it can be asked at any position, close to the end too.
bool at(const std::vector<std::uint8_t>& b, std::size_t i, const std::string& s) {
    return i + s.size() <= b.size() && std::memcmp(b.data() + i, s.data(), s.size()) == 0;
}

// Does no bounds check: the caller must have made sure of the 4 bytes. The same holds for the 2
// bytes of u16le.
std::uint32_t u32le(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t u16le(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace

JobStream readJobStream(const std::vector<std::uint8_t>& b) {
    JobStream js;
    // Says how bytes are read from here on: off for PJL lines and text escapes, on for frames and
    // drawing tokens. ESC ' 1 turns it on and an exit sequence turns it off.
    bool binary = false;
    Picture current;
    bool inImage = false;
    std::size_t i = 0;
    // Returns what was read so far along with the error. i is captured by reference, so the
    // message gives the position at the time of failure.
    auto fail = [&](const std::string& what) {
        js.error = what + " at byte " + std::to_string(i);
        return js;
    };
    while (i < b.size()) {
        // Tested before anything else, because in binary mode the ESC of an exit sequence would be
        // taken for the start of a frame.
        if (at(b, i, kUel) || at(b, i, kShortUelStart) || at(b, i, kShortUelEnd)) {
            if (i == 0) {
                js.startsWithExit = true;
            }
            ++js.exitSequences;
            i += at(b, i, kUel) ? kUel.size() : kShortUelStart.size();
            binary = false;
            if (i == b.size()) {
                js.endsWithExit = true;
            }
            continue;
        }
        if (!binary && at(b, i, "@PJL")) {
            std::size_t end = i;
            while (end < b.size() && b[end] != '\n') {
                ++end;
            }
            std::string line(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(end));
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                js.crlf = true;
            }
            // Drops the five characters of "@PJL "; a bare "@PJL" line becomes an empty string.
            line = line.size() > 5 ? line.substr(5) : std::string();
            if (line == "ENTER LANGUAGE=GDI") {
                js.enteredLanguage = true;
            }
            js.pjl.push_back(line);
            i = end + 1;
            continue;
        }
        // In binary mode a byte other than ESC starts drawing tokens. The token reader works on
        // the same position, page count and operator list as this loop.
        if (binary && b[i] != 0x1B) {
            std::string error;
            if (!readTokens(b, i, js.pages, js.ops, error)) {
                js.error = error;
                return js;
            }
            continue;
        }
        if (b[i] != 0x1B) {
            return fail("unexpected byte");
        }
        if (at(b, i, "\x1b'1")) {
            binary = true;
            i += 3;
            continue;
        }
        // Valid in both modes, so it has to come before the frame case, which would read the "*b"
        // as a length of 0x622A.
        if (at(b, i, "\x1b*b0W")) {
            i += 5;
            if (i + 16 > b.size()) {
                return fail("short stripe header");
            }
            // The 16-byte header holds the data length at 0, the end mark at 4, the method at 8 (0
            // for uncompressed) and the row count at 10.
            std::uint32_t length = u32le(&b[i]);
            std::uint16_t last = u16le(&b[i + 4]);
            std::uint16_t method = u16le(&b[i + 8]);
            std::uint16_t rows = u16le(&b[i + 10]);
            i += 16;
            // The closing header only ends the run; no picture is made and no data is skipped
            // after it.
            if (last) {
                inImage = false;
                continue;
            }
            if (i + length > b.size()) {
                return fail("short stripe");
            }
            inImage = true;
            Picture pic;
            pic.page = js.pages;
            pic.raw = method == 0;
            pic.rows = rows;
            pic.data.assign(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + length));
            js.pictures.push_back(std::move(pic));
            i += length;
            continue;
        }
        if (binary) {
            if (i + 4 > b.size()) {
                return fail("short frame");
            }
            std::uint16_t length = u16le(&b[i + 1]);
            // The length counts the opcode but not the ESC and the length field: a length of 5
            // means an opcode and 4 parameter bytes, 8 bytes in all.
            if (length == 0 || i + 3 + length > b.size()) {
                return fail("bad frame length");
            }
            Command c;
            c.opcode = char(b[i + 3]);
            c.params.assign(b.begin() + std::ptrdiff_t(i + 4),
                            b.begin() + std::ptrdiff_t(i + 3 + length));
            i += 3 + length;
            if (c.opcode == 'p') {
                ++js.pages;
            } else if (c.opcode == 'q') {
                ++js.pagesEnded;
            } else if (c.opcode == 'g' && c.params.size() == 4) {
                current = Picture();
                current.page = js.pages;
                current.width = u16le(&c.params[0]);
                current.rows = u16le(&c.params[2]);
                inImage = true;
            } else if (c.opcode == 'h' && !c.params.empty()) {
                if (!inImage) {
                    return fail("data block outside an image");
                }
                current.data.insert(current.data.end(), c.params.begin() + 1, c.params.end());
                if (c.params[0] == 3 || c.params[0] == 1) {
                    js.pictures.push_back(current);
                    inImage = false;
                }
            }
            // Moved away last, since the cases above still read its parameters.
            js.commands.push_back(std::move(c));
            continue;
        }
        // A text escape: ESC, then parameter characters up to a capital letter.
        std::size_t end = i + 1;
        while (end < b.size() && !(b[end] >= 'A' && b[end] <= 'Z')) {
            ++end;
        }
        // Limits an escape to 16 characters between ESC and its capital letter or fewer, so stray
        // data is reported and not taken for one long escape.
        if (end == b.size() || end - i > 16) {
            return fail("unknown escape");
        }
        std::string esc(b.begin() + std::ptrdiff_t(i + 1), b.begin() + std::ptrdiff_t(end + 1));
        if (esc.rfind("*r", 0) == 0 && esc.back() == 'S') {
            ++js.pages; // each page states its raster width
        }
        js.escapes.push_back(esc);
        i = end + 1;
    }
    // Reached only when the whole stream was read; after an error the flag stays false.
    js.imageOpen = inImage;
    return js;
}

} // namespace orvia::jobdump
