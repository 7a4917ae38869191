// Which of the model's optional equipment a printer really has: the list in memory and its
// printer data values "InstallOption" and "InstallOptionSize".
#pragma once

#include "driver/ui/panel/core/printer_data.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>
#include <vector>

namespace orvia::panel {

struct OPTIONENTRY {
    std::uint16_t kind; // the model item describing the option
    std::uint16_t id;
    std::uint16_t unitType;  // kind 26: the type of the unit holding the tray
    std::uint16_t specValue; // third word of the item 37 entry
    std::uint32_t installed; // 0 not; kind 27 adds 0x10000 punch and 0x20000 stapler
    std::uint32_t reserved;
};
static_assert(sizeof(OPTIONENTRY) == 16);

enum OptionKind : std::uint16_t {
    kOptDuplex = 25,
    kOptTray = 26,
    kOptOutputUnit = 27,
    kOptOutputBin = 34,
    kOptHdd = 35,
    kOptMemory = 36,
    kOptDeptCounter = 63,
};
inline constexpr std::uint16_t kLargeCapacityUnit = 5;
inline constexpr std::uint32_t kPunchInstalled = 0x10000;
inline constexpr std::uint32_t kStaplerInstalled = 0x20000;

// Builds the list: item 37 with its standard equipment, then either what is stored or the
// defaults of kinds 26, 36 and 63, then the unit types of the option trays.
DWORD ReadInstallOption(PrinterData* printer, std::vector<OPTIONENTRY>& entries,
                        const SpecBinding* binding);
// Writes "InstallOptionSize" and then "InstallOption"; the result of the second write.
DWORD WriteInstallOption(PrinterData* printer, const OPTIONENTRY* entries, std::size_t count);
// Keeps the installed memory within the model's maximum, uninstalling earlier options in list
// order but never the one just changed. Always 1.
int LimitMemoryOptions(OPTIONENTRY* entries, std::size_t count, const OPTIONENTRY* changed,
                       const SpecBinding* binding);

class CInstalledOptions {
public:
    CInstalledOptions(PrinterData* printer, const SpecBinding* binding);

    int RestoreDefaults();
    DWORD LastError() const { return m_error; }

    OPTIONENTRY* Lookup(std::uint16_t kind, std::uint16_t id);
    OPTIONENTRY* Find(std::uint16_t kind, std::uint16_t id) { return Lookup(kind, id); }
    OPTIONENTRY* FindNth(std::uint16_t kind, std::uint32_t n);
    std::uint32_t CountKind(std::uint16_t kind, std::uint32_t unitType) const;
    void ClearKind(std::uint16_t kind);
    OPTIONENTRY* FindInstalledTray(std::uint32_t n);
    OPTIONENTRY* FindLargeCapacityUnit();

    std::vector<OPTIONENTRY>& Entries() { return m_entries; }
    const std::vector<OPTIONENTRY>& Entries() const { return m_entries; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_entries.size()); }

    std::uint8_t ChangePaperTray() const { return static_cast<std::uint8_t>(m_changeTray); }
    void SetChangePaperTray(std::uint8_t v) { m_changeTray = v; }
    bool ChangePaperTrayEnabled() const { return m_changeTrayEnabled != 0; }
    // Writes the list and, when the model has the setting, "ChangePaperTray".
    DWORD Write();

private:
    PrinterData* m_printer;
    const SpecBinding* m_binding;
    std::vector<OPTIONENTRY> m_entries;
    std::uint32_t m_changeTray = 1;
    std::uint32_t m_changeTrayDefault = 1;
    std::uint32_t m_changeTrayEnabled = 0;
    DWORD m_error = 0;
};

} // namespace orvia::panel
