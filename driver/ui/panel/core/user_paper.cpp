/*
 * Keeps the user's own paper sizes in a list and stores them as a header followed by fixed-size
 * records. SetFolder has to come first, as Load and Save return 0 without a path. Load replaces
 * the list, Add and RemoveAt change it in memory only, and Save writes it out. The lookups return
 * pointers into the list, which hold only until the list next changes.
 */
#include "driver/ui/panel/core/user_paper.h"

#include "platform/base/text.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace orvia::panel {

namespace {

constexpr char kFileName[] = "UDPAPER.DAT";
constexpr std::size_t kEntrySize = sizeof(USERPAPERENTRY);

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds only A to Z, so code page characters beyond ASCII must match exactly. Stops at a shared
// terminator or after `width` bytes.
bool equalsIgnoringAsciiCase(const char* a, const char* b, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

} // namespace

void CUserPaper::SetFolder(const std::string& folder) {
    if (folder.empty()) {
        m_path.clear();
        return;
    }
    m_path = folder;
    if (m_path.back() != '/')
        m_path += '/';
    m_path += kFileName;
}

// Returns 0 when there is no usable file and 1 once the header is accepted, even if few or no
// entries follow.
int CUserPaper::Load() {
    m_entries.clear();
    if (m_path.empty())
        return 0;
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return 0;
    USERPAPERHEADER head{};
    if (!in.read(reinterpret_cast<char*>(&head), 16) ||
        std::memcmp(head.signature, "PDUK", 4) != 0 || head.version > 1 || head.entryFormat > 1 ||
        head.headerSize < 16)
        return 0;
    // Skips the rest of a longer header so that reading starts at the first record: a headerSize
    // of 24 skips 8 bytes.
    if (head.headerSize > 16 && !in.ignore(head.headerSize - 16))
        return 1; // a short header extension: no entries to read
    m_nextId = head.nextId;
    // A record shorter than ours is taken as far as it goes, the rest stays zero; records of no
    // size hold no paper.
    if (head.entrySize == 0)
        return 1;
    std::vector<char> record(head.entrySize);
    for (std::uint16_t i = 0; i < head.count; ++i) {
        // A truncated file keeps the complete records read so far.
        if (!in.read(record.data(), static_cast<std::streamsize>(record.size())))
            break;
        if (head.entryFormat != 1)
            continue;
        USERPAPERENTRY e{};
        std::memcpy(&e, record.data(), std::min(record.size(), kEntrySize));
        // The file may hold a name without a terminator.
        e.name[sizeof e.name - 1] = 0;
        m_entries.push_back(e);
    }
    return 1;
}

// Returns 1 only when every step succeeded; until the rename, the previous file stays as it was.
int CUserPaper::Save() {
    if (m_path.empty())
        return 0;
    std::error_code ec;
    std::filesystem::path target(m_path);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (!std::filesystem::is_directory(target.parent_path(), ec))
            return 0;
    }
    USERPAPERHEADER head{};
    std::memcpy(head.signature, "PDUK", 4);
    head.version = 1;
    head.headerSize = sizeof(USERPAPERHEADER);
    head.entrySize = kEntrySize;
    head.entryFormat = 1;
    head.count = static_cast<std::uint16_t>(m_entries.size());
    head.nextId = m_nextId;

    // Written beside the file and renamed over it once complete.
    std::string temp = m_path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 0;
    bool ok = std::fwrite(&head, sizeof head, 1, f) == 1;
    if (ok && !m_entries.empty())
        ok = std::fwrite(m_entries.data(), kEntrySize, m_entries.size(), f) == m_entries.size();
    // The data is synced before the rename, so the final name does not come to point at contents
    // still unwritten.
    ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    // fclose stands first in the expression so that the file is closed even after an earlier
    // failure.
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), m_path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok ? 1 : 0;
}

// Gives 0 when the counter is exhausted and no id in the range is free.
std::uint16_t CUserPaper::newId() const {
    if (m_nextId < kUserPaperIdExhausted)
        return m_nextId;
    // The counter is exhausted: the smallest id no entry uses.
    std::vector<bool> used(kUserPaperIdExhausted, false);
    for (const auto& e : m_entries)
        if (e.paperId < kUserPaperIdExhausted)
            used[e.paperId] = true;
    for (std::uint16_t id = kFirstUserPaperId; id < kUserPaperIdExhausted; ++id)
        if (!used[id])
            return id;
    return 0;
}

// The id in the caller's entry is ignored; the stored copy gets a new one.
int CUserPaper::Add(const USERPAPERENTRY* entry) {
    if (!entry)
        return 0;
    // The counter is signed in the file's history: negative values restart at 456 too.
    if (static_cast<std::int16_t>(m_nextId) < static_cast<std::int16_t>(kFirstUserPaperId))
        m_nextId = kFirstUserPaperId;
    USERPAPERENTRY copy = *entry;
    copy.paperId = newId();
    // Stops at the limit instead of wrapping, which keeps newId searching for gaps from then on.
    if (m_nextId < kUserPaperIdExhausted)
        ++m_nextId;
    try {
        m_entries.push_back(copy);
    } catch (...) {
        return 0;
    }
    return 1;
}

// A position past the end is ignored. The counter is not turned back for a removed paper.
void CUserPaper::RemoveAt(std::size_t position) {
    if (position < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
}

// Stored names are in the ANSI code page, so the wanted one is converted and cut to 31 bytes
// first; a 40-byte name is looked up by its first 31.
const USERPAPERENTRY* CUserPaper::FindByName(std::u16string_view name) const {
    char ansi[32] = {};
    std::string converted = base::utf8ToCodePage(GetACP(), base::utf16ToUtf8(name));
    std::memcpy(ansi, converted.data(), std::min(converted.size(), sizeof ansi - 1));
    for (const auto& e : m_entries)
        if (equalsIgnoringAsciiCase(ansi, e.name, sizeof ansi))
            return &e;
    return nullptr;
}

const USERPAPERENTRY* CUserPaper::FindById(std::uint16_t id) const {
    for (const auto& e : m_entries)
        if (e.paperId == id)
            return &e;
    return nullptr;
}

// On a 0 return the outputs are left untouched.
int CUserPaper::GetSize(std::uint16_t id, std::uint16_t* width, std::uint16_t* length) const {
    if (!width || !length)
        return 0;
    const USERPAPERENTRY* e = FindById(id);
    if (!e)
        return 0;
    *width = e->widthMm10;
    *length = e->lengthMm10;
    return 1;
}

} // namespace orvia::panel
