/*
 * Finds the files installed for a printer, reads the model data file, and derives from it the
 * driver modules to load and the user's working folder. The spooler supplies the driver and data
 * paths; the data file must pass IsValidDataFile before its module table is searched, and a module
 * name found there is joined to the folder of the driver. Failures come back as empty strings,
 * empty vectors or null handles, without a reason, so callers have to test each result.
 */
#include "driver/ui/panel/core/data_file.h"

#include "driver/include/drvdata.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace orvia::panel {

namespace {

constexpr std::size_t kModuleEntry = 24; // {u32 type, u32 subtype, name[16]}
constexpr std::size_t kModuleName = 16;
constexpr std::size_t kMaxPath = 260;

// Copied byte by byte because offsets taken from the file need not be aligned.
std::uint32_t u32At(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

std::optional<DriverFiles> GetPrinterDriverInfo(HANDLE printer) {
    DWORD needed = 0;
    // The sizing call is expected to fail for lack of a buffer; success, another error or a size
    // below the structure means there is nothing usable.
    if (GetPrinterDriver(printer, nullptr, 2, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2A))
        return std::nullopt;
    std::vector<BYTE> block(needed, 0);
    if (!GetPrinterDriver(printer, nullptr, 2, block.data(), needed, &needed))
        return std::nullopt;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(block.data());
    DriverFiles files;
    // The structure's pointers lead into block, so the texts are copied out before it is released.
    files.driverPath = info->pDriverPath ? info->pDriverPath : "";
    files.dataFile = info->pDataFile ? info->pDataFile : "";
    return files;
}

bool IsValidDataFile(const std::uint8_t* data, std::size_t size) {
    if (!data || size < sizeof(DRVDATAHEADER))
        return false;
    DRVDATAHEADER h;
    std::memcpy(&h, data, sizeof h);
    // The stored size must match exactly, so a file cut short or with bytes appended is refused.
    return h.dwSignature == DRVDATA_SIGNATURE && h.dwFileSize == size && h.dwDirEnd < size;
}

std::vector<std::uint8_t> LoadDataFileAt(const std::string& path) {
    if (path.empty())
        return {};
    std::ifstream in(base::toNativePath(path), std::ios::binary);
    if (!in)
        return {};
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    if (!IsValidDataFile(file.data(), file.size()))
        return {};
    return file;
}

std::vector<std::uint8_t> LoadDriverDataFile(HANDLE printer) {
    auto info = GetPrinterDriverInfo(printer);
    return info ? LoadDataFileAt(info->dataFile) : std::vector<std::uint8_t>{};
}

// Gets no length, so the caller must guarantee a readable header; only the signature is checked,
// and 0 means no size is known.
std::size_t DeclaredDataFileSize(const void* dataFile) {
    if (!dataFile)
        return 0;
    DRVDATAHEADER h;
    std::memcpy(&h, dataFile, sizeof h);
    return h.dwSignature == DRVDATA_SIGNATURE ? h.dwFileSize : 0;
}

std::string GetDriverModuleName(const std::uint8_t* data, std::size_t size, int index) {
    if (index < 0 || index > 3 || !IsValidDataFile(data, size))
        return {};
    // Index 0 looks for type 20, index 1 for type 22, and both 2 and 3 for type 23.
    const std::uint32_t wanted = index == 0 ? 20 : index == 1 ? 22 : 23;
    DRVDATAHEADER h;
    std::memcpy(&h, data, sizeof h);
    // The directory is a row of 4-byte offsets for items numbered from 1, hence the minus one. The
    // 64-bit sum cannot wrap, and the slot must lie inside both the file and the directory.
    const std::uint64_t slot = std::uint64_t(h.dwDirOffset) + 4 * (MDITEM_MODULES - 1);
    if (slot + 4 > size || slot >= h.dwDirEnd)
        return {};
    const std::uint32_t at = u32At(data + slot);
    // This check also keeps size - at - 4 below from wrapping under zero.
    if (at == 0 || std::uint64_t(at) + 4 > size)
        return {};
    // The count is bounded by what the file holds: a damaged count reads nothing beyond it.
    const std::uint64_t count =
        std::min<std::uint64_t>(u32At(data + at), (size - at - 4) / kModuleEntry);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + at + 4 + kModuleEntry * i;
        // The first entry of the wanted type decides: if its name is refused below, later entries
        // are not tried.
        if (u32At(e) != wanted)
            continue;
        const std::uint32_t subtype = u32At(e + 4);
        const char* raw = reinterpret_cast<const char*>(e + 8);
        std::string name(raw, strnlen(raw, kModuleName));
        // With subtype 6, "ab%s.dll" becomes "abA6.dll"; with subtype 7 it becomes "ab36.dll".
        if (subtype == 6 || subtype == 7) {
            // Only the one "%s" is filled; the name is never used as a format.
            if (auto s = name.find("%s"); s != std::string::npos)
                name.replace(s, 2, subtype == 6 ? "A6" : "36");
        }
        // Checked after the fill, on the final name: it is appended to the driver folder and must
        // not lead out of it.
        if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
            name == "..")
            return {};
        return name;
    }
    return {};
}

std::string DriverFolderOf(const std::string& driverPath) {
    auto cut = driverPath.find_last_of("/\\");
    if (cut == std::string::npos)
        return {};
    // The separator is kept so that a module name can be appended directly.
    std::string folder = driverPath.substr(0, cut + 1);
    return folder.size() > kMaxPath ? std::string() : folder;
}

HMODULE LoadDriverModuleFrom(const std::string& driverPath, const std::uint8_t* dataFile,
                             std::size_t size, int index) {
    std::string name = GetDriverModuleName(dataFile, size, index);
    std::string folder = DriverFolderOf(driverPath);
    if (name.empty() || folder.empty())
        return nullptr;
    return LoadLibrary((folder + name).c_str());
}

HMODULE LoadDriverModule(HANDLE printer, const std::vector<std::uint8_t>& dataFile, int index) {
    if (dataFile.empty())
        return nullptr;
    auto info = GetPrinterDriverInfo(printer);
    return info ? LoadDriverModuleFrom(info->driverPath, dataFile, index) : nullptr;
}

std::string GetUserBaseFolder() {
    // The profile's "AppData\LocalLow": the folder a low-integrity driver process may write.
    std::string folder = (base::userProfileDirectory() / "AppData" / "LocalLow").string();
    if (folder.empty() || !isSeparator(folder.back()))
        folder += '/';
    return folder;
}

std::string GetDriverUserFolder(const SpecBinding* binding) {
    std::string folder = GetUserBaseFolder();
    if (!binding)
        return folder;
    // Each usable text adds one level below the previous one, and a missing or refused text is
    // skipped. The folder is only named here, not created.
    for (int item : {MDITEM_WORKFOLDER1, MDITEM_WORKFOLDER2, MDITEM_WORKFOLDER3}) {
        std::vector<std::uint8_t> text;
        if (querySpec(binding, item, 0, 1, text) != 0 || text.empty())
            continue;
        std::string part(reinterpret_cast<const char*>(text.data()),
                         strnlen(reinterpret_cast<const char*>(text.data()), text.size()));
        // A model text names one folder level; separators or dot names would leave the folder.
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of("/\\:") != std::string::npos)
            continue;
        // The extra one is for the closing separator. Stopping keeps the levels added so far.
        if (folder.size() + part.size() + 1 > kMaxPath)
            break;
        folder += part;
        folder += '/';
    }
    return folder;
}

// Tries the full path first and turns to the parent only when that is missing, so existing upper
// levels are never touched.
bool CreateDirectoryPath(const std::string& path) {
    std::string p = path.substr(0, std::min(path.size(), kMaxPath - 1));
    // A lone separator is kept, so the root does not become an empty path.
    while (p.size() > 1 && isSeparator(p.back()))
        p.pop_back();
    if (p.empty())
        return false;
    if (CreateDirectory(p.c_str(), nullptr))
        return true;
    DWORD e = GetLastError();
    // An existing name counts as success only if it is a directory, not a file.
    if (e == ERROR_ALREADY_EXISTS) {
        DWORD a = GetFileAttributes(p.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (e != ERROR_PATH_NOT_FOUND && e != ERROR_FILE_NOT_FOUND)
        return false;
    auto cut = p.find_last_of("/\\");
    // Ends the recursion: a parent shorter than four characters, such as the "C:" of "C:\a", is
    // not attempted.
    if (cut == std::string::npos || cut < 4)
        return false;
    return CreateDirectoryPath(p.substr(0, cut)) && CreateDirectory(p.c_str(), nullptr);
}

} // namespace orvia::panel
