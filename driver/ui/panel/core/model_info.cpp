/*
 * Wraps one model query as an object that runs it on first use and then repeats the kept answer or
 * error. The constructors only settle the binding and the question; where they load the helper
 * themselves, m_binding points into m_owned and is valid only as long as that lives. GetBuffer,
 * GetCount and GetData all go through fetch, so they may be called in any order.
 */
#include "driver/ui/panel/core/model_info.h"

#include "driver/ui/panel/core/data_file.h"
#include "platform/base/errors.h"

namespace orvia::panel {

// Sub-items without a row pass through unchanged: 1 becomes 27, 4 stays 4.
std::uint16_t mapModuleSubItem(std::uint16_t subItem) {
    switch (subItem) {
    case 1:
        return 27;
    case 2:
        return 28;
    case 3:
        return 29;
    case 6:
        return 30;
    case 7:
        return 31;
    case 8:
        return 32;
    case 10:
        return 33;
    default:
        return subItem;
    }
}

CSpecInfo::CSpecInfo(const SpecBinding* binding, std::uint16_t item, std::uint16_t subItem,
                     std::uint32_t infoType)
    : m_binding(binding), m_item(item), m_subItem(item == 7 ? mapModuleSubItem(subItem) : subItem),
      m_infoType(infoType) {}

CSpecInfo::CSpecInfo(HANDLE printer, const std::vector<std::uint8_t>& dataFile, std::uint16_t item,
                     std::uint32_t infoType)
    : m_binding(nullptr), m_item(item), m_subItem(0), m_infoType(infoType) {
    auto info = GetPrinterDriverInfo(printer);
    m_owned = LoadedSpec::FromFiles(dataFile, info ? info->driverPath : std::string());
    if (m_owned->Helper())
        m_binding = m_owned->Binding();
}

CSpecInfo::CSpecInfo(HANDLE printer, std::uint16_t item)
    : m_owned(LoadedSpec::ForPrinter(printer)), m_binding(nullptr), m_item(item), m_subItem(0),
      m_infoType(3) {
    if (m_owned->Helper())
        m_binding = m_owned->Binding();
}

void CSpecInfo::fetch() {
    if (m_fetched)
        return;
    // Set before the query runs, so a failure is kept as well and not tried again.
    m_fetched = true;
    if (!m_binding) {
        m_error = 87;
        return;
    }
    m_error =
        querySpec(m_binding, m_item, m_subItem, static_cast<int>(m_infoType), m_buffer, &m_count);
    if (m_error) {
        m_buffer.clear();
        m_count = 0;
    }
}

const std::uint8_t* CSpecInfo::GetBuffer() {
    fetch();
    SetLastError(m_error);
    // A successful but empty answer gives null too, so only the last error tells it from a
    // failure.
    return m_error || m_buffer.empty() ? nullptr : m_buffer.data();
}

DWORD CSpecInfo::GetCount() {
    fetch();
    SetLastError(m_error);
    return m_error ? 0 : m_count;
}

DWORD CSpecInfo::GetData(const std::uint8_t** buffer, DWORD* count) {
    if (!count)
        return 87;
    fetch();
    if (buffer)
        *buffer = m_error ? nullptr : m_buffer.data();
    *count = m_error ? 0 : m_count;
    return m_error;
}

} // namespace orvia::panel
