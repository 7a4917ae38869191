// The port status mapping's content, its writer and its readers.
#include "status/portstatus/port_status.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/system.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/named_pipe.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>

namespace orvia::portstatus {

namespace {

constexpr const char* kHelperPipe = "\\\\.\\pipe\\ArventaStartLMService";

size_t find(const Bytes& b, const std::string& what, size_t from) {
    if (b.size() < what.size()) {
        return std::string::npos;
    }
    for (size_t i = from; i + what.size() <= b.size(); ++i) {
        if (std::memcmp(b.data() + i, what.data(), what.size()) == 0) {
            return i;
        }
    }
    return std::string::npos;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// The printer's driver's language monitor and the printer's port, from the spooler.
bool printerNames(HANDLE printer, std::string* monitor, std::string* port) {
    DWORD needed = 0;
    GetPrinterDriver(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> driver(needed);
    if (!needed || !GetPrinterDriver(printer, nullptr, 3, driver.data(), needed, &needed)) {
        return false;
    }
    needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinter(printer, 2, info.data(), needed, &needed)) {
        return false;
    }
    const char* m = reinterpret_cast<DRIVER_INFO_3A*>(driver.data())->pMonitorName;
    const char* p = reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pPortName;
    *monitor = m ? m : "";
    *port = p ? p : "";
    return true;
}

std::optional<Bytes> readMapping(const std::string& name, size_t limit) {
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping) {
        return std::nullopt;
    }
    Bytes out;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        // The mapping's length is its first content's: the two length bytes say how much of
        // it is content, and never more than the limit is taken.
        const auto* b = static_cast<const BYTE*>(view);
        size_t length = (size_t(b[0]) << 8) | b[1];
        out.assign(b, b + std::min(length, limit));
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return out;
}

} // namespace

std::string mappingName(const std::string& monitor, const std::string& port, bool global) {
    return (global ? "Global\\" : "") + monitor + port;
}

std::optional<Bytes> decodeBase64(const std::string& text) {
    Bytes out;
    unsigned buffer = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        int v = base64Value(c);
        if (v < 0 || padding) {
            return std::nullopt;
        }
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(BYTE(buffer >> bits));
        }
    }
    return padding > 2 ? std::nullopt : std::optional(out);
}

Bytes statusContent(const Bytes& answer) {
    if (answer.size() < 2) {
        return {};
    }
    size_t length = (size_t(answer[0]) << 8) | answer[1];
    if (length < 2 || length > answer.size()) {
        return {};
    }
    Bytes id(answer.begin() + 2, answer.begin() + long(length));
    size_t status = find(id, kStatusElement, 0);
    size_t flag = find(id, "FL1;", 0);
    if (status != std::string::npos && flag != std::string::npos && flag < status) {
        size_t start = status + std::strlen(kStatusElement);
        std::string text(id.begin() + long(start), id.end());
        if (text.size() % 4 == 0) {
            if (auto block = decodeBase64(text)) {
                Bytes content{0, 0};
                content.insert(content.end(), id.begin(), id.begin() + long(start));
                content[2 + flag + 2] = '0'; // "FL1;" becomes "FL0;": the block is decoded
                content.insert(content.end(), block->begin(), block->end());
                if (content.size() > 0xFFFF) {
                    return {};
                }
                content[0] = BYTE(content.size() >> 8);
                content[1] = BYTE(content.size());
                return content;
            }
        }
    }
    return Bytes(answer.begin(), answer.begin() + long(length));
}

std::optional<WORD> statusCode(const Bytes& content) {
    size_t at = find(content, kStatusElement, 2);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    size_t block = at + std::strlen(kStatusElement);
    if (block + 23 > content.size()) {
        return std::nullopt; // the block is too short for its code: never read past it
    }
    return WORD((content[block + 21] << 8) | content[block + 22]);
}

std::optional<std::string> elementValue(const Bytes& content, const std::string& key) {
    size_t status = find(content, kStatusElement, 2);
    size_t end = status == std::string::npos ? content.size() : status;
    // Elements start at the text's beginning or after a ";".
    for (size_t at = find(content, key, 2); at != std::string::npos && at < end;
         at = find(content, key, at + 1)) {
        if (at == 2 || content[at - 1] == ';') {
            size_t v = at + key.size();
            size_t semi = v;
            while (semi < end && content[semi] != ';') {
                ++semi;
            }
            return std::string(content.begin() + long(v), content.begin() + long(semi));
        }
    }
    return std::nullopt;
}

bool StatusMapping::publish(const std::string& name, const Bytes& content) {
    if (content.empty()) {
        return false;
    }
    if (!m_mapping) {
        // The layer's mappings are the user's alone; only the writer's process writes.
        m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      DWORD(content.size()), name.c_str());
        if (!m_mapping) {
            return false;
        }
        m_size = content.size();
    }
    if (content.size() > m_size) {
        return false;
    }
    void* view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, content.size());
    if (!view) {
        return false;
    }
    std::memcpy(view, content.data(), content.size());
    UnmapViewOfFile(view);
    return true;
}

void StatusMapping::close() {
    if (m_mapping) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        m_size = 0;
    }
}

namespace {

// Has the printer's language monitor read the device: through "Printer Status" on a printer
// handle with full access, or, for a caller without that right, through the spool helper, which
// asks in its place (the wait for it is bounded).
void requestStatusRead(const std::string& printer, DWORD pipeTimeoutMs) {
    PRINTER_DEFAULTSA full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (OpenPrinter(printer.c_str(), &h, &full)) {
        DWORD type = 0, value = 0, needed = 0;
        GetPrinterData(h, const_cast<LPSTR>("Printer Status"), &type,
                       reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
        ClosePrinter(h);
        return;
    }
    char answer[256]{};
    DWORD got = 0;
    std::string request = printer.substr(0, 255);
    CallNamedPipe(kHelperPipe, request.data(), DWORD(request.size()), answer, sizeof answer, &got,
                  pipeTimeoutMs);
}

} // namespace

std::optional<Bytes> readPrinterStatus(const std::string& printer, DWORD pipeTimeoutMs,
                                       size_t limit) {
    // The mapping's name comes from the printer's driver and port: a printer that cannot be
    // opened has none, and nobody is asked to read it.
    HANDLE h = nullptr;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        return std::nullopt;
    }
    std::string monitor, port;
    const bool named = printerNames(h, &monitor, &port);
    ClosePrinter(h);
    if (!named) {
        return std::nullopt;
    }
    const std::string name = mappingName(monitor, port, true);
    if (auto content = readMapping(name, limit)) {
        return content;
    }
    // No mapping yet: the monitor publishes one when asked to read the device.
    requestStatusRead(printer, pipeTimeoutMs);
    return readMapping(name, limit);
}

} // namespace orvia::portstatus
