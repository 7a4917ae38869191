// siteopen: opens a network device's web page ("http://<address>/") in the user's browser.
// Given a printer of the suite, it opens the page only when the device answering at the port's
// address reports the MAC address stored with the port; otherwise the connection-error window
// offers the address checker.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvia::launcher::siteopen {

struct Request {
    std::string device;  // "-drv" <name>
    std::string address; // "-IP" <address>
    bool any() const { return !device.empty() || !address.empty(); }
};

Request ParseCommandLine(const std::vector<std::string>& arguments);

// The printer's network address (from the device picker) and the MAC stored with its port;
// false when either is missing or the port is not a network port.
bool GetPortAddressAndMac(const std::string& device, std::string& address, std::string& mac);
// The MAC text of the printer answering at the address: 0 with the MAC, -1 when it does not
// answer (ping or mibfinder missing), -2 when it does not answer as a printer.
int QueryDeviceMac(const std::string& address, std::string& mac);
// The address of the device when it is this port's device (the MACs equal byte for byte).
bool CheckDevice(const std::string& device, std::string& address);

// An address siteopen opens: a dotted IPv4 address or a host name, nothing that could make the
// text another URL.
bool validAddress(const std::string& address);
// "http://" + address + "/".
std::string pageUrl(const std::string& address);
// The browser the desktop opens .htm (or .html) documents with; empty when none.
std::string FindBrowser();
// Opens the page: through the browser when one is found, else by the desktop's opener; says
// so through `notice` when no browser was found.
void OpenDevicePage(const std::string& address,
                    const std::function<void(const std::string& text)>& notice);

// The texts of the language file (siteopen.INI beside the program).
std::string text(unsigned id);
inline constexpr unsigned IDS_ERR_CAPTION = 1;
inline constexpr unsigned IDS_ERR_STRING_BROWSE = 2;

// The whole run with this command line; returns the exit code.
int Run(const std::vector<std::string>& arguments);

} // namespace orvia::launcher::siteopen
