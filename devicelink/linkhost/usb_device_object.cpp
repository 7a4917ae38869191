// Opening a USB device object, its interrupt thread, transfers and closing. Calls of the
// device layer complete before they return, so the interrupt thread blocks in its wait and is
// stopped by cancelling that wait.
#include "devicelink/linkhost/usb_device_object.h"

#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/usb/usb_device.h"

#include <algorithm>
#include <array>

namespace orvia::linkhost {

namespace {

constexpr DWORD kEventSize = 32;
constexpr DWORD kFirstRetryDelay = 50;
constexpr DWORD kLongestRetryDelay = 1000;

HANDLE openPipe(const std::string& devicePath, DWORD index, DWORD access, DWORD share,
                DWORD flags) {
    std::string name = devicePath + "\\" + std::to_string(index);
    HANDLE h = CreateFile(name.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void closeAndClear(HANDLE* h) {
    if (*h) {
        CloseHandle(*h);
        *h = nullptr;
    }
}

} // namespace

UsbDeviceObject::~UsbDeviceObject() {
    close();
}

void UsbDeviceObject::open(const std::string& path, const USB_DEVICE_ID& id,
                           DeviceEventCallback onEvent, std::function<void()> onGone) {
    m_path = path;
    m_onEvent = std::move(onEvent);
    m_gone->notify = std::move(onGone);
    HANDLE control =
        CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (control == INVALID_HANDLE_VALUE) {
        m_lastError = GetLastError();
        return;
    }
    m_control = control;

    USB_PIPE_CONFIGURATION config{};
    DWORD returned = 0;
    if (!DeviceIoControl(m_control, STILL_IOCTL_GET_PIPE_CONFIGURATION, &config, sizeof config,
                         &config, sizeof config, &returned, nullptr)) {
        m_lastError = GetLastError();
        m_id = id; // no pipes: commands through this object fail
        m_hasId = true;
        return;
    }
    DWORD count = std::min<DWORD>(config.numberOfPipes, USB_MAX_PIPES);
    for (DWORD i = 0; i < count; ++i) {
        BYTE endpoint = config.pipes[i].endpointAddress;
        HANDLE* target = nullptr;
        DWORD access = GENERIC_READ;
        DWORD share = FILE_SHARE_READ;
        DWORD flags = 0;
        if (endpoint == 0x05 && !m_writePipe) {
            target = &m_writePipe;
            access = GENERIC_READ | GENERIC_WRITE;
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        } else if (endpoint == 0x86 && !m_readPipe) {
            target = &m_readPipe;
        } else if ((endpoint == 0x84 || endpoint == 0x81) && !m_interruptPipe) {
            target = &m_interruptPipe;
            flags = FILE_FLAG_OVERLAPPED;
        } else {
            continue;
        }
        *target = openPipe(path, i, access, share, flags);
        if (!*target) {
            m_lastError = GetLastError();
            return; // the object stays without an id, so no selection finds it
        }
        if (target == &m_interruptPipe && !m_interruptThread.joinable()) {
            m_interrupt = std::make_shared<InterruptBlock>();
            m_interrupt->pipe = m_interruptPipe;
            m_interrupt->onEvent = m_onEvent;
            m_interrupt->device = id;
            m_interrupt->gone = m_gone;
            m_interruptThread = std::thread(interruptLoop, m_interrupt);
        }
    }
    m_id = id;
    m_hasId = true;
}

void UsbDeviceObject::interruptLoop(std::shared_ptr<InterruptBlock> block) {
    std::array<BYTE, kEventSize> buffer{};
    DWORD retryDelay = kFirstRetryDelay;
    while (!block->stop) {
        buffer.fill(0);
        OVERLAPPED overlapped{};
        DWORD returned = 0;
        BOOL ok = DeviceIoControl(block->pipe, STILL_IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0,
                                  buffer.data(), kEventSize, &returned, &overlapped);
        if (block->stop) {
            break;
        }
        if (!ok && GetLastError() == ERROR_DEVICE_NOT_CONNECTED) {
            block->gone->mark(); // the object is dropped by the next detection
            break;
        }
        if (!ok || returned != kEventSize) {
            // A device that went away fails every wait at once: wait a little longer each
            // time instead of spinning until the object is released.
            for (DWORD slept = 0; slept < retryDelay && !block->stop; slept += 10) {
                Sleep(10);
            }
            retryDelay = std::min(retryDelay * 2, kLongestRetryDelay);
            continue;
        }
        retryDelay = kFirstRetryDelay;
        // The event record holds 24 data bytes: an event that claims more is malformed and
        // dropped rather than cut.
        if (block->onEvent && buffer[7] <= 24) {
            block->onEvent(buffer[5], buffer[6], buffer.data() + 8, buffer[7], block->device);
        }
    }
    block->running = false;
}

void UsbDeviceObject::close() {
    if (m_interruptThread.joinable()) {
        m_interrupt->stop = true;
        // Cancel until the thread has seen the stop: a cancel that comes between its check
        // and its next wait would otherwise be missed.
        for (int i = 0; i < 100 && m_interrupt->running; ++i) {
            CancelIo(m_interruptPipe);
            Sleep(i == 0 ? 0 : 100);
        }
        if (m_interrupt->running) {
            m_interruptThread.detach(); // stuck in the device layer; the handles close below
        } else {
            m_interruptThread.join();
        }
    }
    closeAndClear(&m_interruptPipe);
    closeAndClear(&m_readPipe);
    closeAndClear(&m_control);
    closeAndClear(&m_writePipe);
}

void UsbDeviceObject::noteFailure(DWORD error) {
    m_lastError = error;
    if (error == ERROR_DEVICE_NOT_CONNECTED) {
        m_gone->mark();
    }
}

bool UsbDeviceObject::writePacket(const BYTE* data, DWORD size) {
    if (!m_writePipe) {
        return false;
    }
    OVERLAPPED overlapped{};
    DWORD written = 0;
    if (!WriteFile(m_writePipe, data, size, &written, &overlapped)) {
        noteFailure(GetLastError());
        return false;
    }
    return written == size;
}

bool UsbDeviceObject::read(BYTE* data, DWORD size, DWORD* received) {
    *received = 0;
    if (!m_readPipe) {
        return false;
    }
    if (!ReadFile(m_readPipe, data, size, received, nullptr) || *received == 0) {
        noteFailure(GetLastError());
        return false;
    }
    return true;
}

} // namespace orvia::linkhost
