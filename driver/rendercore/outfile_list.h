// The print-to-file slot list (EMFJOB_OUTFILE_LIST) the rendering driver and the player share:
// its values read at once, and the lock under which one job at a time reads and changes it.
#pragma once

#include "driver/include/emfjob.h"

#include "platform/base/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace orvia::rendercore {

// The slot list's keys (upper case) and values, read once.
class OutFileSlots {
public:
    explicit OutFileSlots(const std::string& list) {
        std::vector<char> buf(1 << 16);
        DWORD n = 0;
        while ((n = GetPrivateProfileSection(EMFJOB_OUTFILE_SECTION, buf.data(), DWORD(buf.size()),
                                             list.c_str())) +
                       2 >=
                   buf.size() &&
               buf.size() < (1u << 26)) {
            buf.resize(buf.size() * 4);
        }
        for (std::size_t at = 0; at < n && buf[at];) {
            std::string line(buf.data() + at);
            at += line.size() + 1;
            std::size_t eq = line.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            values_[upper(line.substr(0, eq))] = line.substr(eq + 1);
        }
    }
    std::string get(const std::string& k) const {
        auto it = values_.find(upper(k));
        return it == values_.end() ? std::string() : it->second;
    }

private:
    static std::string upper(std::string s) {
        for (char& c : s) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        return s;
    }
    std::map<std::string, std::string> values_;
};

// The slot list is shared by every job of the user: one job at a time reads and changes it.
// Held only around reading and writing the list, never across a document's start or end (the
// end of a replay moves its file under the same lock).
class OutFileListLock {
public:
    explicit OutFileListLock(const std::string& list) {
        const std::string lock = list + ".lock";
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX);
        }
    }
    ~OutFileListLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    OutFileListLock(const OutFileListLock&) = delete;
    OutFileListLock& operator=(const OutFileListLock&) = delete;

private:
    int fd_{-1};
};

} // namespace orvia::rendercore
