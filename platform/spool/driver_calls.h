// The printer driver's configuration module as the spooler layer and the graphics layer call
// it: loaded by absolute path from the driver folder for one call (a printer DC keeps it for its
// life), its entry points called as the platform calls them, and freed afterwards.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::spool {

// The configuration module of a printer's driver; empty when the printer, its driver or the
// module named by the driver is missing.
class DriverConfigModule {
public:
    explicit DriverConfigModule(const std::string& printer);
    ~DriverConfigModule();
    DriverConfigModule(const DriverConfigModule&) = delete;
    DriverConfigModule& operator=(const DriverConfigModule&) = delete;

    explicit operator bool() const { return m_module != nullptr; }
    // The driver names a configuration module and it could not be loaded: the loader's error
    // (ERROR_MOD_NOT_FOUND when the file is missing), else 0.
    DWORD loadError() const { return m_loadError; }
    // An entry point, null when the module or the export is missing.
    template <class Fn> Fn entry(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc(name)));
    }

private:
    FARPROC proc(const char* name) const;
    HMODULE m_module = nullptr;
    DWORD m_loadError = 0;
};

// The document events of one printer DC: a printer handle and the module, both held while the
// DC lives. `hdc` is the DC's handle as the graphics layer gives it.
class DocumentEvents {
public:
    explicit DocumentEvents(const std::string& printer);
    ~DocumentEvents();
    DocumentEvents(const DocumentEvents&) = delete;
    DocumentEvents& operator=(const DocumentEvents&) = delete;

    // The driver's answer; 0 (unsupported) when it takes no document events.
    int send(void* hdc, int event, ULONG inSize = 0, void* in = nullptr, ULONG outSize = 0,
             void* out = nullptr);

private:
    HANDLE m_printer = nullptr;
    DriverConfigModule m_module;
};

// Tells the printer's driver of a printer event (PRINTER_EVENT_INITIALIZE after the printer was
// added, PRINTER_EVENT_DELETE before it goes); the driver's answer does not change the caller's.
void sendPrinterEvent(const std::string& printer, int event, DWORD flags);

// The driver's job query on the devmode a job prints with (`jobDevmode`, the narrow settings the
// job was started with; without them the printer's stored devmode, else its driver's defaults):
// nothing when the job may print, else the driver's message. A driver whose configuration module
// cannot be loaded cannot answer: the job may not print, and `loadError` (when given) gets the
// loader's error.
std::optional<std::string> queryJobPrint(const std::string& printer, DWORD* loadError = nullptr,
                                         const std::string& jobDevmode = {});

// Devmodes between their narrow shape (as stored and as the narrow calls take them) and the
// wide one drivers take; the private part follows unchanged. `held` bounds what is read.
std::vector<BYTE> widenDevmode(const DEVMODEA* narrow, std::size_t held);
// The narrow shape of a wide devmode and its private part; `held` bounds what is read.
std::vector<BYTE> narrowDevmode(const DEVMODEW* wide, std::size_t held);

} // namespace orvia::spool
