// One question to the model data, asked once: the size-then-data fetch on first use,
// its answer or its error kept for the object's life.
#pragma once

#include "driver/ui/panel/core/model_binding.h"
#include "driver/ui/panel/core/model_loader.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvia::panel {

// Item 7 names helper modules by sub-item; the table keys them by module type.
std::uint16_t mapModuleSubItem(std::uint16_t subItem);

class CSpecInfo {
public:
    CSpecInfo(const SpecBinding* binding, std::uint16_t item, std::uint16_t subItem,
              std::uint32_t infoType);
    // Sub-item 0 on the given data file, with the printer's devmode helper loaded and owned
    // here; without the helper every fetch fails with 87.
    CSpecInfo(HANDLE printer, const std::vector<std::uint8_t>& dataFile, std::uint16_t item,
              std::uint32_t infoType);
    // Sub-item 0, info type 3, with the printer's data file and helper loaded and owned here.
    CSpecInfo(HANDLE printer, std::uint16_t item);

    // The answer, or null after a failure; the error is kept and reported again, and each call
    // leaves it as the thread's last error (0 after a success).
    const std::uint8_t* GetBuffer();
    DWORD GetCount();
    // 87 for a null count pointer (nothing else is touched); else the fetch's error.
    DWORD GetData(const std::uint8_t** buffer, DWORD* count);
    DWORD LastError() const { return m_error; }
    std::uint16_t SubItem() const { return m_subItem; }
    DWORD Size() const { return static_cast<DWORD>(m_buffer.size()); }

private:
    void fetch();

    std::unique_ptr<LoadedSpec> m_owned;
    const SpecBinding* m_binding;
    std::vector<std::uint8_t> m_buffer;
    DWORD m_count = 0;
    std::uint16_t m_item, m_subItem;
    std::uint32_t m_infoType;
    DWORD m_error = 0;
    bool m_fetched = false;
};

} // namespace orvia::panel
