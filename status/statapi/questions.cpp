// What statapi answers itself from the registry: building and releasing it, the supported
// models, the trap tests and the monitor settings.
#include "status/statapi/statapi.h"

#include "status/statapi/model_registry.h"
#include "status/statapi/self_folder.h"

#include "platform/base/export_guard.h"

#include <cstring>

namespace {

namespace sa = orvia::statapi;

// Turns a fault reported by exportGuard into a result code: OutOfMemory gives STATAPI_ERR_MEMORY
// (4), any other kind gives 0.
template <class Body> int guarded(Body&& body) {
    auto failed = [](orvia::base::ExportFault fault) {
        return fault == orvia::base::ExportFault::OutOfMemory ? STATAPI_ERR_MEMORY : 0;
    };
    return orvia::base::exportGuard(failed, body);
}

// Page flags by transport 2, 4, 8; any other transport has no pages.
int pageOf(STATAPI_DEVICE* device, int (sa::ModelFolder::*pages)[3]) {
    // With true, a device whose model no folder lists is answered from the first folder.
    sa::ModelFolder* folder = sa::settingsFolder(device, true);
    // settingsFolder accepts a null device, but the transport is read below, so a null device has
    // to stop here with 0.
    if (folder == nullptr || device == nullptr) {
        return 0;
    }
    // The whole value is compared, not single bits: 4 picks index 1, while a set such as 2 | 4 = 6
    // matches no case and gives 0.
    switch (device->transport) {
    case STATAPI_TRANSPORT_SNMP:
        return (folder->*pages)[0];
    case STATAPI_TRANSPORT_LPT:
        return (folder->*pages)[1];
    case STATAPI_TRANSPORT_USB:
        return (folder->*pages)[2];
    default:
        return 0;
    }
}

// The transport plays no part here, so unlike pageOf a null device still gets the first folder's
// value.
int flagOf(STATAPI_DEVICE* device, int sa::ModelFolder::*flag) {
    sa::ModelFolder* folder = sa::settingsFolder(device, true);
    return folder != nullptr ? folder->*flag : 0;
}

// Passing false rules out the first-folder fallback: a device of an unlisted model gets 0 instead
// of being tested against another model's trap text.
int isTrap(STATAPI_DEVICE* device, const char* oid, char* sa::ModelFolder::*trap) {
    sa::ModelFolder* folder = sa::settingsFolder(device, false);
    if (folder == nullptr || oid == nullptr || folder->*trap == nullptr) {
        return 0;
    }
    return std::strcmp(folder->*trap, oid) == 0 ? 1 : 0;
}

} // namespace

extern "C" int STATAPI_Init(STATAPI_DEVICE* filter) {
    return guarded([&] {
        sa::build(filter, sa::selfFolder());
        return 0;
    });
}

extern "C" int STATAPI_InitExp(STATAPI_DEVICE* filter, const char* folder) {
    return guarded([&] {
        // A null folder counts as empty too. Both strings are made inside the guarded body, so
        // running out of memory here is also reported as a result code.
        sa::build(filter,
                  folder != nullptr && *folder != 0 ? std::string(folder) : sa::selfFolder());
        return 0;
    });
}

extern "C" int STATAPI_Free() {
    // With the list emptied, trap tests, flags and page questions answer 0 until the next build.
    sa::release();
    return 0;
}

extern "C" int STATAPI_SupportModel(STATAPI_SUPPORTMODEL* out, int capacity, int* count) {
    if (count == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    *count = 0;
    for (const sa::ModelFolder* folder : sa::folders()) {
        for (const STATAPI_SUPPORT* model = folder->models; model != nullptr; model = model->next) {
            // Zeroing the entry and copying one byte less than each field keeps the texts
            // terminated; version, 18 bytes, holds at most 17 characters.
            STATAPI_SUPPORTMODEL entry{};
            if (model->displayText != nullptr) {
                entry.hasDisplayText = 1;
                std::strncpy(entry.displayText, model->displayText, sizeof entry.displayText - 1);
            }
            if (folder->version != nullptr) {
                entry.hasVersion = 1;
                std::strncpy(entry.version, folder->version, sizeof entry.version - 1);
            }
            // The version belongs to the folder, so in a folder that has one even a model without
            // display text is listed.
            if (!entry.hasDisplayText && !entry.hasVersion) {
                continue;
            }
            // Counting goes on when the room is used up: with capacity 2 and five models, two are
            // written and count is 5. A null out therefore just yields the total.
            if (*count < capacity && out != nullptr) {
                out[*count] = entry;
            }
            ++*count;
        }
    }
    return 0;
}

extern "C" int STATAPI_GetModelNameFromSysOID(const char* sysObjectID, char* out, int size) {
    // Clearing first leaves an empty text on every failure and supplies the terminator for the
    // copy below, which fills at most size - 1 bytes.
    if (out != nullptr && size > 0) {
        std::memset(out, 0, static_cast<std::size_t>(size));
    }
    if (sysObjectID == nullptr) {
        return STATAPI_ERR_NOTFOUND;
    }
    for (const sa::ModelFolder* folder : sa::folders()) {
        for (const STATAPI_SUPPORT* model = folder->models; model != nullptr; model = model->next) {
            if (model->sysObjectID == nullptr ||
                std::strcmp(model->sysObjectID, sysObjectID) != 0) {
                continue;
            }
            if (model->displayText != nullptr && out != nullptr && size > 0) {
                std::strncpy(out, model->displayText, static_cast<std::size_t>(size) - 1);
            }
            // The first match ends the search even if it has no display text; out then stays empty
            // and the result is still 0.
            return 0;
        }
    }
    return STATAPI_ERR_NOTFOUND;
}

extern "C" int STATAPI_IsDeviceTrap(STATAPI_DEVICE* device, const char* oid) {
    return isTrap(device, oid, &sa::ModelFolder::deviceTrap);
}
extern "C" int STATAPI_IsJobTrap(STATAPI_DEVICE* device, const char* oid) {
    return isTrap(device, oid, &sa::ModelFolder::jobTrap);
}
extern "C" int STATAPI_IsFaxTrap(STATAPI_DEVICE* device, const char* oid) {
    return isTrap(device, oid, &sa::ModelFolder::faxTrap);
}

extern "C" const char* STATAPI_Statwatch_Help(STATAPI_DEVICE* device) {
    sa::ModelFolder* folder = sa::settingsFolder(device, true);
    // The pointer leads into the registry's own folder record, so copy the text before the next
    // build or release.
    return folder != nullptr ? folder->help : nullptr;
}

extern "C" const char* STATAPI_Statwatch_RegKeyQTU(STATAPI_DEVICE* device) {
    sa::ModelFolder* folder = sa::settingsFolder(device, true);
    // Without a folder this gives an empty string, where STATAPI_Statwatch_Help gives null.
    return folder != nullptr ? folder->regKeyQtu : "";
}

extern "C" int STATAPI_Statwatch_QTU(STATAPI_DEVICE* device) {
    return flagOf(device, &sa::ModelFolder::execQtu);
}
extern "C" int STATAPI_Statwatch_NotifyQTU(STATAPI_DEVICE* device) {
    return flagOf(device, &sa::ModelFolder::notifyQtuOnly);
}
extern "C" int STATAPI_Statwatch_HideSearch(STATAPI_DEVICE* device) {
    return flagOf(device, &sa::ModelFolder::hideSearch);
}
extern "C" int STATAPI_Statwatch_HideNextTime(STATAPI_DEVICE* device) {
    return flagOf(device, &sa::ModelFolder::hideNextTime);
}
// Page flags start at 1 in ModelFolder and the other settings at 0, so a page counts as shown
// unless the build changes its flag.
extern "C" int STATAPI_Statwatch_IsShowDevicePage(STATAPI_DEVICE* device) {
    return pageOf(device, &sa::ModelFolder::devicePage);
}
extern "C" int STATAPI_Statwatch_IsShowNetworkPage(STATAPI_DEVICE* device) {
    return pageOf(device, &sa::ModelFolder::networkPage);
}
extern "C" int STATAPI_Statwatch_IsShowLinksPage(STATAPI_DEVICE* device) {
    return pageOf(device, &sa::ModelFolder::linksPage);
}
