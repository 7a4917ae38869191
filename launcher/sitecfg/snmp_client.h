// The small SNMPv1 client of the device search and the list refresh: which objects to ask, how
// a printer is told from the answers, and how answers become a device's description, location
// and status code. Encoding and transport are mibwire's.
#pragma once

#include "launcher/sitecfg/search_types.h"

#include "status/mibwire/mibwire.h"

#include <memory>
#include <string>
#include <vector>

namespace orvia::launcher::sitecfg {

// Zero-filled simple PDUs, each with its own array of variables, freed together.
struct SimplePduFree {
    int count;
    void operator()(SNMP_SIMPLE_PDU* p) const { MIBWIRE_FreeSnmpSimplePdu(count, p); }
};
using SimplePdus = std::unique_ptr<SNMP_SIMPLE_PDU[], SimplePduFree>;
SimplePdus AllocSimplePdus(int count, int variables);

// A printer that answered the probe: its description and the address it answered from.
struct FoundPrinter {
    std::string description;
    BYTE address[4];
};

// The three model designations whose devices report their status in the maker's own item.
extern const char* const kBuiltInModels[3];

inline constexpr const char* kOidDeviceDescr = "1.3.6.1.2.1.25.3.2.1.3";
inline constexpr const char* kOidPrinterMib = "1.3.6.1.2.1.43";
inline constexpr const char* kOidAlertCode = "1.3.6.1.2.1.43.18.1.1.7";
inline constexpr const char* kOidDeviceStatus = "1.3.6.1.2.1.25.3.2.1.5.1";
inline constexpr const char* kOidPrinterStatus = "1.3.6.1.2.1.25.3.5.1.1.1";
inline constexpr const char* kOidPrivateStatus = "1.3.6.1.4.1.3471.405.1.4.2.2.1.8.1";
inline constexpr const char* kOidLocation = "1.3.6.1.2.1.1.6.0";

class CSnmpClient {
public:
    void SetTimeOut(int seconds) { m_timeOut = seconds; }
    int TimeOut() const { return m_timeOut; }

    // 0 with the answer; 6 no memory, 7 OID text too long, 8 no usable answer, else the
    // answer's error status.
    int Get(const char* address, const char* oid, SimplePdus& answer) const;
    // The printer probe to a target; the answers and how many were decoded.
    SimplePdus AskPrinters(const char* target, int capacity, int& count) const;
    std::vector<FoundPrinter> SearchBroadcast() const;
    std::vector<FoundPrinter> SearchAddress(const char* address) const;

    BOOL GetStatus(const char* description, const char* address, LONG& status) const;
    BOOL GetLocation(const char* address, char* buffer, std::size_t size) const;
    BOOL GetPrivateStatus(const char* address, LONG& status) const;
    BOOL GetStandardStatus(const char* address, LONG& status) const;
    bool HasPowerSaverAlert(const char* address) const;

    // The status the standard items give (hrDeviceStatus d, hrPrinterStatus p).
    static LONG MapStandardStatus(LONG d, LONG p);
    // The status the maker's item value gives.
    static LONG MapPrivateStatus(DWORD value);

private:
    std::vector<FoundPrinter> keepPrinters(const char* target, bool testErrorStatus) const;

    int m_timeOut = 3;
};

} // namespace orvia::launcher::sitecfg
