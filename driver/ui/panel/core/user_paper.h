// The user's own paper sizes of one printer model, kept in UDPAPER.DAT in the per-user driver
// folder. Paper ids of 456 and above name these papers everywhere in the driver UI.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

#pragma pack(push, 1)
struct USERPAPERENTRY {
    char name[32];         // system code page, NUL-terminated within the field
    std::uint16_t paperId; // 456..32766; 0 when every id is taken
    std::uint16_t unit;    // 0 inches, any other value millimetres
    std::uint16_t reserved;
    std::uint16_t widthMm10; // 0.1 mm
    std::uint16_t widthIn100;
    std::uint16_t lengthMm10;
    std::uint16_t lengthIn100;
};
struct USERPAPERHEADER {
    char signature[4]; // "PDUK"
    std::uint16_t version;
    std::uint16_t headerSize;
    std::uint16_t entrySize;
    std::uint16_t entryFormat;
    std::uint16_t count;
    std::uint16_t nextId;
    std::uint8_t reserved[16];
};
#pragma pack(pop)
static_assert(sizeof(USERPAPERENTRY) == 46);
static_assert(sizeof(USERPAPERHEADER) == 32);

inline constexpr std::uint16_t kFirstUserPaperId = 456;
inline constexpr std::uint16_t kUserPaperIdExhausted = 32767;

class CUserPaper {
public:
    CUserPaper() = default;
    virtual ~CUserPaper() = default;
    CUserPaper(const CUserPaper&) = delete;
    CUserPaper& operator=(const CUserPaper&) = delete;

    // The file becomes folder/UDPAPER.DAT; an empty folder leaves the path empty.
    void SetFolder(const std::string& folder);
    const std::string& Path() const { return m_path; }

    // 1 when a valid header was read (also for an empty list), 0 when the file is missing,
    // unreadable or foreign; the list is then empty.
    int Load();
    // 1 when the whole list was written. The old file stays intact until the new one is
    // complete, so a failed write loses no papers.
    int Save();
    // Appends a copy under a new paper id (the given id is ignored).
    int Add(const USERPAPERENTRY* entry);
    void RemoveAt(std::size_t position);

    const USERPAPERENTRY* FindByName(std::u16string_view name) const;
    const USERPAPERENTRY* FindById(std::uint16_t id) const;
    int GetSize(std::uint16_t id, std::uint16_t* width, std::uint16_t* length) const;

    std::size_t Count() const { return m_entries.size(); }
    const USERPAPERENTRY* At(std::size_t position) const {
        return position < m_entries.size() ? &m_entries[position] : nullptr;
    }
    USERPAPERENTRY* At(std::size_t position) {
        return position < m_entries.size() ? &m_entries[position] : nullptr;
    }
    std::uint16_t NextId() const { return m_nextId; }
    void SetNextId(std::uint16_t id) { m_nextId = id; }

private:
    std::uint16_t newId() const;

    std::string m_path;
    std::vector<USERPAPERENTRY> m_entries;
    std::uint16_t m_nextId = 0;
};

} // namespace orvia::panel
