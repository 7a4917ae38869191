// Decodes A4 300 dpi pages coded by libtiff, with our codecs and with libtiff in the same run:
// fax pages (text, clustered-dot halftone, error-diffused photo) in T.6, T.4 two-dimensional and
// T.4 one-dimensional coding, and RGB and gray scans (a letter, a photo) in LZW with horizontal
// differencing, one strip a page and 8 KB strips. Ours includes what the TIFF reader does after
// the codec: differencing undone and RGB turned into a DIB's BGR. Each pair runs side by side
// so load on the machine hits both alike.
#include "imaging/codecs/fax/fax_decode.h"
#include "imaging/codecs/lzw/lzw.h"
#include "imaging/codecs/testing/tiff_peer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace orvia::codecs;
using namespace orvia::codecs::testing;

// Coding selects our decoder's mode and options tell libtiff how to write the page, so both must
// describe the same format.
struct FaxCase {
    const char* name;
    fax::Coding coding;
    PeerOptions options;
};

// 4 and 3 are the TIFF compression values for T.6 and T.4; the flag after them separates
// two-dimensional from one-dimensional T.4, and the last one reverses the bit order.
const FaxCase kFaxCases[] = {
    {"T6", fax::Coding::Mmr, {4}},
    {"T4-2D", fax::Coding::Mr, {3, true}},
    {"T4-1D", fax::Coding::MhEol, {3, false}},
    // Fax machines and fax software write their bytes least significant bit first.
    {"T6-lsb", fax::Coding::Mmr, {4, false, true}},
    {"T4-2D-lsb", fax::Coding::Mr, {3, true, true}},
};

// DIB rows as the readers hand them to the decoders: bottom-up, padded to four bytes.
std::size_t dibStride(std::size_t rowBytes) {
    // Rounds up to a multiple of four: 310 bytes become 312, and 312 stay 312.
    return (rowBytes + 3) & ~std::size_t(3);
}

// Pages are made and coded when their benchmark first runs, so a filtered run makes only its
// own.
struct FaxFixture {
    std::uint32_t width, height;
    // Row length without DIB padding, which is how libtiff's decoded rows are packed.
    std::size_t rowBytes;
    std::vector<std::uint8_t> file; // the page as libtiff wrote it
    std::vector<std::uint8_t> raw;  // its one strip
};

// Ours must give libtiff's rows before its time counts.
void mustMatch(const std::vector<std::uint8_t>& dib, std::size_t stride,
               const std::vector<std::uint8_t>& peer, std::size_t rowBytes, std::uint32_t height,
               bool bgr) {
    // Our rows are bottom-up and libtiff's top-down: with a height of 3, page row 0 starts at 2 *
    // stride in ours and at 0 in theirs. Padding bytes are not compared.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* ours = dib.data() + stride * (height - 1 - y);
        const std::uint8_t* theirs = peer.data() + rowBytes * y;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Mirrors the index within its three-byte pixel: bytes 3, 4, 5 of ours are held
            // against 5, 4, 3 of libtiff's.
            const std::size_t j = bgr ? i - i % 3 + 2 - i % 3 : i;
            if (ours[i] != theirs[j]) {
                std::fprintf(stderr, "decoded rows differ from libtiff's at row %u byte %zu\n", y,
                             i);
                // Ends the whole run, since the time of a decoder with wrong output means nothing.
                std::abort();
            }
        }
    }
}

// Decodes the page once each way, outside the timed loops, and compares the results.
void checkFax(const FaxFixture& f, const FaxCase& c) {
    const std::size_t stride = dibStride(f.rowBytes);
    std::vector<std::uint8_t> dib(stride * f.height, 0), peer(f.rowBytes * f.height);
    MemorySource source(f.raw.data(), f.raw.size());
    // Rows starts at the last DIB row and steps back by a negative stride, so the top of the page
    // lands at the end of the buffer. The flag is negated because the decoder is told whether the
    // most significant bit comes first.
    fax::decode(source, c.coding, !c.options.lsbFirst,
                fax::Rows{dib.data() + stride * (f.height - 1), -std::ptrdiff_t(stride), f.width,
                          f.height});
    PeerFile(f.file).decodeStrip(0, peer.data(), peer.size());
    mustMatch(dib, stride, peer, f.rowBytes, f.height, false);
}

// Registers a pair of benchmarks that share one page. The closures run long after this call
// returns, so they hold copies of kind and c and a shared pointer to the cache; whichever of the
// pair runs first fills it for both.
void registerFax(BilevelKind kind, const FaxCase& c) {
    const std::string name = std::string("fax/") + c.name + "/" + nameOf(kind);
    auto cache = std::make_shared<std::optional<FaxFixture>>();
    auto fixture = [=]() -> const FaxFixture& {
        if (!*cache) {
            const BilevelPage page = bilevelPage(kind, kA4Width300, kA4Height300);
            std::vector<std::uint8_t> file = peerWrite(page, c.options);
            // The strip is read from the file before the file's bytes are moved into the fixture.
            std::vector<std::uint8_t> raw = PeerFile(file).rawStrip(0);
            cache->emplace(FaxFixture{page.width, page.height, page.rowBytes, std::move(file),
                                      std::move(raw)});
            checkFax(**cache, c);
        }
        return **cache;
    };
    benchmark::RegisterBenchmark((name + "/ours").c_str(), [=](benchmark::State& state) {
        // Fetched ahead of the loop, so making, coding and checking the page are not timed.
        const FaxFixture& f = fixture();
        const std::size_t stride = dibStride(f.rowBytes);
        std::vector<std::uint8_t> dib(stride * f.height);
        for (auto _ : state) {
            // The clearing lies inside the timed loop and counts towards our time. The decoder
            // starts from zeroed rows here just as it does in checkFax.
            std::memset(dib.data(), 0, dib.size());
            MemorySource source(f.raw.data(), f.raw.size());
            const fax::Result r =
                fax::decode(source, c.coding, !c.options.lsbFirst,
                            fax::Rows{dib.data() + stride * (f.height - 1), -std::ptrdiff_t(stride),
                                      f.width, f.height});
            // An Ok status alone is not enough: a decoder that stopped early would look fast, so
            // all rows must be done.
            if (r.status != fax::Status::Ok || r.linesDone != f.height)
                state.SkipWithError("decoding failed");
            // Keeps the compiler from dropping a decode whose output is otherwise unused.
            benchmark::DoNotOptimize(dib.data());
        }
        state.counters["coded KB"] = double(f.raw.size()) / 1024;
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/libtiff").c_str(), [=](benchmark::State& state) {
        const FaxFixture& f = fixture();
        // Opened once outside the loop, so libtiff is timed on decoding the strip and not on
        // reading the file's directory.
        PeerFile tif(f.file);
        std::vector<std::uint8_t> out(f.rowBytes * f.height);
        for (auto _ : state) {
            if (!tif.decodeStrip(0, out.data(), out.size()))
                state.SkipWithError("libtiff failed");
            benchmark::DoNotOptimize(out.data());
        }
    })->Unit(benchmark::kMillisecond);
}

struct LzwFixture {
    std::uint32_t width, height;
    std::size_t rowBytes;
    std::vector<std::uint8_t> file;
    // Rows in a full strip; the last strip may hold fewer.
    std::uint32_t stripRows;
    std::vector<std::vector<std::uint8_t>> strips;
    // Total bytes of the coded strips, reported as a counter.
    std::size_t coded;
};

// Decodes the strips in page order into one bottom-up DIB. With 10 rows in strips of 4, the strips
// give 4, 4 and 2 rows, and top points at DIB rows 9, 5 and 1 in turn. The flag failed is set but
// not cleared here, so one flag can gather failures over many calls.
void decodeOurs(const LzwFixture& f, int samples, std::uint8_t* dib, bool& failed) {
    const std::size_t stride = dibStride(f.rowBytes);
    std::uint8_t* top = dib + stride * (f.height - 1);
    std::uint32_t rowsLeft = f.height;
    for (const auto& strip : f.strips) {
        const std::uint32_t rows = std::min(f.stripRows, rowsLeft);
        MemorySource source(strip.data(), strip.size());
        // Differencing is undone within the decode call, and for three samples the swap to BGR as
        // well, so both are part of our time.
        if (lzw::decode(source, top, -std::ptrdiff_t(stride), f.rowBytes, rows,
                        samples == 3 ? lzw::RowFinish::UndifferencedBgr
                                     : lzw::RowFinish::Undifferenced) != lzw::Status::Ok)
            failed = true;
        top -= stride * rows;
        rowsLeft -= rows;
    }
}

void decodePeer(const PeerFile& tif, const LzwFixture& f, std::uint8_t* out, bool& failed) {
    // Each strip is offered the space left in the page, not a full strip's size: in a page of 10
    // rows with strips of 4, the third gets room for 2 rows.
    const std::size_t stripBytes = f.rowBytes * f.stripRows, size = f.rowBytes * f.height;
    for (std::uint32_t s = 0; s < tif.strips(); ++s)
        if (!tif.decodeStrip(s, out + stripBytes * s, size - stripBytes * s))
            failed = true;
}

// Only three-sample pages are compared with swapped channels; gray rows have no channel order.
void checkLzw(const LzwFixture& f, int samples) {
    const std::size_t stride = dibStride(f.rowBytes);
    std::vector<std::uint8_t> dib(stride * f.height, 0), peer(f.rowBytes * f.height);
    bool failed = false;
    decodeOurs(f, samples, dib.data(), failed);
    decodePeer(PeerFile(f.file), f, peer.data(), failed);
    mustMatch(dib, stride, peer, f.rowBytes, f.height, samples == 3);
}

// Works like registerFax, with one lazily made page shared by the pair. A rowsPerStrip of 0 asks
// for the whole page in one strip.
void registerLzw(ContoneKind kind, int samples, std::uint32_t rowsPerStrip) {
    const std::string name = std::string("lzw/") + (samples == 3 ? "rgb" : "gray") + "/" +
                             nameOf(kind) + (rowsPerStrip == 0 ? "/one-strip" : "/8KB-strips");
    auto cache = std::make_shared<std::optional<LzwFixture>>();
    auto fixture = [=]() -> const LzwFixture& {
        if (!*cache) {
            const ContonePage page = contonePage(kind, kA4Width300, kA4Height300, samples);
            // 5 is the TIFF compression value for LZW, and predictor 2 is horizontal differencing.
            PeerOptions options{5};
            options.predictor = 2;
            options.rowsPerStrip = rowsPerStrip;
            LzwFixture f{page.width, page.height, page.rowBytes(), peerWrite(page, options), 0, {},
                         0};
            PeerFile tif(f.file);
            // Read back from the written file because the requested value may be 0, which is no
            // row count to step by.
            f.stripRows = tif.rowsPerStrip();
            for (std::uint32_t s = 0; s < tif.strips(); ++s) {
                f.strips.push_back(tif.rawStrip(s));
                f.coded += f.strips.back().size();
            }
            // The page is checked before it enters the cache, so a cached page has already matched
            // libtiff.
            checkLzw(f, samples);
            cache->emplace(std::move(f));
        }
        return **cache;
    };
    benchmark::RegisterBenchmark((name + "/ours").c_str(), [=](benchmark::State& state) {
        const LzwFixture& f = fixture();
        std::vector<std::uint8_t> dib(dibStride(f.rowBytes) * f.height);
        bool failed = false;
        for (auto _ : state) {
            // Unlike the fax loop, nothing is cleared between rounds; each decode writes over the
            // rows of the one before.
            decodeOurs(f, samples, dib.data(), failed);
            benchmark::DoNotOptimize(dib.data());
        }
        // Tested once after the loop, so a failure in any round marks the benchmark as failed.
        if (failed)
            state.SkipWithError("decoding failed");
        state.counters["coded KB"] = double(f.coded) / 1024;
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/libtiff").c_str(), [=](benchmark::State& state) {
        const LzwFixture& f = fixture();
        PeerFile tif(f.file);
        std::vector<std::uint8_t> out(f.rowBytes * f.height);
        bool failed = false;
        for (auto _ : state) {
            decodePeer(tif, f, out.data(), failed);
            benchmark::DoNotOptimize(out.data());
        }
        if (failed)
            state.SkipWithError("libtiff failed");
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // Three kinds of page in five codings give 15 pairs of fax benchmarks.
    for (BilevelKind kind : {BilevelKind::Text, BilevelKind::Halftone, BilevelKind::Dithered})
        for (const FaxCase& c : kFaxCases)
            registerFax(kind, c);
    // Two kinds, two sample counts and two strip sizes give 8 pairs. The smaller strips hold as
    // many whole rows as fit in 8192 bytes: rows of 3000 bytes would give 2. The lower bound of 1
    // matters because 0 would mean one strip for the page.
    for (ContoneKind kind : {ContoneKind::Letter, ContoneKind::Photo})
        for (int samples : {3, 1})
            // One strip a page, and libtiff's usual strips of about 8 KB.
            for (std::uint32_t rowsPerStrip : {0u, std::max(1u, 8192u / (kA4Width300 * samples))})
                registerLzw(kind, samples, rowsPerStrip);
    // Registration above only stores closures. Initialize reads the benchmark options, a name
    // filter among them, so pages are made just for the benchmarks that then run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
