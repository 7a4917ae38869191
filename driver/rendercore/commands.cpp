// The page language frame and the job set-up, page set-up and page end sequences. Binary mode
// frames are ESC, a little-endian length (opcode and parameters), the opcode, the parameters;
// text mode writes the escapes that have a text form.
#include "driver/rendercore/pdev.h"

namespace orvia::rendercore {

namespace {

// Turns the devmode and the device's option records into escapes for the job stream. writeJobSetup
// acts only before the first page; writePageSetup and writePageEnd then bracket each page, and
// values kept in the PDEV from earlier pages steer the later sheet and margin choices. Binary and
// text calls can stand side by side, because writeFrame is silent outside binary mode and text
// outside text mode. The results of single writes are dropped, so the three sequences return true
// even after the channel has closed.
constexpr DWORD kBinary = 1;
constexpr DWORD kText = 2;

DWORD mode(const PDEV& p) {
    // An unset mode gives 0, which matches neither form, so nothing is framed.
    return p.bCommandModeSet ? p.dwCommandMode : 0;
}

void cmd(PDEV& p, char opcode, std::initializer_list<int> params) {
    writeFrame(p, opcode, std::vector<BYTE>(params.begin(), params.end()));
}

void text(PDEV& p, const char* format, int value) {
    if (mode(p) == kText) {
        if (auto t = formatCompact(format, {value})) {
            writeString(p, "\x1b" + *t);
        }
    }
}

// Copies up to the terminator or n characters and leaves the rest zero: "123" with n 8 gives three
// digits and five zero bytes. A field that fills all n has no terminator.
std::vector<BYTE> padded(const char* field, std::size_t n) {
    std::vector<BYTE> out(n, 0);
    for (std::size_t i = 0; i < n && field[i]; ++i) {
        out[i] = BYTE(field[i]);
    }
    return out;
}

// Output tray code: the first element of the finisher's tray list whose code maps to the
// devmode's tray, else the tray's own record.
int outputTrayCode(PDEV& p, bool jobSetup) {
    const DRVPRIVATE& pr = priv(p);
    static const std::pair<int, int> table[] = {{0, 1},   {1, 2},     {2, 5},     {257, 3},
                                                {513, 4}, {514, 6},   {769, 7},   {770, 8},
                                                {771, 9}, {1025, 11}, {1026, 12}, {1027, 13}};
    auto indexOf = [&](int code) {
        for (auto& e : table) {
            if (e.first == code) {
                return e.second;
            }
        }
        return 0;
    };
    auto codeOf = [&](int index) {
        for (auto& e : table) {
            if (e.second == index) {
                return e.first;
            }
        }
        return 0;
    };
    (void)jobSetup;
    // With a finisher, the record's word at 4 is a table index, turned back into a devmode code
    // for the comparison, and bit 0 of byte 12 must be set. A devmode tray of 513, for example,
    // needs index 4. If no record fits, the result is -1 and the callers leave the tray command
    // out.
    if (pr.wFinisherUnit) {
        DWORD n = 0;
        auto list = queryInfo(p, MDITEM_OUTPUTUNITS, pr.wFinisherUnit, 14, &n);
        // The size test keeps the reads inside the list even if the count promises more records
        // than were returned.
        for (DWORD i = 0; i < n && (i + 1) * 48 <= list.size(); ++i) {
            if (codeOf(u16At(list, 48 * i + 4)) == pr.wOutputTray &&
                (u8At(list, 48 * i + 12) & 1)) {
                return u8At(list, 48 * i + 14);
            }
        }
        return -1;
    }
    auto r = queryInfo(p, MDITEM_OUTPUTTRAYS, indexOf(pr.wOutputTray), 7);
    return r.size() > 14 ? u8At(r, 14) : -1;
}

} // namespace

void writeFrame(PDEV& p, char opcode, const std::vector<BYTE>& params) {
    if (mode(p) != kBinary) {
        return;
    }
    // The length counts the opcode but not ESC or itself. For 300 copies the 'O' frame is 1B 03
    // 00, the opcode, then 2C 01. Two length bytes allow at most 65,534 parameter bytes.
    std::size_t len = params.size() + 1;
    std::vector<BYTE> out{0x1B, BYTE(len & 0xFF), BYTE(len >> 8), BYTE(opcode)};
    out.insert(out.end(), params.begin(), params.end());
    writeSpoolData(p, out.data(), out.size());
}

bool writeJobSetup(PDEV& p) {
    // Once a page has started the set-up must not enter the stream again, so a later call does
    // nothing and still reports success.
    if (mode(p) != kBinary || p.cPagesStarted > 0) {
        return true;
    }
    const DRVPRIVATE& pr = priv(p);
    const DEVMODEW& d = p.devmode.pub;
    const DWORD c12 = pr.dwCaps1;
    writeString(p, "\x1b'1");
    cmd(p, 'c', {1});
    cmd(p, 'j', {16});
    cmd(p, 'd', {4});
    if (d.dmCopies > 1) {
        // When the driver repeats the pages itself, the device is told one copy; otherwise the
        // copies would multiply.
        int copies = driverMakesCopies(p) ? 1 : d.dmCopies;
        cmd(p, 'O', {copies & 0xFF, copies >> 8});
        cmd(p, 's', {d.dmCollate == 1 ? 1 : 0, driverMakesCopies(p) ? 0 : 1});
    }
    cmd(p, 'F', {pr.wSkipBlankPages ? 1 : 0});
    cmd(p, 'u', {d.dmDuplex == 2 ? 1 : d.dmDuplex == 3 ? 2 : 0});
    cmd(p, 'v',
        {d.dmDuplex != 1 && SHORT(pr.wDuplexMargin) > 0 && (pr.dwBindingFlags & 1) ? 1 : 0});
    if (int tray = outputTrayCode(p, true); tray >= 0) {
        cmd(p, 'x', {tray});
    }
    if (c12 & (1u << 16)) {
        // No finisher unit chosen means the standard unit 99, as for the punch: key 0 would
        // list every unit's positions and staple on a finisher that is not installed.
        DWORD n = 0;
        auto list =
            queryInfo(p, MDITEM_OUTPUTUNITS, pr.wFinisherUnit ? pr.wFinisherUnit : 99, 15, &n);
        for (DWORD i = 0; i < n && (i + 1) * 80 <= list.size(); ++i) {
            int code = u16At(list, 80 * i + 2);
            // Codes outside 1 to 6 fold to 0, so a wStaple of 0 picks the first such record. The
            // first match ends the search, and without a match no staple command is written.
            if ((code >= 1 && code <= 6 ? code : 0) == pr.wStaple) {
                cmd(p, 'L', {u8At(list, 80 * i + 14)});
                break;
            }
        }
    }
    if (c12 & (1u << 18)) {
        DWORD n = 0;
        auto list =
            queryInfo(p, MDITEM_OUTPUTUNITS, pr.wFinisherUnit ? pr.wFinisherUnit : 99, 12, &n);
        for (DWORD i = 0; i < n && (i + 1) * 48 <= list.size(); ++i) {
            int code = u16At(list, 48 * i + 2);
            // The record's punch codes are numbered differently from the devmode's: a wPunch of 1
            // looks for code 3, 2 for code 1 and 3 for code 2. Bit 2 of byte 12 must be set as
            // well.
            int mapped = code == 1 ? 2 : code == 2 ? 3 : code == 3 ? 1 : 0;
            if (mapped == pr.wPunch && (u8At(list, 48 * i + 12) & 4)) {
                cmd(p, 'G', {u8At(list, 48 * i + 14)});
                break;
            }
        }
    }
    if (d.dmCopies > 1) {
        cmd(p, 'K', {pr.wSortMethod == 2 ? 2 : pr.wSortMethod == 4 ? 1 : 0});
    }
    auto frame = [&](char op, std::vector<BYTE> v) { writeFrame(p, op, v); };
    if ((c12 & (1u << 27)) && (pr.bDeptFlags & 1) && pr.szDeptId[0]) {
        frame('H', padded(pr.szDeptId, 8));
    }
    if ((c12 & (1u << 25)) && pr.wJobType == 2) {
        frame('I', padded(pr.szJobId1, 8));
    }
    if ((c12 & (1u << 26)) && pr.wJobType == 3) {
        auto v = padded(pr.szJobId2, 8);
        auto w = padded(pr.szJobId3, 4);
        v.insert(v.end(), w.begin(), w.end());
        // Eight and four padded bytes make a fixed twelve, so the second field starts at offset 8
        // however short the first one is.
        frame('N', v);
    }
    return true;
}

// Settles paper, source, media and sheet counting for the page, writes its commands, then leaves
// the printable rectangle in rclBandArea. The counting has to come first, since the binding margin
// at the end depends on cPagesStarted and dwSheetStartPage.
bool writePageSetup(PDEV& p, bool firstPage) {
    DRVPRIVATE& pr = priv(p);
    const DEVMODEW& d = p.devmode.pub;
    const DWORD c12 = pr.dwCaps1, c16 = pr.dwCaps2, c28 = pr.dwOptionCaps;
    WORD paper = pr.wOutputPaper && pr.wOutputPaper != WORD(d.dmPaperSize) ? pr.wOutputPaper
                                                                           : WORD(d.dmPaperSize);
    WORD source = WORD(d.dmDefaultSource);
    WORD media = WORD(d.dmMediaType);
    if (firstPage && (c12 & (1u << 5)) && (c28 & 4) && pr.wFirstPageOwnPaper) {
        media = WORD(pr.dwFirstPageMedia);
        source = pr.wFirstPageSource;
    }
    (void)c16;
    bool duplex = d.dmDuplex != 1;
    WORD margin = duplex && (c12 & (1u << 10)) && (pr.dwBindingFlags & 1) ? pr.wDuplexMargin : 0;
    DWORD reverse = (c12 & 2) && (c28 & 2) && pr.wRotate180 == 1 ? 1 : 0;
    if (firstPage) {
        p.wPagePaper = paper;
        p.wPageSource = source;
        p.wPageMedia = media;
        p.wPageDuplex = WORD(d.dmDuplex);
        p.wBindingMargin = margin;
        p.wPageOrientation = WORD(d.dmOrientation);
        p.bReverseSides = reverse;
        p.dwSheetStartPage = p.cPagesStarted;
    } else {
        // Has to be worked out before the fields below are overwritten with the new values.
        bool mediaChanged =
            paper != p.wPagePaper || source != p.wPageSource || media != p.wPageMedia;
        p.wPagePaper = paper;
        p.wPageSource = source;
        p.wPageMedia = media;
        // Margin, orientation and side reversal are taken over only when the duplex setting
        // changes; otherwise they keep their earlier values, even if the devmode differs by now.
        if (WORD(d.dmDuplex) != p.wPageDuplex) {
            p.wPageDuplex = WORD(d.dmDuplex);
            p.wBindingMargin = margin;
            p.wPageOrientation = WORD(d.dmOrientation);
            p.bReverseSides = reverse;
            if (duplex) {
                // Makes the count odd so that the new setting begins on a fresh sheet: 4 becomes
                // 5, while 5 stays 5. The sheet start is then set to the same value, which makes
                // this page count as a front side below.
                p.cPagesStarted |= 1;
                p.dwSheetStartPage = p.cPagesStarted;
            }
        } else if (mediaChanged && duplex) {
            // The count is rounded in the same way, but the sheet start stays where it was.
            p.cPagesStarted |= 1;
        }
    }
    PaperRecord rec{};
    int deviceCode = 0;
    bool have = getPaperGeometry(p, paper, 1, d.dmPrintQuality, rec, &deviceCode);
    if (!have) {
        deviceCode = (pr.wUnits & 1) ? 2 : 0;
    } else if (deviceCode == 256) {
        // Code 256 marks a custom size. Its low byte, 0, is what the paper command sends, so the
        // measurements are kept in the PDEV.
        p.wCustomWidth = WORD(d.dmPaperWidth);
        p.wCustomLength = WORD(d.dmPaperLength);
    }
    auto m = queryInfo(p, MDITEM_MEDIATYPES, int(d.dmMediaType), 5);
    if (!m.empty()) {
        cmd(p, 'E', {u8At(m, 2)});
        text(p, "&&%dY", u8At(m, 2));
    }
    cmd(p, 'k', {deviceCode & 0xFF});
    text(p, "&l%dA", deviceCode & 0xFF);
    auto s = queryInfo(p, MDITEM_SOURCES, d.dmDefaultSource, 4);
    if (s.empty()) {
        // The same source number is looked up among the option units when the standard sources do
        // not know it.
        s = queryInfo(p, MDITEM_OPTIONUNITS, d.dmDefaultSource, 4);
    }
    if (!s.empty()) {
        cmd(p, 'l', {u16At(s, 2) & 0xFF});
        text(p, "&l%dH", u16At(s, 2) & 0xFF);
    }
    if (int tray = outputTrayCode(p, false); tray >= 0) {
        cmd(p, 'x', {tray});
        text(p, "&&%dW", tray);
    }
    // The width is rounded up to a multiple of 32: 4,961 becomes 4,992.
    if (have && mode(p) == kText) {
        // The raster width is the page bitmap's width, as the image that follows has.
        text(p, "*r%dS", int((rec.printableWidth + 31) & ~31));
        text(p, "*r%dT", int(rec.printableHeight));
        text(p, "&a%dL", int(rec.left));
        text(p, "&l%dE", int(rec.top));
    }
    bool driverCopies = driverMakesCopies(p);
    // With the driver making copies of 4 sides each, a copy opens on pages 1, 5 and 9, and
    // writePageEnd closes it on 4 and 8. Otherwise only page 1 opens one. The test for zero sides
    // also prevents a division by zero.
    if ((driverCopies && pr.dwSidesPerCopy && (p.cPagesInJob - 1) % pr.dwSidesPerCopy == 0) ||
        (!driverCopies && p.cPagesInJob == 1)) {
        cmd(p, 'C', {});
    }
    cmd(p, 'p', {});
    if (have) {
        // The right and bottom edges mirror the left and top margins: a left of 100 on paper 4,960
        // wide gives a right edge of 4,860.
        p.rclBandArea = {rec.left, rec.top, rec.paperWidth - rec.left, rec.paperHeight - rec.top};
    } else {
        LONG dpi = d.dmPrintQuality;
        p.rclBandArea = {
            umToPixels(p.rcPrintableUm.left, dpi), umToPixels(p.rcPrintableUm.top, dpi),
            umToPixels(p.rcPrintableUm.right, dpi), umToPixels(p.rcPrintableUm.bottom, dpi)};
    }
    // Binding margin: the printable area moves away from the bound edge.
    WORD unit = pr.wLayoutResolution;
    if (p.wBindingMargin > 0 && SHORT(unit) > 0 && d.dmPrintQuality > 0) {
        // Margin units become device pixels, rounded down: 10 units at 254 per inch and 600 dpi
        // give 23. The check above keeps the divisor positive.
        LONG o = LONG(p.wBindingMargin) * d.dmPrintQuality / SHORT(unit);
        bool odd = p.cPagesStarted & 1;
        bool sheetStart = p.cPagesStarted == p.dwSheetStartPage;
        bool orientSet = d.dmFields & DM_ORIENTATION;
        if (!(d.dmFields & DM_DUPLEX) || (d.dmDuplex != 2 && d.dmDuplex != 3)) {
            o = 0;
        } else if (d.dmDuplex == 2) {
            // Back sides take the offset with the opposite sign. Without reversal, the page after
            // a sheet start of 1 is even and turns 23 into -23.
            if (!sheetStart && ((odd && p.bReverseSides) || (!odd && !p.bReverseSides))) {
                o = -o;
            }
        } else if (!sheetStart) {
            // Parity and orientation are combined so that, without reversal and with matching
            // orientations, even sides are negated and odd ones kept, in portrait and landscape
            // alike.
            bool sHolds = (odd && (!orientSet || d.dmOrientation != 2)) ||
                          (!odd && orientSet && d.dmOrientation == 2);
            bool portrait = p.wPageOrientation == 1;
            bool negate = sHolds
                              ? ((portrait && p.bReverseSides) || (!portrait && !p.bReverseSides))
                              : ((portrait && !p.bReverseSides) || (!portrait && p.bReverseSides));
            if (negate) {
                o = -o;
            }
        }
        // This second flip works together with the one above. For a duplex of 2 with reversed
        // sides, an even side is negated only here, while an odd side is negated twice and keeps
        // its sign.
        if (!sheetStart && (c12 & 2) && (c28 & 2) && pr.wRotate180 == 1) {
            o = -o;
        }
        bool shortEdge = (d.dmFields & DM_DUPLEX) && d.dmDuplex == 3;
        bool horizontal = orientSet && ((d.dmOrientation == 1 && !shortEdge) ||
                                        (d.dmOrientation == 2 && shortEdge));
        LONG& lead = horizontal ? p.rclBandArea.left : p.rclBandArea.top;
        LONG& size = horizontal ? p.rclBandArea.right : p.rclBandArea.bottom;
        // Only one edge moves, so the area shrinks instead of shifting. With edges 100 and 4,860,
        // an offset of 23 gives 100 to 4,837 and -23 gives 123 to 4,860.
        if (o > 0) {
            size -= o;
        } else if (o < 0) {
            lead -= o;
        }
    }
    p.wPendingBand = 0;
    return true;
}

bool writePageEnd(PDEV& p) {
    const DRVPRIVATE& pr = priv(p);
    cmd(p, 'q', {});
    bool driverCopies = driverMakesCopies(p);
    if (driverCopies && pr.dwSidesPerCopy && p.cPagesInJob % pr.dwSidesPerCopy == 0) {
        cmd(p, 'D', {});
    }
    // Pushes the page's remaining bytes to the spooler now instead of leaving them until the next
    // page fills the buffer.
    flushSpoolBuffer(p);
    return true;
}

} // namespace orvia::rendercore
