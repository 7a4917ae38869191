// The colour adjustment module: what each mode edits in the request, the sample pictures (read
// back against the toolkit's BMP reader), the requests it refuses, and the dialog's read-only
// and confirm rules through its export.
#include "platform/base/module.h"
#include "platform/driverhelpers/tintlab64/adjust_values.h"
#include "platform/driverhelpers/tintlab64/colour_request.h"
#include "platform/driverhelpers/tintlab64/resource_ids.h"
#include "platform/driverhelpers/tintlab64/sample_picture.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/mfc.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>
#include <QImage>
#include <QSlider>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace orvia::tintlab;

// Tests the module at two levels. The value and picture functions are called directly with small
// blocks and damaged files, while the ColourModule fixture loads the built library and calls
// caColorAdjust as the driver's page would. Because that call blocks while its dialog is open, a
// test first registers an answer with whenShown, which works the controls once the window is
// visible. Expected results are mostly whole blocks or records, so a stray write to another field
// also fails.
std::int16_t word(const std::uint8_t* block, std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, block + at, sizeof v);
    return v;
}

// Copies through memcpy because the block is a plain byte array with no promise of alignment for a
// 16-bit word.
void setWord(std::uint8_t* block, std::size_t at, std::int16_t v) {
    std::memcpy(block + at, &v, sizeof v);
}

// Each mode writes its own words and nothing else; values beyond the sliders are brought in.
TEST(AdjustValues, EachModeWritesOnlyItsOwnWords) {
    std::uint8_t block[48];
    // Gives every byte a different nonzero value, 0xA0 to 0xCF, so a word that is cleared or
    // written at the wrong offset shows up.
    for (std::size_t i = 0; i < sizeof block; ++i) {
        block[i] = std::uint8_t(0xA0 + i);
    }
    setWord(block, kBrightnessAt, 99); // beyond the range
    AdjustValues v = readValues(block, 9);
    EXPECT_EQ(v.brightness, kHighest);
    EXPECT_EQ(v.intent, 2u) << "an unknown intent reads as pictures";
    v.brightness = 5;
    // Set past the range after reading, so the clamp in writeValues is tested apart from the one
    // in readValues.
    v.contrast = -30;
    v.grayBrightness = -7;
    v.intent = 3;
    struct Case {
        int mode;
        std::vector<std::size_t> changed;
        std::uint32_t intent;
    };
    // The intent passed in is 1, and only the ICM case may turn it into 3.
    const Case cases[] = {{kColourAdjustIcm, {}, 3},
                          {kColourAdjustGray, {kGrayBrightnessAt}, 1},
                          {kColourAdjustDevice, {kBrightnessAt, kContrastAt}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::uint8_t out[48];
        std::memcpy(out, block, sizeof out);
        std::uint32_t intent = 1;
        writeValues(v, c.mode, out, &intent);
        EXPECT_EQ(intent, c.intent);
        for (std::size_t at = 0; at < 48; at += 2) {
            const bool changed =
                std::find(c.changed.begin(), c.changed.end(), at) != c.changed.end();
            // The loop checks only the words that must stay; the written values are checked after
            // it.
            if (!changed) {
                EXPECT_EQ(word(out, at), word(block, at)) << at;
            }
        }
    }
    std::uint8_t out[48] = {};
    std::uint32_t intent = 0;
    writeValues(v, kColourAdjustDevice, out, &intent);
    EXPECT_EQ(word(out, kBrightnessAt), 5);
    EXPECT_EQ(word(out, kContrastAt), kLowest) << "clamped";
    writeValues(v, kColourAdjustGray, out, &intent);
    EXPECT_EQ(word(out, kGrayBrightnessAt), -7);

    EXPECT_EQ(adjustSample(128, 0, 0), 128);
    // Two brightness steps of 6 levels: 100 + 12 = 112.
    EXPECT_EQ(adjustSample(100, 2, 0), 112);
    // At contrast -20 the factor is (20 - 20) / 20 = 0, so the sample falls to mid-gray.
    EXPECT_EQ(adjustSample(200, 0, -20), 128) << "no contrast left";
    // 250 + 20 * 6 = 370, which is held at 255.
    EXPECT_EQ(adjustSample(250, 20, 0), 255);
}

// The pictures the build draws read back as the toolkit reads them; damaged ones are refused.
TEST(SamplePicture, TheDrawnPicturesReadAsTheToolkitReadsThem) {
    for (const char* name : {"tintlabc.BMP", "tintlabg.BMP"}) {
        SCOPED_TRACE(name);
        const fs::path file = orvia::testing::binDirectory() / name;
        const auto ours = readSamplePicture(file.string());
        ASSERT_TRUE(ours);
        const QImage theirs(QString::fromStdString(file.string()));
        ASSERT_FALSE(theirs.isNull());
        ASSERT_EQ(theirs.width(), ours->header.biWidth);
        ASSERT_EQ(theirs.height(), ours->header.biHeight);
        // Rounds the row up to a multiple of 4 bytes, as BMP rows are stored.
        const std::size_t stride = ((std::size_t(theirs.width()) * 3 + 3) / 4) * 4;
        int differing = 0;
        // Samples a grid rather than each pixel: 19 rows by 39 columns for a picture of 192 by
        // 128.
        for (int y = 0; y < theirs.height(); y += 7) {
            for (int x = 0; x < theirs.width(); x += 5) {
                // QImage counts rows from the top and the stored bits from the bottom, hence the
                // flipped y; p then points at blue, green, red.
                const std::uint8_t* p =
                    ours->bits.data() + std::size_t(theirs.height() - 1 - y) * stride + x * 3;
                const QRgb q = theirs.pixel(x, y);
                // Mismatches are counted so that a wrong picture gives one failure and not
                // hundreds.
                differing += qRed(q) != p[2] || qGreen(q) != p[1] || qBlue(q) != p[0];
            }
        }
        EXPECT_EQ(differing, 0);
    }
    // The gray picture is gray; the colour one is not.
    const auto gray = readSamplePicture((orvia::testing::binDirectory() / "tintlabg.BMP").string());
    ASSERT_TRUE(gray);
    // Looks at the first stored row, which is the bottom of the picture and so crosses the gray
    // steps.
    for (std::size_t i = 0; i + 2 < std::size_t(gray->header.biWidth) * 3; i += 3) {
        EXPECT_TRUE(gray->bits[i] == gray->bits[i + 1] && gray->bits[i] == gray->bits[i + 2]);
    }

    const fs::path dir = orvia::testing::makeTempDirectory("tintlab");
    std::ifstream in(orvia::testing::binDirectory() / "tintlabc.BMP", std::ios::binary);
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), {});
    struct Damage {
        const char* name;
        std::size_t at; // where the file is cut (0: not cut)
        std::size_t byte;
        char value;
    };
    // Each entry breaks one check. The cut keeps both headers but not all rows. Byte 28 is the low
    // byte of the bit count. Byte 19 is the second byte of the width, so 192 becomes 192 + 0x4000
    // = 16576, past the limit of 1024. Byte 10 turns the offset 54 into 1, which points inside the
    // headers.
    const Damage damages[] = {{"cut", 4000, 0, 0},
                              {"magic", 0, 0, 'X'},
                              {"bits", 0, 28, 8},
                              {"wide", 0, 19, 0x40},
                              {"offset", 0, 10, 0x01}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<char> bytes = good;
        if (d.at) {
            bytes.resize(d.at);
        } else {
            bytes[d.byte] = d.value;
        }
        const fs::path file = dir / (std::string(d.name) + ".BMP");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        EXPECT_FALSE(readSamplePicture(file.string()));
    }
    EXPECT_FALSE(readSamplePicture((dir / "none.BMP").string()));
}

class ColourModule : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before any dialog is opened, since the tests need the toolkit's windows.
        orvia::mfc::ensureMfc();
        module = LoadLibrary((orvia::testing::binDirectory() / "tintlab64.DLL").string().c_str());
        ASSERT_NE(module, nullptr);
        adjust = orvia::base::procAs<ColorAdjustFn>(module, "caColorAdjust");
        ASSERT_NE(adjust, nullptr);
        std::strcpy(request.resourceFile, "tintlabres64.DLL");
        std::strcpy(request.colourPicture, "tintlabc.BMP");
        std::strcpy(request.grayPicture, "tintlabg.BMP");
        request.module = module;
        request.icmMethod = 2;
        request.icmIntent = 2;
        // These bytes make the brightness word 0x0302 = 770, far out of range, so the slider
        // starts at 20 and the values set in the tests are real moves.
        for (std::size_t i = 0; i < sizeof request.current; ++i) {
            request.current[i] = std::uint8_t(i);
        }
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the module may be null.
        if (module) {
            FreeLibrary(module);
        }
    }
    // The dialog of that title, answered by `act` once shown.
    void whenShown(const char* title, std::function<void(HWND)> act) {
        // Call this before adjust, which does not return until the dialog is closed. The title is
        // kept as a pointer, so it must outlive the wait; the tests pass literals.
        orvia::testing::answerModalWhenShown(
            [act](QWidget* w) { act(orvia::mfc::hwndOfWidget(w)); },
            [title]() -> QWidget* {
                HWND h = ::FindWindow(WC_DIALOG, title);
                // Waits for visibility as well as existence, so that the answer does not act on a
                // dialog still being set up.
                return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
            });
    }
    static void press(HWND dialog, int id) {
        auto* b = qobject_cast<QAbstractButton*>(orvia::mfc::widgetOf(::GetDlgItem(dialog, id)));
        ASSERT_NE(b, nullptr);
        b->click();
    }

    HMODULE module = nullptr;
    ColorAdjustFn adjust = nullptr;
    // The baseline record: tests work on a copy and compare against this one.
    COLORADJUSTREQUEST request;
};

// Requests that are not the record, modes it does not know and file names with folders get 0
// at once, and the request is left as it was.
TEST_F(ColourModule, RefusesWhatIsNotItsRequest) {
    struct Bad {
        const char* what;
        std::function<void(COLORADJUSTREQUEST&)> spoil;
        int mode;
    };
    // The mode matters in each row: grayPicture is read only in mode 2 and colourPicture only in
    // modes 1 and 3, so another mode would pass over the spoiled field. The last row has a valid
    // plain name and fails later, when the library is loaded.
    const Bad bad[] = {
        {"signature", [](COLORADJUSTREQUEST& r) { r.signature[0] = 'X'; }, 3},
        {"x86 size", [](COLORADJUSTREQUEST& r) { r.size = 516; }, 3},
        {"mode 0", [](COLORADJUSTREQUEST&) {}, 0},
        {"mode 4", [](COLORADJUSTREQUEST&) {}, 4},
        {"resource path",
         [](COLORADJUSTREQUEST& r) { std::strcpy(r.resourceFile, "../tintlabres64.DLL"); }, 3},
        {"picture folder",
         [](COLORADJUSTREQUEST& r) { std::strcpy(r.grayPicture, "/tmp/tintlabg.BMP"); }, 2},
        {"unterminated",
         [](COLORADJUSTREQUEST& r) { std::memset(r.colourPicture, 'a', sizeof r.colourPicture); },
         1},
        {"no resource module",
         [](COLORADJUSTREQUEST& r) { std::strcpy(r.resourceFile, "nothere64.DLL"); }, 3},
    };
    // No answer is registered here, because each of these calls must return before a dialog opens.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        COLORADJUSTREQUEST r = request;
        b.spoil(r);
        // Taken after the spoiling, so the comparison shows what adjust did and not what the test
        // changed.
        const COLORADJUSTREQUEST before = r;
        EXPECT_EQ(adjust(nullptr, &r, b.mode), 0);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
    EXPECT_EQ(adjust(nullptr, nullptr, 3), 0);
}

// OK in device colour writes brightness and contrast and nothing else; Cancel writes nothing; a
// read-only sheet's dialog offers nothing to change and answers 0.
TEST_F(ColourModule, OnlyAConfirmedChangeReachesTheRequest) {
    COLORADJUSTREQUEST r = request;
    whenShown("Color Adjustment", [](HWND d) {
        qobject_cast<QSlider*>(orvia::mfc::widgetOf(::GetDlgItem(d, kBrightness)))->setValue(4);
        qobject_cast<QSlider*>(orvia::mfc::widgetOf(::GetDlgItem(d, kContrast)))->setValue(-2);
        press(d, IDOK);
    });
    ASSERT_EQ(adjust(nullptr, &r, kColourAdjustDevice), 1);
    COLORADJUSTREQUEST expected = request;
    setWord(expected.current, kBrightnessAt, 4);
    setWord(expected.current, kContrastAt, -2);
    // Compares byte by byte so that a failure names the offset. The record's fields leave no
    // padding between them, so each byte has a defined value.
    for (std::size_t i = 0; i < sizeof r; ++i) {
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r)[i],
                  reinterpret_cast<const std::uint8_t*>(&expected)[i])
            << "only the two words changed, not byte " << i;
    }

    r = request;
    whenShown("Brightness Adjustment", [](HWND d) {
        // The slider is moved before Cancel, so there is a change that must be dropped.
        qobject_cast<QSlider*>(orvia::mfc::widgetOf(::GetDlgItem(d, kBrightness)))->setValue(9);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(adjust(nullptr, &r, kColourAdjustGray), 0);
    EXPECT_EQ(std::memcmp(&r, &request, sizeof r), 0);

    r = request;
    r.flags = kColourAdjustReadOnly;
    // Written by the answer while adjust is still running, so capturing the local by reference is
    // sound. Its start value of false makes the test fail if the dialog never appears.
    bool disabled = false;
    whenShown("Color Adjustment (ICM)", [&](HWND d) {
        disabled = !::IsWindowEnabled(::GetDlgItem(d, kIntent)) &&
                   !::IsWindowEnabled(::GetDlgItem(d, kDefaults));
        press(d, IDOK);
    });
    // OK was pressed, yet 0 is expected: OnOK ends a read-only dialog as a cancel.
    EXPECT_EQ(adjust(nullptr, &r, kColourAdjustIcm), 0);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(r.icmIntent, request.icmIntent);
}

} // namespace
