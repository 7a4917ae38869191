/*
 * Keeps one store file of named printing profiles and edits it by rewriting it whole. Reading runs
 * through readFile, which picks a parser by the version field and yields one settings revision
 * plus the profiles. Saving, deleting, converting and revising change that result in memory and
 * hand it to writeFile, which emits version 9. m_list caches only the entries, so settings come
 * from disk each time, and m_dirty makes GetProfileList reload after a write. A parser can return
 * true with m_error set when only the front of the file was readable.
 */
#include "driver/ui/panel/core/profile_store.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/profile_revise.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::panel {

namespace {

// Chunk sizes count their own 8-byte tag and size: kHeadChunk is 8 + 64 bytes of body, kInfoHead
// is 8 + the 208-byte PROFILEINFO. kOldHeader is the whole version 3 header, which ends with the
// revision at offset 48.
constexpr std::uint32_t kCurrentVersion = 9, kOldVersion = 3, kHeadChunk = 72, kInfoHead = 216,
                        kOldHeader = 52;
// A store holds a few hundred profiles at most; anything far larger is not one of ours.
constexpr std::uintmax_t kMaxStoreSize = 64u << 20;

std::uint32_t u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::string specText(const SpecBinding* b, int item) {
    std::vector<std::uint8_t> t;
    if (querySpec(b, item, 0, 1, t) != 0 || t.empty())
        return {};
    return std::string(reinterpret_cast<const char*>(t.data()),
                       strnlen(reinterpret_cast<const char*>(t.data()), t.size()));
}

bool sameName(const char* a, const char* b, std::size_t n) {
    return strncasecmp(a, b, n) == 0;
}

// A stored settings block this driver can use: its own private size and signature, exactly.
bool acceptSettings(const std::uint8_t* block, std::size_t size, DRVDEVMODEA& out) {
    if (size < sizeof(DEVMODEA))
        return false;
    DEVMODEA head;
    std::memcpy(&head, block, sizeof head);
    // The order of the tests matters: dmSize is compared with size before the subtraction, which
    // would otherwise wrap, and the signature is read only once the private part is known to fit.
    if (head.dmDriverExtra != DRVPRIVATE_SIZE || head.dmSize > size ||
        size - head.dmSize < DRVPRIVATE_SIZE || u32(block + head.dmSize) != DRVPRIVATE_SIGNATURE)
        return false;
    // The stored public part may be shorter or longer than DEVMODEA: missing fields stay zero,
    // extra bytes are dropped, and the private part is taken from behind the stored dmSize.
    out = {};
    std::memcpy(&out.dm, block, std::min<std::size_t>(head.dmSize, sizeof(DEVMODEA)));
    out.dm.dmSize = sizeof(DEVMODEA);
    out.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    std::memcpy(&out.priv, block + head.dmSize, DRVPRIVATE_SIZE);
    return true;
}

void fixedText(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

} // namespace

// A name with a slash, backslash or colon is refused along with an empty one, so the model data
// can give a plain file name but not a path.
std::string GetProfileStoreName(const SpecBinding* binding) {
    std::string name;
    if (!GetSpecFileName4(binding, name) || name.empty() ||
        name.find_first_of("/\\:") != std::string::npos)
        return "drvprof.DAT";
    return name;
}

CProfileStore::CProfileStore(const SpecBinding* binding, std::string path)
    : m_binding(binding), m_path(std::move(path)) {}

// `first` must equal one of the model's aliases or its MDITEM_WORKFOLDER2 text, and `second` its
// MDITEM_WORKFOLDER3 text, with case respected. Without a MDITEM_WORKFOLDER3 text nothing matches.
// Both model texts are cut to 15 characters because writeFile stores no more than that in each
// 16-byte field.
bool CProfileStore::modelNamesMatch(const char* first, const char* second) const {
    const std::string a(first, strnlen(first, 16)), b(second, strnlen(second, 16));
    bool matched = false;
    std::vector<std::uint8_t> aliases;
    DWORD n = 0;
    // Alias records are 24 bytes long with a name of up to 16 at offset 8. The second bound
    // protects the read when n announces more records than the bytes returned.
    if (querySpec(m_binding, 51, 0, 3, aliases, &n) == 0)
        for (std::size_t i = 0; i < n && (i + 1) * 24 <= aliases.size(); ++i) {
            const char* alias = reinterpret_cast<const char*>(&aliases[i * 24 + 8]);
            if (a == std::string(alias, strnlen(alias, 16)))
                matched = true;
        }
    if (!matched) {
        const std::string model = specText(m_binding, MDITEM_WORKFOLDER2);
        matched = !model.empty() && model.substr(0, 15) == a;
    }
    const std::string third = specText(m_binding, MDITEM_WORKFOLDER3);
    return matched && !third.empty() && third.substr(0, 15) == b;
}

bool CProfileStore::parseCurrent(const std::vector<std::uint8_t>& f, Contents& out) {
    std::size_t at = 16;
    if (f.size() < at + 8 || std::memcmp(&f[at], "hea-", 4) != 0 || u32(&f[at + 4]) < kHeadChunk ||
        u32(&f[at + 4]) > f.size() - at) {
        m_error = kProfileDamaged;
        return false;
    }
    const std::uint8_t* body = &f[at + 8];
    if (u32(body) != 16) {
        m_error = kProfileBadHeader;
        return false;
    }
    if (u32(body + 4) != kCurrentVersion) {
        m_error = kProfileBadVersion;
        return false;
    }
    if (!modelNamesMatch(reinterpret_cast<const char*>(body + 16),
                         reinterpret_cast<const char*>(body + 32))) {
        m_error = kProfileOtherModel;
        return false;
    }
    // The count only limits the loop. If it announces more than the file holds, the next chunk
    // test fails and the profiles read before it are kept.
    const std::uint32_t announced = u32(body + 8);
    out.revision = u32(body + 48);
    at += u32(&f[at + 4]);
    for (std::uint32_t i = 0; i < announced; ++i) {
        // Every size is checked against what the file holds before it is used.
        if (f.size() - at < 8 || std::memcmp(&f[at], "inf-", 4) != 0 ||
            u32(&f[at + 4]) < kInfoHead + 1 || u32(&f[at + 4]) > f.size() - at) {
            m_error = kProfileDamaged;
            break;
        }
        const std::uint32_t size = u32(&f[at + 4]);
        PROFILEINFO info;
        std::memcpy(&info, &f[at + 8], sizeof info);
        Profile p;
        // For a chunk from writeFile, size is 1432 and recordSize 208, which leaves 1432 - 8 - 208
        // = 1216 bytes of settings. A chunk whose settings are not accepted is skipped without an
        // error.
        if (info.recordSize >= sizeof info && info.recordSize < size - 8 &&
            acceptSettings(&f[at + 8 + info.recordSize], size - 8 - info.recordSize, p.settings)) {
            std::memcpy(p.entry.name, info.name, sizeof info.name);
            std::memcpy(p.entry.comment, info.comment, sizeof info.comment);
            p.entry.name[63] = p.entry.comment[127] = 0;
            p.entry.options = info.options;
            p.entry.settingsSize = kProfileSettingsSize;
            out.profiles.push_back(p);
        }
        at += size;
    }
    return true;
}

bool CProfileStore::parseOld(const std::vector<std::uint8_t>& f, Contents& out) {
    if (f.size() < kOldHeader) {
        m_error = kProfileDamaged;
        return false;
    }
    if (std::memcmp(f.data(), "WKTP", 4) != 0) {
        m_error = kProfileNoSignature;
        return false;
    }
    if (u32(&f[4]) != kOldHeader) {
        m_error = kProfileBadHeader;
        return false;
    }
    if (u32(&f[8]) != kOldVersion) {
        m_error = kProfileBadVersion;
        return false;
    }
    if (!modelNamesMatch(reinterpret_cast<const char*>(&f[16]),
                         reinterpret_cast<const char*>(&f[32]))) {
        m_error = kProfileOtherModel;
        return false;
    }
    const std::uint32_t announced = u32(&f[12]);
    out.revision = u32(&f[48]);
    // The record size is not stored: a 200-byte record's settings size at +196 leads to an
    // ANSI devmode whose dmDriverExtra is the driver's.
    std::size_t record = 208;
    // Only the first record is probed, and the answer holds for the whole file. Its size field
    // would be at 52 + 196 = 248, the devmode at 252 and dmDriverExtra at 290; at least 40 bytes
    // of settings are needed for that two-byte field to lie within them.
    if (f.size() >= kOldHeader + 200) {
        const std::uint32_t settings = u32(&f[kOldHeader + 196]);
        const std::size_t devmode = kOldHeader + 200;
        if (settings != 0 && settings <= f.size() - devmode && settings >= 40) {
            std::uint16_t extra;
            std::memcpy(&extra, &f[devmode + 38], 2);
            if (extra == DRVPRIVATE_SIZE)
                record = 200;
        }
    }
    std::size_t at = kOldHeader;
    for (std::uint32_t i = 0; i < announced; ++i) {
        if (f.size() - at < record) {
            m_error = kProfileDamaged;
            break;
        }
        const std::uint8_t* r = &f[at];
        const std::uint32_t settings = u32(r + (record == 200 ? 196 : 200));
        at += record;
        // A record without settings takes no bytes after itself, so the next record starts right
        // at `at`.
        if (settings == 0)
            continue;
        if (settings > f.size() - at) {
            m_error = kProfileDamaged;
            break;
        }
        Profile p;
        if (acceptSettings(&f[at], settings, p.settings)) {
            std::memcpy(p.entry.name, r, 64);
            std::memcpy(p.entry.comment, r + 64, 128);
            p.entry.name[63] = p.entry.comment[127] = 0;
            p.entry.options = u32(r + 192);
            p.entry.settingsSize = settings;
            out.profiles.push_back(p);
        }
        at += settings;
    }
    return true;
}

bool CProfileStore::readFile(Contents& out) {
    m_error = m_systemError = 0;
    out = {};
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_path, ec);
    std::ifstream in(m_path, std::ios::binary);
    if (ec || !in) {
        m_error = kProfileCannotOpen;
        m_systemError = ec ? DWORD(ec.value()) : DWORD(errno);
        return false;
    }
    // The least size of 16 covers the version field at offset 8, which is read below before either
    // parser checks lengths.
    if (size > kMaxStoreSize || size < 16) {
        m_error = kProfileDamaged;
        return false;
    }
    std::vector<std::uint8_t> file(size);
    if (!in.read(reinterpret_cast<char*>(file.data()), std::streamsize(size))) {
        m_error = kProfileDamaged;
        return false;
    }
    // Both formats hold the tag at 0 and the version at 8. A file with another tag goes to
    // parseOld, which tests the signature.
    const bool current = std::memcmp(file.data(), "WKTP", 4) == 0 && u32(&file[8]) >= 9;
    return current ? parseCurrent(file, out) : parseOld(file, out);
}

bool CProfileStore::Reload() {
    Contents c;
    m_list.clear();
    m_error = m_systemError = 0;
    // Converting must come before m_dirty is cleared, as writeFile sets it again. Its result is
    // ignored because readFile can list a version 3 store too.
    ConvertOldFormat();
    readFile(c);
    for (const auto& p : c.profiles)
        m_list.push_back(p.entry);
    m_dirty = false;
    return !m_list.empty();
}

// `*list` points into m_list and is good only until the next Reload, as is the result of
// FindProfile. With a clean cache the answer is true even for an empty list.
bool CProfileStore::GetProfileList(const PROFILEENTRY** list, std::uint32_t* count) {
    bool ok = true;
    if (m_dirty)
        ok = Reload();
    if (list)
        *list = m_list.empty() ? nullptr : m_list.data();
    if (count)
        *count = std::uint32_t(m_list.size());
    return ok;
}

const PROFILEENTRY* CProfileStore::FindProfile(const std::string& name) {
    if (m_list.empty())
        Reload();
    for (const auto& e : m_list)
        if (sameName(e.name, name.c_str(), sizeof e.name))
            return &e;
    return nullptr;
}

// `entry` is input and output: its name selects the profile, ignoring case, and only its comment
// and options are overwritten. Nothing is written to the outputs unless a match is found.
bool CProfileStore::LoadSettings(DRVDEVMODEA* settings, PROFILEENTRY* entry,
                                 std::uint32_t* revision) {
    if (!settings || !entry)
        return false;
    Contents c;
    if (!readFile(c))
        return false;
    for (const auto& p : c.profiles) {
        if (!sameName(p.entry.name, entry->name, sizeof entry->name))
            continue;
        *settings = p.settings;
        std::memcpy(entry->comment, p.entry.comment, sizeof entry->comment);
        entry->options = p.entry.options;
        if (revision)
            *revision = c.revision;
        return true;
    }
    return false;
}

bool CProfileStore::writeFile(const Contents& c) {
    std::vector<std::uint8_t> out;
    putTag(out, "WKTP");
    put32(out, 0);
    put32(out, kCurrentVersion);
    put32(out, 0);
    putTag(out, "hea-");
    put32(out, kHeadChunk);
    put32(out, 16);
    put32(out, kCurrentVersion);
    put32(out, std::uint32_t(c.profiles.size()));
    put32(out, 0);
    char names[32] = {};
    // The zeroed array and the limit of 15 keep a terminator in each 16-byte half.
    std::strncpy(names, specText(m_binding, MDITEM_WORKFOLDER2).c_str(), 15);
    std::strncpy(names + 16, specText(m_binding, MDITEM_WORKFOLDER3).c_str(), 15);
    out.insert(out.end(), names, names + 32);
    put32(out, c.revision);
    // Fills the chunk up to kHeadChunk: 8 + 16 + 32 + 4 + 12 = 72.
    out.insert(out.end(), 12, 0);
    for (const auto& p : c.profiles) {
        putTag(out, "inf-");
        put32(out, kInfoHead + kProfileSettingsSize);
        PROFILEINFO info{};
        info.recordSize = sizeof info;
        info.options = p.entry.options & kProfileKeepsPaper;
        std::memcpy(info.name, p.entry.name, sizeof info.name);
        std::memcpy(info.comment, p.entry.comment, sizeof info.comment);
        info.name[63] = info.comment[127] = 0;
        const auto* i = reinterpret_cast<const std::uint8_t*>(&info);
        out.insert(out.end(), i, i + sizeof info);
        const auto* s = reinterpret_cast<const std::uint8_t*>(&p.settings);
        out.insert(out.end(), s, s + sizeof p.settings);
    }
    putTag(out, "eof-");
    put32(out, 8);

    // Written beside the store and renamed over it once complete: a failed write leaves the
    // store as it was.
    namespace fs = std::filesystem;
    const fs::path target(m_path);
    // In the store's own folder, so the rename stays within one file system; the process id keeps
    // two processes from sharing a temporary name.
    const std::string temp =
        (target.parent_path() / ("Qzl" + std::to_string(::getpid()) + ".tmp")).string();
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        m_error = kProfileCannotCreateTemp;
        m_systemError = DWORD(errno);
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The data is forced to disk before the rename, so the store's name does not come to refer to
    // contents not yet written. fclose runs even after a failure.
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        m_error = kProfileCannotWrite;
        m_systemError = DWORD(errno);
        std::remove(temp.c_str());
    }
    m_dirty = true;
    return ok;
}

bool CProfileStore::SaveProfile(const DRVDEVMODEA* settings, const PROFILEENTRY* entry,
                                bool insertFirst) {
    if (!settings || !entry)
        return false;
    Contents c;
    if (!readFile(c) && m_error != kProfileCannotOpen)
        c = {};
    c.revision = kProfileRevision;
    Profile p;
    p.entry = *entry;
    p.entry.name[63] = p.entry.comment[127] = 0;
    p.entry.settingsSize = kProfileSettingsSize;
    p.settings = *settings;
    // acceptSettings demands the private size at the next read. The private signature is taken as
    // the caller gave it; without it the saved profile would be skipped then.
    p.settings.dm.dmSize = sizeof(DEVMODEA);
    p.settings.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    // A job password is never kept in a profile: the store is a plain file.
    std::memset(p.settings.priv.szJobId3, 0, sizeof p.settings.priv.szJobId3);
    auto same = std::find_if(c.profiles.begin(), c.profiles.end(), [&](const Profile& o) {
        return sameName(o.entry.name, p.entry.name, sizeof p.entry.name);
    });
    // Moving to the front removes the old copy first, so the name does not appear twice. Without
    // insertFirst a replaced profile keeps its place.
    if (insertFirst) {
        if (same != c.profiles.end())
            c.profiles.erase(same);
        c.profiles.insert(c.profiles.begin(), p);
    } else if (same != c.profiles.end()) {
        *same = p;
    } else {
        c.profiles.push_back(p);
    }
    return writeFile(c);
}

bool CProfileStore::DeleteProfile(const PROFILEENTRY* entry) {
    if (!entry)
        return false;
    Contents c;
    if (!readFile(c))
        return false;
    std::erase_if(c.profiles, [&](const Profile& o) {
        return sameName(o.entry.name, entry->name, sizeof entry->name);
    });
    return writeFile(c);
}

bool CProfileStore::ConvertOldFormat() {
    {
        // The inner block closes the stream before the store is replaced.
        std::ifstream in(m_path, std::ios::binary);
        char head[12] = {};
        if (in.read(head, sizeof head) && std::memcmp(head, "WKTP", 4) == 0 &&
            u32(reinterpret_cast<std::uint8_t*>(head) + 8) >= kCurrentVersion)
            return true;
    }
    Contents c;
    m_error = 0;
    // A damaged old store stays as it is: rewriting it would drop what could not be read.
    if (!readFile(c) || m_error != 0)
        return false;
    return writeFile(c);
}

bool CProfileStore::CopyProfileFrom(CProfileStore& source, const std::string& name,
                                    const PROFILEENTRY* newEntry, bool insertFirst) {
    PROFILEENTRY entry{};
    fixedText(entry.name, sizeof entry.name, name.c_str());
    DRVDEVMODEA settings{};
    std::uint32_t revision = kProfileRevision;
    if (!source.LoadSettings(&settings, &entry, &revision)) {
        m_error = source.Error();
        return false;
    }
    // The revision is the source store's and the context is this store's, so the settings are
    // updated from where they came and fitted to where they go.
    reviseSettings(settings, revision);
    if (newEntry) {
        entry = *newEntry;
        // The settings carry the profile's name too.
        char* field = reinterpret_cast<char*>(&settings.priv) + 776;
        fixedText(field, 64, newEntry->name);
    }
    return SaveProfile(&settings, &entry, insertFirst);
}

// ReviseProfileSettings takes the wide form, so the narrow settings are widened, revised and
// narrowed again. Settings already at kProfileRevision skip this unless there is a context, since
// they may still have to be fitted to its options.
void CProfileStore::reviseSettings(DRVDEVMODEA& settings, std::uint32_t revision) const {
    if (revision == kProfileRevision && !m_context)
        return;
    DRVDEVMODEW wide{};
    WidenDriverDevmode(&settings.dm, sizeof settings, wide);
    ReviseProfileSettings(wide, revision, m_context);
    NarrowDriverDevmode(wide, settings);
}

bool CProfileStore::ReviseAll() {
    Contents c;
    if (!readFile(c) || c.profiles.empty() || c.revision == kProfileRevision)
        return true;
    // Revised together and written once: a store is never left half at one revision.
    for (auto& p : c.profiles)
        reviseSettings(p.settings, c.revision);
    // Set only after the loop, which needs the revision the settings were stored at.
    c.revision = kProfileRevision;
    return writeFile(c);
}

} // namespace orvia::panel
