// The device's USB port: print data on the printer interface's pipe of the device path that
// the port's key names; the device ID through the printer class request.
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/spool/monitor.h"
#include "platform/spool/spooler/port.h"
#include "platform/usb/usb_device.h"
#include "platform/usb/usb_path.h"

#include <algorithm>

namespace orvia::spool {

namespace {

// A device write is bounded by the driver (3 s per buffer); print data go in pieces that fit.
constexpr DWORD kPiece = 16 * 1024;

class UsbPort : public Port {
public:
    explicit UsbPort(std::string devicePath) : m_path(std::move(devicePath)) {}
    ~UsbPort() override { closePipe(); }

    // Each job opens the device afresh: a pipe left open by the last job may lead to a device
    // that has gone and come back since, and would fail the job's first write.
    bool startDoc(const PortJob&) override {
        closePipe();
        return openPipe();
    }

    bool write(const BYTE* data, DWORD size, DWORD* written) override {
        *written = 0;
        if (!openPipe()) {
            return false;
        }
        while (*written < size) {
            DWORD piece = std::min(kPiece, size - *written);
            DWORD n = 0;
            if (!WriteFile(m_pipe, data + *written, piece, &n, nullptr) || n == 0) {
                closePipe(); // the device went away: the next job opens it again
                return false;
            }
            *written += n;
        }
        return true;
    }

    bool endDoc() override { return m_pipe != nullptr; }
    void abortDoc() override {}

    bool queryDevice(DWORD control, BYTE* out, DWORD outSize, DWORD* returned) override {
        *returned = 0;
        if (control != IOCTL_PAR_QUERY_DEVICE_ID) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        if (!openPipe()) {
            return false;
        }
        if (!DeviceIoControl(m_pipe, IOCTL_USBPRINT_GET_1284_ID, nullptr, 0, out, outSize, returned,
                             nullptr)) {
            closePipe();
            return false;
        }
        return true;
    }

private:
    bool openPipe() {
        if (m_pipe) {
            return true;
        }
        auto parsed = usb::parseDevicePath(m_path);
        if (!parsed || parsed->pipe) {
            SetLastError(1796 /* ERROR_UNKNOWN_PORT */);
            return false;
        }
        std::string pipe = m_path + "\\" + std::to_string(USB_PRINT_PIPE);
        HANDLE h = CreateFile(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return false;
        }
        m_pipe = h;
        return true;
    }

    void closePipe() {
        if (m_pipe) {
            CloseHandle(m_pipe);
            m_pipe = nullptr;
        }
    }

    std::string m_path;
    HANDLE m_pipe{nullptr};
};

} // namespace

std::unique_ptr<Port> makeUsbPort(const std::string& devicePath) {
    return std::make_unique<UsbPort>(devicePath);
}

} // namespace orvia::spool
