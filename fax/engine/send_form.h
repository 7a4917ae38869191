// The form in which the fax program keeps its documents: the little-endian TIFF the fax printer
// writes, whose header names the first directory at byte 298, with the private area at byte 8
// and each page's directory in front of that page's values and strip. The device link's fax
// writer and the send command take documents in this form only; a document laid out otherwise
// (the page holder appends each directory behind its strip) is laid out again, page for page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/types.h"

namespace orvia::faxengine {

inline constexpr std::uint32_t kSendFormFirstDirectory = 298;

// "II", 42 and the first directory at byte 298.
bool IsInSendForm(const BYTE* document, std::size_t length);

// The document in the send form: the header and private area as they are, then each page's
// directory, the values it points to and its strips, in the page order. Nothing when the
// document is not a little-endian TIFF whose directories, values and strips all lie inside
// it, or when a page holds data whose place the layout cannot follow (tiles, sub-directories).
std::optional<std::vector<BYTE>> LayOutInSendForm(const BYTE* document, std::size_t length);

} // namespace orvia::faxengine
