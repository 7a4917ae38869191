// The job header: the universal exit sequence, the PJL lines that the model's tables ask for
// (each naming a job variable and a format per value), and the switch into the page language.
#include "driver/rendercore/pdev.h"

#include "platform/base/system.h"
#include "platform/base/text.h"
#include "platform/base/timing.h"

#include <arpa/inet.h>
#include <ctime>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace orvia::rendercore {

namespace {

// With this bit the job opens with ESC &&0Z and closes with ESC &&1Z instead of the long exit
// sequence, so writeJobStart and writeJobEnd must both test it.
constexpr DWORD kFeatureShortUel = 0x100000;
constexpr DWORD kFeatureNoLanguage = 0x200000;
constexpr DWORD kFeatureCrLf = 0x40000000;
// A line entry with this id stands for a whole group: each format stored under the same id is
// written at that place in the header.
constexpr int kConstantLines = 999;

// One 16-byte record of the model's line list. id selects the case in buildVariables, and the low
// six bits of textFlags with length shape job texts. Bits 0x80 and 0x80000000 choose the output
// form in writePjlLine, where extra supplies one byte of a length-prefixed field.
struct LineEntry {
    DWORD id, textFlags, length, extra;
};

// What one variable hands to its format. kind encodes the arguments: 0 is none, 1 to 3 is that
// many texts, 4 to 9 is kind - 3 numbers, so 7 means four numbers. index picks among the formats
// that share the line's id, and a value left with valid false writes nothing.
struct PjlValue {
    bool valid{false};
    int kind{0};
    LineEntry line{};
    DWORD index{0};
    WORD numbers[6]{};
    std::string texts[6];
};

// Without an answer from the model the word is 0, which selects the long exit sequence, a bare LF
// as line end and the ENTER LANGUAGE line.
DWORD featureWord(PDEV& p) {
    DWORD n = 0;
    auto r = queryInfo(p, 65, 0, 1, &n);
    return n >= 1 ? u32At(r, 0) : 0;
}

std::string lineEnd(DWORD features) {
    return (features & kFeatureCrLf) ? "\r\n" : "\n";
}

// Names, numbers and texts from the devmode or the job reach a PJL line only as printable text:
// a line break, ESC or quote inside one would end the line or the string and start a command of
// its own.
std::string safeText(std::string t) {
    replaceControlChars(t, 0);
    return t;
}

// The field may fill its whole width without a terminator, so strnlen bounds the read before the
// text is cleaned.
std::string privText(const char* field, std::size_t width) {
    return safeText(std::string(field, strnlen(field, width)));
}

// The PC's IPv4 address in network order: the first non-loopback interface address.
DWORD pcIpAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    DWORD found = 0;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family.
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            DWORD v = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            // s_addr is in network order; after ntohl the top byte is the first octet, and 127
            // there marks the loopback network.
            if ((ntohl(v) >> 24) != 127) {
                found = v;
            }
        }
    }
    // The address was copied into found, so the list can be released here.
    freeifaddrs(list);
    return found;
}

// The header's rule adds capability bit 15 and DM_COPIES to the driver's own.
bool headerDriverCopies(const PDEV& p) {
    return (p.devmode.p().dwCaps1 & (1u << 15)) && (p.devmode.pub.dmFields & DM_COPIES) &&
           driverMakesCopies(p);
}

// Output tray codes of the devmode and the indexes of the tray list (item 34) name the same
// trays; list elements carry indexes, the devmode carries codes.
constexpr std::pair<WORD, WORD> kTrayCodes[] = {{0, 1},   {1, 2},     {2, 5},     {257, 3},
                                                {513, 4}, {514, 6},   {769, 7},   {770, 8},
                                                {771, 9}, {1025, 11}, {1026, 12}, {1027, 13}};
// Serves as the map argument of elementText, turning a list element's index into the devmode's
// code: index 5 gives code 2, index 11 gives 1025.
WORD trayCodeOfIndex(WORD index) {
    for (auto [code, i] : kTrayCodes) {
        if (i == index) {
            return code;
        }
    }
    return 0;
}
// The opposite direction, for asking item 34 about one tray. An unlisted code gives 0, which is no
// index in the table.
WORD trayIndexOfCode(WORD code) {
    for (auto [c, index] : kTrayCodes) {
        if (c == code) {
            return index;
        }
    }
    return 0;
}
WORD stapleCode(WORD element) {
    return element >= 1 && element <= 6 ? element : 0;
}
// The list elements number the punch kinds differently from the devmode: 1 becomes 2, 2 becomes 3,
// 3 becomes 1, and other values become 0.
WORD punchCode(WORD element) {
    return element == 1 ? 2 : element == 2 ? 3 : element == 3 ? 1 : 0;
}

// The finisher's list of one kind (item 27): the devmode's unit (99 when 0) first, the
// default unit 99 when that unit has none (or when `fallback` is false, only the first).
std::vector<BYTE> finisherList(PDEV& p, int type, bool fallback) {
    WORD unit = p.devmode.p().wFinisherUnit;
    auto r = queryInfo(p, 27, unit ? unit : 99, type);
    if (r.empty() && fallback) {
        r = queryInfo(p, 27, 99, type);
    }
    return r;
}

// The text of the first element of `size` bytes whose mapped code equals `want` (and, with
// `needFlag`, whose byte 12 has bit 2).
std::string elementText(const std::vector<BYTE>& list, std::size_t size, std::size_t codeAt,
                        WORD (*map)(WORD), WORD want, bool needFlag, std::size_t textAt_,
                        std::size_t textLength, bool* found) {
    *found = false;
    // An incomplete element at the end of the list is ignored.
    for (std::size_t at = 0; at + size <= list.size(); at += size) {
        // Working on a copy of one element keeps the bounds checks of u16At, u8At and textAt
        // inside it, so a short element cannot pick up bytes of its neighbour.
        std::vector<BYTE> e(list.begin() + std::ptrdiff_t(at),
                            list.begin() + std::ptrdiff_t(at + size));
        if (map(u16At(e, codeAt)) == want && (!needFlag || (u8At(e, 12) & 4))) {
            *found = true;
            // found is already true here even if the text turns out empty, so a caller that falls
            // back on found alone does not do so for a matching element without text.
            return textAt(e, textAt_, textLength);
        }
    }
    return {};
}

// A text value from the model: printed (kind 1) only when there is text.
void setText(PjlValue& v, const std::string& t) {
    if (!t.empty()) {
        v.kind = 1;
        v.texts[0] = safeText(t);
        v.valid = true;
    }
}

// Fills v for the variable named by v.line, which the caller must set first. A false return and a
// true return with v.valid still false both end in no line being written. A case that sets only
// valid keeps kind 0 and index 0, meaning the first format variant printed as it stands.
bool buildVariables(PDEV& p, PjlValue& v) {
    const DRVPRIVATE& pr = p.devmode.p();
    const DEVMODEW& d = p.devmode.pub;
    const DWORD c12 = pr.dwCaps1, c16 = pr.dwCaps2, c20 = pr.dwCaps3, c28 = pr.dwOptionCaps;
    auto bit = [](DWORD w, int b) { return (w >> b) & 1; };
    // The line's own flags and length limit the text. The ok result is not consulted, and the text
    // goes through safeText once more before it may enter a line.
    auto jobText = [&](const std::u16string* t) {
        bool ok = false;
        std::string s = prepareJobText(v.line.textFlags & 0x3F, v.line.length, t, &ok);
        return safeText(s);
    };
    const int q = printQualityIndex(p);
    v.index = 0;
    switch (v.line.id) {
    case 2: {
        v.kind = 3;
        const int items[3] = {MDITEM_WORKFOLDER1, MDITEM_WORKFOLDER2, MDITEM_WORKFOLDER3};
        for (int i = 0; i < 3; ++i) {
            v.texts[i] = safeText(textAt(queryInfo(p, items[i], 0, 1), 0, 256));
        }
        // Valid even when folders are empty, so the format still receives its three texts.
        v.valid = true;
        return true;
    }
    case 3:
    case 54:
        v.valid = true;
        return true;
    case 4: {
        v.kind = 2;
        v.texts[0] = "2K";
        std::u16string version = u"5.01.013.001";
        v.texts[1] = jobText(&version);
        v.valid = true;
        return true;
    }
    case 11: {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        // Kind 9 passes six numbers, and the model's format relies on their order from year down
        // to second.
        v.kind = 9;
        WORD n[6] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
        std::copy(n, n + 6, v.numbers);
        v.valid = true;
        return true;
    }
    case 12:
    case 13:
    case 14: {
        const std::u16string* t = v.line.id == 12   ? (p.hasDocName ? &p.docName : nullptr)
                                  : v.line.id == 13 ? (p.hasUserName ? &p.userName : nullptr)
                                                    : &p.machineName;
        v.kind = 1;
        // A missing document or user name becomes an empty text, and the line is still written.
        v.texts[0] = t ? jobText(t) : std::string();
        v.valid = true;
        return true;
    }
    case 15: {
        DWORD a = pcIpAddress();
        if (a == 0) {
            return true;
        }
        // The address is held in network order, so its bytes in memory are the octets from first
        // to last on any host byte order.
        const BYTE* o = reinterpret_cast<const BYTE*>(&a);
        // The length-prefixed form in writePjlLine copies texts[0] only, so with this flag the
        // address must be a single dotted text; otherwise the format gets four separate numbers.
        if (v.line.textFlags & 0x80) {
            v.kind = 1;
            v.texts[0] = formatCompact("%d.%d.%d.%d", {o[0], o[1], o[2], o[3]}).value_or("");
        } else {
            v.kind = 7;
            for (int i = 0; i < 4; ++i) {
                v.numbers[i] = o[i];
            }
        }
        v.valid = true;
        return true;
    }
    case 16: {
        WORD t = pr.wJobType;
        v.valid = true;
        // A job type counts only if its capability bit is set; type 2 without bit 25 yields index
        // 0, the same as an ordinary type. The line is written in each case.
        v.index = (t == 1 && bit(c12, 24))                                 ? 1
                  : ((t == 4 && bit(c12, 28)) || (t == 2 && bit(c12, 25))) ? 2
                  : ((t == 5 && bit(c12, 29)) || (t == 3 && bit(c12, 26))) ? 3
                                                                           : 0;
        return true;
    }
    case 17: {
        WORD t = pr.wJobType;
        // Three outcomes: index 1 is a format without arguments, index 0 carries one job id, and
        // other combinations write no line. Type 1 falls in the first group only when bits 25 and
        // 26 are both clear; with either set it sends szJobId1 as type 2 does.
        if ((t == 1 && bit(c12, 24) && !bit(c12, 25) && !bit(c12, 26)) ||
            (t == 4 && bit(c12, 28)) || (t == 5 && bit(c12, 29))) {
            v.index = 1;
            v.valid = true;
        } else if ((t == 1 && bit(c12, 24) && (bit(c12, 25) || bit(c12, 26))) ||
                   (t == 2 && bit(c12, 25))) {
            v.kind = 1;
            v.texts[0] = privText(pr.szJobId1, 32);
            v.valid = true;
        } else if (t == 3 && bit(c12, 26)) {
            v.kind = 1;
            v.texts[0] = privText(pr.szJobId2, 32);
            v.valid = true;
        }
        return true;
    }
    case 18: {
        WORD t = pr.wJobType;
        if ((t == 3 && bit(c12, 26)) || (t == 5 && bit(c12, 29))) {
            v.kind = 1;
            v.texts[0] = privText(pr.szJobId3, 32);
            v.valid = true;
        }
        return true;
    }
    case 57:
    case 58: {
        bool name = v.line.id == 57;
        std::string t = name ? privText(pr.szJobName, 84) : privText(pr.szUserName, 32);
        // The user must have switched the text on, bit 1 of the flags for the job name and bit 0
        // for the user name, and it must not be empty.
        if ((pr.dwJobInfoFlags & (name ? 2u : 1u)) && !t.empty()) {
            v.kind = 1;
            v.texts[0] = t;
            v.valid = true;
        }
        return true;
    }
    case 61:
    case 62:
    case 63:
    case 64:
    case 65: {
        // The five resolution-dependent lines share this capability bit; without it none of them
        // is written.
        if (!bit(c16, 11)) {
            return true;
        }
        auto q42 = queryInfo(p, 42, q, 1);
        auto q41 = queryInfo(p, 41, q, 2);
        if (v.line.id == 61 && !q42.empty()) {
            v.kind = 4;
            v.numbers[0] = u16At(q42, 4);
            // When item 42 flags it and item 41 has a record, the single number is replaced by a
            // pair, which needs the other format variant, hence index 1.
            if ((u8At(q42, 12) & 8) && !q41.empty()) {
                v.index = 1;
                v.kind = 5;
                v.numbers[0] = u16At(q41, 4);
                v.numbers[1] = u16At(q41, 8);
            }
            v.valid = true;
        } else if (v.line.id == 62 && !q41.empty()) {
            v.kind = 5;
            v.numbers[0] = u16At(q41, 4);
            v.numbers[1] = u16At(q41, 8);
            v.valid = true;
        } else if (v.line.id == 63) {
            // Index 1 needs both the flag and two differing values. An empty record reads as zeros
            // through the bounds-checked helpers, which gives index 0.
            v.index = (u8At(q42, 12) & 2) && u32At(q41, 4) != u32At(q41, 8) ? 1 : 0;
            v.valid = true;
        } else if ((v.line.id == 64 || v.line.id == 65) && !q42.empty()) {
            v.kind = 4;
            // The number sent is a yes/no value: 0 for 600 and 1 for anything else.
            v.numbers[0] = u32At(q42, v.line.id == 64 ? 4 : 8) != 600 ? 1 : 0;
            v.valid = true;
        }
        return true;
    }
    case 71: {
        // An output paper that is set takes precedence over the devmode's paper; 0 means none was
        // chosen.
        int paper = pr.wOutputPaper && pr.wOutputPaper != WORD(d.dmPaperSize) ? pr.wOutputPaper
                                                                              : d.dmPaperSize;
        auto r = queryInfo(p, MDITEM_PAPERS, paper, 6);
        // A paper without a record of its own takes the text of the custom-paper record.
        if (r.empty()) {
            r = queryInfo(p, MDITEM_CUSTOMPAPER, 0, 2);
        }
        std::string t = textAt(r, 4, 32);
        if (u8At(r, 0) & 4) {
            setText(v, t);
        }
        return true;
    }
    case 72:
        v.index = d.dmOrientation == 2 ? 1 : 0;
        v.valid = true;
        return true;
    case 73: {
        // The first page's own media applies only when both capability bits are present and the
        // setting is on; otherwise the document's media is named.
        DWORD media = (bit(c28, 2) && bit(c12, 4) && pr.wFirstPageOwnPaper == 1)
                          ? pr.dwFirstPageMedia
                          : d.dmMediaType;
        auto r = queryInfo(p, MDITEM_MEDIATYPES, int(media), 5);
        std::string t = textAt(r, 4, 32);
        // The record's first byte says which forms it offers: bit 2 a text, bit 0 a number. The
        // text is preferred, and the number is also used when the text is flagged but empty.
        if ((u8At(r, 0) & 4) && !t.empty()) {
            setText(v, t);
        } else if (u8At(r, 0) & 1) {
            v.kind = 4;
            v.numbers[0] = u16At(r, 2);
            v.valid = true;
        }
        return true;
    }
    case 74: {
        int source = (bit(c28, 2) && bit(c12, 4) && pr.wFirstPageOwnPaper == 1)
                         ? pr.wFirstPageSource
                         : d.dmDefaultSource;
        auto r = queryInfo(p, MDITEM_SOURCES, source, 4);
        // Sources that belong to an add-on unit are listed separately, so that list is tried
        // second.
        if (r.empty()) {
            r = queryInfo(p, MDITEM_OPTIONUNITS, source, 4);
        }
        std::string t = textAt(r, 4, 32);
        if (u8At(r, 0) & 4) {
            setText(v, t);
        }
        return true;
    }
    case 94: {
        // The duplex variant's text; "%r" splits it into the texts of a two-part line.
        auto r = queryInfo(p, MDITEM_DUPLEX, d.dmDuplex, 2);
        if (!(u8At(r, 4) & 4)) {
            return true;
        }
        const bool manual = bit(c12, 9) && pr.wDuplexType == 1;
        // One record holds both wordings, at byte 8 for automatic and byte 40 for manual duplex.
        std::string t = textAt(r, manual ? 40 : 8, 32);
        if (t.empty()) {
            return true;
        }
        int parts = 0;
        // "A%rB" gives texts "A" and "B" with parts 2, so index 1 and kind 2. A text without "%r"
        // leaves the loop at once with parts 1, index 0 and kind 1. The limit of six matches the
        // size of texts.
        for (std::size_t from = 0; parts < 6; ++parts) {
            std::size_t cut = t.find("%r", from);
            v.texts[parts] = safeText(t.substr(from, cut == std::string::npos ? cut : cut - from));
            if (cut == std::string::npos) {
                ++parts;
                break;
            }
            from = cut + 2;
        }
        v.index = parts >= 2 ? 1 : 0;
        v.kind = parts >= 2 ? 2 : 1;
        v.valid = true;
        return true;
    }
    case 95:
        if (!bit(c20, 4)) {
            return true;
        }
        v.index = (d.dmFields & DM_DUPLEX) && d.dmDuplex != 1 &&
                          !(bit(c16, 2) && pr.wLayout == 2) && pr.wDuplexNotice != 0
                      ? 1
                      : 0;
        v.valid = true;
        return true;
    case 112:
        // Bit 20 decides which setting speaks for collated copies: wCopyMode when it is set, the
        // devmode's collate field when it is clear.
        if (bit(c12, 20)) {
            v.index = (d.dmFields & DM_COPIES) && d.dmCopies > 1 && pr.wCopyMode == 1 ? 1 : 0;
        } else {
            v.index = (d.dmFields & DM_COPIES) && d.dmCopies >= 2 && (d.dmFields & DM_COLLATE) &&
                              d.dmCollate == 1
                          ? 1
                          : 0;
        }
        v.valid = true;
        return true;
    case 113: {
        if (!(bit(c12, 20) ||
              ((d.dmFields & DM_COPIES) && d.dmCopies > 1 && (d.dmFields & DM_COLLATE)))) {
            return true;
        }
        WORD s = pr.wSortMethod;
        // The index is an even base for the sort method plus one for collation. Method 3 with
        // collation gives 2 + 1 = 3; method 5 without it gives 4.
        v.index = (s <= 1 ? 0 : s <= 3 ? 2 : s <= 5 ? 4 : 0) + (d.dmCollate == 1 ? 1 : 0);
        v.valid = true;
        return true;
    }
    case 121:
        // When the driver repeats collated copies itself, the format gets no count. In the other
        // cases the device makes the copies and receives dmCopies with index 1.
        if (headerDriverCopies(p) && (d.dmFields & DM_COLLATE) && d.dmCollate == 1) {
            v.index = 0;
        } else {
            v.index = 1;
            v.kind = 4;
            v.numbers[0] = WORD(d.dmCopies);
        }
        v.valid = true;
        return true;
    case 122:
        // With bit 20 and a collate field the line is written either way, and only collation adds
        // the count. Otherwise it appears just for collated multiple copies on models without bit
        // 20, or for job type 1 with its capability.
        if (bit(c12, 20) && (d.dmFields & DM_COLLATE)) {
            if (d.dmCollate == 1) {
                v.index = 1;
                v.kind = 4;
                v.numbers[0] = WORD(d.dmCopies);
            }
            v.valid = true;
        } else if ((!bit(c12, 20) && (d.dmFields & DM_COPIES) && (d.dmFields & DM_COLLATE) &&
                    d.dmCollate == 1 && d.dmCopies > 1) ||
                   (pr.wJobType == 1 && bit(c12, 24))) {
            v.index = 1;
            v.kind = 4;
            v.numbers[0] = WORD(d.dmCopies);
            v.valid = true;
        }
        return true;
    case 123: {
        std::string id = privText(pr.szDeptId, 32);
        if (bit(c12, 27) && (pr.bDeptFlags & 1) && !id.empty()) {
            v.kind = 1;
            v.texts[0] = id;
            v.valid = true;
        }
        return true;
    }
    case 131:
        if (bit(c16, 5)) {
            // The devmode's colour modes and the format variants are numbered differently: mode 2
            // is variant 2, mode 3 is variant 1, the rest are variant 0.
            v.index = pr.wColorMode == 2 ? 2 : pr.wColorMode == 3 ? 1 : 0;
            v.valid = true;
        }
        return true;
    case 133:
        if (bit(c12, 0) && bit(c28, 0)) {
            v.index = pr.wMirror ? 1 : 0;
            v.valid = true;
        }
        return true;
    case 134:
        // The setting is used directly as the format index, so a value above 1 has no variant and
        // drops the line.
        if (bit(c12, 14) && pr.wSkipBlankPages <= 1) {
            v.index = pr.wSkipBlankPages;
            v.valid = true;
        }
        return true;
    case 135:
        if (bit(c12, 3) && pr.wImageReduction <= 1) {
            v.index = pr.wImageReduction;
            v.valid = true;
        }
        return true;
    case 142:
        if (bit(c16, 2)) {
            v.index = (pr.wLayout & 2) ? 1 : 0;
            v.valid = true;
        }
        return true;
    case 143:
        if (bit(c16, 4)) {
            if (pr.wLayout & 4) {
                v.index = 1;
                v.kind = 5;
                // The smaller count goes first, so 3 columns by 2 rows and 2 columns by 3 rows
                // both send 2, 3.
                v.numbers[0] = std::min(pr.wPosterColumns, pr.wPosterRows);
                v.numbers[1] = std::max(pr.wPosterColumns, pr.wPosterRows);
            }
            v.valid = true;
        }
        return true;
    case 144:
        if (bit(c16, 3)) {
            // A page count of 0 is treated as n-up being off, which keeps index 0 and sends no
            // number.
            if ((pr.wLayout & 1) && pr.wNupPages) {
                v.index = 1;
                v.kind = 4;
                v.numbers[0] = pr.wNupPages;
            }
            v.valid = true;
        }
        return true;
    case 151: {
        auto r = queryInfo(p, 54, 0, 1);
        if (u8At(r, 0) & 1) {
            v.index = u16At(r, 4) == 1 ? 1 : 0;
            v.valid = true;
        }
        return true;
    }
    case 152:
        if (bit(c16, 15) && pr.wGray368 <= 2) {
            // Setting 0 selects variant 2, 1 selects variant 0 and 2 selects variant 1.
            v.index = pr.wGray368 == 0 ? 2 : pr.wGray368 == 1 ? 0 : 1;
            v.valid = true;
        }
        return true;
    case 161:
        if (bit(c16, 9)) {
            v.kind = 4;
            v.numbers[0] = pr.wDensity;
            v.valid = true;
        }
        return true;
    case 81:
    case 82:
    case 83:
    case 85:
    case 86: {
        if (headerDriverCopies(p)) {
            return false; // covers go with copies the device makes
        }
        // Each cover needs its capability bit, the user's flag and a printed marker that is still
        // 0.
        bool front = bit(c12, 22) && (pr.wCoverFlags & 1) && pr.wFrontCoverPrinted == 0;
        bool back = bit(c12, 23) && (pr.wCoverFlags & 2) && pr.wBackCoverPrinted == 0;
        if (v.line.id == 81) {
            if (!front && !back) {
                return false;
            }
            // Variant 0 is the front cover alone, 1 the back alone and 2 both.
            v.index = front && back ? 2 : back ? 1 : 0;
            v.valid = true;
        } else if (v.line.id == 82 || v.line.id == 85) {
            v.valid = v.line.id == 82 ? front : back;
        } else {
            // The cover's tray: a source of the printer, else an option unit's.
            bool isFront = v.line.id == 83;
            if (!(isFront ? front : back)) {
                return true;
            }
            WORD source = isFront ? pr.wFrontCoverSource : pr.wBackCoverSource;
            auto r = queryInfo(p, MDITEM_SOURCES, source, 7);
            if (r.empty()) {
                r = queryInfo(p, MDITEM_OPTIONUNITS, source, 7);
            }
            // The same record carries both texts, the front cover's at byte 8 and the back cover's
            // at byte 40.
            setText(v, textAt(r, isFront ? 8 : 40, 32));
        }
        return true;
    }
    case 91: {
        if (!bit(c12, 17)) {
            return true;
        }
        bool found = false;
        std::string t = elementText(finisherList(p, 14, true), 48, 4, trayCodeOfIndex,
                                    pr.wOutputTray, true, 16, 32, &found);
        if (!found) {
            // If no finisher element matches the tray, the printer's general tray list is asked,
            // by index because it does not know the devmode's codes.
            auto r = queryInfo(p, 34, trayIndexOfCode(pr.wOutputTray), 7);
            t = (u8At(r, 12) & 4) ? textAt(r, 16, 32) : std::string();
        }
        setText(v, t);
        return true;
    }
    case 101:
    case 102:
    case 103: {
        bool punch = v.line.id == 102;
        if (!bit(c12, punch ? 18 : 16)) {
            return true;
        }
        bool found = false;
        std::string t =
            punch ? elementText(finisherList(p, 12, true), 48, 2, punchCode, pr.wPunch, true, 16,
                                32, &found)
                  : elementText(finisherList(p, 15, v.line.id == 101), 80, 2, stapleCode,
                                pr.wStaple, false, v.line.id == 101 ? 48 : 16, 32, &found);
        setText(v, t);
        return true;
    }
    case 111:
        if (bit(c16, 27)) {
            v.index = pr.wChangeTray ? 1 : 0;
            v.valid = true;
        }
        return true;
    case 132: {
        auto r = queryInfo(p, 46, 0, 3);
        DWORD mode = u32At(r, 4);
        if (r.empty() || (mode != 0 && mode != 2) || !bit(c16, 14)) {
            return true;
        }
        // Mode 0 lets the user's setting choose between the two texts; mode 2 fixes the first. A
        // choice above 1 yields no text and so no line.
        WORD choice = mode == 0 ? pr.wTonerSave : 0;
        std::string t = choice == 0 ? textAt(r, 8, 32) : choice == 1 ? textAt(r, 40, 32) : "";
        setText(v, t);
        return true;
    }
    case 141:
        // Only the player's reprint, where the driver repeats the document, asks for sides.
        if ((p.flJob & 4) && bit(c12, 15) && (d.dmFields & DM_COPIES) && d.dmCopies >= 2 &&
            d.dmCollate == 1 && pr.wCopyMode == 1) {
            v.kind = 4;
            v.numbers[0] = WORD(pr.dwSidesPerCopy);
            v.valid = true;
        }
        return true;
    default:
        return false; // not a variable
    }
}

// Each entry is 64 bytes: the id, the index and 56 bytes of text. The first match wins, and the
// scan is bounded by the data received as well as by the reported count.
std::string findFormat(const std::vector<BYTE>& formats, DWORD count, DWORD id, DWORD index) {
    for (DWORD i = 0; i < count && (i + 1) * 64 <= formats.size(); ++i) {
        if (u32At(formats, 64 * i) == id && u32At(formats, 64 * i + 4) == index) {
            return textAt(formats, 64 * i + 8, 56);
        }
    }
    return {};
}

// "\n" (the two characters) in a format stands for the line end.
std::string expandNewlines(const std::string& text, const std::string& end) {
    if (text.find("\\n") == std::string::npos) {
        return text;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            // The expanded format is held to 63 characters and a line end goes in whole or not at
            // all: after 62 characters CR LF would make 64 and is left out, while a lone LF still
            // fits.
            if (out.size() + end.size() <= 63) {
                out += end;
            }
            ++i;
        } else if (out.size() < 63) {
            out += text[i];
        }
    }
    return out;
}

bool writePjlLine(PDEV& p, const std::string& end, const std::string& format, const PjlValue& v) {
    if (!v.valid) {
        return true;
    }
    // The model's format decides how the arguments are read: one that takes a number where
    // the variable holds a text (or the other way round) is left out.
    std::vector<FormatArg> args;
    if (v.kind >= 1 && v.kind <= 3) {
        for (int i = 0; i < v.kind; ++i) {
            // The argument only views the text, so v must outlive the formatting call, as it does
            // here.
            args.emplace_back(std::string_view(v.texts[i]));
        }
    } else if (v.kind >= 4 && v.kind <= 9) {
        for (int i = 0; i < v.kind - 3; ++i) {
            args.emplace_back(static_cast<long long>(v.numbers[i]));
        }
    }
    // With kind 0 the format is the finished text and is not run through formatCompact, so a
    // percent sign in it stays literal.
    std::optional<std::string> text = format;
    if (v.kind != 0) {
        text = formatCompact(format, args);
    }
    // A format that does not suit the arguments, or an empty result, drops this one line and lets
    // the header go on.
    if (!text || text->empty()) {
        return true;
    }
    DWORD f = v.line.textFlags;
    if ((f & 0x80000000u) && (f & 0x80)) {
        // The field's length travels as one byte: the field is never longer than it says.
        const std::size_t length = v.line.length & 0xFF;
        // The raw format serves as the command prefix here, followed by the extra byte, the length
        // byte and the field. With length 8 and text "AB" the field is "AB" and six NULs, so the
        // device reads exactly the promised number of bytes.
        std::string out = "\x1b" + format;
        out += char(v.line.extra & 0xFF);
        out += char(length);
        std::string field = v.texts[0].substr(0, length);
        field.resize(length, '\0');
        return writeString(p, out + field);
    }
    // Escape commands end by their own syntax, so neither the @PJL prefix nor a line end is added.
    if (f & 0x80000000u) {
        return writeString(p, "\x1b" + *text);
    }
    return writeString(p, "@PJL " + *text + end);
}

} // namespace

bool writeJobStart(PDEV& p) {
    DWORD features = featureWord(p);
    // The exit sequence has to come first: it takes the device out of whatever language it was in,
    // so that the following @PJL lines are understood.
    writeString(p, (features & kFeatureShortUel) ? "\x1b&&0Z" : "\x1b%-12345X");
    std::string end = lineEnd(features);
    DWORD nLines = 0, nFormats = 0;
    auto lines = queryInfo(p, 65, 0, 3, &nLines);
    auto formats = queryInfo(p, 65, 0, 4, &nFormats);
    if (!lines.empty() && !formats.empty()) {
        // The model's line list sets the order of the header; the format list is only searched,
        // except for the constant lines.
        for (DWORD i = 0; i < nLines && (i + 1) * 16 <= lines.size(); ++i) {
            LineEntry e{u32At(lines, 16 * i), u32At(lines, 16 * i + 4), u32At(lines, 16 * i + 8),
                        u32At(lines, 16 * i + 12)};
            if (e.id == kConstantLines) {
                for (DWORD k = 0; k < nFormats && (k + 1) * 64 <= formats.size(); ++k) {
                    std::string t = textAt(formats, 64 * k + 8, 56);
                    if (u32At(formats, 64 * k) == kConstantLines && !t.empty()) {
                        PjlValue v;
                        v.valid = true;
                        writePjlLine(p, end, expandNewlines(t, end), v);
                    }
                }
            } else if (e.id < 501) {
                PjlValue v;
                v.line = e;
                if (!buildVariables(p, v)) {
                    continue;
                }
                std::string format = findFormat(formats, nFormats, e.id, v.index);
                if (!format.empty()) {
                    // The line-end marker is expanded in the format before the values are
                    // inserted, so a backslash and n inside a document name stay ordinary
                    // characters.
                    writePjlLine(p, end, expandNewlines(format, end), v);
                }
            }
        }
    }
    flushSpoolBuffer(p);
    // This line must be the last of the header, since the device reads what follows it as page
    // language and no longer as PJL.
    if (!(features & kFeatureNoLanguage)) {
        writeString(p, "@PJL ENTER LANGUAGE=GDI" + end);
    }
    return true;
}

void writeJobEnd(PDEV& p) {
    // The closing sequence must match the form used at the start, so the feature word is asked for
    // again.
    writeString(p, (featureWord(p) & kFeatureShortUel) ? "\x1b&&1Z" : "\x1b%-12345X");
}

} // namespace orvia::rendercore
