// The simulated scanner: requests, feeder pages, busy and empty-feeder answers, cancel, and
// the faults a test asks for.
#include "tools/devsim/scanner.h"

#include "devicelink/packet/mfpp_packet.h"
#include "tools/devsim/control.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace orvia::devsim {
namespace {

constexpr BYTE kStandby = 0x10;
constexpr BYTE kQuery = 0x22;
constexpr BYTE kScanRequest = 0x41;
constexpr BYTE kCancelUsb = 0x50;
constexpr BYTE kCancelLan = 0x51;
constexpr BYTE kPageRequest = 0x62;
// From here on these are statuses the scanner answers with; the ones above are codes it receives.
constexpr BYTE kAccepted = 0x43;
constexpr BYTE kBusy = 0x47;
constexpr BYTE kNoDocument = 0x49;
constexpr BYTE kCancelled = 0x53;
// Told to the host in the image header and used by queuePage() to work out how many lines go in a
// block.
constexpr DWORD kBlockBytes = 32768;
// Largest page side the device scans, in pixels (14 inches at 9600 dpi).
constexpr DWORD kMaxSide = 14 * 9600;

// The caller must have sized b to at least at + 4 bytes. Values are written in the host's byte
// order.
void put32(Bytes& b, size_t at, DWORD v) {
    std::memcpy(b.data() + at, &v, 4);
}

// A field past the end reads as 0 and is no error, so a query with too short a payload asks for
// item 0 and gets an empty answer.
DWORD get32(const Bytes& b, size_t at) {
    DWORD v = 0;
    if (at + 4 <= b.size()) {
        std::memcpy(&v, b.data() + at, 4);
    }
    return v;
}

// The length counts only the bytes after the header. Command 1 carries lines, 2 ends the page
// (parameter 1 when another follows), and 3 takes the place of the end under the "check" fault.
Bytes blockHeader(DWORD length, BYTE command, BYTE parameter) {
    Bytes h(kScanBlockHeaderSize, 0);
    put32(h, 0, length);
    h[4] = MFPP_APP_SCAN;
    h[5] = command;
    h[6] = parameter;
    return h;
}

// One whitespace-separated token of a PNM header, skipping comments.
bool pnmToken(std::istream& in, unsigned long* value) {
    int c = in.get();
    while (c != EOF && (std::isspace(c) || c == '#')) {
        if (c == '#') {
            while (c != EOF && c != '\n') {
                c = in.get();
            }
        }
        c = in.get();
    }
    unsigned long v = 0;
    int digits = 0;
    // Nine digits always fit an unsigned long. A tenth is left as the stopping character and fails
    // the whitespace test below, so an overlong number is refused and not cut.
    while (c != EOF && std::isdigit(c) && digits < 9) {
        v = v * 10 + unsigned(c - '0');
        ++digits;
        c = in.get();
    }
    *value = v;
    // Exactly one whitespace character has been consumed after the number. After the last header
    // token the stream therefore stands on the first byte of image data, even if that byte looks
    // like a space.
    return digits > 0 && c != EOF && std::isspace(c);
}

} // namespace

ScanPage patternPage(DWORD dpi, DWORD index) {
    // Half a page: enough to show every transfer, small enough to scan fast.
    ScanPage p;
    // At 300 dpi this is 1200 by 1500 pixels, 5.4 million bytes of RGB.
    p.width = dpi * 4;
    p.height = dpi * 5;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    for (DWORD y = 0; y < p.height; ++y) {
        for (DWORD x = 0; x < p.width; ++x) {
            BYTE* px = &p.rgb[(size_t(y) * p.width + x) * 3];
            // The index shifts red and blue so that pages can be told apart: the first pixel is
            // (0, 0, 0) on page 0 and (40, 0, 1) on page 1. The values wrap at 256.
            px[0] = BYTE(x + index * 40);
            px[1] = BYTE(y);
            px[2] = BYTE((x ^ y) + index);
        }
    }
    return p;
}

// All three formats end up as three bytes a pixel, so rawLine() needs to know only one layout. On
// failure *problem says why and no partly read page is returned.
std::optional<ScanPage> readPnmPage(const std::string& path, std::string* problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *problem = "cannot read " + path;
        return std::nullopt;
    }
    char magic[2]{};
    in.read(magic, 2);
    // A PBM has no maxval in its header, so that token is read only for the other two formats,
    // which must give 255.
    unsigned long w = 0, h = 0, maxval = 1;
    bool ok = in.good() && magic[0] == 'P' &&
              (magic[1] == '4' || magic[1] == '5' || magic[1] == '6') && pnmToken(in, &w) &&
              pnmToken(in, &h) && (magic[1] == '4' || (pnmToken(in, &maxval) && maxval == 255));
    if (!ok || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
        *problem = path + ": not a binary PBM, PGM or PPM with 8-bit samples";
        return std::nullopt;
    }
    ScanPage page;
    page.width = DWORD(w);
    page.height = DWORD(h);
    page.rgb.resize(size_t(w) * h * 3);
    // PBM rows are packed eight pixels to a byte and padded to a whole one: a width of 10 takes 2
    // bytes in PBM, 10 in PGM and 30 in PPM.
    size_t row = magic[1] == '4' ? (w + 7) / 8 : magic[1] == '5' ? w : w * 3;
    std::vector<char> line(row);
    for (DWORD y = 0; y < h; ++y) {
        if (!in.read(line.data(), std::streamsize(row))) {
            *problem = path + ": the image data end early";
            return std::nullopt;
        }
        for (DWORD x = 0; x < w; ++x) {
            BYTE* px = &page.rgb[(size_t(y) * w + x) * 3];
            if (magic[1] == '4') {
                BYTE v = (BYTE(line[x / 8]) & (0x80 >> (x % 8))) ? 0 : 255; // PBM: 1 is black
                px[0] = px[1] = px[2] = v;
            } else if (magic[1] == '5') {
                px[0] = px[1] = px[2] = BYTE(line[x]);
            } else {
                std::memcpy(px, &line[size_t(x) * 3], 3);
            }
        }
    }
    return page;
}

// Takes "pattern", "pattern:N" or a comma-separated list of files. A pending page refers to its
// image by index into m_pages, so it has to go together with the old pages. They are gone even
// when loading then fails.
bool SimulatedScanner::load(const std::string& spec, DWORD imageDpi, std::string* problem) {
    std::lock_guard guard(m_lock);
    m_pages.clear();
    m_pending.reset();
    m_imageDpi = imageDpi == 0 ? 300 : imageDpi;
    if (spec.rfind("pattern", 0) == 0) {
        unsigned long n = 1;
        if (spec.size() > 7) {
            // strtoul gives 0 when no number follows the colon, so "pattern:" is refused together
            // with "pattern:0".
            if (spec[7] != ':' || (n = std::strtoul(spec.c_str() + 8, nullptr, 10)) == 0 ||
                n > 50) {
                *problem = "pattern pages: pattern or pattern:N with N from 1 to 50";
                return false;
            }
        }
        for (DWORD i = 0; i < n; ++i) {
            m_pages.push_back(patternPage(m_imageDpi, i));
        }
        return true;
    }
    std::stringstream list(spec);
    std::string file;
    while (std::getline(list, file, ',')) {
        auto page = readPnmPage(file, problem);
        if (!page) {
            return false;
        }
        m_pages.push_back(std::move(*page));
    }
    if (m_pages.empty()) {
        *problem = "no scan pages given";
        return false;
    }
    return true;
}

// The caller holds m_lock. Finishing the pending page first also means that a host asking for
// something in the middle of a page makes the rest of it be rendered at once.
void SimulatedScanner::queue(Bytes piece) {
    // An answer queued while a page is still being scanned goes after the whole page.
    while (m_pending) {
        scanNextPiece();
    }
    // The new piece becomes the front and nothing of it has been read yet.
    if (m_in.empty()) {
        m_frontStarted = false;
    }
    m_in.push_back(std::move(piece));
}

// Renders one block, or the trailer after the last line, and appends it to m_in. Scanning piece by
// piece keeps a large page from standing in memory as a whole. The caller holds m_lock and has
// made sure that m_pending is set.
void SimulatedScanner::scanNextPiece() {
    PendingPage& p = *m_pending;
    if (m_in.empty()) {
        m_frontStarted = false;
    }
    if (p.nextLine >= p.lines) {
        // The trailer is moved out before the reset because p refers into m_pending.
        m_in.push_back(std::move(p.trailer));
        m_pending.reset();
        return;
    }
    const ScanPage& page = m_pages[p.page];
    // The last block may be shorter. With 1500 lines at 9 a block there are 166 full blocks and
    // one of 6 lines.
    DWORD n = std::min(p.perBlock, p.lines - p.nextLine);
    Bytes block = blockHeader(DWORD(n * p.lineBytes), 1, 0);
    for (DWORD k = 0; k < n; ++k) {
        Bytes line = rawLine(page, p.sent, p.nextLine + k);
        block.insert(block.end(), line.begin(), line.end());
    }
    p.nextLine += n;
    m_in.push_back(std::move(block));
}

// The host's bytes may come split or several packets at a time: they collect in m_out, and each
// whole packet is handled in turn.
void SimulatedScanner::write(const Bytes& data) {
    Bytes packet;
    {
        std::lock_guard guard(m_lock);
        m_out.insert(m_out.end(), data.begin(), data.end());
    }
    // The lock is held only to cut out a packet. handlePacket() takes m_lock itself and calls
    // onCommand, so it must run with the lock released.
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_out.size() >= 4 && std::memcmp(m_out.data(), "MFPP", 4) != 0) {
                m_out.clear(); // not a packet: thrown away, as the device does
                return;
            }
            // The first test makes sure that byte 16, the payload length, is there before the
            // second one reads it.
            if (m_out.size() < mfpp::kHeaderSize || m_out.size() < mfpp::kHeaderSize + m_out[16]) {
                return;
            }
            size_t n = mfpp::kHeaderSize + m_out[16];
            packet.assign(m_out.begin(), m_out.begin() + long(n));
            m_out.erase(m_out.begin(), m_out.begin() + long(n));
        }
        handlePacket(packet);
    }
}

// The USB side: answers are queued in m_in for take() to read. False means that the packet does
// not parse or is for another application; nothing is queued then.
bool SimulatedScanner::handlePacket(const Bytes& packet) {
    mfpp::Answer parsed;
    if (!mfpp::parseAnswer(packet.data(), packet.size(), mfpp::ByteOrder::HighFirst, &parsed) ||
        parsed.application != MFPP_APP_SCAN) {
        return false;
    }
    Bytes parameters(parsed.payload, parsed.payload + parsed.payloadLength);
    BYTE code = parsed.status;
    if (onCommand) {
        onCommand({MFPP_APP_SCAN, code, parameters});
    }
    if (code == kQuery) {
        DWORD item = get32(parameters, 0);
        // queryAnswer() locks m_lock itself, so it must be called before the guard below.
        Bytes data = queryAnswer(item);
        // The head carries the data's length at byte 2 and the data follow as a piece of their
        // own: item 0xA206 gives a head saying 12, then 12 bytes. An unknown item gets a head
        // saying 0 and nothing after it.
        Bytes head(8, 0);
        DWORD n = DWORD(data.size());
        std::memcpy(head.data() + 2, &n, 4);
        std::lock_guard guard(m_lock);
        queue(std::move(head));
        if (!data.empty()) {
            queue(std::move(data));
        }
        return true;
    }
    auto answer = command(code, parameters);
    // Only the scan request is answered with a packet here. For a cancel, command() itself queues
    // whatever has to go into the stream.
    if (code == kScanRequest && answer) {
        // The answer reuses the request's header; only the status at 15 and the length at 16 and
        // 17 are replaced.
        Bytes out(packet.begin(), packet.begin() + long(mfpp::kHeaderSize));
        out[15] = answer->status;
        out[16] = BYTE(answer->parameters.size());
        out[17] = 0;
        out.insert(out.end(), answer->parameters.begin(), answer->parameters.end());
        std::lock_guard guard(m_lock);
        queue(std::move(out));
    }
    if (code == kPageRequest) {
        std::lock_guard guard(m_lock);
        queuePage(true);
    }
    return true;
}

// The LAN side: the answer is returned and not queued, and a requested page is left in m_lanPage
// for takePage() to fetch.
std::optional<SimulatedScanner::LanAnswer>
SimulatedScanner::handleCommand(BYTE code, const Bytes& parameters) {
    if (onCommand) {
        onCommand({MFPP_APP_SCAN, code, parameters});
    }
    auto answer = command(code, parameters);
    if (code == kPageRequest) {
        std::lock_guard guard(m_lock);
        queuePage(false);
    }
    return answer;
}

std::optional<Bytes> SimulatedScanner::handleLanPacket(const Bytes& packet) {
    mfpp::Answer parsed;
    if (!mfpp::parseAnswer(packet.data(), packet.size(), mfpp::ByteOrder::HighFirst, &parsed) ||
        parsed.application != MFPP_APP_SCAN) {
        return std::nullopt;
    }
    Bytes parameters(parsed.payload, parsed.payload + parsed.payloadLength);
    auto answer = handleCommand(parsed.status, parameters);
    // Nothing is sent back for these: the result of a page request is the page itself, which the
    // caller gets from takePage().
    if (!answer || parsed.status == kStandby || parsed.status == kPageRequest) {
        return std::nullopt;
    }
    Bytes out(packet.begin(), packet.begin() + long(mfpp::kHeaderSize));
    out[15] = answer->status;
    out[16] = BYTE(answer->parameters.size());
    out[17] = 0;
    out.insert(out.end(), answer->parameters.begin(), answer->parameters.end());
    return out;
}

std::map<std::string, SnmpValue> scannerSnmpValues(bool feeder) {
    const std::string table = ".1.3.6.1.4.1.3471.203.1.4.5.1.1.";
    std::map<std::string, SnmpValue> v;
    auto put = [&](const std::string& oid, DWORD value) {
        v[oid] = {"integer", std::to_string(value)};
    };
    // Per source: type, max Y, max X, min Y, min X, mono prescan Y/X, colour prescan Y/X, as
    // the device's USB query answers them.
    const DWORD columns[] = {2, 4, 5, 6, 7, 8, 9, 14, 15};
    const DWORD flatbed[] = {5,       12000000, 6000000, 750000, 750000,
                             3000000, 3000000,  1500000, 1500000};
    // Row 1 is the flatbed, row 2 the feeder with the same numbers except its type, 3 in place of
    // 5. The two arrays run in step: columns[1] is 4, so the OID ending in 4.1 gets 12000000.
    for (int row = 1; row <= (feeder ? 2 : 1); ++row) {
        for (size_t i = 0; i < std::size(columns); ++i) {
            DWORD value = row == 2 && i == 0 ? 3 : flatbed[i];
            put(table + std::to_string(columns[i]) + "." + std::to_string(row), value);
        }
        put(".1.3.6.1.4.1.3471.405.4.5.1.1.10." + std::to_string(row), 1);
    }
    put(".1.3.6.1.4.1.3471.405.4.10.1.1.2.1", 1);
    put(".1.3.6.1.4.1.3471.405.4.10.1.1.2.2", 22);
    put(".1.3.6.1.4.1.3471.405.4.10.1.1.2.3", 61);
    put(".1.3.6.1.4.1.3471.203.1.4.13.1.1.2.1", 7);
    return v;
}

std::optional<SimulatedScanner::LanAnswer> SimulatedScanner::command(BYTE code,
                                                                     const Bytes& parameters) {
    // Held for the whole command, so callers must not hold m_lock already.
    std::lock_guard guard(m_lock);
    switch (code) {
    case kStandby:
        return std::nullopt;
    case kScanRequest: {
        // The fields read below end at byte 36, but a request is taken only with its full 48
        // bytes.
        if (parameters.size() < 48) {
            return LanAnswer{0x45, Bytes(8, 0)};
        }
        // Each refused request uses up one count, and busy goes first: with busy 2 and no-document
        // 1, two requests get busy, the third no document, and the fourth is examined.
        if (m_busy > 0) {
            --m_busy;
            return LanAnswer{kBusy, Bytes(8, 0)};
        }
        if (m_noDocument > 0) {
            --m_noDocument;
            return LanAnswer{kNoDocument, Bytes(8, 0)};
        }
        Request r;
        r.kind = get32(parameters, 0);
        r.xRes = get32(parameters, 12);
        r.yRes = get32(parameters, 16);
        r.left = get32(parameters, 20);
        r.top = get32(parameters, 24);
        r.width = get32(parameters, 28);
        r.height = get32(parameters, 32);
        // The lower bound on the resolutions also keeps rawLine() from dividing by zero.
        if (r.kind > 3 || r.xRes < 75 || r.xRes > 9600 || r.yRes < 75 || r.yRes > 9600 ||
            r.width == 0 || r.height == 0 || r.width > kMaxSide || r.height > kMaxSide) {
            return LanAnswer{0x45, Bytes(8, 0)};
        }
        // An accepted request replaces a job still open and starts again from the first page. The
        // id and "SJOB" form the job's key, which queuePage() repeats in each LAN page.
        m_request = r;
        m_jobOpen = true;
        m_nextPage = 0;
        ++m_jobId;
        Bytes job(8, 0);
        put32(job, 0, m_jobId);
        std::memcpy(job.data() + 4, "SJOB", 4);
        return LanAnswer{kAccepted, job};
    }
    case kCancelUsb:
    case kCancelLan: {
        m_jobOpen = false;
        // What is queued of the page goes; a piece already begun ends first, so the stream
        // stays whole. The page was open when anything of it was still queued (taken before
        // the queue is cut: a cancel between two pieces leaves nothing queued).
        bool pageOpen = !m_in.empty() || m_pending.has_value() || m_lanPage.has_value();
        m_pending.reset();
        // Pieces go from the back, so the one that may stay is the front one, part of which the
        // host has already read.
        while (m_in.size() > (m_frontStarted ? 1u : 0u)) {
            m_in.pop_back();
        }
        m_lanPage.reset();
        // On USB the host is still reading the page, so it gets an end block after the piece
        // already begun. m_pending must be empty by now, or queue() would first scan the rest of
        // the cancelled page.
        if (code == kCancelUsb && pageOpen) {
            queue(blockHeader(0, 2, 0));
        }
        return LanAnswer{kCancelled, {}};
    }
    default:
        return std::nullopt;
    }
}

// Renders line y of the frame, counted from its top: kind 3 takes three bytes a pixel, 2 one grey
// byte, and the others one bit, padded to a whole byte.
Bytes SimulatedScanner::rawLine(const ScanPage& page, const Request& r, DWORD y) const {
    DWORD w = r.width;
    size_t bytes = r.kind == 3 ? size_t(w) * 3 : r.kind == 2 ? w : (size_t(w) + 7) / 8;
    Bytes line(bytes, 0);
    DWORD sy = DWORD((unsigned long long)(r.top + y) * m_imageDpi / r.yRes);
    for (DWORD x = 0; x < w; ++x) {
        DWORD sx = DWORD((unsigned long long)(r.left + x) * m_imageDpi / r.xRes);
        static const BYTE white[3] = {255, 255, 255};
        // A frame reaching past the image is filled with white, so the request need not match the
        // page's size.
        const BYTE* px = sx < page.width && sy < page.height
                             ? &page.rgb[(size_t(sy) * page.width + sx) * 3]
                             : white;
        if (r.kind == 3) {
            std::memcpy(&line[size_t(x) * 3], px, 3);
        } else if (r.kind == 2) {
            line[x] = scanGrey(px);
        } else if (scanGrey(px) >= kScanThreshold) {
            line[x / 8] |= BYTE(0x80 >> (x % 8)); // 1 is white
        }
    }
    return line;
}

// The caller holds m_lock. On USB the page becomes the image header followed by blocks rendered on
// demand; on the LAN it is rendered whole into m_lanPage, its lines following the header without
// block headers.
void SimulatedScanner::queuePage(bool usb) {
    // With no job or no page left, the USB host still gets an end block to read; on the LAN
    // m_lanPage is left as it was.
    if (!m_jobOpen || m_nextPage >= m_pages.size()) {
        if (usb) {
            queue(blockHeader(0, 2, 0));
        }
        return;
    }
    const ScanPage& page = m_pages[m_nextPage++];
    bool another = m_nextPage < m_pages.size();
    const Request& r = m_request;
    // The wide fault puts 4096 more pixels in both the header and the lines, so the page agrees
    // with itself but not with the request.
    DWORD width = m_fault == Fault::Wide ? r.width + 4096 : r.width;
    Request sent = r;
    sent.width = width;
    Bytes header(kScanImageHeaderSize, 0);
    put32(header, 12, r.xRes);
    put32(header, 16, r.yRes);
    put32(header, 20, r.left);
    put32(header, 28, width);
    put32(header, 32, r.height);
    header[80] = 1; // the lines start at the frame's left edge
    put32(header, 96, kBlockBytes);
    if (!usb) {
        LanPage lan;
        lan.another = another;
        lan.deviceError = m_fault == Fault::Check;
        lan.silent = m_fault == Fault::Silent;
        lan.key.assign(8, 0);
        put32(lan.key, 0, m_jobId);
        std::memcpy(lan.key.data() + 4, "SJOB", 4);
        lan.data = header;
        // The header above still gives the full height, so a short page is one whose data end
        // halfway.
        DWORD lines = m_fault == Fault::Short ? r.height / 2 : r.height;
        for (DWORD y = 0; y < lines; ++y) {
            Bytes line = rawLine(page, sent, y);
            lan.data.insert(lan.data.end(), line.begin(), line.end());
        }
        m_lanPage = std::move(lan);
        // After the last page the job closes, and a further page request finds nothing to send.
        if (!another) {
            m_jobOpen = false;
        }
        return;
    }
    // Must come before m_pending is set below: queue() scans a pending page to its end, so this
    // page's lines would land ahead of its header.
    queue(std::move(header));
    // The header has gone out, but no lines and no end block will follow it.
    if (m_fault == Fault::Silent) {
        return;
    }
    if (m_fault == Fault::LyingLength) {
        // Announces almost 4 GB of lines, and none are queued.
        queue(blockHeader(0xFFFFFFF8u, 1, 0));
        return;
    }
    DWORD lines = m_fault == Fault::Short ? r.height / 2 : r.height;
    size_t lineBytes = rawLine(page, sent, 0).size();
    // As many whole lines as fit in a block: 1200 colour pixels are 3600 bytes, so 9 lines. A line
    // longer than a block, such as 12000 colour pixels with 36000 bytes, still goes out, one to a
    // block.
    DWORD perBlock = std::max<DWORD>(1, DWORD(kBlockBytes / std::max<size_t>(1, lineBytes)));
    // m_nextPage has already moved on, so this page's index is one less. The trailer is built now
    // because `another` is known only here.
    m_pending = PendingPage{m_nextPage - 1,
                            sent,
                            0,
                            lines,
                            perBlock,
                            lineBytes,
                            m_fault == Fault::Check ? blockHeader(0, 3, 0)
                                                    : blockHeader(0, 2, another ? 1 : 0)};
    if (!another) {
        m_jobOpen = false;
    }
}

// Hands a page out once; a second call gets nothing until another page is requested.
std::optional<SimulatedScanner::LanPage> SimulatedScanner::takePage() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_lanPage, std::nullopt);
}

Bytes SimulatedScanner::queryAnswer(DWORD item) const {
    std::lock_guard guard(m_lock);
    Bytes a;
    switch (item) {
    // Two entries of 52 bytes, the type at 0 and eight numbers from 20 on. The second one, for the
    // feeder, stays zero unless more than one page is loaded. The numbers are those of
    // scannerSnmpValues() and must change together with them.
    case 0xA201: {
        a.assign(104, 0);
        auto entry = [&](size_t at, DWORD type) {
            put32(a, at, type);
            const DWORD res[] = {12000000, 6000000, 750000,  750000,
                                 3000000,  3000000, 1500000, 1500000};
            for (size_t i = 0; i < 8; ++i) {
                put32(a, at + 20 + 4 * i, res[i]);
            }
        };
        entry(0, 5);
        if (m_pages.size() > 1) {
            entry(52, 3);
        }
        break;
    }
    case 0xA206:
        a.assign(12, 0);
        put32(a, 0, 1);
        put32(a, 4, 22);
        put32(a, 8, 61);
        break;
    case 0xA204:
        a.assign(36, 0);
        put32(a, 0, 2); // word 1 valid: whether there are margins to ask for
        put32(
            a, 4,
            std::any_of(std::begin(m_margins), std::end(m_margins), [](DWORD m) { return m != 0; })
                ? 1
                : 0);
        break;
    case 0xA207:
        a.assign(128, 0);
        // In the order of the scan-margins command: top, bottom, left, right.
        for (int i = 0; i < 4; ++i) {
            put32(a, size_t(4 * i), m_margins[i]);
        }
        break;
    case 0xA208:
        a.assign(68, 0);
        put32(a, 4, 7);
        break;
    default:
        break;
    }
    return a;
}

// Returns bytes of one piece at most: with 8 bytes left in the front piece, a call for 512 returns
// those 8, and the next call starts the following piece.
Bytes SimulatedScanner::take(size_t max) {
    std::lock_guard guard(m_lock);
    // One call is enough, as scanNextPiece() always appends a block or the trailer.
    if (m_in.empty() && m_pending && max > 0) {
        scanNextPiece();
    }
    if (m_in.empty() || max == 0) {
        return {};
    }
    Bytes& front = m_in.front();
    size_t n = std::min(max, front.size());
    Bytes out(front.begin(), front.begin() + long(n));
    if (n == front.size()) {
        m_in.pop_front();
        m_frontStarted = false;
    } else {
        front.erase(front.begin(), front.begin() + long(n));
        // Tells a cancel that the host has part of this piece and must get the rest.
        m_frontStarted = true;
    }
    return out;
}

bool SimulatedScanner::hasData() const {
    std::lock_guard guard(m_lock);
    // A pending page counts as data although nothing is queued yet, because take() will render it.
    return !m_in.empty() || m_pending.has_value();
}

// No value means that the verb is not one of the scanner's. A known verb with bad arguments gives
// its usage text instead and changes nothing.
std::optional<ControlOutcome> SimulatedScanner::runControl(const std::string& line) {
    std::istringstream in(line);
    std::string verb, word;
    in >> verb >> word;
    std::lock_guard guard(m_lock);
    if (verb == "scan-busy" || verb == "scan-no-document") {
        char* end = nullptr;
        unsigned long n = std::strtoul(word.c_str(), &end, 10);
        // Text left after the number, as in "3x", is refused. A valid number replaces the count
        // and is not added to it; 0 clears it.
        if (word.empty() || *end != '\0' || n > 1000) {
            return ControlOutcome{false, false, "usage: " + verb + " <n>"};
        }
        (verb == "scan-busy" ? m_busy : m_noDocument) = unsigned(n);
        return ControlOutcome{};
    }
    if (verb == "scan-margins") {
        DWORD margins[4] = {};
        bool ok = !word.empty();
        std::string text = word;
        // The first margin is already in `word`, so only the other three are read from the stream.
        // All four are checked before any is stored, so a bad line leaves the old margins in
        // place.
        for (int i = 0; ok && i < 4; ++i) {
            if (i > 0 && !(in >> text)) {
                ok = false;
                break;
            }
            char* end = nullptr;
            unsigned long v = std::strtoul(text.c_str(), &end, 10);
            // The digit test is needed because strtoul would also accept a sign, as in "+5".
            ok = !text.empty() && std::isdigit(BYTE(text[0])) && *end == '\0' && v <= 100000;
            margins[i] = DWORD(v);
        }
        if (!ok) {
            return ControlOutcome{false, false,
                                  "usage: scan-margins <top> <bottom> <left> <right>"};
        }
        std::copy(std::begin(margins), std::end(margins), std::begin(m_margins));
        return ControlOutcome{};
    }
    if (verb == "scan-fault") {
        static const std::pair<const char*, Fault> kinds[] = {{"none", Fault::None},
                                                              {"wide", Fault::Wide},
                                                              {"lying-length", Fault::LyingLength},
                                                              {"short", Fault::Short},
                                                              {"silent", Fault::Silent},
                                                              {"check", Fault::Check}};
        for (const auto& [name, fault] : kinds) {
            if (word == name) {
                // The fault holds for every page queued from now on until another one, or "none",
                // is set; a page already pending keeps what it was built with.
                m_fault = fault;
                return ControlOutcome{};
            }
        }
        return ControlOutcome{false, false,
                              "usage: scan-fault none|wide|lying-length|short|silent|check"};
    }
    return std::nullopt;
}

} // namespace orvia::devsim
