// Helpers for mibwire's tests: messages built from a short description, and the bindings of
// a decoded message in comparable form.
#pragma once

#include "status/mibwire/mibwire.h"
#include "status/mibwire/oid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvia::mibwire::testing {

using Bytes = std::vector<std::uint8_t>;

// Turns short binding lists into encoded messages and turns decoded records back into values that
// tests can compare. Identifiers are held as dotted text and values as raw bytes. buildMessage
// encodes a list through snmp_build, and bindingsOf walks the varbinds of a parsed record to give
// the same form back. The remaining helpers make such bytes or read them from simple variables.
struct Binding {
    std::string oid;
    BYTE type = 0;
    Bytes value;
};

inline Bytes bytesOf(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return Bytes(p, p + size);
}

inline Bytes bytesOfText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The bytes keep the machine's own order, which numberOf reads back: 2 becomes 02 00 00 00 on a
// little-endian machine.
inline Bytes bytesOfU32(std::uint32_t value) {
    return bytesOf(&value, 4);
}

// Builds a message with snmp_build; empty when it fails.
inline Bytes buildMessage(BYTE type, LONG requestId, const std::vector<Binding>& bindings,
                          const char* community = "public") {
    std::vector<std::vector<DWORD>> names;
    // Sized at once because the next links point at its own elements, which growth would move.
    std::vector<SNMP_VARBIND> vbs(bindings.size());
    std::vector<Bytes> values;
    values.reserve(bindings.size());
    names.reserve(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        names.emplace_back(128);
        int count = oidFromText(bindings[i].oid.c_str(), names.back().data(), 128);
        // One identifier that cannot be read gives up the whole message.
        if (count < 0) {
            return {};
        }
        values.push_back(bindings[i].value);
        vbs[i].name = names.back().data();
        vbs[i].nameLength = static_cast<DWORD>(count);
        vbs[i].type = bindings[i].type;
        // An empty value is passed as a null pointer with length zero.
        vbs[i].value = values.back().empty() ? nullptr : values.back().data();
        vbs[i].valueLength = static_cast<DWORD>(values.back().size());
        vbs[i].next = i + 1 < bindings.size() ? &vbs[i + 1] : nullptr;
    }
    std::string communityText = community;
    SNMP_PDU pdu{};
    pdu.type = type;
    pdu.requestId = requestId;
    pdu.community = communityText.data();
    pdu.communityLength = static_cast<DWORD>(communityText.size());
    pdu.varbinds = vbs.empty() ? nullptr : vbs.data();
    Bytes message(65536 + 8);
    // Holds the buffer's capacity on the way in and the encoded length on the way out.
    int size = static_cast<int>(message.size());
    if (snmp_build(&pdu, message.data(), &size) != 0) {
        return {};
    }
    message.resize(static_cast<std::size_t>(size));
    return message;
}

inline std::vector<Binding> bindingsOf(const SNMP_PDU* pdu) {
    std::vector<Binding> out;
    for (const SNMP_VARBIND* vb = pdu->varbinds; vb; vb = vb->next) {
        Binding b;
        char text[256] = {};
        oidToText(vb->name, vb->nameLength, text, sizeof text);
        b.oid = text;
        b.type = static_cast<BYTE>(vb->type);
        // A varbind without a value pointer leaves the binding's bytes empty.
        if (vb->value) {
            b.value = bytesOf(vb->value, vb->valueLength);
        }
        out.push_back(b);
    }
    return out;
}

// The end comes from valueLength, so NUL bytes inside the value are kept.
inline std::string textOf(const SNMP_SIMPLE_VAR& var) {
    return std::string(reinterpret_cast<const char*>(var.value), var.valueLength);
}

// Takes the first four bytes whatever valueLength says, so it suits 32-bit values only.
inline std::uint32_t numberOf(const SNMP_SIMPLE_VAR& var) {
    std::uint32_t value = 0;
    std::memcpy(&value, var.value, 4);
    return value;
}

} // namespace orvia::mibwire::testing
