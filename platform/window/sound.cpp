/*
 * Plays a wave sound by handing its bytes to a handler or to an external player. sndPlaySoundA
 * gets the image from a file or from memory, and readWaveImage must accept it before it goes
 * further. Without a handler, playOnDesktop looks for a player on the search path and playThrough
 * pipes the image into it. The handler is the only state shared between threads, and g_soundLock
 * guards it.
 */
#include "platform/window/sound.h"

#include "platform/window/message.h"

#include "platform/base/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A warning sound is short; an image claiming more is not taken.
constexpr std::size_t kMostWaveBytes = 16 * 1024 * 1024;

// Built byte by byte, so neither the host's byte order nor the alignment matters: 24 08 00 00 in
// hexadecimal gives 0x0824, or 2084.
std::uint32_t le32(const BYTE* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
WORD le16(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}

std::mutex g_soundLock;
// Allocated once and never destroyed, so a thread still running at exit finds it intact.
orvia::window::SoundHandler& soundHandler() {
    static auto* h = new orvia::window::SoundHandler;
    return *h;
}

// The desktop's player, found on the search path, or empty.
std::string desktopPlayer(const char** arguments) {
    const char* path = std::getenv("PATH");
    for (const char* player : {"paplay", "aplay"}) {
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        // Walks the folders between colons. In "/usr/bin:/bin", at goes 0, 9, 14 and stops past
        // the length of 13. An empty entry has end equal to at and is skipped. All folders are
        // searched for paplay before aplay is considered.
        for (std::size_t at = 0; at <= folders.size();) {
            const std::size_t end = std::min(folders.find(':', at), folders.size());
            const std::string candidate = folders.substr(at, end - at) + "/" + player;
            if (end > at && ::access(candidate.c_str(), X_OK) == 0) {
                *arguments = std::strcmp(player, "aplay") == 0 ? "-q" : nullptr;
                return candidate;
            }
            at = end + 1;
        }
    }
    return {};
}

// Feeds the wave to the player and waits for it; false when it could not start or failed.
bool playThrough(const std::string& player, const char* argument, const std::vector<BYTE>& wave) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the player. If it inherited the write
    // end, it would never see the end of its input. The copy made on standard input does not carry
    // the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(player.c_str())};
    if (argument != nullptr) {
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    if (spawned != 0) {
        ::close(pipeFds[1]);
        return false;
    }
    const BYTE* p = wave.data();
    std::size_t left = wave.size();
    while (left > 0) {
        // A pipe may take only part of the data, so the loop advances by what was written and
        // retries after a signal.
        const ssize_t n = ::write(pipeFds[1], p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // the player went away
        }
        p += n;
        left -= std::size_t(n);
    }
    ::close(pipeFds[1]);
    // The write end is closed by now; the player sees the end of the sound only then, and waiting
    // earlier could block for good.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Success needs every byte taken and an exit status of 0.
    return left == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BOOL playOnDesktop(std::span<const BYTE> image, bool wait) {
    const char* argument = nullptr;
    const std::string player = desktopPlayer(&argument);
    if (player.empty()) {
        return FALSE;
    }
    // Copied because the caller may free its image as soon as an asynchronous call returns.
    std::vector<BYTE> wave(image.begin(), image.end());
    if (wait) {
        return playThrough(player, argument, wave) ? TRUE : FALSE;
    }
    std::thread([player, argument, wave = std::move(wave)] {
        playThrough(player, argument, wave);
    }).detach();
    // Without waiting, TRUE means only that a player was found and the sound handed on.
    return TRUE;
}

} // namespace

// Writes the outputs only on success. The samples point into the image, so they last no longer
// than it does.
bool orvia::window::readWaveImage(const BYTE* image, std::size_t available, WaveFormat* format,
                                  std::size_t* size) {
    if (image == nullptr || available < 12 || std::memcmp(image, "RIFF", 4) != 0 ||
        std::memcmp(image + 8, "WAVE", 4) != 0) {
        return false;
    }
    // The RIFF length does not count the first 8 bytes: a stored 1036 means an image of 1044.
    const std::size_t total = std::size_t(le32(image + 4)) + 8;
    if (total > available || total > kMostWaveBytes) {
        return false;
    }
    WaveFormat f;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= total;) {
        const BYTE* chunk = image + at;
        const std::size_t length = le32(chunk + 4);
        // The loop condition ensures at + 8 is within total, so the subtraction cannot wrap, and a
        // huge length cannot overflow a sum.
        if (length > total - at - 8) {
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
            f.formatTag = le16(chunk + 8);
            f.channels = le16(chunk + 10);
            f.samplesPerSecond = le32(chunk + 12);
            f.bitsPerSample = le16(chunk + 22);
            haveFormat = f.channels > 0 && f.channels <= 8 && f.samplesPerSecond > 0 &&
                         f.samplesPerSecond <= 384000 && f.bitsPerSample > 0 &&
                         f.bitsPerSample <= 32;
            if (!haveFormat) {
                return false;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk is accepted only after a valid format, since the samples cannot be
            // interpreted without one.
            if (!haveFormat) {
                return false;
            }
            f.samples = std::span<const BYTE>(chunk + 8, length);
            if (format != nullptr) {
                *format = f;
            }
            if (size != nullptr) {
                *size = total;
            }
            return true;
        }
        // A chunk of length 5 moves at by 14: 8 for its header, 5 of data and 1 of padding.
        at += 8 + length + (length & 1); // chunks keep an even length
    }
    return false;
}

void orvia::window::setSoundHandler(SoundHandler handler) {
    std::lock_guard g(g_soundLock);
    soundHandler() = std::move(handler);
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
    std::vector<BYTE> file;
    const BYTE* image = nullptr;
    std::size_t available = 0;
    if (sound != nullptr && (flags & SND_MEMORY) != 0) {
        // The image's own RIFF length says how far it reaches; its header is read first.
        image = reinterpret_cast<const BYTE*>(sound);
        available = std::memcmp(image, "RIFF", 4) == 0 ? std::size_t(le32(image + 4)) + 8 : 0;
    } else if (sound != nullptr) {
        std::ifstream in(orvia::base::toNativePath(sound), std::ios::binary);
        if (in) {
            file.assign(std::istreambuf_iterator<char>(in), {});
            image = file.data();
            available = std::min(file.size(), kMostWaveBytes + 1);
        }
    }
    std::size_t size = 0;
    BOOL played = FALSE;
    // A null sound or an unreadable file leaves image null, which is refused here.
    if (orvia::window::readWaveImage(image, available, nullptr, &size)) {
        orvia::window::SoundHandler h;
        {
            std::lock_guard g(g_soundLock);
            // Copied under the lock and called outside it, so a handler may itself call
            // setSoundHandler without deadlock.
            h = soundHandler();
        }
        const std::span<const BYTE> wave(image, size);
        const bool wait = (flags & SND_ASYNC) == 0;
        played = h ? h(wave, wait) : playOnDesktop(wave, wait);
    }
    // Reached by a bad image and by a failed player alike; the result stays FALSE even though the
    // beep sounds.
    if (!played && (flags & SND_NODEFAULT) == 0) {
        MessageBeep(0);
    }
    return played;
}
