/*
 * Keeps a user's watermarks in a binary file of one header and fixed-size records, and tells
 * whether a given watermark is among them. Both paths are built from the same model-supplied file
 * name, so the user's store and the shipped one differ only by folder. Loading may first copy the
 * shipped store into the user's folder, while the lookup for a devmode reads whichever store
 * exists and writes nothing. Lookups compare records through masks, so parts that the halftone
 * setting suppresses cannot make two watermarks differ. No state is held between calls; each one
 * opens the file anew.
 */
#include "driver/ui/panel/core/watermark_store.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/model_answers.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::panel {

namespace {

namespace fs = std::filesystem;

// Asks the model for item 6 and takes the bytes up to the first NUL, or all of them when there is
// none. A failed query, an empty answer or a name with a path separator or colon falls through to
// the fixed name.
std::string watermarkStoreName(const SpecBinding* b) {
    std::vector<std::uint8_t> t;
    if (querySpec(b, 6, 0, 1, t) == 0 && !t.empty()) {
        std::string name(reinterpret_cast<const char*>(t.data()),
                         strnlen(reinterpret_cast<const char*>(t.data()), t.size()));
        // Only a bare file name: the model's text never leaves the folder.
        if (!name.empty() && name != "." && name != ".." &&
            name.find_first_of("/\\:") == std::string::npos)
            return name;
    }
    return "stampstore.PWM";
}

std::string watermarkString(const char (&field)[64]) {
    return std::string(field, strnlen(field, sizeof field));
}

// Works on its by-value copy, so the caller's record keeps its bits. With the outline masked, a
// style of 3 becomes 2: bit 1 goes and the transparency bit stays.
WATERMARKRECORD maskedWatermark(WATERMARKRECORD r, const WatermarkMasks& m) {
    if (m.transparent)
        r.style &= std::uint16_t(~kWatermarkTransparent);
    if (m.outline)
        r.style &= std::uint16_t(~kWatermarkOutline);
    if (m.border)
        r.border = 0;
    return r;
}

enum class StoreHead { Missing, Ours, Foreign };

// Whether the file at `path` is a version-1 store; its count when it is.
StoreHead storeHead(std::istream& in, std::uint32_t& count) {
    std::uint8_t head[kWatermarkStoreHeader] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "WKTD", 4) != 0)
        return StoreHead::Foreign;
    std::uint32_t version = 0;
    std::memcpy(&version, head + 8, 4);
    // The count is filled in before the version is judged, so it means something only when the
    // result is Ours.
    std::memcpy(&count, head + 20, 4);
    return version == kWatermarkStoreVersion ? StoreHead::Ours : StoreHead::Foreign;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A size
        // of 0, as for an empty record list, succeeds without a call.
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

std::string WatermarkStorePath(const SpecBinding* binding) {
    return GetDriverUserFolder(binding) + watermarkStoreName(binding);
}

std::string DefaultWatermarkStorePath(const SpecBinding* binding) {
    std::string folder;
    if (!GetOwnModuleDir(binding, folder))
        return {};
    return folder + watermarkStoreName(binding);
}

bool IsSameWatermark(const WATERMARKRECORD& a, const WATERMARKRECORD& b) {
    return watermarkString(a.name) == watermarkString(b.name) &&
           watermarkString(a.text) == watermarkString(b.text) &&
           strncmp(a.font.lfFaceName, b.font.lfFaceName, sizeof a.font.lfFaceName) == 0 &&
           a.points == b.points && a.colour == b.colour && a.x == b.x && a.y == b.y &&
           a.layer == b.layer && a.pages == b.pages && a.border == b.border && a.style == b.style &&
           a.font.lfEscapement == b.font.lfEscapement && a.font.lfWeight == b.font.lfWeight &&
           a.font.lfItalic == b.font.lfItalic && a.font.lfCharSet == b.font.lfCharSet;
}

bool ReadWatermarkFile(const std::string& path, std::vector<WATERMARKRECORD>& records) {
    records.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::uint32_t count = 0;
    if (storeHead(in, count) != StoreHead::Ours)
        return false;
    // The count is the file's word: records are read only as far as the file has them.
    for (std::uint32_t i = 0; i < count; ++i) {
        WATERMARKRECORD r{};
        if (!in.read(reinterpret_cast<char*>(&r), sizeof r))
            break;
        // A record with other version or size words is skipped but still used up its 216 bytes, so
        // the next one is read from the right place. The result can therefore be shorter than the
        // count, and still true.
        if (r.version == 1 && r.size == kWatermarkRecordSize)
            records.push_back(r);
    }
    return true;
}

std::vector<WATERMARKRECORD> LoadWatermarkStore(const SpecBinding* binding) {
    std::vector<WATERMARKRECORD> records;
    const std::string path = WatermarkStorePath(binding);
    std::error_code error;
    // Only a missing file triggers the copy. An existing store that cannot be read is left alone
    // and yields an empty list.
    if (!fs::exists(path, error)) {
        const std::string folder = GetDriverUserFolder(binding);
        const std::string shipped = DefaultWatermarkStorePath(binding);
        if (!CreateDirectoryPath(folder) || shipped.empty() ||
            !fs::copy_file(shipped, path, fs::copy_options::overwrite_existing, error))
            return records;
    }
    ReadWatermarkFile(path, records);
    return records;
}

bool SaveWatermarkStore(const SpecBinding* binding, std::vector<WATERMARKRECORD>& records) {
    // The whole store is written: one the reader does not take (another version, a damaged
    // header) listed nothing and is replaced by what the user saved.
    const std::string path = WatermarkStorePath(binding);
    const std::string folder = GetDriverUserFolder(binding);
    if (!CreateDirectoryPath(folder))
        return false;
    // mkstemp replaces the six X characters in place, so afterwards this string holds the real
    // name that rename and unlink need. Being in the same folder keeps the rename within one file
    // system.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // The bytes not set here stay zero. The offsets 8 for the version and 20 for the count must
    // match those in storeHead.
    std::uint8_t head[kWatermarkStoreHeader] = {'W', 'K', 'T', 'D'};
    const std::uint32_t headSize = kWatermarkStoreHeader, version = kWatermarkStoreVersion,
                        count = std::uint32_t(records.size());
    std::memcpy(head + 4, &headSize, 4);
    std::memcpy(head + 8, &version, 4);
    std::memcpy(head + 20, &count, 4);
    for (WATERMARKRECORD& r : records) {
        r.version = 1;
        r.size = kWatermarkRecordSize;
    }
    // mkstemp creates the file for its owner alone, hence the fchmod. The data is flushed before
    // the rename, so the new name does not appear ahead of its contents.
    bool written = writeAll(fd, head, sizeof head) &&
                   writeAll(fd, records.data(), records.size() * sizeof(WATERMARKRECORD)) &&
                   ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when a write
    // failed.
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

WatermarkMasks HalftoneWatermarkMasks(const SpecBinding* binding, const DRVDEVMODEW& settings) {
    WatermarkMasks m;
    m.border = m.outline = IsHalftoneModeUsable(binding, &settings) != 0;
    // Transparency is masked only when the halftone is both usable and forced, so it never comes
    // without the other two masks.
    m.transparent = m.outline && IsHalftoneModeForced(binding, &settings) != 0;
    return m;
}

int FindStoredWatermark(const std::vector<WATERMARKRECORD>& stored, const WATERMARKRECORD& record,
                        const WatermarkMasks& masks) {
    const WATERMARKRECORD wanted = maskedWatermark(record, masks);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (strncasecmp(stored[i].name, record.name, sizeof record.name) != 0)
            continue;
        WATERMARKRECORD seen = maskedWatermark(stored[i], masks);
        // The names already match without regard to case, but IsSameWatermark compares them
        // exactly. Copying the wanted name over keeps "Draft" and "DRAFT" from counting as
        // different.
        std::memcpy(seen.name, wanted.name, sizeof seen.name);
        if (IsSameWatermark(seen, wanted))
            return int(i);
    }
    return -1;
}

bool IsStoredWatermark(const SpecBinding* binding, const DRVDEVMODEW& settings) {
    std::vector<WATERMARKRECORD> stored;
    const std::string path = WatermarkStorePath(binding);
    std::error_code error;
    if (fs::exists(path, error))
        ReadWatermarkFile(path, stored);
    else
        ReadWatermarkFile(DefaultWatermarkStorePath(binding), stored);
    WATERMARKRECORD record{};
    std::memcpy(&record, settings.priv.Watermark, sizeof record);
    return FindStoredWatermark(stored, record, HalftoneWatermarkMasks(binding, settings)) >= 0;
}

} // namespace orvia::panel
