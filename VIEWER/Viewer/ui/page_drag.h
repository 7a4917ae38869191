// Pages dragged between the Viewer's views travel with the number of the process they come
// from: their page numbers and file number mean something only to the Viewer that wrote them,
// so a drop from another Viewer is refused like one from another entry.
#pragma once

#include "platform/mfc/ole_drag.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvia::viewer {

// Offers the page drag data and this process's mark in the source.
bool OfferPageDrag(COleDataSource& source, UINT pageFormat, UINT ownerFormat,
                   const std::vector<std::uint8_t>& bytes);
// The drag data of a drop. Nothing when the data holds no pages; `foreign` is set when it holds
// pages of another process (or without a mark), whose data is then not returned.
std::optional<std::vector<std::uint8_t>> ReadPageDrag(const COleDataObject& data, UINT pageFormat,
                                                      UINT ownerFormat, bool& foreign);

} // namespace orvia::viewer
