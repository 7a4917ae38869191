// Reading the model folders into the registry, and finding a device's folder and module.
// support.ini is read through profstore, as every status module reads its INI files.
#include "status/statapi/model_registry.h"

#include "status/markupcfg/markupcfg.h"
#include "status/profstore/profstore.h"

#include "platform/base/module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace orvia::statapi {

namespace {

namespace fs = std::filesystem;

// The list owns its folders through plain pointers, which release() frees. It is created on first
// use, inside the function.
std::vector<ModelFolder*>& registryList() {
    static std::vector<ModelFolder*> list;
    return list;
}

// A copy of a non-empty text cut to limit characters; null for an empty text or no memory.
char* copyText(const std::string& text, std::size_t limit = std::string::npos) {
    if (text.empty()) {
        return nullptr;
    }
    std::string cut = text.substr(0, limit);
    // strdup allocates with malloc, so these texts must go back through std::free, as freeList and
    // the release functions do.
    return strdup(cut.c_str());
}

// A missing key reads as an empty string through the "" default, so callers treat an absent and an
// empty setting alike. The size is that of the whole buffer; the result is then cut at the first
// NUL.
std::string readString(const std::string& ini, const char* section, const std::string& key,
                       int size = 260) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    PROFSTORE_IniReadString(section, key.c_str(), "", buffer.data(), size, ini.c_str());
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// A file name of support.ini as a path: relative names lie in the status folder. Both
// separators are accepted, as the files may come from the Windows installation.
std::string resolve(const std::string& statusFolder, const std::string& name) {
    if (name.empty()) {
        return {};
    }
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    // With the status folder /opt/status, "img\a.xml" becomes /opt/status/img/a.xml, while
    // "\img\a.xml" turns into /img/a.xml and counts as absolute.
    return path.front() == '/' ? path : (fs::path(statusFolder) / path).string();
}

// Frees the entries with all their texts; next is read before its entry goes. A null list is fine.
void freeList(STATAPI_SUPPORT* entry) {
    while (entry != nullptr) {
        STATAPI_SUPPORT* next = entry->next;
        std::free(entry->model);
        std::free(entry->alternative);
        std::free(entry->sysObjectID);
        std::free(entry->displayText);
        std::free(entry);
        entry = next;
    }
}

char* copyOrNull(const char* text) {
    return text != nullptr ? strdup(text) : nullptr;
}

// Copies the texts as well as the entries, so that each list can be freed on its own. If memory
// for an entry runs out, the copy ends there and the shorter list is returned.
STATAPI_SUPPORT* copyList(const STATAPI_SUPPORT* list) {
    STATAPI_SUPPORT* head = nullptr;
    // tail points at the link to fill next: first head, then the last entry's next. This keeps the
    // order without a special case for the first entry.
    STATAPI_SUPPORT** tail = &head;
    for (; list != nullptr; list = list->next) {
        auto* entry = static_cast<STATAPI_SUPPORT*>(std::calloc(1, sizeof(STATAPI_SUPPORT)));
        if (entry == nullptr) {
            break;
        }
        entry->model = copyOrNull(list->model);
        entry->alternative = copyOrNull(list->alternative);
        entry->sysObjectID = copyOrNull(list->sysObjectID);
        entry->displayText = copyOrNull(list->displayText);
        *tail = entry;
        tail = &entry->next;
    }
    return head;
}

// SUPPORT<n> until the first empty one; a value without a backslash is skipped.
STATAPI_SUPPORT* readModelList(const std::string& ini) {
    STATAPI_SUPPORT* head = nullptr;
    STATAPI_SUPPORT** tail = &head;
    // The numbers must run without a gap: with SUPPORT1 and SUPPORT3 but no SUPPORT2, only the
    // first is read. A skipped value still uses up its number.
    for (int n = 1;; ++n) {
        std::string value = readString(ini, "CONFIG", "SUPPORT" + std::to_string(n), 1024);
        if (value.empty()) {
            break;
        }
        std::size_t slash = value.find('\\');
        if (slash == std::string::npos) {
            continue;
        }
        auto* entry = static_cast<STATAPI_SUPPORT*>(std::calloc(1, sizeof(STATAPI_SUPPORT)));
        if (entry == nullptr) {
            break;
        }
        // The first backslash divides the value: "1.3.6\Model A" gives sysObjectID "1.3.6" and
        // model "Model A". A further backslash stays in the model, and an empty side is stored as
        // null.
        entry->sysObjectID = copyText(value.substr(0, slash), 255);
        entry->model = copyText(value.substr(slash + 1), 255);
        entry->displayText =
            copyText(readString(ini, "CONFIG", "SUPPORTTEXT" + std::to_string(n), 256));
        // A second name for the same entry, which listMatches accepts just like the model.
        entry->alternative =
            copyText(readString(ini, "CONFIG", "SUPPORTNOCOMP" + std::to_string(n), 256));
        *tail = entry;
        tail = &entry->next;
    }
    return head;
}

// A plain file name loads from the status folder; a name with a folder in it could lead
// anywhere, so it loads nothing.
HMODULE loadModule(const std::string& statusFolder, const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos) {
        return nullptr;
    }
    // The full path is passed so that the loader does not search other folders for a library of
    // this name.
    return LoadLibrary((fs::path(statusFolder) / name).string().c_str());
}

// The transport completes the key names: "USB" reads LIB_USB, CFG_USB and LANG_USB. IMAGEDIR has
// no such suffix, so a folder's four modules share one image folder.
void buildModule(STATAPI_MODULE& module, const std::string& statusFolder, const std::string& ini,
                 const char* transport, const STATAPI_SUPPORT* models) {
    std::string library = readString(ini, "CONFIG", std::string("LIB_") + transport);
    std::string configuration = readString(ini, "CONFIG", std::string("CFG_") + transport);
    std::string language = readString(ini, "CONFIG", std::string("LANG_") + transport);
    std::string images = readString(ini, "CONFIG", "IMAGEDIR");
    module.library = copyText(library);
    module.configuration = copyText(resolve(statusFolder, configuration));
    module.language = copyText(resolve(statusFolder, language));
    module.imageFolder = copyText(resolve(statusFolder, images));
    if (!library.empty()) {
        // If the load fails the handle is null but the module stays in its slot; forwarding then
        // answers STATAPI_ERR_NOLIBRARY rather than STATAPI_ERR_NOMODULE.
        module.libraryHandle = loadModule(statusFolder, library);
    }
    if (module.configuration != nullptr) {
        module.document = MARKUPCFG_Open(module.configuration);
    }
    // The module gets its own copy because releaseModule frees this list while releaseFolder frees
    // the folder's.
    module.support = copyList(models);
}

// Gives back all that buildModule acquired, then resets the record so that no freed pointer stays
// in it.
void releaseModule(STATAPI_MODULE& module) {
    std::free(module.library);
    std::free(module.configuration);
    std::free(module.language);
    std::free(module.imageFolder);
    if (module.document != nullptr) {
        MARKUPCFG_Free(static_cast<MARKUP_DOCUMENT*>(module.document));
    }
    if (module.libraryHandle != nullptr) {
        FreeLibrary(module.libraryHandle);
    }
    freeList(module.support);
    module = STATAPI_MODULE{};
}

// The folder's own model list and the copies in its modules are separate allocations, so both are
// freed here.
void releaseFolder(ModelFolder* folder) {
    freeList(folder->models);
    for (STATAPI_MODULE& module : folder->modules) {
        releaseModule(module);
    }
    for (char* text : {folder->version, folder->language, folder->deviceTrap, folder->faxTrap,
                       folder->jobTrap}) {
        std::free(text);
    }
    delete folder;
}

// strncpy writes at most 63 characters and leaves the last byte alone, so the field must arrive
// zeroed for a longer text to end in a NUL.
void copyField(char (&field)[64], const std::string& text) {
    std::strncpy(field, text.c_str(), sizeof field - 1);
}

// Builds a folder record around a model list it takes over.
std::unique_ptr<ModelFolder> readFolder(const std::string& statusFolder, const std::string& name,
                                        STATAPI_SUPPORT* models) {
    auto folder = std::make_unique<ModelFolder>();
    folder->name = name;
    // From here the list belongs to the folder, and the caller must not free it. A null list marks
    // the folder as the one moduleFor falls back to.
    folder->models = models;
    std::string ini = (fs::path(statusFolder) / name / "support.ini").string();
    folder->version = copyText(readString(ini, "MAIN", "VERSION", 256));
    folder->language = copyText(readString(ini, "MAIN", "LANGUAGE", 256));
    folder->jobTrap = copyText(readString(ini, "CONFIG", "JOBTRAP", 256));
    folder->deviceTrap = copyText(readString(ini, "CONFIG", "DEVICETRAP", 256));
    folder->faxTrap = copyText(readString(ini, "CONFIG", "FAXTRAP", 256));
    // Built in the order LPT, MSG, SNMP, USB.
    buildModule(folder->modules[kSlotLpt], statusFolder, ini, "LPT", models);
    buildModule(folder->modules[kSlotMsg], statusFolder, ini, "MSG", models);
    buildModule(folder->modules[kSlotSnmp], statusFolder, ini, "SNMP", models);
    buildModule(folder->modules[kSlotUsb], statusFolder, ini, "USB", models);
    const char* section = "STATWATCH";
    copyField(folder->help, readString(ini, section, "HELP", 64));
    // This order fixes the index in the three page arrays: 0 is SNMP, 1 is LPT, 2 is USB. It
    // differs from the order in which the modules are built, and MSG has no page settings.
    static const char* const kTransports[] = {"SNMP", "LPT", "USB"};
    for (int t = 0; t < 3; ++t) {
        std::string suffix = kTransports[t];
        const char* file = ini.c_str();
        // The page settings default to 1, so a page is off only where the file says so; the
        // numeric settings after the loop default to 0.
        folder->devicePage[t] =
            PROFSTORE_IniReadInt(section, ("DEVICEPAGE_" + suffix).c_str(), 1, file);
        folder->networkPage[t] =
            PROFSTORE_IniReadInt(section, ("NETWORKPAGE_" + suffix).c_str(), 1, file);
        folder->linksPage[t] =
            PROFSTORE_IniReadInt(section, ("LINKSPAGE_" + suffix).c_str(), 1, file);
    }
    folder->execQtu = PROFSTORE_IniReadInt(section, "EXECQTU", 0, ini.c_str());
    folder->notifyQtuOnly = PROFSTORE_IniReadInt(section, "NOTIFYQTUONLY", 0, ini.c_str());
    folder->hideSearch = PROFSTORE_IniReadInt(section, "HIDE_SEARCH", 0, ini.c_str());
    copyField(folder->regKeyQtu, readString(ini, section, "REGKEYQTU", 64));
    folder->hideNextTime = PROFSTORE_IniReadInt(section, "HIDE_NEXTTIME", 0, ini.c_str());
    return folder;
}

// Sub-folders with a readable support.ini, in name order (not the file system's order, which
// differs from machine to machine).
std::vector<std::string> candidateFolders(const std::string& statusFolder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed in, a status folder that cannot be opened gives an empty result
    // instead of an exception, and build() then falls back to "other".
    for (const auto& entry : fs::directory_iterator(statusFolder, error)) {
        std::error_code kindError;
        if (!entry.is_directory(kindError)) {
            continue;
        }
        if (std::ifstream(entry.path() / "support.ini").good()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// No filter, or one with neither a model nor a sysObjectID, takes every folder. Otherwise the
// model alone is compared.
bool takes(const STATAPI_DEVICE* filter, const STATAPI_SUPPORT* models) {
    if (filter == nullptr || (filter->model[0] == 0 && filter->sysObjectID[0] == 0)) {
        return true;
    }
    // One byte longer than the field, so a model that fills it without a NUL still ends in one.
    char model[sizeof filter->model + 1]{};
    std::memcpy(model, filter->model, sizeof filter->model);
    return listMatches(models, model);
}

std::string modelOf(const STATAPI_DEVICE& device) {
    // strnlen stops at the end of the field, which may be full and have no NUL.
    return std::string(device.model, strnlen(device.model, sizeof device.model));
}

} // namespace

// Every folder and module pointer handed out earlier is invalid after this. A second call finds an
// empty list and does nothing.
void release() {
    for (ModelFolder* folder : registryList()) {
        releaseFolder(folder);
    }
    registryList().clear();
}

const std::vector<ModelFolder*>& folders() {
    return registryList();
}

// Drops the old registry first, so pointers from before the call must not be used again. Folders
// enter in name order, which decides the winner when two of them list the same model.
void build(const STATAPI_DEVICE* filter, const std::string& statusFolder) {
    release();
    std::vector<ModelFolder*>& list = registryList();
    for (const std::string& name : candidateFolders(statusFolder)) {
        std::string ini = (fs::path(statusFolder) / name / "support.ini").string();
        STATAPI_SUPPORT* models = readModelList(ini);
        if (!takes(filter, models)) {
            // readFolder has not taken the list over yet, so a rejected one has to be freed here.
            freeList(models);
            continue;
        }
        std::unique_ptr<ModelFolder> folder = readFolder(statusFolder, name, models);
        // Ownership is given up only after push_back has succeeded; if it throws, the unique_ptr
        // still deletes the record.
        list.push_back(folder.get());
        folder.release();
    }
    // Reached when no folder was found or the filter rejected them all. The "other" folder is read
    // without a model list, so moduleFor can choose it for any model, and the registry is not
    // empty after a completed build.
    if (list.empty()) {
        std::unique_ptr<ModelFolder> other = readFolder(statusFolder, "other", nullptr);
        list.push_back(other.get());
        other.release();
    }
}

// An exact, case-sensitive comparison with both names of each entry. An empty model matches
// nothing.
bool listMatches(const STATAPI_SUPPORT* list, const char* model) {
    if (model == nullptr || *model == 0) {
        return false;
    }
    for (; list != nullptr; list = list->next) {
        if ((list->model != nullptr && std::strcmp(list->model, model) == 0) ||
            (list->alternative != nullptr && std::strcmp(list->alternative, model) == 0)) {
            return true;
        }
    }
    return false;
}

// A folder that lists the model comes first, whatever its place in the list; only if there is none
// does the first folder without a model list serve. The result points into the registry, which
// keeps ownership.
STATAPI_MODULE* moduleFor(const STATAPI_DEVICE& device) {
    std::string model = modelOf(device);
    ModelFolder* chosen = nullptr;
    for (ModelFolder* folder : registryList()) {
        if (listMatches(folder->models, model.c_str())) {
            chosen = folder;
            break;
        }
    }
    if (chosen == nullptr) {
        for (ModelFolder* folder : registryList()) {
            if (folder->models == nullptr) {
                chosen = folder;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        return nullptr;
    }
    switch (device.transport) {
    case STATAPI_TRANSPORT_SNMP:
        return &chosen->modules[kSlotSnmp];
    case STATAPI_TRANSPORT_LPT:
        return &chosen->modules[kSlotLpt];
    case STATAPI_TRANSPORT_USB:
        return &chosen->modules[kSlotUsb];
    case STATAPI_TRANSPORT_MSG:
        return &chosen->modules[kSlotMsg];
    // An unknown transport gives null even though a folder was found, which forwarding reports as
    // STATAPI_ERR_NOMODULE.
    default:
        return nullptr;
    }
}

// Unlike moduleFor, this does not fall back to a folder without a model list. When the device is
// null or its model is not listed, the caller chooses between the first folder in the registry and
// null; an empty registry gives null either way.
ModelFolder* settingsFolder(const STATAPI_DEVICE* device, bool firstOtherwise) {
    const std::vector<ModelFolder*>& list = registryList();
    if (device != nullptr) {
        std::string model = modelOf(*device);
        for (ModelFolder* folder : list) {
            if (listMatches(folder->models, model.c_str())) {
                return folder;
            }
        }
    }
    return firstOtherwise && !list.empty() ? list.front() : nullptr;
}

} // namespace orvia::statapi
