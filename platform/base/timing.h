// Clocks, sleeps and the local time, with Windows' units.
#pragma once

#include "platform/base/types.h"

#include <chrono>

DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);

namespace orvia::base {

// A time-out in Windows milliseconds; INFINITE never expires.
class Deadline {
public:
    explicit Deadline(DWORD milliseconds);
    bool expired() const;
    bool infinite() const { return m_infinite; }
    // Milliseconds left, clamped to 0; INFINITE for an infinite deadline.
    DWORD remaining() const;
    std::chrono::steady_clock::time_point at() const { return m_at; }

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_at;
};

// FILETIME from and to Unix time in nanoseconds.
FILETIME fileTimeFromUnixNanos(std::int64_t nanos);
std::int64_t unixNanosFromFileTime(const FILETIME& time);

} // namespace orvia::base
