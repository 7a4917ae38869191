/*
 * Turns what a send dialog holds into the fields of an outbox job, checks the number and the
 * document's first bytes, and keeps the redial list. The functions share no state: the settings,
 * the store and the job record belong to the caller and are changed in place. FillSendJob and
 * SetJobTimes write different fields of the same job, so a complete job needs both, in either
 * order. Failures come back as false or an empty string, with no message shown. The file
 * WriteDestinationList makes is left to the caller, who gets its path.
 */
#include "fax/app/send_job.h"

#include "platform/base/files.h"
#include "platform/base/system.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace orvia::faxapp {
namespace {

constexpr int kRedialCount = 10;
constexpr int kRedialSetting = 304;

// Text too long for the field is cut by bytes to size - 1, so a 33-byte field holds 32. Zeroing
// the whole field first supplies the terminator and clears what a longer earlier text left. The
// size must be at least 1, since size - 1 would wrap at 0.
void JobCopyField(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
}

// The day may run past its month: 31 December 2026 becomes day 32, which timegm turns into 1
// January 2027. The time of day is taken over from the input, not from tm.
LOGDATETIME AddOneDay(const LOGDATETIME& d) {
    std::tm tm{};
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day + 1;
    tm.tm_hour = 12; // away from a clock change
    timegm(&tm);     // normalises the day
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, d.hour, d.minute, d.second};
}

// A write may take fewer bytes than asked for, so the loop goes on from what is done. A result of
// 0 counts as failure, since it would otherwise loop forever; empty text succeeds without a write.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool IsSendableDocumentHeader(const BYTE* first, std::size_t length) {
    // The last four bytes are read low byte first: 0x0000012A is 298. The exact match also turns
    // away valid TIFF files whose directory lies elsewhere.
    static const BYTE kHeader[8] = {0x49, 0x49, 0x2A, 0x00, 0x2A, 0x01, 0x00, 0x00};
    return first && length >= 8 && std::memcmp(first, kHeader, 8) == 0;
}

FilteredNumber FilterFaxNumber(const std::string& text, int caret) {
    FilteredNumber out;
    for (char c : text) {
        if (c == 'p')
            c = 'P';
        else if (c == 'f')
            c = 'F';
        // strchr also finds the terminator of its string, so a zero character needs its own test
        // to be dropped.
        if (std::strchr("0123456789*#- PF", c) != nullptr && c != '\0')
            out.text += c;
    }
    // The distance from the caret to the end of the text is kept: "12a3" with the caret at 3
    // becomes "123" with 3 + 3 - 4 = 2. Characters removed behind the caret can take the sum below
    // 0, hence the clamp.
    out.caret =
        std::clamp(int(out.text.size()) + caret - int(text.size()), 0, int(out.text.size()));
    return out;
}

bool IsValidDestination(int code, const std::string& number) {
    if (code >= 1 && code <= 255)
        return true;
    // Text such as "#-P" gets through the filter but has no digit, so it is refused; so is an
    // empty number.
    return std::any_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool UpdateRedialHistory(PCFAXSETTINGS& settings, FaxSettingsStore& store,
                         const std::string& number) {
    auto text = [&](int i) {
        // The length is bounded by the 33-byte slot, so a slot without a terminator is not read
        // past its end.
        return std::string(settings.szRedialNo[i], strnlen(settings.szRedialNo[i], 33));
    };
    int at = -1;
    for (int i = 0; i < kRedialCount && at < 0; ++i)
        if (text(i) == number)
            at = i;
    if (at == kRedialCount - 1)
        return true;
    // Closes the gap at one slot and puts the number in slot 9. For a number found in slot 3,
    // slots 4 to 9 move to 3 to 8, so it is not listed twice.
    auto moveDownFrom = [&](int from) {
        for (int i = from; i < kRedialCount - 1; ++i)
            std::memcpy(settings.szRedialNo[i], settings.szRedialNo[i + 1], 33);
        JobCopyField(settings.szRedialNo[kRedialCount - 1], 33, number);
    };
    if (at >= 0) {
        moveDownFrom(at);
    } else {
        // A number not in the list takes the first empty slot and nothing moves; with all ten
        // filled, slot 0 is given up.
        int empty = -1;
        for (int i = 0; i < kRedialCount && empty < 0; ++i)
            if (text(i).empty())
                empty = i;
        if (empty >= 0)
            JobCopyField(settings.szRedialNo[empty], 33, number);
        else
            moveDownFrom(0);
    }
    // &= does not stop at the first failure, so all ten slots are written even when one fails. The
    // settings in memory have changed by then and stay changed.
    bool written = true;
    for (int i = 0; i < kRedialCount; ++i)
        written &=
            store.WriteSetting(kPcfaxKey, kRedialSetting, i, text(i).c_str()) == kSettingWritten;
    return written;
}

void SetJobTimes(UNSENDLOGRECORD& job, int timeMode, int hour, int minute, int second,
                 const LOGDATETIME& now) {
    if (timeMode == 0) {
        job.date = now;
    } else if (timeMode == 1) {
        LOGDATETIME at{now.year, now.month, now.day, hour, minute, second};
        // Both times are seconds since midnight. At 14:00:00 (50400) a send time of 13:59:59
        // (50399) means tomorrow, while 14:00:00 itself still means today.
        const long due = (hour * 60L + minute) * 60 + second;
        const long current = (now.hour * 60L + now.minute) * 60 + now.second;
        if (due < current)
            at = AddOneDay(at);
        job.date = at;
    } else {
        return;
    }
    job.start = job.end = job.date;
}

std::string FillSendJob(UNSENDLOGRECORD& job, const SendJobInput& in) {
    std::string number = in.number;
    if (in.maxNumberLength > 0 && int(number.size()) >= in.maxNumberLength)
        number.resize(std::size_t(in.maxNumberLength));
    JobCopyField(job.name, sizeof job.name, in.name);
    JobCopyField(job.recipientNumber, sizeof job.recipientNumber, number);
    JobCopyField(job.fileName, sizeof job.fileName, in.document);
    JobCopyField(job.subject, sizeof job.subject, in.subject);
    job.pages = in.pages;
    // The job starts untried at its first page, whatever the record held before. Date, start and
    // end are left for SetJobTimes.
    job.retries = 0;
    job.status = 0;
    job.nextSendPage = 1;
    job.timeMode = in.timeMode;
    JobCopyField(job.deviceName, sizeof job.deviceName, in.deviceName);
    return number;
}

std::string WriteDestinationList(const std::vector<GroupMember>& members) {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPath(sizeof temp, temp);
    // GetTempPath gives 0 on failure and the needed size when the buffer is too small. Past this
    // test the text is not empty, which folder.back() relies on.
    if (n == 0 || n >= sizeof temp)
        return {};
    std::string folder = std::string(temp);
    if (folder.back() != '/')
        folder += '/';
    folder += "pcfax";
    // The result is not looked at because the folder may exist already; if it could not be made,
    // GetTempFileName fails next.
    CreateDirectory(folder.c_str(), nullptr);
    char path[MAX_PATH] = {};
    if (GetTempFileName(folder.c_str(), "snd", 0, path) == 0)
        return {};
    // GetTempFileName made the file; it is opened without following a link put in its place.
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    for (const GroupMember& m : members)
        bytes += m.name + "\r\n" + m.number + "\r\n";
    const bool written = WriteAll(fd, bytes);
    // close runs whether or not the writing succeeded, so the descriptor is released either way,
    // and an error reported only at closing counts too. An incomplete list is deleted.
    if (::close(fd) != 0 || !written) {
        ::unlink(path);
        return {};
    }
    return path;
}

} // namespace orvia::faxapp
