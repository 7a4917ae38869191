// sndPlaySound: a wave sound from a file or from memory (a program's "WAVE" resource). The
// sound goes to the process's sound handler; by default to the desktop's sound player (paplay
// or aplay, fed the wave on its standard input). A sound that cannot be read or played plays
// the default warning sound (MessageBeep) unless SND_NODEFAULT says not to.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <span>

inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;
inline constexpr UINT SND_MEMORY = 0x0004;

// sound: a file name, or with SND_MEMORY the address of a RIFF WAVE image (its size is the
// image's own). TRUE when the sound was handed on (SND_ASYNC) or played (SND_SYNC).
BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
inline BOOL sndPlaySound(LPCSTR sound, UINT flags) {
    return sndPlaySoundA(sound, flags);
}

namespace orvia::window {

// What a checked wave image holds.
struct WaveFormat {
    WORD formatTag = 0; // 1: PCM
    WORD channels = 0;
    DWORD samplesPerSecond = 0;
    WORD bitsPerSample = 0;
    std::span<const BYTE> samples;
};

// Checks a RIFF WAVE image of at most `available` bytes: the "fmt " chunk before a "data"
// chunk, every chunk inside the image. The image's size (the RIFF length and its header) in
// *size. False for anything else.
bool readWaveImage(const BYTE* image, std::size_t available, WaveFormat* format, std::size_t* size);

// Where sounds go in this process (tests record them); null restores the desktop's player.
// The handler gets the whole wave image; wait is true for SND_SYNC.
using SoundHandler = std::function<BOOL(std::span<const BYTE> wave, bool wait)>;
void setSoundHandler(SoundHandler handler);

} // namespace orvia::window
