// Header checks and item lookup of the model image.
#include "driver/devmode/model_image.h"

#include "driver/include/drvdata.h"

namespace orvia::devmode {

DWORD ModelImage::open(const void* model) {
    if (!model)
        return ERROR_INVALID_DATA;
    DRVDATAHEADER header;
    std::memcpy(&header, model, sizeof header);
    if (header.dwSignature != DRVDATA_SIGNATURE || header.dwVersion < DRVDATA_VERSION_MIN ||
        header.dwVersion >= DRVDATA_VERSION_END || header.dwFileSize < sizeof header)
        return ERROR_INVALID_DATA;
    m_base = static_cast<const std::uint8_t*>(model);
    m_size = header.dwFileSize;
    m_dirOffset = header.dwDirOffset;
    // The directory end must lie below the file size; a larger value is cut to the file, so
    // a slot is never read from outside the image.
    m_dirEnd = header.dwDirEnd < m_size ? header.dwDirEnd : m_size;
    m_version = header.dwVersion >> 16;
    return ERROR_SUCCESS;
}

DWORD ModelImage::locate(int item, std::uint32_t& offset) const {
    if (item <= 0)
        return ERROR_NOT_SUPPORTED;
    std::uint64_t slot = std::uint64_t(m_dirOffset) + 4ull * std::uint64_t(item - 1);
    if (slot + 4 > m_dirEnd)
        return ERROR_NOT_SUPPORTED;
    std::uint32_t value;
    std::memcpy(&value, m_base + slot, 4);
    if (value == 0)
        return ERROR_NOT_SUPPORTED;
    if (value >= m_size)
        return ERROR_INVALID_DATA;
    offset = value;
    return ERROR_SUCCESS;
}

} // namespace orvia::devmode
