// The per-printer values the UI keeps in the spooler's printer data, behind one interface so
// that the lists can be read and written without a spooler at hand.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

inline constexpr DWORD kRegDword = 4;
inline constexpr DWORD kRegBinary = 3;
inline constexpr DWORD kErrorMoreData = 234;

class PrinterData {
public:
    virtual ~PrinterData() = default;
    // GetPrinterData's contract: with too small a buffer 234 and the needed size.
    virtual DWORD get(const std::string& name, DWORD* type, void* data, DWORD size,
                      DWORD* needed) = 0;
    virtual DWORD set(const std::string& name, DWORD type, const void* data, DWORD size) = 0;
};

} // namespace orvia::panel
