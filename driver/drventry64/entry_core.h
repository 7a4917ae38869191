// The UI entry module's core: the driver modules it binds for one call, and the driver devmode
// it builds from the UI module's defaults, merges, converts and matches to a form.
#pragma once

#include "driver/include/drvdevmode.h"
#include "platform/base/types.h"
#include "platform/spool/devmode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::drventry {

// The UI module's exports as this module calls them.
using PFN_uiReviseDevmodeEx = DWORD (*)(HANDLE printer, const void* dataFile, const DEVMODEW* in,
                                        DEVMODEW* out, DWORD mode);
using PFN_uiEnumMyPrinterInfo = DWORD (*)(HANDLE printer, const void* dataFile, int infoType,
                                          void* buffer, DWORD* size, DWORD* count);
using PFN_uiGetMyPrinterInfo = DWORD (*)(HANDLE printer, const void* dataFile, int item, int key,
                                         int infoType, void* buffer, DWORD* size, DWORD* count);

inline constexpr DWORD kReviseFill = 1;
inline constexpr DWORD kReviseMerge = 2;
inline constexpr std::size_t kDriverDevmodeSize = sizeof(DRVDEVMODEW); // 1,280

// The data-file copy, the driver folder and the UI and devmode modules of one printer, loaded
// from the driver folder for one call (or one property sheet) and freed with the binding.
class DriverBinding {
public:
    DriverBinding() = default;
    explicit DriverBinding(HANDLE printer);
    ~DriverBinding();
    DriverBinding(const DriverBinding&) = delete;
    DriverBinding& operator=(const DriverBinding&) = delete;

    HANDLE printer() const { return m_printer; }
    const void* dataFile() const { return m_dataFile.empty() ? nullptr : m_dataFile.data(); }
    const std::vector<std::uint8_t>& dataFileCopy() const { return m_dataFile; }
    const std::string& driverFolder() const { return m_folder; }
    HMODULE ui() const { return m_ui; }
    HMODULE devmodeModule() const { return m_devmode; }
    // A UI module export, null when the module or the export is missing.
    template <class Fn> Fn uiExport(const char* name) const {
        return m_ui ? reinterpret_cast<Fn>(reinterpret_cast<void*>(uiProc(name))) : nullptr;
    }

private:
    FARPROC uiProc(const char* name) const;

    HANDLE m_printer = nullptr;
    std::vector<std::uint8_t> m_dataFile;
    std::string m_folder;
    HMODULE m_ui = nullptr;
    HMODULE m_devmode = nullptr;
};

// Zeroes the devmode, stamps the driver's header and device name and asks the UI module for
// its defaults. Without the UI module the devmode keeps 600 dpi and 100 % and the answer is
// false; without the data file it is false too.
bool FillDefaultDevmode(const DriverBinding& b, DRVDEVMODEW& dm, std::u16string_view device);
// Merges an incoming devmode (any accepted size) into the target through the UI module.
bool MergeDevmode(const DriverBinding& b, DRVDEVMODEW& target, const DEVMODEW* incoming);
// Copies the public and private parts between devmodes of different sizes; the bytes copied,
// or -1 when either is missing or not accepted. `sourceCapacity` bounds what is read of the
// source (its stated sizes are outside input).
long ConvertDevmode(const DEVMODEW* source, std::size_t sourceCapacity, DEVMODEW* target,
                    std::size_t targetCapacity);
// Fills paper width, length, size and form name from the spooler's forms or the UI module's
// paper list.
void MatchDevmodeForm(const DriverBinding& b, DRVDEVMODEW& dm);
// Sets or clears the job flag that sends a job through metafile recording.
void DecideEmfRecording(DRVDEVMODEW& dm);
// Copies the working devmode into the caller's output devmode, in the smaller of the two
// shapes when an input devmode is given. With `keepPrivate` (the sheet's OK) an input whose
// private part is smaller does not shorten the answer's: it keeps the working devmode's private
// size and driver version, so the settings chosen on the pages come back whole.
long CopyDevmodeOut(const DRVDEVMODEW& working, const DEVMODEW* in, std::size_t inCapacity,
                    DEVMODEW* out, std::size_t outCapacity, bool keepPrivate = false);

// The defaults with the device name, merged with `incoming` or else the printer's stored
// devmode, then matched to a form; false when the defaults or that merge fail.
bool BuildCallDevmode(const DriverBinding& b, DRVDEVMODEW& dm, std::u16string_view device,
                      const DEVMODEW* incoming);

// The stated size of a devmode (public plus private part).
inline std::size_t devmodeBytes(const DEVMODEW* dm) {
    return dm ? std::size_t(dm->dmSize) + dm->dmDriverExtra : 0;
}

} // namespace orvia::drventry
