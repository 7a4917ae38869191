// Windows time functions over the C library: ticks from the monotonic clock, calendar time
// through gmtime_r/localtime_r, FILETIME as 100-ns units since 1601.
#include "platform/base/timing.h"

#include <ctime>
#include <thread>

namespace {

// Both epochs are 134774 days apart: 134774 * 86400 s * 10000000 units per second gives this
// number.
constexpr std::int64_t kEpochDifference100ns = 116444736000000000LL; // 1601 -> 1970

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
std::uint64_t fileTimeValue(const FILETIME& t) {
    return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME fileTimeOf(std::uint64_t v) {
    return FILETIME{DWORD(v & 0xFFFFFFFF), DWORD(v >> 32)};
}

// tm counts years from 1900 and months from 0, while SYSTEMTIME holds the plain year and months 1
// to 12. Both number weekdays from Sunday as 0, so that field is copied unchanged.
void fromTm(const std::tm& tm, int millis, SYSTEMTIME* out) {
    out->wYear = WORD(tm.tm_year + 1900);
    out->wMonth = WORD(tm.tm_mon + 1);
    out->wDayOfWeek = WORD(tm.tm_wday);
    out->wDay = WORD(tm.tm_mday);
    out->wHour = WORD(tm.tm_hour);
    out->wMinute = WORD(tm.tm_min);
    out->wSecond = WORD(tm.tm_sec);
    out->wMilliseconds = WORD(millis);
}

std::int64_t nowNanos() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Seconds east of UTC at the given Unix time.
long utcOffsetAt(time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return tm.tm_gmtoff;
}

} // namespace

namespace orvia::base {

// The end point is computed for INFINITE too and then lies about 49.7 days ahead, so code using
// at() has to check infinite() first. The steady clock keeps a time-out unaffected when the wall
// clock is set.
Deadline::Deadline(DWORD milliseconds)
    : m_infinite(milliseconds == INFINITE),
      m_at(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) {}

bool Deadline::expired() const {
    return !m_infinite && std::chrono::steady_clock::now() >= m_at;
}

DWORD Deadline::remaining() const {
    if (m_infinite) {
        return INFINITE;
    }
    // The cast drops fractions: with 0.4 ms left this returns 0 while expired() is still false.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_at - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : DWORD(left.count());
}

// One second after the Unix epoch, 1000000000 ns, becomes 10000000 units and so
// 116444736010000000. Anything finer than 100 ns is lost.
FILETIME fileTimeFromUnixNanos(std::int64_t nanos) {
    return fileTimeOf(std::uint64_t(nanos / 100 + kEpochDifference100ns));
}

std::int64_t unixNanosFromFileTime(const FILETIME& time) {
    return (std::int64_t(fileTimeValue(time)) - kEpochDifference100ns) * 100;
}

} // namespace orvia::base

using namespace orvia::base;

ULONGLONG GetTickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ULONGLONG(ts.tv_sec) * 1000 + ULONGLONG(ts.tv_nsec / 1000000);
}

// Keeps the low 32 bits, so the count wraps about every 49.7 days. An unsigned difference stays
// right across one wrap: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms.
DWORD GetTickCount() {
    return DWORD(GetTickCount64());
}

void Sleep(DWORD milliseconds) {
    // INFINITE has to be caught first; taken as a number it would be a sleep that ends after about
    // 49.7 days.
    if (milliseconds == INFINITE) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    *time = fileTimeFromUnixNanos(nowNanos());
}

void GetSystemTime(SYSTEMTIME* time) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, time);
}

void GetLocalTime(SYSTEMTIME* time) {
    // Seconds and milliseconds come from a single clock reading, so they cannot disagree when a
    // second ends between two calls.
    std::int64_t nanos = nowNanos();
    time_t secs = time_t(nanos / 1000000000LL);
    std::tm tm{};
    localtime_r(&secs, &tm);
    fromTm(tm, int((nanos / 1000000) % 1000), time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    std::uint64_t v = fileTimeValue(*fileTime);
    if (v >= 0x8000000000000000ULL) {
        return FALSE;
    }
    std::int64_t since1970 = std::int64_t(v) - kEpochDifference100ns;
    // Rounds down for times before 1970 as well, which keeps the milliseconds in 0 to 999. One
    // unit before the epoch, -1, gives second -1 and millisecond 999, that is 23:59:59.999; plain
    // division would give second 0.
    std::int64_t secs = since1970 >= 0 ? since1970 / 10000000 : (since1970 - 9999999) / 10000000;
    int millis = int((since1970 - secs * 10000000) / 10000);
    time_t t = time_t(secs);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) {
        return FALSE;
    }
    fromTm(tm, millis, systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime) {
    // wDayOfWeek is not looked at. The lower limit of 1601 keeps the resulting FILETIME from
    // falling below zero.
    if (st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999 || st->wYear < 1601) {
        return FALSE;
    }
    std::tm tm{};
    tm.tm_year = st->wYear - 1900;
    tm.tm_mon = st->wMonth - 1;
    tm.tm_mday = st->wDay;
    tm.tm_hour = st->wHour;
    tm.tm_min = st->wMinute;
    tm.tm_sec = st->wSecond;
    // timegm reads the fields as UTC and rewrites tm in normal form, which the next check relies
    // on: 30 February 2023 comes back as 2 March, so the day differs.
    time_t secs = timegm(&tm);
    if (tm.tm_mday != st->wDay) { // 31 April and the like were normalised away
        return FALSE;
    }
    std::int64_t v = std::int64_t(secs) * 10000000 + std::int64_t(st->wMilliseconds) * 10000 +
                     kEpochDifference100ns;
    *fileTime = fileTimeOf(std::uint64_t(v));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    std::int64_t v = std::int64_t(fileTimeValue(*utc));
    // The offset is the one in force at the converted time, not the present one, so a summer date
    // gets summer time even in winter.
    time_t when = time_t((v - kEpochDifference100ns) / 10000000);
    *local = fileTimeOf(std::uint64_t(v + std::int64_t(utcOffsetAt(when)) * 10000000));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    std::int64_t v = std::int64_t(fileTimeValue(*local));
    time_t when = time_t((v - kEpochDifference100ns) / 10000000);
    *utc = fileTimeOf(std::uint64_t(v - std::int64_t(utcOffsetAt(when)) * 10000000));
    return TRUE;
}
