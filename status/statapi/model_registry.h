// The model folder registry: the sub-folders of the status folder that hold a support.ini, each
// with its model list, the module of every transport, its trap texts and the monitor settings.
// One registry per process, replaced whole by build() and emptied by release(); no lock (the
// monitors build it once at start and release it at the end).
#pragma once

#include "status/statapi/statapi_types.h"

#include <string>
#include <vector>

namespace orvia::statapi {

// The module objects of a folder, by transport.
enum ModuleSlot { kSlotSnmp, kSlotLpt, kSlotUsb, kSlotMsg, kSlotCount };

struct ModelFolder {
    std::string name; // the sub-folder, or "other"
    STATAPI_SUPPORT* models{nullptr};
    char* version{nullptr};
    char* language{nullptr};
    char* deviceTrap{nullptr};
    char* faxTrap{nullptr};
    char* jobTrap{nullptr};
    STATAPI_MODULE modules[kSlotCount]{};
    // [STATWATCH]; page flags by transport: SNMP, LPT, USB.
    char help[64]{};
    int devicePage[3]{1, 1, 1};
    int networkPage[3]{1, 1, 1};
    int linksPage[3]{1, 1, 1};
    int execQtu{0};
    int notifyQtuOnly{0};
    int hideSearch{0};
    char regKeyQtu[64]{};
    int hideNextTime{0};
};

// Releases any registry, then reads the folders of statusFolder, sorted by name, that the
// filter takes (all when filter is null or names neither model nor sysObjectID). Relative file
// names of support.ini are resolved against statusFolder; the working folder is never changed.
void build(const STATAPI_DEVICE* filter, const std::string& statusFolder);
void release();
const std::vector<ModelFolder*>& folders();

// True when some entry's model or alternative text equals model exactly.
bool listMatches(const STATAPI_SUPPORT* list, const char* model);

// The module for the device's model and transport, or null.
STATAPI_MODULE* moduleFor(const STATAPI_DEVICE& device);
// The first folder whose list names the device's model; else the first folder when
// firstOtherwise, else null.
ModelFolder* settingsFolder(const STATAPI_DEVICE* device, bool firstOtherwise);

} // namespace orvia::statapi
