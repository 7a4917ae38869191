// Wave sounds: images that Python's wave module writes are read as it reads them and handed to
// the process's sound handler from memory or from a file, waiting or not; broken images play
// nothing (the warning beep unless told not to); without a handler the desktop's player gets
// the image on its standard input.
#include "platform/window/message.h"
#include "platform/window/sound.h"

#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orvia::window::WaveFormat;

namespace {

// Has Python write a real wave file, plays it or damaged copies of it through sndPlaySound, and
// compares the bytes that arrive with those written. Each test makes a Folder first, lets
// pythonWave fill it, and loses the directory with everything in it when the Folder goes out of
// scope. Where a handler is wanted, a Recorder must exist before the first play; it takes over the
// sound and beep handlers and gives them up at the end. The last test puts a shell script in the
// player's place instead.
struct Folder {
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    fs::path path = fs::temp_directory_path() / ("sound_test_" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

// A file that cannot be opened gives an empty vector, not an error, so callers check for emptiness
// or compare the contents.
std::vector<BYTE> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A wave file of Python's wave module: 2 channels of 16 bits at 11025 per second, 300 frames,
// and a line with what the module reads back from it.
std::vector<BYTE> pythonWave(const fs::path& file, std::string* readBack) {
    // A frame is 2 channels of 2 bytes, so 300 frames make 1200 bytes and the printed line reads
    // "2 16 11025 1200".
    const std::string script = "import wave,sys\n"
                               "w=wave.open(sys.argv[1],'wb')\n"
                               "w.setnchannels(2); w.setsampwidth(2); w.setframerate(11025)\n"
                               "w.writeframes(bytes((i*7)%256 for i in range(300*4)))\n"
                               "w.close()\n"
                               "r=wave.open(sys.argv[1],'rb')\n"
                               "print(r.getnchannels(), r.getsampwidth()*8, r.getframerate(), "
                               "r.getnframes()*r.getnchannels()*r.getsampwidth())\n";
    const auto r = orvia::testing::runProgram({"python3", "-c", script, file.string()});
    // A fatal ASSERT cannot be used in a function that returns a value; the callers stop on a
    // missing or short image instead.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    *readBack = r.output;
    return readFile(file);
}

struct Recorder {
    std::vector<std::vector<BYTE>> played;
    std::vector<bool> waited;
    int beeps = 0;
    Recorder() {
        // The lambda keeps a pointer to this Recorder, so the object must stay where it is while
        // the handler is set.
        orvia::window::setSoundHandler([this](std::span<const BYTE> wave, bool wait) {
            // The span only borrows the bytes, so they are copied for comparison after the call.
            played.emplace_back(wave.begin(), wave.end());
            waited.push_back(wait);
            return TRUE;
        });
        orvia::window::setBeepHandler([this](UINT) { ++beeps; });
    }
    // Handlers left in place would point to a destroyed Recorder.
    ~Recorder() {
        orvia::window::setSoundHandler(nullptr);
        orvia::window::setBeepHandler(nullptr);
    }
};

// Writes in the machine's byte order, which matches the little-endian numbers of a wave file on
// little-endian machines. The caller keeps at + 4 within the vector.
void put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}

} // namespace

TEST(Sound, ImagesOfAnotherWriterPlayFromMemoryAndFromAFile) {
    Folder folder;
    std::string readBack;
    const std::vector<BYTE> wave = pythonWave(folder.path / "a.wav", &readBack);
    ASSERT_FALSE(wave.empty());

    WaveFormat format;
    std::size_t size = 0;
    ASSERT_TRUE(orvia::window::readWaveImage(wave.data(), wave.size(), &format, &size));
    std::ostringstream ours;
    // Same fields in the same order as the script prints them, newline included, so the two lines
    // can be compared as text.
    ours << format.channels << " " << format.bitsPerSample << " " << format.samplesPerSecond << " "
         << format.samples.size() << "\n";
    EXPECT_EQ(ours.str(), readBack);
    // Format tag 1 is uncompressed PCM.
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(size, wave.size());

    Recorder r;
    // Memory with something after the image: only the image is played.
    std::vector<BYTE> resource = wave;
    resource.insert(resource.end(), {1, 2, 3, 4});
    // With SND_MEMORY the name argument is a pointer to the image and no length goes with it, so
    // the end must come from the image's own header.
    EXPECT_TRUE(sndPlaySound(reinterpret_cast<LPCSTR>(resource.data()),
                             SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
    EXPECT_TRUE(sndPlaySound((folder.path / "a.wav").c_str(), SND_SYNC));
    ASSERT_EQ(r.played.size(), 2u);
    EXPECT_EQ(r.played[0], wave);
    EXPECT_EQ(r.played[1], wave);
    EXPECT_EQ(r.waited, (std::vector<bool>{false, true}));
    EXPECT_EQ(r.beeps, 0);
}

TEST(Sound, BrokenImagesPlayNothingAndBeepUnlessToldNot) {
    Folder folder;
    std::string readBack;
    const std::vector<BYTE> wave = pythonWave(folder.path / "a.wav", &readBack);
    // The plain header takes 44 bytes: 12 for RIFF, 24 for the format chunk, 8 for the start of
    // the data chunk. The offsets changed below all lie within it.
    ASSERT_GT(wave.size(), 44u);
    const auto changed = [&](auto change) {
        std::vector<BYTE> b = wave;
        change(b);
        return b;
    };
    // Offsets used: 4 is the RIFF length, 8 the form type, 12 the first chunk's name, 22 the
    // channel count, 40 the data length. The count is 2, stored low byte first, so clearing byte
    // 22 makes it 0.
    const struct {
        const char* name;
        std::vector<BYTE> image;
    } cases[] = {
        {"not a wave", changed([](auto& b) { std::memcpy(&b[8], "AVI ", 4); })},
        {"riff length past the end", changed([](auto& b) { b.resize(b.size() - 10); })},
        {"data chunk past the image", changed([](auto& b) { put32(b, 40, 0x7FFFFFF0); })},
        {"no format before the data", changed([](auto& b) { std::memcpy(&b[12], "junk", 4); })},
        {"no channels", changed([](auto& b) { b[22] = 0; })},
        {"a huge image", changed([](auto& b) { put32(b, 4, 0xFFFFFFF0); })},
    };
    Recorder r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is played; opening it again truncates the previous case's image.
        std::ofstream(folder.path / "b.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.image.data()), std::streamsize(c.image.size()));
        r.beeps = 0;
        EXPECT_FALSE(sndPlaySound((folder.path / "b.wav").c_str(), SND_NODEFAULT));
        EXPECT_EQ(r.beeps, 0);
        EXPECT_FALSE(sndPlaySound((folder.path / "b.wav").c_str(), SND_SYNC));
        EXPECT_EQ(r.beeps, 1);
    }
    EXPECT_FALSE(sndPlaySound((folder.path / "missing.wav").c_str(), SND_NODEFAULT));
    // Here the string's own characters are taken as the image, and they do not begin with RIFF.
    EXPECT_FALSE(sndPlaySound("no sound", SND_MEMORY | SND_NODEFAULT));
    EXPECT_TRUE(r.played.empty());
}

TEST(Sound, WithoutAHandlerTheDesktopsPlayerGetsTheImage) {
    Folder folder;
    std::string readBack;
    const std::vector<BYTE> wave = pythonWave(folder.path / "a.wav", &readBack);
    // A player that keeps its arguments and what it was given.
    const fs::path player = folder.path / "aplay";
    // The script stores its arguments in one file and its standard input in another, both named by
    // full path.
    std::ofstream(player) << "#!/bin/sh\necho \"$@\" > " << (folder.path / "args").string()
                          << "\ncat > " << (folder.path / "played").string() << "\n";
    fs::permissions(player, fs::perms::owner_all);
    // Copied into a string because the pointer from getenv may not survive the setenv below.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder comes first so that this aplay wins over an installed one; the other two
    // directories let the script find cat.
    setenv("PATH", (folder.path.string() + ":/usr/bin:/bin").c_str(), 1);
    orvia::window::setSoundHandler(nullptr);
    // SND_ASYNC is not given, and the checks rely on that: the script must have finished before
    // its files are read.
    const BOOL played =
        sndPlaySound(reinterpret_cast<LPCSTR>(wave.data()), SND_MEMORY | SND_NODEFAULT);
    // No player on the path: nothing plays.
    setenv("PATH", (folder.path / "none").c_str(), 1);
    const BOOL withoutPlayer =
        sndPlaySound(reinterpret_cast<LPCSTR>(wave.data()), SND_MEMORY | SND_NODEFAULT);
    // PATH is put back before anything is checked, so later tests see the old value whatever the
    // outcome.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(played);
    EXPECT_EQ(readFile(folder.path / "played"), wave);
    const std::vector<BYTE> args = readFile(folder.path / "args");
    EXPECT_EQ(std::string(args.begin(), args.end()), "-q\n");
    EXPECT_FALSE(withoutPlayer);
}
