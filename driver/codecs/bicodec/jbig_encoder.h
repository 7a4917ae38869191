// The JBIG (ITU-T T.82) encoder behind CMPJDLL: one bi-level image entity per image, lowest
// resolution layer only, coded line by line from the caller's input into the caller's output
// buffers. All state lives in the call block, so blocks are independent of each other.
#pragma once

#include "driver/codecs/bicodec/jbig_codec_block.h"

namespace orvia::bicodec {

class JbigEncoder {
public:
    explicit JbigEncoder(JbigCodecBlock& block);

    // Status 0: writes the image header, sets the coder up and codes the given lines.
    BYTE start();
    // Status 130: codes the lines now given.
    BYTE resume();
    // Status 255: ends the image with the lines coded so far.
    BYTE endNow();

private:
    bool inputUsable() const;
    BYTE codeLines();
    template <bool kThreeLine, bool kAdaptive>
    void codeLine(const BYTE* cur, const BYTE* above, const BYTE* twoAbove, DWORD line);
    void codePseudoPixel(BYTE slntp, DWORD line);
    void initCoder();
    void endStripe();
    BYTE endImage(DWORD count);
    BYTE finish(BYTE status);

    // The coder registers live in locals while a line is coded.
    struct Registers {
        DWORD a;
        DWORD c;
        LONG ct;
        BYTE doubleFetch;
    };
    Registers loadRegisters() const;
    void storeRegisters(const Registers& r);
    int encode(Registers& r, BYTE* stats, DWORD context, DWORD pixel);
    int renormalise(Registers& r);
    void byteOut(DWORD temp);
    bool flush();
    void recordLineEnd(DWORD pixelsLeft, int fetched, bool doubleFetch, DWORD line);
    bool runCheckHits() const;
    void requestEnd(DWORD count);
    void saveCheckpoint();
    void keepFirstDoubleFetchBoundary(DWORD line);
    const JbigLineCheckpoint* usableCheckpoint(DWORD line) const;
    void restore(const JbigLineCheckpoint& checkpoint);
    DWORD firstDoubleFetchLine() const;
    bool lineEndsDouble(DWORD line) const;

    void writeHeader();
    void writeMarker(BYTE code);
    void writeAtMove();
    void put(BYTE value);
    void putRaw(BYTE value);
    DWORD holdBackBytes() const;
    void putCounted(BYTE value);
    void putStuffed(BYTE value);
    bool takeNewBuffer();

    JbigCodecBlock& block_;
    JbigEncoderState& s_;
    DWORD lineBytes_;
    BYTE lastByteMask_;
    bool endRequested_ = false;
    DWORD endCount_ = 0;
};

} // namespace orvia::bicodec
