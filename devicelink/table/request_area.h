// The inline area of a request message: the request record, followed by the caller's data
// area when the request has one. unitlink packs it; linkhost checks it, works on the data in
// place, and the reply carries the area back to unitlink.
#pragma once

#include "devicelink/include/devman_records.h"

#include <cstddef>
#include <span>
#include <vector>

namespace orvia::devman {

// Whether a request carries a data area (a data address and a length, both non-zero).
inline bool hasDataArea(const DEVMANREQUEST& request) {
    return request.data != nullptr && request.length != 0;
}

std::vector<std::byte> packRequest(const DEVMANREQUEST& request);

// Copies the data part of a returned area back into the caller's data area.
void unpackData(std::span<const std::byte> area, DEVMANREQUEST* request);

// linkhost's reading of a received area: the record, and the data area inside `area` (empty
// when the request has none). False when the area's size does not match its record.
bool parseRequest(std::span<std::byte> area, DEVMANREQUEST* record, std::span<std::byte>* data);

} // namespace orvia::devman
