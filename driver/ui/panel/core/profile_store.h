// The user's printing profiles of one model: named settings (the driver devmode in its narrow
// form), kept in one store file in the per-user driver folder; the same format is the ".PRO"
// exchange file. Version 9 is written; version 3 is read.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

#pragma pack(push, 4)
struct PROFILEINFO {
    std::uint32_t recordSize; // 208: the settings follow this many bytes after the record
    std::uint32_t options;    // bit 0: paper size and orientation are not carried
    std::uint8_t reserved[8];
    char name[64];
    char comment[128];
};
struct PROFILEENTRY {
    char name[64];
    char comment[128];
    std::uint32_t options;
    std::uint32_t reserved1;
    std::uint32_t settingsSize;
    std::uint32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(PROFILEINFO) == 208 && offsetof(PROFILEINFO, name) == 16);
static_assert(sizeof(PROFILEENTRY) == 208 && offsetof(PROFILEENTRY, options) == 192 &&
              offsetof(PROFILEENTRY, settingsSize) == 200);

inline constexpr std::uint32_t kProfileRevision = 0x100000;
inline constexpr std::uint32_t kProfileSettingsSize = sizeof(DRVDEVMODEA); // 1216
inline constexpr std::uint32_t kProfileKeepsPaper = 1;

enum ProfileError : std::uint32_t {
    kProfileOk = 0,
    kProfileNoSignature = 1,
    kProfileBadHeader = 2,
    kProfileOtherModel = 3,
    kProfileBadVersion = 4,
    kProfileBadSettings = 5,
    kProfileCannotOpen = 6,
    kProfileCannotCreateTemp = 7,
    kProfileDamaged = 8,
    kProfileCannotWrite = 9,
    kProfileEmptyOldRecord = 10,
};

class CProfileStore {
public:
    CProfileStore(const SpecBinding* binding, std::string path);
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    // Reads the list anew (a version-3 file converted first); true with at least one entry.
    bool Reload();
    bool GetProfileList(const PROFILEENTRY** list, std::uint32_t* count);
    const PROFILEENTRY* FindProfile(const std::string& name);
    // The named profile's settings into `settings` (prepared dmSize 156 / dmDriverExtra 1060),
    // its comment and options into `entry`, the store's settings revision into `revision`.
    bool LoadSettings(DRVDEVMODEA* settings, PROFILEENTRY* entry, std::uint32_t* revision);
    // The store written anew with the profile added, or replacing the one of the same name
    // (ignoring case); first in the list with `insertFirst`.
    bool SaveProfile(const DRVDEVMODEA* settings, const PROFILEENTRY* entry, bool insertFirst);
    bool DeleteProfile(const PROFILEENTRY* entry);
    // A version-3 store rewritten as version 9; true when the file is (now) version 9.
    bool ConvertOldFormat();
    // The source's profile, revised for this store, saved here under the new entry (its name
    // also written into the settings) or under its own.
    bool CopyProfileFrom(CProfileStore& source, const std::string& name,
                         const PROFILEENTRY* newEntry, bool insertFirst);
    // Every profile saved again at the current settings revision when the store's first profile
    // carries an older one; true when nothing needed it or every profile was saved.
    bool ReviseAll();
    void MarkDirty() { m_dirty = true; }
    // The installed options and model that loaded settings are fitted to (not owned); without
    // one they are only brought up to the current revision.
    void SetFeatureContext(const FeatureContext* context) { m_context = context; }

    const std::string& Path() const { return m_path; }
    std::uint32_t Error() const { return m_error; }
    std::uint32_t SystemError() const { return m_systemError; }

private:
    struct Profile {
        PROFILEENTRY entry{};
        DRVDEVMODEA settings{};
    };
    struct Contents {
        std::uint32_t revision = kProfileRevision;
        std::vector<Profile> profiles;
    };
    // Reads the whole file; false (with the error kind) when it cannot be used at all.
    bool readFile(Contents& out);
    bool parseCurrent(const std::vector<std::uint8_t>& file, Contents& out);
    bool parseOld(const std::vector<std::uint8_t>& file, Contents& out);
    bool modelNamesMatch(const char* first, const char* second) const;
    bool writeFile(const Contents& contents);

    void reviseSettings(DRVDEVMODEA& settings, std::uint32_t revision) const;

    const SpecBinding* m_binding;
    const FeatureContext* m_context = nullptr;
    std::string m_path;
    bool m_dirty = true;
    std::vector<PROFILEENTRY> m_list;
    std::uint32_t m_error = 0, m_systemError = 0;
};

// The store file name the model gives (item 7, sub-item 4), else "drvprof.DAT".
std::string GetProfileStoreName(const SpecBinding* binding);

} // namespace orvia::panel
