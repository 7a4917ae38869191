// sndPlaySound: a WAVE sound, from memory or a file, handed to the desktop's sound player. The
// toolkit layer or a test installs the player (setSoundPlayer); without one nothing plays.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <span>

inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;
inline constexpr UINT SND_MEMORY = 0x0004;

namespace orvia::window {

// The parts of a PCM WAVE image the player needs.
struct WaveSound {
    int channels{0};
    int samplesPerSecond{0};
    int bitsPerSample{0};
    std::span<const unsigned char> samples;
};
// Reads a RIFF WAVE image of `size` bytes: PCM with 1 or 2 channels of 8 or 16 bits. False for
// anything else or a chunk that runs past the image.
bool readWave(std::span<const unsigned char> image, WaveSound& sound);
// The player: plays `sound` (whose bytes live only during the call unless `async`); true when
// it played or will play.
void setSoundPlayer(std::function<bool(const WaveSound& sound, bool async)> player);

} // namespace orvia::window

// SND_MEMORY: `sound` is a WAVE image in memory (its RIFF header gives its length); else the
// path of a WAVE file. Without SND_NODEFAULT a sound that cannot be played gives the default
// beep. TRUE when the player took the sound.
BOOL sndPlaySound(LPCSTR sound, UINT flags);
