// Convenience over the printer information query for the devmode code: records of fixed size,
// element lists, and the "item n bit b" tests of the capability words.
#pragma once

#include "driver/devmode/query.h"

#include <cstdint>
#include <vector>

namespace orvia::devmode {

class ModelQuery {
public:
    explicit ModelQuery(const void* model) : m_model(model) {}

    // The answer of (item, key, type) in a zero-filled buffer; the result code of the query.
    DWORD ask(int item, int key, int infoType, std::vector<std::uint8_t>& buf,
              DWORD* count = nullptr) const {
        DWORD size = 0, n = 0;
        DWORD e = getPrinterInfo(m_model, item, key, infoType, nullptr, &size, &n);
        if (e)
            return e;
        buf.assign(size, 0);
        e = getPrinterInfo(m_model, item, key, infoType, buf.data(), &size, &n);
        if (count)
            *count = e ? 0 : n;
        return e;
    }

    // A record of a known type, read in one call into a zero-filled T.
    template <class T> bool record(int item, int infoType, T& out, int key = 0) const {
        std::vector<std::uint8_t> buf;
        DWORD n = 0;
        if (ask(item, key, infoType, buf, &n) || n == 0 || buf.size() < sizeof(T))
            return false;
        std::memcpy(&out, buf.data(), sizeof(T));
        return true;
    }

    // The first dword of the item's info type 1 record, or 0 when the item is absent.
    std::uint32_t flags(int item) const { return dword(item, 1, 0); }
    bool bit(int item, int b) const { return (flags(item) >> b) & 1; }
    bool present(int item, int infoType = 1) const {
        std::vector<std::uint8_t> buf;
        return ask(item, 0, infoType, buf) == 0;
    }
    // The number of records of a list answer (0 when absent).
    DWORD entries(int item, int infoType = 1) const {
        std::vector<std::uint8_t> buf;
        DWORD n = 0;
        return ask(item, 0, infoType, buf, &n) == 0 ? n : 0;
    }
    // The dword or word at `offset` of the record (item, type), or 0.
    std::uint32_t dword(int item, int infoType, std::uint32_t offset, int key = 0) const {
        std::vector<std::uint8_t> buf;
        if (ask(item, key, infoType, buf) || buf.size() < offset + 4)
            return 0;
        std::uint32_t v;
        std::memcpy(&v, buf.data() + offset, 4);
        return v;
    }
    std::uint16_t word(int item, int infoType, std::uint32_t offset, int key = 0) const {
        std::vector<std::uint8_t> buf;
        if (ask(item, key, infoType, buf) || buf.size() < offset + 2)
            return 0;
        std::uint16_t v;
        std::memcpy(&v, buf.data() + offset, 2);
        return v;
    }

    const void* model() const { return m_model; }

private:
    const void* m_model;
};

} // namespace orvia::devmode
