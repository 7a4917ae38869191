/*
 * Resolves the helper modules a model names and loads them from the folder of the module held in
 * the binding. A sub-item is turned into an item 7 entry, the entry into a file name, and the name
 * is joined to that folder and loaded. The port question uses this chain to load its module for
 * one call and unloads it before returning. The other functions read the user's folder and names,
 * clearing the output first so that a failure leaves it empty.
 */
#include "driver/ui/panel/core/driver_modules.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/model_info.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "platform/base/known_folders.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/base/text.h"

#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

// Separators, colons and dot names are refused so that folder plus name cannot point outside the
// folder.
bool bareFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
           name != "..";
}

} // namespace

// The subtype is read at byte 4 and the text at byte 8. With subtype 7 a text "ab%s.dll" gives
// "ab36.dll"; with subtype 3 it would stay as it is.
std::string FormatSpecName(const std::uint8_t* entry, std::size_t size) {
    // 8 bytes before the text and 16 of text make 24, the least that is read below.
    if (!entry || size < 24)
        return {};
    std::uint32_t subtype = 0;
    std::memcpy(&subtype, entry + 4, 4);
    if (subtype == 0 || subtype > 7)
        return {};
    const char* raw = reinterpret_cast<const char*>(entry + 8);
    // A 16-character name fills its field without a terminator, hence the bounded length.
    std::string name(raw, strnlen(raw, 16));
    // Only the one "%s" is filled; the model's text is never used as a format.
    if (subtype >= 6)
        if (auto s = name.find("%s"); s != std::string::npos)
            name.replace(s, 2, subtype == 6 ? "A6" : "36");
    return name;
}

std::string GetSpecModuleName(const SpecBinding* binding, std::uint16_t subItem) {
    std::vector<std::uint8_t> entry;
    if (querySpec(binding, 7, mapModuleSubItem(subItem), 1, entry) != 0)
        return {};
    return FormatSpecName(entry.data(), entry.size());
}

int GetSpecFileName4(const SpecBinding* binding, std::string& name) {
    name = GetSpecModuleName(binding, 4);
    return name.empty() ? 0 : 1;
}

HMODULE LoadModuleFromOwnDir(HMODULE module, const std::string& fileName) {
    if (!module || !bareFileName(fileName))
        return nullptr;
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileName(module, path, sizeof path);
    // GetModuleFileName returns the buffer size when it had to cut the path, so such a result is
    // refused along with 0.
    if (n == 0 || n >= sizeof path)
        return nullptr;
    const std::string folder = DriverFolderOf(path);
    if (folder.empty())
        return nullptr;
    // The full path keeps the loader from searching other folders for the name.
    return LoadLibrary((folder + fileName).c_str());
}

int GetOwnModuleDir(const SpecBinding* binding, std::string& folder) {
    folder.clear();
    char path[MAX_PATH] = {};
    if (!binding || !binding->module)
        return 0;
    const DWORD n = GetModuleFileName(static_cast<HMODULE>(binding->module), path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return 0;
    folder = DriverFolderOf(path);
    return folder.empty() ? 0 : 1;
}

// An item the model does not name gives an empty text, which LoadModuleFromOwnDir turns into null.
// The caller owns the handle and has to free it.
HMODULE LoadSpecModule(const SpecBinding* binding, std::uint16_t subItem) {
    if (!binding)
        return nullptr;
    return LoadModuleFromOwnDir(static_cast<HMODULE>(binding->module),
                                GetSpecModuleName(binding, subItem));
}

// The record holds only the port name when `fn` sees it. Without `fn` the result is 0, but the
// name is still filled in.
int CallMakeSelPortInfo(const std::string& port, PORTSELECTION* record, MakeSelPortInfoFn fn) {
    if (!record)
        return 0;
    std::memset(record, 0, sizeof *record);
    base::copyTruncatedUtf8(record->portName, sizeof record->portName, port);
    return fn ? fn(record) : 0;
}

int IsQueryablePort(const SpecBinding* binding, const std::string& port) {
    HMODULE module = LoadSpecModule(binding, 1);
    if (!module)
        return 0;
    // A failed or empty answer to item 51 selects the address route below.
    std::vector<std::uint8_t> flags;
    const bool byRecord =
        querySpec(binding, 51, 0, 1, flags) == 0 && !flags.empty() && (flags[0] & 0x2);
    int result = 0;
    if (byRecord) {
        PORTSELECTION record{};
        auto fn = base::procAs<MakeSelPortInfoFn>(module, "MPMakeSelPortInfo");
        // Success of the call is not enough: a record of a kind other than 2 or 3 gives 0.
        result =
            fn && CallMakeSelPortInfo(port, &record, fn) && (record.kind == 2 || record.kind == 3);
    } else if (base::procAs<void*>(module, "Get_PrinterIP")) {
        char address[128] = {};
        result = QueryPortIPAddress(module, port, address, sizeof address) && address[0];
    }
    // Unloading has to wait until here, because the function pointers point into the module.
    FreeLibrary(module);
    return result;
}

// The result is 1 in both cases, so callers must look at the text to learn whether a folder was
// found.
int GetMyDocumentsFolder(std::string& folder) {
    folder.clear();
    char path[MAX_PATH] = {};
    if (SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path) != 0)
        return 1; // no documents folder on this system: an empty text
    folder = path;
    return 1;
}

int ReadComputerName(char (&out)[32]) {
    std::memset(out, 0, sizeof out);
    // 64 bytes are read although `out` holds 32: a longer name is then shortened by the copy
    // instead of failing the call.
    char name[16 * 4] = {};
    DWORD size = sizeof name;
    if (!GetComputerName(name, &size))
        return 0;
    base::copyTruncatedUtf8(out, sizeof out, name);
    return 1;
}

int ReadUserName(char (&out)[32]) {
    std::memset(out, 0, sizeof out);
    char name[257 * 4] = {};
    DWORD size = sizeof name;
    if (!GetUserName(name, &size))
        return 0;
    base::copyTruncatedUtf8(out, sizeof out, name);
    return 1;
}

} // namespace orvia::panel
