// Which paper and media the user loaded in each tray: the printer data value "FormTrayEx"
// (16-byte entries, no header) and the metric-country rule.
#pragma once

#include "driver/ui/panel/core/printer_data.h"

#include <cstdint>
#include <vector>

namespace orvia::panel {

class CInstalledOptions;
class CUserPaper;

#pragma pack(push, 1)
struct FORMTRAYENTRY {
    std::uint32_t flags; // 7 once set through SetEntry
    std::uint16_t tray;  // the paper source value, the entry's key
    std::int16_t paper;  // 0 unspecified
    std::int16_t media;  // 0 unspecified
    std::uint8_t reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(FORMTRAYENTRY) == 16);

class CFormTrayEx {
public:
    explicit CFormTrayEx(PrinterData* printer) : m_printer(printer) {}
    virtual ~CFormTrayEx() = default;

    // Reads the value (whole entries only); entries naming user papers the list no longer
    // holds get paper 0. False when there is no value.
    bool Load(const CUserPaper* users);
    void Free() { m_entries.clear(); }
    // Writes the entries; false (nothing written) without entries.
    bool Save();
    // Entries whose paper is a user paper the list does not hold get paper 0; true when any did.
    bool ValidateUserPapers(const CUserPaper* users);
    void SetEntry(const FORMTRAYENTRY& entry);
    const FORMTRAYENTRY* Find(std::uint16_t tray) const;
    // Drops the entries of trays the options list knows as not installed.
    void RemoveUninstalled(CInstalledOptions& options);
    const std::vector<FORMTRAYENTRY>& Entries() const { return m_entries; }

private:
    PrinterData* m_printer; // not owned
    std::vector<FORMTRAYENTRY> m_entries;
};

// 1 for a country that uses metric paper; 0 for inch countries and an unreadable locale.
int IsMetricCountry();

} // namespace orvia::panel
