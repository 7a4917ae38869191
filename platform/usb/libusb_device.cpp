// The libusb backend. Transfers are synchronous libusb calls; the long ones (a read waiting for
// data, the wait for an interrupt event) run in slices of kSliceMs so that CancelIo and
// CloseHandle end them within a slice.
#include "platform/usb/libusb_device.h"

#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/stream.h"
#include "platform/base/timing.h"
#include "platform/usb/usb_device.h"

#include <atomic>
#include <cstring>
#include <libusb.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace orvia::usb {
namespace {

// Opens USB devices by location and serves reads, writes and control requests on them through
// handles. openLibusbDevice gets an OpenDevice from openShared, which hands out the one already
// open for that location or claims interface 0 anew, and wraps it in a LibusbHandle. A handle is
// tied to at most one pipe, and the device closes when its last handle lets go. Reads and event
// waits both end up in slicedTransfer, which watches the flags set by cancelIo and closeIo.
// Failures reach the caller as FALSE or an invalid handle with the last error set.
constexpr unsigned kSliceMs = 200;

libusb_context* context() {
    // One context for the process, made on first use and kept to its end.
    static libusb_context* ctx = [] {
        libusb_context* c = nullptr;
        // A failed init is remembered as null and not tried again, so later opens and listings
        // fail too.
        return libusb_init(&c) == 0 ? c : nullptr;
    }();
    return ctx;
}

DWORD errorFromLibusb(int rc) {
    switch (rc) {
    case LIBUSB_ERROR_NO_DEVICE:
        return ERROR_DEVICE_NOT_CONNECTED;
    case LIBUSB_ERROR_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
    case LIBUSB_ERROR_ACCESS:
        return ERROR_ACCESS_DENIED;
    case LIBUSB_ERROR_BUSY:
        return ERROR_SHARING_VIOLATION;
    case LIBUSB_ERROR_TIMEOUT:
        return ERROR_SEM_TIMEOUT;
    case LIBUSB_ERROR_NO_MEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case LIBUSB_ERROR_INVALID_PARAM:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// One opened device, shared by its control handle and pipe handles.
struct OpenDevice {
    libusb_device_handle* handle{nullptr};
    libusb_device_descriptor descriptor{};
    std::vector<USB_PIPE_ENTRY> pipes;
    // The handle is null when opening or claiming failed, so an interface is released only if it
    // was claimed.
    ~OpenDevice() {
        if (handle) {
            libusb_release_interface(handle, 0);
            libusb_close(handle);
        }
    }
};

std::mutex g_openLock;
// Weak pointers let the map find an open device without keeping it open. An expired entry is
// simply replaced at the next successful open.
std::map<std::string, std::weak_ptr<OpenDevice>> g_open; // by location

std::shared_ptr<OpenDevice> openShared(const std::string& location, DWORD* error) {
    // The lock is held through the whole open, so two threads asking for the same location end up
    // with one OpenDevice instead of competing for interface 0.
    std::lock_guard guard(g_openLock);
    if (auto existing = g_open[location].lock()) {
        return existing;
    }
    libusb_context* ctx = context();
    if (!ctx) {
        *error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < count; ++i) {
        if (locationOf(list[i]) == location) {
            found = list[i];
            break;
        }
    }
    auto device = std::make_shared<OpenDevice>();
    // A negative count skips the loop above, so a failed listing is reported like a location that
    // is not attached.
    int rc = found ? libusb_open(found, &device->handle) : LIBUSB_ERROR_NOT_FOUND;
    libusb_config_descriptor* config = nullptr;
    if (rc == 0) {
        libusb_get_device_descriptor(found, &device->descriptor);
        // A kernel driver bound to the interface would make the claim fail; with this set, libusb
        // detaches it on claim and attaches it again on release.
        libusb_set_auto_detach_kernel_driver(device->handle, 1);
        rc = libusb_claim_interface(device->handle, 0);
        if (rc != 0) {
            // Closed here rather than in the destructor, which would also release an interface
            // that was not claimed.
            libusb_close(device->handle);
            device->handle = nullptr;
        }
    }
    // Without a readable active configuration the device still opens, but its pipe list is empty
    // and only requests to the device itself work.
    if (rc == 0 && libusb_get_active_config_descriptor(found, &config) == 0) {
        if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
            for (int e = 0; e < alt.bNumEndpoints && e < int(USB_MAX_PIPES); ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                // A pipe's number is its position in this list, counted from 0 in descriptor
                // order. The low two attribute bits give the transfer type: 2 is bulk, 3 is
                // interrupt.
                device->pipes.push_back({ep.wMaxPacketSize, ep.bEndpointAddress, ep.bInterval,
                                         DWORD(ep.bmAttributes & 3)});
            }
        }
        libusb_free_config_descriptor(config);
    }
    // This drops the list's references to the devices. The open handle holds one of its own, but
    // found must not be used after this point unless the open succeeded.
    libusb_free_device_list(list, 1);
    if (rc != 0) {
        device->handle = nullptr;
        *error = errorFromLibusb(rc);
        return nullptr;
    }
    g_open[location] = device;
    return device;
}

class LibusbHandle final : public base::KernelObject,
                           public base::Stream,
                           public base::IoControl,
                           public base::IoCancel {
public:
    LibusbHandle(std::shared_ptr<OpenDevice> device, std::optional<int> pipe, bool canRead,
                 bool canWrite)
        : m_device(std::move(device)), m_pipe(pipe), m_canRead(canRead), m_canWrite(canWrite) {}

    // The pipe is checked before the access right, so a handle with no pipe, or with one that is
    // not bulk IN, gets ERROR_INVALID_FUNCTION whatever its access. Fewer bytes than asked for
    // still count as success.
    BOOL read(void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        *transferred = 0;
        const USB_PIPE_ENTRY* pipe = pipeEntry(USB_PIPE_BULK, true);
        if (!pipe) {
            return fail(ERROR_INVALID_FUNCTION);
        }
        if (!m_canRead) {
            return fail(ERROR_ACCESS_DENIED);
        }
        return size == 0 ? TRUE
                         : slicedTransfer(pipe->endpointAddress, false, buffer, size, transferred,
                                          kReadTimeoutMs);
    }

    BOOL write(const void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        *transferred = 0;
        const USB_PIPE_ENTRY* pipe = pipeEntry(USB_PIPE_BULK, false);
        if (!pipe) {
            return fail(ERROR_INVALID_FUNCTION);
        }
        if (!m_canWrite) {
            return fail(ERROR_ACCESS_DENIED);
        }
        if (m_closed) {
            return fail(ERROR_OPERATION_ABORTED);
        }
        // The write is a single call limited by kWriteTimeoutMs, and m_cancels is not consulted.
        // The bytes sent are reported even on failure, so a caller can see how far a timed-out
        // write got.
        int sent = 0;
        int rc = libusb_bulk_transfer(m_device->handle, pipe->endpointAddress,
                                      static_cast<unsigned char*>(const_cast<void*>(buffer)),
                                      int(size), &sent, kWriteTimeoutMs);
        *transferred = DWORD(sent);
        return rc == 0 ? TRUE : fail(errorFromLibusb(rc));
    }

    BOOL ioControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned) override {
        *returned = 0;
        switch (code) {
        case STILL_IOCTL_GET_DEVICE_DESCRIPTOR: {
            if (outSize < sizeof(STILL_DEVICE_DESCRIPTOR)) {
                return fail(ERROR_INSUFFICIENT_BUFFER);
            }
            STILL_DEVICE_DESCRIPTOR d{m_device->descriptor.idVendor, m_device->descriptor.idProduct,
                                      m_device->descriptor.bcdDevice, 0};
            unsigned char languages[4] = {};
            // String descriptor 0 lists the supported languages after a two-byte header, low byte
            // first: 09 04 becomes 0x0409. If fewer than 4 bytes come back, the language stays 0.
            if (libusb_get_string_descriptor(m_device->handle, 0, 0, languages, 4) >= 4) {
                d.language = WORD(languages[2] | (languages[3] << 8));
            }
            std::memcpy(out, &d, sizeof d);
            *returned = sizeof d;
            return TRUE;
        }
        case STILL_IOCTL_GET_USB_DESCRIPTOR: {
            // A descriptor states its length in one byte, so 255 is the largest useful buffer.
            if (inSize < sizeof(STILL_DESCRIPTOR_REQUEST) || outSize > 255) {
                return fail(ERROR_INVALID_PARAMETER);
            }
            STILL_DESCRIPTOR_REQUEST r;
            std::memcpy(&r, in, sizeof r);
            // String descriptors need a language in the request, which the general descriptor call
            // does not pass on.
            int n =
                r.descriptorType == USB_STRING_DESCRIPTOR_TYPE
                    ? libusb_get_string_descriptor(m_device->handle, r.index, r.languageId,
                                                   static_cast<unsigned char*>(out), int(outSize))
                    : libusb_get_descriptor(m_device->handle, r.descriptorType, r.index,
                                            static_cast<unsigned char*>(out), int(outSize));
            if (n < 0) {
                return fail(errorFromLibusb(n));
            }
            *returned = DWORD(n);
            return TRUE;
        }
        case STILL_IOCTL_GET_PIPE_CONFIGURATION: {
            if (outSize < sizeof(USB_PIPE_CONFIGURATION)) {
                return fail(ERROR_INSUFFICIENT_BUFFER);
            }
            // Entries past the last pipe stay zero. The copy relies on openShared having stopped
            // at USB_MAX_PIPES.
            USB_PIPE_CONFIGURATION c{};
            c.numberOfPipes = DWORD(m_device->pipes.size());
            std::memcpy(c.pipes, m_device->pipes.data(),
                        m_device->pipes.size() * sizeof(USB_PIPE_ENTRY));
            std::memcpy(out, &c, sizeof c);
            *returned = sizeof c;
            return TRUE;
        }
        case STILL_IOCTL_WAIT_ON_DEVICE_EVENT: {
            const USB_PIPE_ENTRY* pipe = pipeEntry(USB_PIPE_INTERRUPT, true);
            if (!pipe) {
                return fail(ERROR_INVALID_FUNCTION);
            }
            // The wait passes INFINITE as its limit, so it is meant to end by data, a cancel, a
            // close or a device error.
            return slicedTransfer(pipe->endpointAddress, true, out, outSize, returned, INFINITE);
        }
        default:
            return fail(ERROR_INVALID_FUNCTION);
        }
    }

    // A counter instead of a flag: a cancel ends the transfers already running, while later ones
    // start from the new count and nothing has to be reset. A close, in contrast, is permanent.
    void cancelIo() override { ++m_cancels; }
    void closeIo() override { m_closed = true; }

private:
    static BOOL fail(DWORD error) {
        SetLastError(error);
        return FALSE;
    }

    // Finds this handle's pipe if it has the wanted type and direction, else null. Bit 0x80 of the
    // address marks IN, so 0x81 is an input and 0x02 an output. The pointer stays good because the
    // list does not change after the open.
    const USB_PIPE_ENTRY* pipeEntry(DWORD type, bool in) const {
        if (!m_pipe || size_t(*m_pipe) >= m_device->pipes.size()) {
            return nullptr;
        }
        const USB_PIPE_ENTRY& e = m_device->pipes[size_t(*m_pipe)];
        return e.pipeType == type && bool(e.endpointAddress & 0x80) == in ? &e : nullptr;
    }

    // Repeats short transfers until data comes, the time limit passes, or a cancel.
    BOOL slicedTransfer(BYTE endpoint, bool interrupt, void* buffer, DWORD size, DWORD* transferred,
                        DWORD timeoutMs) {
        // Taken once before the loop; a different count later means a cancel came in during this
        // transfer.
        unsigned generation = m_cancels;
        base::Deadline deadline(timeoutMs);
        for (;;) {
            if (m_closed || m_cancels != generation) {
                return fail(ERROR_OPERATION_ABORTED);
            }
            int got = 0;
            auto* data = static_cast<unsigned char*>(buffer);
            int rc = interrupt ? libusb_interrupt_transfer(m_device->handle, endpoint, data,
                                                           int(size), &got, kSliceMs)
                               : libusb_bulk_transfer(m_device->handle, endpoint, data, int(size),
                                                      &got, kSliceMs);
            // Data is looked at before the error code, so bytes that arrive in a slice that then
            // times out are not lost: 64 of 512 bytes return as a success with 64. An empty
            // transfer without error goes round again.
            if (got > 0) {
                *transferred = DWORD(got);
                return TRUE;
            }
            if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) {
                return fail(errorFromLibusb(rc));
            }
            // Checked after the transfer, so even a very short limit gets one attempt, and the
            // total can run over by up to one slice.
            if (deadline.expired()) {
                return fail(ERROR_SEM_TIMEOUT);
            }
        }
    }

    std::shared_ptr<OpenDevice> m_device;
    std::optional<int> m_pipe;
    const bool m_canRead;
    const bool m_canWrite;
    // Atomic because cancelIo and closeIo are meant to act while another thread sits in a
    // transfer.
    std::atomic<unsigned> m_cancels{0};
    std::atomic<bool> m_closed{false};
};

} // namespace

HANDLE openLibusbDevice(const DevicePath& path, DWORD desiredAccess) {
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto device = openShared(path.device, &error);
    if (!device) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // Leaving here drops the reference, which closes the device again unless another handle shares
    // it.
    if (path.pipe && size_t(*path.pipe) >= device->pipes.size()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // These rights are enforced by read and write alone; a handle opened with neither can still
    // make control requests.
    const bool canRead = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool canWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
    HANDLE handle = base::registerHandle(
        std::make_shared<LibusbHandle>(std::move(device), path.pipe, canRead, canWrite));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// False means libusb could not be started or listed; true with an empty list means no device of
// this vendor was found.
bool listLibusbDevices(WORD vendorId, std::vector<AttachedDevice>* devices) {
    devices->clear();
    libusb_context* ctx = context();
    if (!ctx) {
        return false;
    }
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    if (count < 0) {
        return false;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) == 0 && d.idVendor == vendorId) {
            std::string location = locationOf(list[i]);
            // A device without a location could not be found again by openShared, so it is not
            // listed.
            if (!location.empty()) {
                devices->push_back({location, d.idProduct});
            }
        }
    }
    libusb_free_device_list(list, 1);
    return true;
}

// Builds the text that identifies a device by where it is plugged in: bus 1 with ports 2 and 3
// gives "1-2.3". openShared compares it literally and the hot-plug names contain it, so its format
// must stay the same for all of them.
std::string locationOf(libusb_device* device) {
    std::uint8_t ports[8];
    int n = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string text = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < n; ++i) {
        text += (i ? "." : "") + std::to_string(ports[i]);
    }
    // The count is 0 for a root hub and negative on error; both give an empty string, which
    // callers take as no location.
    return n > 0 ? text : std::string();
}

} // namespace orvia::usb
