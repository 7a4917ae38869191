// sndPlaySound: WAVE images from memory and files reach the sound player whole, damaged ones
// never do, and the default beep sounds only when asked for.
#include "platform/window/message.h"
#include "platform/window/sound.h"

#include "platform/testing/test_support.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using orvia::window::WaveSound;

std::vector<unsigned char> wave(int channels, int bits, std::size_t dataBytes, int format = 1) {
    std::vector<unsigned char> w;
    auto text = [&w](const char* four) { w.insert(w.end(), four, four + 4); };
    auto put = [&w](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    text("RIFF");
    put(std::uint32_t(36 + dataBytes), 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(std::uint32_t(format), 2);
    put(std::uint32_t(channels), 2);
    put(11025, 4);
    put(std::uint32_t(11025 * channels * bits / 8), 4);
    put(std::uint32_t(channels * bits / 8), 2);
    put(std::uint32_t(bits), 2);
    text("data");
    put(std::uint32_t(dataBytes), 4);
    for (std::size_t i = 0; i < dataBytes; ++i)
        w.push_back(static_cast<unsigned char>(i * 7));
    return w;
}

struct Recorded {
    std::vector<WaveSound> played;
    std::vector<std::vector<unsigned char>> samples;
    int beeps{0};
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::window::setSoundPlayer([this](const WaveSound& s, bool) {
            seen.played.push_back(s);
            seen.samples.emplace_back(s.samples.begin(), s.samples.end());
            return true;
        });
        orvia::window::setBeepHandler([this](UINT) { ++seen.beeps; });
    }
    void TearDown() override {
        orvia::window::setSoundPlayer(nullptr);
        orvia::window::setBeepHandler(nullptr);
    }
    Recorded seen;
};

TEST_F(SoundTest, WaveImagesFromMemoryAndFilesReachThePlayerWhole) {
    const auto mono = wave(1, 8, 101); // an odd length
    EXPECT_TRUE(sndPlaySound(reinterpret_cast<LPCSTR>(mono.data()), SND_MEMORY | SND_NODEFAULT));
    ASSERT_EQ(seen.played.size(), 1u);
    EXPECT_EQ(seen.played[0].channels, 1);
    EXPECT_EQ(seen.played[0].bitsPerSample, 8);
    EXPECT_EQ(seen.played[0].samplesPerSecond, 11025);
    EXPECT_EQ(seen.samples[0], std::vector<unsigned char>(mono.end() - 101, mono.end()));

    const auto stereo = wave(2, 16, 400);
    const auto file = orvia::testing::makeTempDirectory("sound") / "chime.wav";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(stereo.data()), std::streamsize(stereo.size()));
    EXPECT_TRUE(sndPlaySound(file.c_str(), SND_NODEFAULT));
    ASSERT_EQ(seen.played.size(), 2u);
    EXPECT_EQ(seen.played[1].channels, 2);
    EXPECT_EQ(seen.samples[1].size(), 400u);
    EXPECT_EQ(seen.beeps, 0);
}

TEST_F(SoundTest, DamagedOrForeignSoundsNeverPlayAndBeepOnlyWhenAskedFor) {
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
    };
    auto cut = wave(1, 8, 100);
    cut[40] = 200; // the data chunk claims more than the image holds
    auto late = wave(1, 8, 100);
    std::copy_n("junk", 4, late.begin() + 12); // no format chunk before the data
    const Case cases[] = {
        {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"compressed", wave(1, 8, 10, 2)},
        {"24 bits", wave(1, 24, 12)},
        {"six channels", wave(6, 16, 12)},
        {"data past the image", cut},
        {"no format", late},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveSound sound;
        EXPECT_FALSE(orvia::window::readWave(c.image, sound));
        EXPECT_FALSE(
            sndPlaySound(reinterpret_cast<LPCSTR>(c.image.data()), SND_MEMORY | SND_NODEFAULT));
    }
    EXPECT_TRUE(seen.played.empty());
    EXPECT_EQ(seen.beeps, 0);
    // A file that is not there gives the default sound unless told not to.
    EXPECT_FALSE(sndPlaySound("/nonexistent/chime.wav", SND_SYNC));
    EXPECT_EQ(seen.beeps, 1);
    // Without a player nothing plays.
    orvia::window::setSoundPlayer(nullptr);
    const auto good = wave(1, 8, 10);
    EXPECT_FALSE(sndPlaySound(reinterpret_cast<LPCSTR>(good.data()), SND_MEMORY | SND_NODEFAULT));
}

} // namespace
