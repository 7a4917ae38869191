// libtiff as the peer of the codecs' tests and benchmarks: it codes pages into TIFF files held
// in memory and reads them back, so our decoders can be checked and timed against it.
#pragma once

#include "imaging/codecs/testing/test_pages.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvia::codecs::testing {

struct PeerOptions {
    int compression{1};            // TIFF compression: 3 (T.4), 4 (T.6), 5 (LZW) ...
    bool twoDimensional{false};    // T.4 two-dimensional coding (K 4 at 300 dpi)
    bool lsbFirst{false};          // FillOrder 2
    int predictor{1};              // 2: horizontal differencing
    std::uint32_t rowsPerStrip{0}; // 0: the whole page in one strip
};

// One page coded by libtiff into a TIFF file in memory.
std::vector<std::uint8_t> peerWrite(const BilevelPage& page, const PeerOptions& options);
std::vector<std::uint8_t> peerWrite(const ContonePage& page, const PeerOptions& options);

// A TIFF file in memory opened by libtiff.
class PeerFile {
public:
    explicit PeerFile(const std::vector<std::uint8_t>& bytes);
    ~PeerFile();
    PeerFile(const PeerFile&) = delete;
    PeerFile& operator=(const PeerFile&) = delete;

    std::uint32_t strips() const;
    std::uint32_t rowsPerStrip() const;
    // The strip's coded bytes as they stand in the file.
    std::vector<std::uint8_t> rawStrip(std::uint32_t strip) const;
    // libtiff decodes the strip into `out`; false on failure.
    bool decodeStrip(std::uint32_t strip, std::uint8_t* out, std::size_t size) const;

    struct Memory; // the file's bytes as libtiff sees them

private:
    std::unique_ptr<Memory> m_memory;
    void* m_tif{nullptr};
};

} // namespace orvia::codecs::testing
