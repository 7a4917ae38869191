// twscan scanning the pattern device through the source manager: the pages written (PNM, or
// TIFF read back by netpbm's tifftopnm) equal the pattern, or, where the pipeline resizes, a
// reference this test computes from the resize rules. Ends of pages that go wrong (an abort
// mid-page, a cancel, a short last line, a read failure) end the session cleanly.
#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"
#include "scan/scansource/pattern_if.h"
#include "scan/scansource/tests/source_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orvia::scan::PatternSample;
using orvia::testing::PnmImage;

namespace {

// One scan as the application asks for it. The dpi is the resolution of the finished page, which
// may differ from the one the device scans at.
struct Request {
    std::string pixel; // bw, gray, rgb
    float dpi;
    float l, t, r, b; // inches
};

// The device image at device resolution dev: kind 3 colour, 2 grey, 0 mono (1 white).
std::vector<float> devicePlane(const Request& q, DWORD kind, float dev, DWORD& w, DWORD& h,
                               int channels) {
    w = DWORD((q.r - q.l) * dev + 0.5f);
    h = DWORD((q.b - q.t) * dev + 0.5f);
    // The pattern depends on the position on the device and not within the frame, so the frame's
    // corner is added: 0.5 and 0.25 inches at 100 dpi start at (50, 25).
    DWORD x0 = DWORD(q.l * dev + 0.5f), y0 = DWORD(q.t * dev + 0.5f);
    std::vector<float> v(size_t(w) * h * channels);
    for (DWORD y = 0; y < h; ++y) {
        for (DWORD x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                v[(size_t(y) * w + x) * channels + c] = PatternSample(kind, x0 + x, y0 + y, c);
            }
        }
    }
    return v;
}

// Rounds to nearest and caps at 255, for v of zero or more. The cap comes first because converting
// a float too large for BYTE is undefined.
BYTE round255(float v) {
    return v >= 255.0f ? 255 : BYTE(v + 0.5f);
}

// Width: linear interpolation between neighbours (ends kept), or tent-weighted windows.
std::vector<BYTE> resizeRow(const BYTE* in, DWORD V, DWORD W, int ch) {
    std::vector<BYTE> out(size_t(W) * ch);
    // Expanding, or keeping the width: output pixel i lies at position p in the input, with the
    // end pixels of both rows matched. From 100 to 200 pixels the step is 99 / 199, about 0.497,
    // so output pixel 1 mixes about 0.503 of input pixel 0 with 0.497 of input pixel 1.
    if (W >= V) {
        // A width of 1 has no spacing between pixels and would divide by zero.
        float step = W > 1 ? float(V - 1) / float(W - 1) : 0;
        for (DWORD i = 0; i < W; ++i) {
            // The last position is set outright, since i * step may miss V - 1 by a rounding
            // error.
            float p = i == W - 1 ? float(V - 1) : float(i) * step;
            DWORD k = std::min(DWORD(p), V - 1);
            float t = p - float(k);
            DWORD k1 = std::min(k + 1, V - 1);
            for (int c = 0; c < ch; ++c) {
                out[i * ch + c] = i == 0       ? in[c]
                                  : i == W - 1 ? in[(V - 1) * ch + c]
                                               : BYTE(float(in[k * ch + c]) * (1.0f - t) +
                                                      float(in[k1 * ch + c]) * t + 0.5f);
            }
        }
        return out;
    }
    // Reducing: the input is cut into consecutive windows, start to e, one for each output pixel.
    // From 300 to 200 pixels, output 0 takes input 0, output 1 takes inputs 1 and 2, and output 2
    // takes input 3. The divisor W - 1 requires W of at least 2.
    DWORD start = 0;
    for (DWORD i = 0; i < W; ++i) {
        // For the last output pixel the window would run past the input, hence the limit.
        DWORD e = std::min<DWORD>(DWORD((i + 0.5) / (W - 1) * (V - 1)), V - 1);
        for (int c = 0; c < ch; ++c) {
            float acc = 0, sum = 0;
            for (DWORD k = start; k <= e; ++k) {
                // Input pixel k is mapped to the output scale, and its weight falls from 0.5 at
                // the centre i to 0 half an output pixel away.
                float w = 0.5f - std::fabs(float(k) / float(V - 1) * float(W - 1) - float(i));
                acc += float(in[k * ch + c]) * w;
                sum += w;
            }
            out[i * ch + c] = round255(acc / sum);
        }
        start = e + 1;
    }
    return out;
}

// Height: the same rules between whole lines.
std::vector<BYTE> resizeColumns(const std::vector<BYTE>& in, DWORD rowBytes, DWORD L, DWORD H) {
    std::vector<BYTE> out(size_t(rowBytes) * H);
    for (DWORD i = 0; i < H; ++i) {
        BYTE* o = out.data() + size_t(i) * rowBytes;
        if (H >= L) {
            // The outer lines are copied. This also covers H of 1, so the division by H - 1 below
            // cannot be by zero.
            if (i == 0 || i == H - 1) {
                std::copy_n(in.data() + size_t(i == 0 ? 0 : L - 1) * rowBytes, rowBytes, o);
                continue;
            }
            // Here i is divided first, where resizeRow() multiplies by a step worked out
            // beforehand. The two can round differently, and the pages are compared byte for byte,
            // so making them alike could change the expected samples.
            float p = float(i) / float(H - 1) * float(L - 1);
            DWORD c = DWORD(p);
            float t = p - float(c);
            const BYTE* a = in.data() + size_t(c) * rowBytes;
            const BYTE* b = in.data() + size_t(std::min(c + 1, L - 1)) * rowBytes;
            for (DWORD x = 0; x < rowBytes; ++x) {
                o[x] = BYTE(float(a[x]) * (1.0f - t) + float(b[x]) * t + 0.5f);
            }
        } else {
            DWORD g = i == 0 ? 0 : DWORD((i - 0.5) / (H - 1) * (L - 1)) + 1;
            DWORD h = std::min<DWORD>(DWORD((i + 0.5) / (H - 1) * (L - 1)), L - 1);
            float sum = 0;
            for (DWORD k = g; k <= h; ++k) {
                sum += 0.5f - std::fabs(float(k) / float(L - 1) * float(H - 1) - float(i));
            }
            for (DWORD x = 0; x < rowBytes; ++x) {
                float acc = 0;
                for (DWORD k = g; k <= h; ++k) {
                    float w = 0.5f - std::fabs(float(k) / float(L - 1) * float(H - 1) - float(i));
                    // Each term is divided by the sum before it is added, unlike in resizeRow(),
                    // which divides the total; the float results may differ slightly.
                    acc += float(in[size_t(k) * rowBytes + x]) * w / sum;
                }
                o[x] = acc > 255.0f ? 255 : BYTE(acc + 0.5f);
            }
        }
    }
    return out;
}

// The page the application should receive, as netpbm samples (bilevel: 1 black).
PnmImage reference(const Request& q, float dev) {
    int ch = q.pixel == "rgb" ? 3 : 1;
    // Black and white is built from the grey pattern too, and turned into two levels at the end.
    DWORD kind = q.pixel == "rgb" ? 3 : 2;
    DWORD V = 0, L = 0;
    std::vector<float> plane = devicePlane(q, kind, dev, V, L, ch);
    std::vector<BYTE> img(plane.begin(), plane.end());
    DWORD W = DWORD((q.r - q.l) * q.dpi + 0.5f), H = DWORD((q.b - q.t) * q.dpi + 0.5f);
    // At equal resolutions the pattern passes unchanged. Otherwise the width comes first and its
    // results are rounded to bytes before the height is done, so swapping the two passes could
    // give other values.
    if (DWORD(q.dpi) != DWORD(dev)) {
        std::vector<BYTE> wide;
        for (DWORD y = 0; y < L; ++y) {
            auto row = resizeRow(img.data() + size_t(y) * V * ch, V, W, ch);
            wide.insert(wide.end(), row.begin(), row.end());
        }
        img = resizeColumns(wide, W * ch, L, H);
    }
    PnmImage p;
    p.width = int(W);
    p.height = int(H);
    p.channels = ch;
    p.maxval = q.pixel == "bw" ? 1 : 255;
    p.samples = img;
    // The threshold is applied after resizing, to the blended greys: 169 becomes black, 170 white.
    if (q.pixel == "bw") {
        for (BYTE& s : p.samples) {
            s = s >= 170 ? 0 : 1; // white at and above the threshold; PBM has 1 for black
        }
    }
    return p;
}

class TwscanScans : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::scan::testing::installSource();
        out = orvia::testing::makeTempDirectory("twscan");
    }

    // Runs twscan once with its own device setting, passed in the child's environment, so nothing
    // carries over to the next scan. Pages land in the test's directory under the prefix p, so
    // scans within one test share their file names.
    orvia::testing::RunResult scan(const std::string& device, std::vector<std::string> args) {
        std::vector<std::string> argv = {(orvia::testing::binDirectory() / "twscan").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back("--out");
        argv.push_back((out / "p").string());
        return orvia::testing::runProgram(argv, {"ORVIA_SCAN_PATTERN=" + device},
                                          std::chrono::seconds(120));
    }

    std::vector<std::string> requestArgs(const Request& q) {
        char frame[64];
        // %g keeps six significant digits, so 0.1f goes out as 0.1.
        std::snprintf(frame, sizeof(frame), "%g,%g,%g,%g", q.l, q.t, q.r, q.b);
        return {"--pixel", q.pixel, "--dpi", std::to_string(int(q.dpi)), "--frame", frame};
    }

    // Reads page n, counted from 1, so page 1 is p-001. A TIFF is first converted to PNM, which
    // lets both formats be compared as the same kind of samples.
    PnmImage page(int n, bool tiff) {
        char name[16];
        std::snprintf(name, sizeof(name), "p-%03d.%s", n, tiff ? "tif" : "pnm");
        fs::path file = out / name;
        if (!tiff) {
            return orvia::testing::readPnm(file);
        }
        fs::path pnm = out / "from-tiff.pnm";
        auto r = orvia::testing::runProgram(
            {"sh", "-c", "tifftopnm '" + file.string() + "' > '" + pnm.string() + "' 2>/dev/null"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return orvia::testing::readPnm(pnm);
    }

    fs::path out;
};

// deviceDpi is the resolution the reference is sampled at and has to be the one the source picks
// from the device string: with 75/150 on offer and 150 requested, it is 150.
struct ScanCase {
    const char* name;
    const char* device;
    Request request;
    const char* mech;
    bool tiff;
    float deviceDpi;
};

TEST_F(TwscanScans, PagesEqualThePatternOrItsResizedReference) {
    const ScanCase cases[] = {
        {"colour at the device resolution, native",
         "dpi=100",
         {"rgb", 100, 0.5f, 0.25f, 2, 1},
         "native",
         false,
         100},
        {"grey, memory", "dpi=150", {"gray", 150, 0, 0.1f, 1, 0.6f}, "memory", false, 150},
        {"black and white thresholded by the device, native",
         "dpi=200",
         {"bw", 200, 0.3f, 0, 1.3f, 0.5f},
         "native",
         false,
         200},
        {"black and white, memory, TIFF",
         "dpi=200",
         {"bw", 200, 0, 0, 1.1f, 0.3f},
         "memory",
         true,
         200},
        {"colour, memory, TIFF", "dpi=300", {"rgb", 300, 0.2f, 0.2f, 1, 0.5f}, "memory", true, 300},
        {"grey, native, TIFF", "dpi=75/150", {"gray", 150, 0, 0, 1, 0.5f}, "native", true, 150},
        {"grey expanded from 100 to 200",
         "dpi=100",
         {"gray", 200, 0, 0, 1, 0.5f},
         "native",
         false,
         100},
        {"colour expanded from 150 to 400",
         "dpi=150",
         {"rgb", 400, 0.1f, 0.1f, 0.6f, 0.4f},
         "memory",
         false,
         150},
        {"colour reduced from 300 to 200",
         "dpi=300",
         {"rgb", 200, 0, 0, 1, 0.5f},
         "native",
         false,
         300},
        {"grey reduced from 300 to 100",
         "dpi=300",
         {"gray", 100, 0.5f, 0.5f, 1.5f, 1},
         "memory",
         false,
         300},
        {"black and white from grey expanded 100 to 300",
         "dpi=100",
         {"bw", 300, 0, 0, 0.8f, 0.4f},
         "native",
         false,
         100},
        {"mirrored and negative device lines",
         "dpi=150,mirror=1,negative=1",
         {"rgb", 150, 0.2f, 0, 1, 0.4f},
         "native",
         false,
         150},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = requestArgs(c.request);
        args.insert(args.end(), {"--mech", c.mech, "--format", c.tiff ? "tiff" : "pnm"});
        auto r = scan(c.device, args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("pending 0"), std::string::npos) << r.output;
        // The reference knows nothing of mirror or negative, so that case passes only when the
        // source has undone both.
        PnmImage want = reference(c.request, c.deviceDpi);
        PnmImage got = page(1, c.tiff);
        if (c.tiff && want.channels == 1 && got.channels == 3) {
            // The image library writes 8-bit pages with a grey colour map.
            std::vector<BYTE> grey;
            for (size_t i = 0; i + 2 < got.samples.size(); i += 3) {
                ASSERT_EQ(got.samples[i], got.samples[i + 1]);
                ASSERT_EQ(got.samples[i], got.samples[i + 2]);
                grey.push_back(got.samples[i]);
            }
            got.samples = grey;
            got.channels = 1;
        }
        // The sizes are checked first because the comparing loop indexes both images by the length
        // of want.
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        ASSERT_EQ(got.channels, want.channels);
        size_t differ = 0;
        for (size_t i = 0; i < want.samples.size(); ++i) {
            differ += got.samples[i] != want.samples[i];
        }
        EXPECT_EQ(differ, 0u);
    }
}

TEST_F(TwscanScans, TiffPagesCarryTheResolution) {
    auto r = scan("dpi=300",
                  {"--pixel", "gray", "--dpi", "300", "--frame", "0,0,1,0.5", "--format", "tiff"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto info = orvia::testing::runProgram({"tiffinfo", (out / "p-001.tif").string()});
    EXPECT_NE(info.output.find("Image Width: 300 Image Length: 150"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("Resolution: 300, 300 pixels/inch"), std::string::npos)
        << info.output;
}

TEST_F(TwscanScans, AShortLastLineIsPaddedWhite) {
    // The device's data ends 3 lines early, in the middle of a line.
    Request q{"gray", 100, 0, 0, 1, 0.5f};
    auto args = requestArgs(q);
    args.insert(args.end(), {"--format", "pnm"});
    auto r = scan("dpi=100,short=3", args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PnmImage want = reference(q, 100);
    PnmImage got = page(1, false);
    ASSERT_EQ(got.height, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            BYTE expect = want.samples[y * 100 + x];
            if (y > 46 || (y == 46 && x >= 50)) {
                expect = 255;
            }
            ASSERT_EQ(got.samples[y * 100 + x], expect) << x << "," << y;
        }
    }
}

TEST_F(TwscanScans, EndsOfPagesThatGoWrong) {
    Request q{"rgb", 100, 0, 0, 1, 1};
    auto args = requestArgs(q);
    // The application ends the transfer in the middle of the page.
    auto memory = args;
    // 3000 bytes hold 10 of the page's 100 lines of 300 bytes, so the page takes several transfers
    // and can be broken off between two of them.
    memory.insert(memory.end(), {"--mech", "memory", "--buffer", "3000", "--abort-after", "20"});
    auto r = scan("dpi=100,delay=2", memory);
    // Ending a page on purpose is not an error, so twscan exits with 0 here and after the cancel,
    // but with 2 after the read failure.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("aborted\npending 0\n"), std::string::npos) << r.output;
    // The user cancels a native transfer.
    r = scan("dpi=100,cancel=30", args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("cancelled\npending 0\n"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out / "p-001.tif"));
    // The device fails to deliver: the communication message, no page, nothing pending.
    r = scan("dpi=100,fail=40", args);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("message: Arventa Orvalis: Communication error has occurred."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("transfer failed: condition 1\npending 0\n"), std::string::npos)
        << r.output;
}

TEST_F(TwscanScans, AFeederGivesPageAfterPage) {
    auto r = scan("dpi=100,sources=3,pages=3",
                  {"--pixel", "gray", "--dpi", "100", "--frame", "0,0,0.5,0.5", "--format", "pnm"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("page 3 50x50 8\npending 0\n"), std::string::npos) << r.output;
    // After page 2 one more follows, but without a count the source reports -1, an unknown number,
    // rather than 1.
    EXPECT_NE(r.output.find("page 2 50x50 8\npending -1\n"), std::string::npos) << r.output;
    // A count of 2 takes two of the three pages.
    r = scan("dpi=100,sources=3,pages=3", {"--pixel", "gray", "--dpi", "100", "--frame",
                                           "0,0,0.5,0.5", "--count", "2", "--format", "pnm"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // With a count set the remainder is known: 1 after the first page and 0 after the second,
    // although the feeder still holds one.
    EXPECT_NE(r.output.find("page 1 50x50 8\npending 1\npage 2 50x50 8\npending 0\n"),
              std::string::npos)
        << r.output;
}

// A frame narrower or shorter than one pixel at the resolution scans as a one-pixel image, by
// either transfer, instead of a zero-width row that the transfer divides by.
TEST_F(TwscanScans, AFrameUnderAPixelGivesOnePixel) {
    // 0.004 inches at 100 dpi is 0.4 of a pixel, which would round to 0. In the last case 0.002
    // inches is 0.2 of a device pixel and 0.4 of a pixel at 200 dpi.
    struct Case {
        const char* frame;
        const char* mech;
        const char* dpi; // the device scans at 100 dpi
        const char* page;
        int pixels;
    } cases[] = {
        {"0.5,0,0.504,0.5", "memory", "100", "page 1 1x50 8\n", 50},
        {"0.5,0,0.504,0.5", "native", "100", "page 1 1x50 8\n", 50},
        {"0,0.5,0.5,0.504", "memory", "100", "page 1 50x1 8\n", 50},
        {"0,0.5,0.5,0.504", "native", "100", "page 1 50x1 8\n", 50},
        // expanded from the device's one pixel
        {"0.5,0,0.502,0.5", "memory", "200", "page 1 1x100 8\n", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " " + c.mech + " " + c.dpi);
        auto r = scan("dpi=100", {"--pixel", "gray", "--dpi", c.dpi, "--frame", c.frame, "--mech",
                                  c.mech, "--format", "pnm"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.page), std::string::npos) << r.output;
        PnmImage got = page(1, false);
        EXPECT_EQ(got.width * got.height, c.pixels);
    }
}

// The source answers with the name every program looking for it reads (COrvInfo), whatever the
// installation recorded.
TEST_F(TwscanScans, ListsTheInstalledSourceUnderTheNameTheProgramsLookFor) {
    // One state of the recorded name and the name expected from it. The data is stored byte for
    // byte: 12 bytes for the 11 characters of Office Scan and their null, a lone null for the
    // empty name.
    struct Case {
        const char* what;
        DWORD type; // 0: no value
        std::string data;
        const char* name;
    } cases[] = {
        {"nothing recorded", 0, "", "Arventa Orvia Scan"},
        {"an empty name", REG_SZ, std::string(1, '\0'), "Arventa Orvia Scan"},
        {"a name", REG_SZ, std::string("Office Scan", 12), "Office Scan"},
        {"a number", REG_DWORD, std::string(4, '\1'), "Arventa Orvia Scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Removes the value left by the case before; in the first case there may be none, so the
        // result is not checked.
        RegDeleteValue(key, "TwainName");
        if (c.type != 0) {
            RegSetValueEx(key, "TwainName", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                          DWORD(c.data.size()));
        }
        RegCloseKey(key);
        auto r = orvia::testing::runProgram(
            {(orvia::testing::binDirectory() / "twscan").string(), "--list"});
        EXPECT_EQ(r.exitCode, 0);
        // Compared whole, so a second source in the list would fail the test.
        EXPECT_EQ(r.output, std::string(c.name) + "\tArventa\tArventa Orvalis\n");
        // COrvInfo, asked in this process, has to agree with the name the source gave to twscan.
        EXPECT_STREQ(COrvInfo().GetTwainName(), c.name);
    }
}

} // namespace
