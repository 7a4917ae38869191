// The page's road from the engine's bands to the job stream: banding, the page bitmap, the 1-bit
// image send (toner save, inversion, landscape turn, mirror) and the JBIG coding in the two
// command forms.
#include "driver/rendercore/pdev.h"
#include "driver/rendercore/rendercore.h"

#include "driver/codecs/bicodec/jbig_codec_block.h"
#include "driver/codecs/flipper/mirror_image.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/page_memory.h"
#include "platform/ddi/engine.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>

namespace orvia::rendercore {

namespace {

constexpr DWORD kStripeRows = 512;
constexpr DWORD kWorkBytes = 2048;

using PFN_CMPJDLL = INT_PTR(WINAPI*)(JbigCodecBlock*);
using PFN_MirrorImage = int(WINAPI*)(const MIRRORIMAGEINFO*, BYTE*, DWORD);

struct CodecModule {
    HMODULE module{nullptr};
    ~CodecModule() {
        if (module) {
            FreeLibrary(module);
        }
    }
};

// The codec named by the model (module table entry 32 of the 64-bit build), from the driver
// folder.
PFN_CMPJDLL loadCodec(PDEV& p, CodecModule& holder) {
    std::string name = "bicodec.DLL";
    auto rec = queryInfo(p, MDITEM_MODULES, 32, 1);
    std::string named = textAt(rec, 8, 32);
    if (!named.empty() && named.find_first_of("/\\:") == std::string::npos) {
        name = named;
    }
    std::string dir = driverDirectory(p.hPrinter);
    if (dir.empty()) {
        return nullptr;
    }
    holder.module = LoadLibrary((dir + name).c_str());
    return holder.module ? base::procAs<PFN_CMPJDLL>(holder.module, "CMPJDLL") : nullptr;
}

struct FlushContext {
    PDEV* pdev;
    DWORD mode;
    bool overflow;
    // Blocks of the image being coded, held until the codec says how many lines the image
    // really carries: its 'g' frame and header must state that count.
    std::vector<std::vector<BYTE>> blocks;
};

void WINAPI jbigFlush(JbigCodecBlock* block) {
    auto* ctx = static_cast<FlushContext*>(block->userContext);
    if (ctx->mode != 2) {
        ctx->blocks.emplace_back(block->output, block->output + block->outputLength);
        block->userBlocksSent = 1;
    } else {
        // A stripe that does not fit its buffer is sent uncompressed instead.
        ctx->overflow = true;
        block->state = kJbigEndNow;
    }
}

void putU32be(BYTE* at, DWORD v) {
    at[0] = BYTE(v >> 24);
    at[1] = BYTE(v >> 16);
    at[2] = BYTE(v >> 8);
    at[3] = BYTE(v);
}

DWORD u32be(const BYTE* at) {
    return DWORD(at[0]) << 24 | DWORD(at[1]) << 16 | DWORD(at[2]) << 8 | DWORD(at[3]);
}

// An image the codec ended early carries only `lines`: its header (YD, and L0 when the image
// is now shorter than one stripe) must say so, or the decoder waits for lines that never come.
void shortenImageHeader(BYTE* header, DWORD lines) {
    putU32be(header + 8, lines);
    if (lines < u32be(header + 12)) {
        putU32be(header + 12, lines);
    }
}

void stripeHeader(PDEV& p, DWORD length, WORD last, WORD first, WORD method, WORD rows) {
    BYTE h[16]{};
    std::memcpy(h, &length, 4);
    std::memcpy(h + 4, &last, 2);
    std::memcpy(h + 6, &first, 2);
    std::memcpy(h + 8, &method, 2);
    std::memcpy(h + 10, &rows, 2);
    writeString(p, "\x1b*b0W");
    writeSpoolData(p, h, sizeof h);
}

int codingTemplate(PDEV& p) {
    auto r = queryInfo(p, MDITEM_LANGUAGE, 0, 4);
    BYTE t = u8At(r, 12);
    return (t == 2 || t == 3) ? t : 2; // a model value the codec cannot use keeps the default
}

// One image of a page as the codec coded it: from row `start`, at most kJbigMaxLines rows.
struct CodedImage {
    DWORD start{0};
    DWORD rows{0};
    INT_PTR result{0};
    DWORD coded{0}; // the lines the image carries
    std::vector<std::vector<BYTE>> blocks;
};

// Codes the image starting at `start` with a call block, buffers and output of its own, so that
// images of a page can be coded side by side.
CodedImage codeImage(PFN_CMPJDLL codec, const BYTE* top, LONG stride, DWORD width, DWORD height,
                     DWORD start) {
    CodedImage image;
    image.start = start;
    image.rows = std::min<DWORD>(kJbigMaxLines, height - start);
    std::vector<BYTE> work(3 * kWorkBytes, 0), out(kWorkBytes);
    JbigCodecBlock block{};
    FlushContext ctx{nullptr, 0, false, {}};
    block.state = kJbigStart;
    block.options = 1;
    block.reserved2 = 6;
    block.reserved3 = 4;
    block.output = out.data();
    block.outputSize = DWORD(out.size());
    block.input = top + std::size_t(start) * std::size_t(stride);
    // Rows are the surface's row stride apart, padded to 4 bytes.
    block.inputWidth = WORD(stride * 8);
    block.inputRows = WORD(image.rows);
    block.width = WORD(width);
    block.height = image.rows;
    block.work1 = work.data();
    block.work2 = work.data() + kWorkBytes;
    block.work3 = work.data() + 2 * kWorkBytes;
    block.template_ = 3;
    block.tpbon = 1;
    block.l0 = 128;
    block.callback = jbigFlush;
    block.userBuffer = out.data();
    block.userContext = &ctx;
    INT_PTR result = codec(&block);
    while (result == kJbigMoreLines || result == kJbigFlushing) {
        result = codec(&block);
    }
    image.result = result;
    image.coded = block.rowsCoded;
    ctx.blocks.emplace_back(block.output, block.output + block.outputLength);
    image.blocks = std::move(ctx.blocks);
    return image;
}

// An image being coded on a thread of its own; it is waited for before it goes.
struct ImageAhead {
    CodedImage image;
    std::thread worker;
    ~ImageAhead() {
        if (worker.joinable()) {
            worker.join();
        }
    }
};

// Images coded at the same time: the processors there are, eight at most (each holds its
// image's code until the images above it are written; an A4 page at 600 dpi has seven).
unsigned codingThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void mirror(PDEV& p, SURFOBJ* so, BYTE* top, LONG stride) {
    DWORD flags = u32At(queryInfo(p, 79, 0, 1), 8);
    bool landscape = p.devmode.pub.dmOrientation == 2;
    DWORD op = 0;
    if (flags & 1) {
        op = landscape ? kMirrorVertical : kMirrorHorizontal;
    } else if (flags & 2) {
        op = landscape ? kMirrorHorizontal : kMirrorVertical;
    }
    if (!op) {
        return;
    }
    if (!p.mirrorImageProc) {
        setStickyError(p, ERROR_MOD_NOT_FOUND);
        return;
    }
    MIRRORIMAGEINFO info{kMirrorOneBit, DWORD(so->sizlBitmap.cx), DWORD(so->sizlBitmap.cy),
                         DWORD(stride)};
    reinterpret_cast<PFN_MirrorImage>(p.mirrorImageProc)(&info, top, op);
}

} // namespace

bool compressBandJbig(PDEV& p, SURFOBJ* so) {
    if (!so || !so->pvScan0 || so->iBitmapFormat != BMF_1BPP || so->lDelta <= 0) {
        return false;
    }
    CodecModule holder;
    PFN_CMPJDLL codec = loadCodec(p, holder);
    if (!codec) {
        setStickyError(p, ERROR_MOD_NOT_FOUND);
        return false;
    }
    const LONG stride = so->lDelta;
    BYTE* top = static_cast<BYTE*>(so->pvScan0);
    const DWORD width = DWORD(so->sizlBitmap.cx);
    const DWORD height = DWORD(so->sizlBitmap.cy);
    if (width == 0 || width > 0xFFFF || height == 0) {
        return false;
    }
    mirror(p, so, top, stride);
    const int tmpl = codingTemplate(p);
    const DWORD mode = p.bCommandModeSet ? p.dwCommandMode : 0;
    std::vector<BYTE> work(3 * kWorkBytes);
    auto block = std::make_unique<JbigCodecBlock>();
    FlushContext ctx{&p, mode, false, {}};
    auto setUp = [&](BYTE* output, DWORD outputSize, const BYTE* input, DWORD rows, int t,
                     DWORD l0) {
        std::memset(block.get(), 0, sizeof *block);
        std::fill(work.begin(), work.end(), 0);
        block->state = kJbigStart;
        block->options = 1;
        block->reserved2 = 6;
        block->reserved3 = 4;
        block->output = output;
        block->outputSize = outputSize;
        block->input = input;
        // Rows are the surface's row stride apart, padded to 4 bytes.
        block->inputWidth = WORD(stride * 8);
        block->inputRows = WORD(rows);
        block->width = WORD(width);
        block->height = rows;
        block->work1 = work.data();
        block->work2 = work.data() + kWorkBytes;
        block->work3 = work.data() + 2 * kWorkBytes;
        block->template_ = BYTE(t);
        block->tpbon = 1;
        block->l0 = l0;
        block->callback = jbigFlush;
        block->userBuffer = output;
        block->userContext = &ctx;
    };
    if (mode == 2) {
        std::vector<BYTE> out(std::size_t(kStripeRows) * std::size_t(stride));
        DWORD stripe = kStripeRows, done = 0;
        const BYTE* input = top;
        while (done < height && !(p.flState & STATE_ABORTED)) {
            DWORD rows = std::min(stripe, height - done);
            ctx.overflow = false;
            setUp(out.data(), DWORD(out.size()), input, rows, tmpl, rows);
            INT_PTR result = codec(block.get());
            DWORD coded = block->rowsCoded;
            DWORD length = block->outputLength;
            if (ctx.overflow || result != kJbigComplete) {
                coded = rows; // uncompressed rows carry the whole stripe
                result = 0;
            } else if (coded > 0 && coded < rows) {
                shortenImageHeader(out.data(), coded);
            }
            if (coded == 0) {
                coded = 1;
                result = 0;
            }
            stripe = coded < rows ? rows - coded : kStripeRows;
            if (result != kJbigComplete) {
                length = coded * DWORD(stride);
            }
            stripeHeader(p, length, 0, done == 0 ? 1 : 0, result == kJbigComplete ? 11 : 0,
                         WORD(coded));
            writeSpoolData(p, result == kJbigComplete ? out.data() : input, length);
            input += std::size_t(coded) * std::size_t(stride);
            done += coded;
        }
        stripeHeader(p, 0, 1, 0, 11, 0);
        return true;
    }
    // One codec run per image; an image holds at most the codec's line limit, so a taller page
    // goes as several images one under the other. The codec may end an image early at a line
    // boundary: the image then states the lines it carries and the rest starts a new image.
    // Images are independent of each other, so the ones below are coded while the page is
    // written in order; an image ended early moves the ones below it, which are coded again
    // from where it ended.
    std::deque<ImageAhead> ahead;
    DWORD next = 0; // the first row of the next image to start coding
    const unsigned threads = codingThreads();
    for (DWORD done = 0; done < height && !(p.flState & STATE_ABORTED);) {
        while (ahead.size() < threads && next < height) {
            ImageAhead& a = ahead.emplace_back();
            try {
                a.worker = std::thread([&a, codec, top, stride, width, height, start = next] {
                    a.image = codeImage(codec, top, stride, width, height, start);
                });
            } catch (const std::system_error&) {
                // No thread to be had: the image is coded here.
                a.image = codeImage(codec, top, stride, width, height, next);
            }
            next += kJbigMaxLines;
        }
        if (ahead.front().worker.joinable()) {
            ahead.front().worker.join();
        }
        CodedImage image = std::move(ahead.front().image);
        ahead.pop_front();
        const DWORD coded = image.coded;
        if (image.result != kJbigComplete || coded == 0 || coded > image.rows) {
            setStickyError(p, ERROR_INVALID_DATA);
            return false;
        }
        auto& blocks = image.blocks;
        if (coded < image.rows) {
            if (blocks.front().size() < kJbigHeaderBytes) {
                setStickyError(p, ERROR_INVALID_DATA);
                return false;
            }
            shortenImageHeader(blocks.front().data(), coded);
            ahead.clear(); // started at rows that now belong to this image's successor
            next = done + coded;
        }
        writeFrame(p, 'g', {BYTE(width), BYTE(width >> 8), BYTE(coded), BYTE(coded >> 8)});
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const bool first = i == 0, last = i + 1 == blocks.size();
            std::vector<BYTE> params;
            params.reserve(blocks[i].size() + 1);
            params.push_back(first && last ? 3 : first ? 2 : last ? 1 : 0);
            params.insert(params.end(), blocks[i].begin(), blocks[i].end());
            writeFrame(p, 'h', params);
        }
        done += coded;
    }
    return true;
}

bool rotateBitmap(const SURFOBJ* src, SURFOBJ* dst) {
    // Turned 270 degrees clockwise: source row r becomes destination column r, source column c
    // destination row (width - 1 - c); a landscape page's top lies along the sheet's left edge.
    if (!src || !dst || src->iBitmapFormat != BMF_1BPP || dst->iBitmapFormat != BMF_1BPP) {
        return false;
    }
    const LONG w = src->sizlBitmap.cx, h = src->sizlBitmap.cy;
    if (dst->sizlBitmap.cx < h || dst->sizlBitmap.cy < w) {
        return false;
    }
    const auto* s = static_cast<const BYTE*>(src->pvScan0);
    auto* d = static_cast<BYTE*>(dst->pvScan0);
    for (LONG y = 0; y < dst->sizlBitmap.cy; ++y) {
        std::memset(d + std::ptrdiff_t(y) * dst->lDelta, 0, std::size_t(std::abs(dst->lDelta)));
    }
    for (LONG r = 0; r < h; ++r) {
        const BYTE* row = s + std::ptrdiff_t(r) * src->lDelta;
        const BYTE bit = BYTE(0x80 >> (r & 7));
        const std::ptrdiff_t byte = r >> 3;
        for (LONG cb = 0; cb < (w + 7) / 8; ++cb) {
            BYTE v = row[cb];
            if (!v) {
                continue;
            }
            for (int k = 0; k < 8; ++k) {
                LONG c = cb * 8 + k;
                if (c < w && (v & (0x80 >> k))) {
                    d[std::ptrdiff_t(w - 1 - c) * dst->lDelta + byte] |= bit;
                }
            }
        }
    }
    return true;
}

bool sendMonoImage(PDEV& p, SURFOBJ* so) {
    if (!so || !so->pvBits || so->iBitmapFormat != BMF_1BPP) {
        return false;
    }
    const DRVPRIVATE& pr = priv(p);
    auto* bits = static_cast<BYTE*>(so->pvBits);
    if ((pr.dwCaps2 & 0x4000) && pr.wTonerSave == 1) {
        for (ULONG i = 0; i < so->cjBits; ++i) {
            bits[i] |= 0xAA;
        }
    }
    // A set bit is black from here on.
    for (ULONG i = 0; i + 4 <= so->cjBits; i += 4) {
        DWORD w;
        std::memcpy(&w, bits + i, 4);
        w = ~w;
        std::memcpy(bits + i, &w, 4);
    }
    if (p.devmode.pub.dmOrientation == 2) {
        SIZEL size{so->sizlBitmap.cy, (so->sizlBitmap.cx + 15) & ~15};
        HSURF rotated =
            reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* r = EngLockSurface(rotated);
        if (!r || !rotateBitmap(so, r)) {
            EngDeleteSurface(rotated);
            setStickyError(p, ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        RECTL saved = p.rclBandArea;
        p.rclBandArea = {saved.top, saved.left, saved.bottom, saved.right};
        compressBandJbig(p, r);
        p.rclBandArea = saved;
        EngUnlockSurface(r);
        EngDeleteSurface(rotated);
        return true;
    }
    return compressBandJbig(p, so);
}

} // namespace orvia::rendercore

using namespace orvia::rendercore;

extern "C" ORVIA_EXPORT ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
    return DCR_HALFTONE;
}

namespace {

// What both band entries do first: the PDEV, or null with *result the entry's answer (FALSE for
// a bad call or an aborted job; TRUE, bands done, for a cancelled job or an overlay page that
// is not drawn).
PDEV* bandEntry(SURFOBJ* so, POINTL* origin, BOOL* result) {
    PDEV* p = pdevOf(so);
    *result = FALSE;
    if (!p || (p->flState & STATE_ABORTED) || !origin) {
        return nullptr;
    }
    *result = TRUE;
    if (p->flState & STATE_CANCELLED) {
        *origin = {-1, -1};
        return nullptr;
    }
    setAbortHandle(*p, so);
    if ((p->flOverlay & 1) && p->cPagesStarted > 1) {
        *origin = {-1, -1};
        return nullptr;
    }
    return p;
}

} // namespace

extern "C" ORVIA_EXPORT BOOL DrvStartBanding(SURFOBJ* so, POINTL* origin) {
    BOOL result = FALSE;
    PDEV* p = bandEntry(so, origin, &result);
    if (!p) {
        return result;
    }
    // Every band starts white, 1-bit, indexed and colour alike.
    if (so->pvBits && (so->iBitmapFormat == BMF_1BPP || so->iBitmapFormat == BMF_4BPP ||
                       so->iBitmapFormat == BMF_8BPP || so->iBitmapFormat == BMF_24BPP)) {
        std::memset(so->pvBits, 0xFF, so->cjBits);
    }
    p->bandLeft = p->bandTop = 0;
    p->textOverhangAbove = p->textOverhangBelow = 0;
    *origin = {0, 0};
    return TRUE;
}

extern "C" ORVIA_EXPORT BOOL DrvNextBand(SURFOBJ* so, POINTL* origin) {
    BOOL result = FALSE;
    PDEV* p = bandEntry(so, origin, &result);
    if (!p) {
        return result;
    }
    LONG next = p->bandTop + p->bandHeight - p->textOverhangBelow - p->textOverhangAbove;
    if (next <= p->bandTop) {
        next = p->bandTop + 1; // a band always moves the page on
    }
    // A page in one band is sent from the band: a copy in the page bitmap would hold the page
    // twice for the same bytes.
    const bool whole = bandIsPage(*p, so, next);
    if (whole) {
        keepBandAsPage(*p, so);
    } else {
        foldBand(*p, so);
        if (so->pvBits) {
            std::memset(so->pvBits, 0xFF, so->cjBits);
        }
    }
    if (next < p->pageHeight) {
        *origin = {0, next};
        p->bandTop = next;
        p->textOverhangAbove = p->textOverhangBelow = 0;
        return TRUE;
    }
    *origin = {-1, -1};
    if (SURFOBJ* page = whole ? so : pageImage(*p)) {
        sendMonoImage(*p, page);
    }
    if (whole) {
        // The band held the page and has sent it: its memory goes back to the system until the
        // next page, whose first band starts white (DrvStartBanding).
        orvia::base::discardPages(so->pvBits, so->cjBits);
    }
    endBandPage(*p);
    if (p->flState & STATE_PAGE_OPEN) {
        p->wPendingBand = 0;
        writePageEnd(*p);
        p->flState &= ~STATE_PAGE_OPEN;
    }
    // A job cancelled while the page went out did not print it.
    return (p->flState & STATE_ABORTED) ? FALSE : TRUE;
}
