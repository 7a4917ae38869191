// Cabinets on libmspack: the one place this layer meets the decompressor. Names are checked
// before anything is written; each file is written to a fresh temporary name and renamed.
#include "platform/setup/cabinet.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::setupapi {

namespace fs = std::filesystem;

namespace {

// Lists and extracts cabinets through a Decompressor, which holds the libmspack object and the
// open cabinet for the length of one call. extractAll turns the stored names into relative paths
// with safeEntryPath, then for each entry has folderWithin make and check the parent folders and
// writeEntry put the file in place. extractEntry shares writeEntry but takes its target from the
// caller, so that path is not checked here.
inline constexpr LONG ERROR_BAD_PATHNAME_CAB = 161;
inline constexpr WORD kReadOnly = 0x01;

// The mscabd_file pointers reached through cab belong to the open cabinet, so they may be used
// only while this object lives.
struct Decompressor {
    mscab_decompressor* cabd{mspack_create_cab_decompressor(nullptr)};
    mscabd_cabinet* cab{nullptr};
    ~Decompressor() {
        if (cabd) {
            // The cabinet is closed through cabd, so this has to come before cabd is destroyed.
            if (cab) {
                cabd->close(cabd, cab);
            }
            mspack_destroy_cab_decompressor(cabd);
        }
    }
    bool open(const fs::path& path) {
        if (!cabd) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        cab = cabd->open(cabd, path.c_str());
        if (!cab) {
            int e = cabd->last_error(cabd);
            // Failures other than opening the file, such as a missing cabinet signature, are
            // reported as invalid data.
            SetLastError(e == MSPACK_ERR_OPEN ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
            return false;
        }
        return true;
    }
};

// Year since 1980 from bit 9, month from bit 5, day below: 15 March 2024 is 44, 3 and 15, which
// gives 0x586F.
WORD dosDateOf(const mscabd_file* f) {
    return WORD(((f->date_y - 1980) << 9) | (f->date_m << 5) | f->date_d);
}
// Seconds are kept in steps of two, so an odd one is rounded down: 13:45:31 gives 13, 45 and 15,
// or 0x6DAF.
WORD dosTimeOf(const mscabd_file* f) {
    return WORD((f->time_h << 11) | (f->time_m << 5) | (f->time_s / 2));
}

// The entry's stored time as local time.
void setTimes(const fs::path& file, const mscabd_file* f) {
    std::tm t{};
    t.tm_year = f->date_y - 1900;
    t.tm_mon = f->date_m - 1;
    t.tm_mday = f->date_d;
    t.tm_hour = f->time_h;
    t.tm_min = f->time_m;
    t.tm_sec = f->time_s;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    t.tm_isdst = -1;
    std::time_t when = std::mktime(&t);
    if (when == std::time_t(-1)) {
        return;
    }
    timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

bool writeEntry(Decompressor& d, mscabd_file* f, const fs::path& target) {
    // The temporary file lies in the target's folder, which must exist, so that the rename stays
    // within one file system.
    std::string pattern = (target.parent_path() / ".cab-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        SetLastError(base::errorFromErrno(errno));
        return false;
    }
    // Only the reserved name is needed, because libmspack opens the path itself.
    close(fd);
    if (d.cabd->extract(d.cabd, f, pattern.c_str()) != MSPACK_ERR_OK) {
        unlink(pattern.c_str());
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    setTimes(pattern, f);
    // mkstemp creates the file for its owner alone, so the mode is set here, before the rename
    // makes the file visible under its name.
    chmod(pattern.c_str(), (f->attribs & kReadOnly) ? 0444 : 0644);
    if (std::rename(pattern.c_str(), target.c_str()) != 0) {
        // errno is read before unlink, which may change it.
        SetLastError(base::errorFromErrno(errno));
        unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace

bool isCabinet(const fs::path& path) {
    Decompressor d;
    return d.open(path);
}

std::optional<std::vector<CabinetEntry>> listCabinet(const fs::path& path) {
    Decompressor d;
    if (!d.open(path)) {
        return std::nullopt;
    }
    std::vector<CabinetEntry> entries;
    for (mscabd_file* f = d.cab->files; f; f = f->next) {
        // The mask keeps the read-only, hidden, system and archive bits and drops the cabinet
        // format's own flags above them.
        entries.push_back({f->filename ? f->filename : "", DWORD(f->length), dosDateOf(f),
                           dosTimeOf(f), WORD(f->attribs & 0x27)});
    }
    return entries;
}

std::optional<fs::path> safeEntryPath(const std::string& name) {
    if (name.empty() || name.front() == '\\' || name.front() == '/' ||
        (name.size() >= 2 && name[1] == ':')) {
        return std::nullopt;
    }
    fs::path out;
    std::size_t start = 0;
    // The test includes the end so that a trailing separator gives an empty last part: for "dir\"
    // start becomes 4, the size, and the name is refused.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return std::nullopt;
        }
        // As a signed char, a byte above 0x7F would be negative and be taken for a control
        // character.
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7F) {
                return std::nullopt;
            }
        }
        out /= part;
        start = end + 1;
    }
    return out;
}

bool extractEntry(const fs::path& cabinet, const std::string& name, const fs::path& target) {
    Decompressor d;
    if (!d.open(cabinet)) {
        return false;
    }
    for (mscabd_file* f = d.cab->files; f; f = f->next) {
        // When a name is stored twice, the first entry wins.
        if (f->filename && name == f->filename) {
            return writeEntry(d, f, target);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

namespace {

bool within(const fs::path& root, const fs::path& path) {
    // Whole components are compared, so /a/bc is not within /a/b. Nothing is resolved here, so
    // both paths have to be canonical.
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// The folder `rel` below `root` (canonical), made one step at a time: each step that exists is
// checked before anything is made in it, so a link on the way that leads out of the root makes
// nothing outside it; a link that stays inside is followed.
std::optional<fs::path> folderWithin(const fs::path& root, const fs::path& rel) {
    fs::path at = root;
    for (const fs::path& part : rel) {
        at /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (status.type() == fs::file_type::not_found) {
            // No error with a false result means the folder appeared in the meantime, which is
            // accepted.
            if (!fs::create_directory(at, ec) && ec) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
            continue;
        }
        if (status.type() == fs::file_type::symlink) {
            // The walk goes on from the link's real place, which keeps the path canonical for
            // later checks. A dangling link fails here and is refused.
            at = fs::canonical(at, ec);
            if (ec || !within(root, at)) {
                SetLastError(ERROR_BAD_PATHNAME_CAB);
                return std::nullopt;
            }
        }
        if (!fs::is_directory(at, ec)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
    }
    return at;
}

} // namespace

bool extractAll(const fs::path& cabinet, const fs::path& folder, std::vector<fs::path>* extracted) {
    Decompressor d;
    if (!d.open(cabinet)) {
        return false;
    }
    // Every name is checked before the first file is written.
    std::vector<std::pair<mscabd_file*, fs::path>> plan;
    for (mscabd_file* f = d.cab->files; f; f = f->next) {
        auto rel = safeEntryPath(f->filename ? f->filename : "");
        if (!rel) {
            SetLastError(ERROR_BAD_PATHNAME_CAB);
            return false;
        }
        plan.emplace_back(f, *rel);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This also fails when the folder could not be made, so its error covers the line above;
    // within needs the canonical form.
    fs::path root = fs::canonical(folder, ec);
    if (ec) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    for (auto& [f, rel] : plan) {
        const auto parent = folderWithin(root, rel.parent_path());
        if (!parent) {
            return false;
        }
        if (!writeEntry(d, f, *parent / rel.filename())) {
            return false;
        }
        if (extracted) {
            extracted->push_back(*parent / rel.filename());
        }
    }
    return true;
}

} // namespace orvia::setupapi
