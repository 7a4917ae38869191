// The user's named watermarks (stampstore.PWM): the record the devmode and the store share, the
// comparison of two records, and reading and writing the store. A new store is written to a
// temporary file in the same folder and renamed over the old one, so a failed write never
// leaves half a store.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/include/watermark_record.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/gdi/gdi_defs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

inline constexpr std::size_t kWatermarkRecordSize = 216;

static_assert(sizeof(WATERMARKRECORD) == kWatermarkRecordSize);

inline constexpr std::uint16_t kWatermarkOutline = 1, kWatermarkTransparent = 2;

// The store's header: "WKTD", its size, the version and the record count.
inline constexpr std::size_t kWatermarkStoreHeader = 24;
inline constexpr std::uint32_t kWatermarkStoreVersion = 1;

// The user's store: the per-user driver folder and the model's name for it (item 6), else
// "stampstore.PWM".
std::string WatermarkStorePath(const SpecBinding* binding);
// The store shipped in the driver folder under the same name.
std::string DefaultWatermarkStorePath(const SpecBinding* binding);

// Name, text and face name compared as strings; size, colour, position, layer, pages, border,
// style, escapement, weight, italic and character set as numbers. Nothing else counts.
bool IsSameWatermark(const WATERMARKRECORD& a, const WATERMARKRECORD& b);

// The records of a store file: the ones with version 1 and size 216, as far as the file holds
// them. False (and no records) when the file cannot be opened or is not a version-1 store.
bool ReadWatermarkFile(const std::string& path, std::vector<WATERMARKRECORD>& records);

// The user's store. A user without one gets a copy of the driver folder's store first; a
// missing or foreign store gives no records.
std::vector<WATERMARKRECORD> LoadWatermarkStore(const SpecBinding* binding);

// Writes the records (their version and size words set) as the user's whole store. False when
// it cannot be written, or when the file there is not a version-1 store: another version's or a
// damaged file is left as it is rather than replaced.
bool SaveWatermarkStore(const SpecBinding* binding, std::vector<WATERMARKRECORD>& records);

// What the halftone setting of a devmode leaves out of a watermark: the border and the outline
// while the halftone applies, the transparency too while it is forced.
struct WatermarkMasks {
    bool border = false, outline = false, transparent = false;
};
WatermarkMasks HalftoneWatermarkMasks(const SpecBinding* binding, const DRVDEVMODEW& settings);

// The index of the stored record of the same name (ASCII case ignored) that equals `record`
// once both are seen through the masks; -1 without one.
int FindStoredWatermark(const std::vector<WATERMARKRECORD>& stored, const WATERMARKRECORD& record,
                        const WatermarkMasks& masks);

// Whether the user's store holds the settings' watermark (FindStoredWatermark with the
// settings' masks). A user without a store of their own has the one shipped in the driver
// folder, read where it lies.
bool IsStoredWatermark(const SpecBinding* binding, const DRVDEVMODEW& settings);

} // namespace orvia::panel
