// A port as the spooler's port monitors drive it: one document at a time, its bytes written
// unchanged, and the port's back channel where it has one. Ports run in the spooler process.
#pragma once

#include "platform/base/types.h"

#include <memory>
#include <string>

namespace orvia::spool {

// What a port needs to know of the job it sends.
struct PortJob {
    DWORD id{0};
    std::string printer;
    std::string document;
    std::string outputFile; // FILE: only
    std::string user;
    unsigned long long size{0}; // the whole document: LPR announces it before the data
};

class Port {
public:
    virtual ~Port() = default;
    virtual bool startDoc(const PortJob& job) = 0;
    // Writes all of `size` bytes or fails (last error set); `written` counts what went out.
    virtual bool write(const BYTE* data, DWORD size, DWORD* written) = 0;
    // The back channel: what the device sent, waiting at most a moment; false without one.
    virtual bool read(BYTE* data, DWORD size, DWORD* got);
    // The document is complete: the port confirms it reached the other side.
    virtual bool endDoc() = 0;
    // The document stops here; the other side is told it is not complete where it can be.
    virtual void abortDoc() = 0;
    // Device queries of the port (the IEEE 1284 device ID on USB); false when it has none.
    virtual bool queryDevice(DWORD control, BYTE* out, DWORD outSize, DWORD* returned);
};

// The port of a port monitor built into the spooler, by its name; null with the last error
// set when the port or its monitor is unknown.
std::unique_ptr<Port> openPort(const std::string& portName);

std::unique_ptr<Port> makeFilePort();
std::unique_ptr<Port> makeTcpPort(const std::string& host, unsigned port);
std::unique_ptr<Port> makeLprPort(const std::string& host, unsigned port, const std::string& queue);
std::unique_ptr<Port> makeUsbPort(const std::string& devicePath);
std::unique_ptr<Port> makeCupsPort(const std::string& server, const std::string& queue);

} // namespace orvia::spool
