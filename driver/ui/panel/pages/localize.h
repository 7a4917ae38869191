// The driver UI's texts: the resource module's strings, replaced by a translator's language
// file (.RCT beside the module) through a compiled cache (.RCB). Lookups read the cache's
// header, one index and one item; the module answers what the cache does not hold.
#pragma once

#include "platform/mfc/dialog_template_image.h"
#include "platform/mfc/resources.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvia::panel {

#pragma pack(push, 4)
struct RCBHEADER {
    char magic[4]; // "LCBN"; 0 while the file is being written
    std::uint32_t formatVersion;
    std::uint32_t textVersion; // "Version" of section "Main" of the .RCT
    std::uint32_t productVersionMS;
    std::uint32_t productVersionLS;
    std::uint64_t moduleTime; // last-write times
    std::uint64_t textTime;
    std::uint64_t layoutTime;
    std::uint32_t languageId;
    std::uint32_t dialogIndex;
    std::uint32_t dialogCount;
    std::uint32_t stringIndex;
    std::uint32_t stringCount;
    std::uint32_t dialogData;
    std::uint32_t stringData;
};
struct RCBINDEXENTRY {
    std::uint32_t id;
    std::uint32_t offset; // within its data block
    std::uint32_t size;   // 0: the module serves the item
};
#pragma pack(pop)
static_assert(sizeof(RCBHEADER) == 72 && offsetof(RCBHEADER, moduleTime) == 20 &&
              offsetof(RCBHEADER, languageId) == 44 && offsetof(RCBHEADER, stringData) == 68);
static_assert(sizeof(RCBINDEXENTRY) == 12);

class CLocalize {
public:
    explicit CLocalize(HINSTANCE module);
    virtual ~CLocalize() = default;

    bool IsCacheCurrent() const;
    bool BuildCache();
    // The text of a string id (the cache's, else the module's); its length.
    int LoadString(UINT id, std::string& text) const;
    void LoadStringBuffer(UINT id, char* buffer, int capacity) const;
    // The localised template from the cache, else the module's; null when neither has it. A
    // template from the cache lives as long as this object or until the next call.
    const DialogTemplate* LoadDialogTemplate(UINT id);

    const std::string& TextPath() const { return m_textPath; }
    const std::string& LayoutPath() const { return m_layoutPath; }
    const std::string& CachePath() const { return m_cachePath; }
    std::uint32_t LanguageId() const { return m_languageId; }

    // The module's template with the layout file's geometry, font and sizes and the text file's
    // texts applied, in binary form into at most `space` bytes; false when it would not fit.
    bool LocalizeTemplate(const DialogTemplate& dialog, UINT id, std::size_t space,
                          std::vector<std::uint8_t>& out) const;

private:
    using Section = std::map<std::string, std::string>;
    // False only when a line is not well-formed text; an empty or missing section is empty.
    bool readSection(const std::string& section, Section& map) const;

    std::string m_textPath, m_layoutPath, m_cachePath;
    HINSTANCE m_module;
    std::uint32_t m_languageId = 0;
    std::unique_ptr<mfc::OwnedDialogTemplate> m_loaded;
};

// A language-file value: surrounding double quotes removed, \" \' \? \\ \n \r \t decoded.
std::string UnescapeLanguageValue(std::string value);

} // namespace orvia::panel
