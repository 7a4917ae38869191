// The device ID of the simulated printer interface (see printer_status.h).
#include "tools/devsim/printer_status.h"

namespace orvia::devsim {

std::string familyDeviceId(PrinterState state, const std::string& description) {
    const bool paperOut = state == PrinterState::PaperOut;
    std::string block(kStatusBlockSize, '\0');
    const unsigned code = paperOut ? kPaperOutCode : kReadyCode;
    block[1] = 3; // printer idle
    block[3] = 9; // cassette 1: A4, plain paper
    block[4] = 1;
    block[5] = 4; // cassette 2: Letter, plain paper
    block[6] = 1;
    block[7] = 80;                // black toner, percent
    block.replace(10, 4, "0110"); // controller version
    block[14] = 0x12;             // firmware checksum
    block[15] = 0x34;
    block[21] = char(code >> 8);
    block[22] = char(code & 0xFF);
    block[165] = paperOut ? 5 : 2;
    return "MFG:Arventa;MDL:QV-MRSZ4T;CMD:GDI;CLS:PRINTER;DES:" + description + ";VSTATUS:" + block;
}

} // namespace orvia::devsim
