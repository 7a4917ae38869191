// sndPlaySound on the installed sound player.
#include "platform/window/sound.h"

#include "platform/window/message.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

// No sound of ours is longer: a larger RIFF length is a damaged image.
constexpr std::size_t kLargestSound = 64u << 20;

std::mutex g_playerLock;
std::function<bool(const orvia::window::WaveSound&, bool)>& player() {
    static auto* p = new std::function<bool(const orvia::window::WaveSound&, bool)>;
    return *p;
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

BOOL play(std::span<const unsigned char> image, bool async) {
    orvia::window::WaveSound sound;
    if (!orvia::window::readWave(image, sound))
        return FALSE;
    std::function<bool(const orvia::window::WaveSound&, bool)> playSound;
    {
        std::lock_guard g(g_playerLock);
        playSound = player();
    }
    return playSound && playSound(sound, async) ? TRUE : FALSE;
}

} // namespace

bool orvia::window::readWave(std::span<const unsigned char> image, WaveSound& sound) {
    if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 ||
        std::memcmp(image.data() + 8, "WAVE", 4) != 0)
        return false;
    const std::size_t riffEnd = std::min<std::size_t>(image.size(), 8 + le32(image.data() + 4));
    bool format = false;
    for (std::size_t at = 12; at + 8 <= riffEnd;) {
        const unsigned char* chunk = image.data() + at;
        const std::size_t length = le32(chunk + 4);
        if (length > riffEnd - at - 8)
            return false;
        const unsigned char* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || le16(body) != 1)
                return false; // only PCM
            sound.channels = le16(body + 2);
            sound.samplesPerSecond = int(le32(body + 4));
            sound.bitsPerSample = le16(body + 14);
            format = (sound.channels == 1 || sound.channels == 2) &&
                     (sound.bitsPerSample == 8 || sound.bitsPerSample == 16) &&
                     sound.samplesPerSecond > 0;
            if (!format)
                return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format)
                return false;
            sound.samples = image.subspan(at + 8, length);
            return true;
        }
        at += 8 + length + (length & 1);
    }
    return false;
}

void orvia::window::setSoundPlayer(std::function<bool(const WaveSound&, bool)> playSound) {
    std::lock_guard g(g_playerLock);
    player() = std::move(playSound);
}

BOOL sndPlaySound(LPCSTR sound, UINT flags) {
    BOOL played = FALSE;
    if (sound && (flags & SND_MEMORY)) {
        const auto* image = reinterpret_cast<const unsigned char*>(sound);
        if (std::memcmp(image, "RIFF", 4) == 0) {
            const std::size_t size = std::size_t(le32(image + 4)) + 8;
            if (size <= kLargestSound)
                played = play({image, size}, flags & SND_ASYNC);
        }
    } else if (sound) {
        std::ifstream in(sound, std::ios::binary);
        std::vector<unsigned char> image;
        if (in) {
            in.seekg(0, std::ios::end);
            const auto size = std::streamoff(in.tellg());
            if (size > 0 && std::size_t(size) <= kLargestSound) {
                image.resize(std::size_t(size));
                in.seekg(0);
                in.read(reinterpret_cast<char*>(image.data()), size);
                if (in)
                    played = play(image, false); // the bytes go with this call
            }
        }
    }
    if (!played && !(flags & SND_NODEFAULT))
        MessageBeep(0);
    return played;
}
