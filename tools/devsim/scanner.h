// The simulated device's scanner: the scan application's commands (application '2') as they
// come over the scanner interface's bulk pipes or as command datagrams, and the pages it scans
// from image files (binary PBM, PGM or PPM at a given resolution) or from a test pattern.
// Over the LAN its description is read by SNMP (scannerSnmpValues).
//
// Over USB every answer and every page goes out on the scanner interface's bulk IN pipe: a
// 128-byte image header, then data blocks (an 8-byte block header and whole raw lines), then a
// zero-length block header that tells whether another page follows. Over the LAN the answers
// are datagrams and a page is pushed as an LPD job (takePage): the image header and the raw
// lines as the job's data, keyed by the scan's job handle, then a closing control file that
// tells whether another page follows (0x90), the job ended (0xA0) or the device failed (0xE0).
//
// Control lines it takes (runControl below):
//     scan-busy <n>        answer the next n scan requests with the busy status
//     scan-no-document <n> answer the next n scan requests with the empty-feeder status
//     scan-fault <kind>    none | wide (lines longer than asked) | lying-length (a block that
//                          claims 4 GB) | short (half the lines) | silent (no data after the
//                          header) | check (a device check error at the page end)
//     scan-margins <top> <bottom> <left> <right>
//                          the scan-area margins the USB queries report, in 1/10000 inch
//                          (all 0: none to ask for)
#pragma once

#include "tools/devsim/device_model.h"
#include "tools/devsim/snmp_agent.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvia::devsim {

struct ControlOutcome;

// One source page, top row first, three samples a pixel.
struct ScanPage {
    DWORD width{0}, height{0};
    std::vector<BYTE> rgb;
};

// Page `index` (from 0) of the test pattern at the resolution: 4 by 5 inches whose colour
// changes with every pixel, so a page scanned from it shows any pixel out of place.
ScanPage patternPage(DWORD dpi, DWORD index);

// Reads a binary PBM, PGM or PPM page; nothing (with the reason) when it cannot.
std::optional<ScanPage> readPnmPage(const std::string& path, std::string* problem);

// The grey value the device makes of a pixel, and its black-and-white threshold.
inline BYTE scanGrey(const BYTE* rgb) {
    return BYTE((rgb[0] * 299u + rgb[1] * 587u + rgb[2] * 114u + 500u) / 1000u);
}
inline constexpr BYTE kScanThreshold = 170; // grey at and above it is white

inline constexpr DWORD kScanImageHeaderSize = 128;
inline constexpr DWORD kScanBlockHeaderSize = 8;

// The scanner's description as its SNMP agent serves it (source types, resolutions in 1/10000
// dpi, output formats, paper present, supported paper sizes); a feeder adds a second source.
std::map<std::string, SnmpValue> scannerSnmpValues(bool feeder);

class SimulatedScanner {
public:
    // "pattern" or "pattern:N" (N pages), else a comma-separated list of image files, one page
    // each; more than one page makes a document feeder. False with the reason.
    bool load(const std::string& spec, DWORD imageDpi, std::string* problem);

    // A scan command packet ("MFPP" header and parameters); false when it is not one.
    // Its answer and data are queued for the bulk IN pipe.
    bool handlePacket(const Bytes& packet);
    // Bytes of the scanner interface's bulk OUT pipe: complete packets are handled.
    void write(const Bytes& data);
    // Up to max bytes of the bulk IN pipe (never more than one queued piece).
    Bytes take(size_t max);
    bool hasData() const;

    // The LAN side: a command's status and answer parameters; the page data of the last page
    // request (image header and raw lines, no block headers) and whether another page follows.
    struct LanAnswer {
        BYTE status{0};
        Bytes parameters;
    };
    std::optional<LanAnswer> handleCommand(BYTE code, const Bytes& parameters);
    // A command datagram of the scan application; its answer datagram, or nothing for a
    // command without one (or a datagram that is no scan command).
    std::optional<Bytes> handleLanPacket(const Bytes& packet);
    struct LanPage {
        Bytes data;
        Bytes key; // the job handle the page's LPD jobs carry
        bool another{false};
        bool deviceError{false};
        bool silent{false}; // the device sends nothing
    };
    std::optional<LanPage> takePage();

    std::optional<ControlOutcome> runControl(const std::string& line);
    // Told for every scan command the device took.
    std::function<void(const ReceivedCommand&)> onCommand;
    bool feeder() const { return m_pages.size() > 1; }

private:
    struct Request {
        DWORD kind{0}, xRes{0}, yRes{0}, left{0}, top{0}, width{0}, height{0};
    };
    enum class Fault { None, Wide, LyingLength, Short, Silent, Check };
    // A page's blocks still to be scanned: made as the host reads, as the device scans while
    // it sends, so a page request is taken at once however large the page.
    struct PendingPage {
        DWORD page{0};
        Request sent;
        DWORD nextLine{0};
        DWORD lines{0};
        DWORD perBlock{1};
        size_t lineBytes{0};
        Bytes trailer; // the page's end header
    };

    std::optional<LanAnswer> command(BYTE code, const Bytes& parameters);
    void queuePage(bool usb);
    Bytes rawLine(const ScanPage& page, const Request& r, DWORD y) const;
    Bytes queryAnswer(DWORD item) const;
    void queue(Bytes piece);
    // The pending page's next block, or its end header once every line went.
    void scanNextPiece();

    mutable std::mutex m_lock;
    std::vector<ScanPage> m_pages;
    DWORD m_imageDpi{300};
    Request m_request;
    bool m_jobOpen{false};
    DWORD m_nextPage{0};
    DWORD m_jobId{0};
    unsigned m_busy{0};
    unsigned m_noDocument{0};
    Fault m_fault{Fault::None};
    DWORD m_margins[4]{};                 // top, bottom, left, right
    Bytes m_out;                          // bulk OUT bytes of a packet still coming in
    std::deque<Bytes> m_in;               // pieces for the bulk IN pipe
    std::optional<PendingPage> m_pending; // follows what m_in holds
    bool m_frontStarted{false};           // part of the front piece has gone out
    std::optional<LanPage> m_lanPage;
};

} // namespace orvia::devsim
