// Reading and writing PRCWRT86.DAT through the files layer, so another process of the user
// may read the file while we append to it.
#include "devicelink/unitlink/dbitem_file.h"

#include "devicelink/include/devman_records.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"

#include <string>

namespace orvia::unitlink {

namespace {

// Collects changed items in a file for each slot and hands the whole file back as one buffer.
// Appending, reading and deleting derive the path from the process id and the slot index, so they
// meet on the same file with no handle kept open between calls. The file stays until it is
// deleted; reading leaves it in place. When the temporary folder cannot be had, or its path does
// not fit the buffer, no path is made and no file is touched.
bool filePath(LONG slot, std::string* path) {
    char folder[MAX_PATH];
    DWORD n = GetTempPath(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) {
        return false;
    }
    *path = std::string(folder, n) + "PRCWRT86-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(slot) + ".DAT";
    return true;
}

} // namespace

// The caller keeps length below kMaxDbItemLength, so it fits the two length bytes. Both numbers go
// low byte first: item 0x0123 with 3 data bytes gives 23 01 03 00, the data, 0D 0A, 9 bytes in
// all.
LONG appendDbItem(LONG slot, WORD item, const BYTE* data, DWORD length) {
    std::string path;
    if (!filePath(slot, &path)) {
        return DEVMAN_ERR_INVALIDARG;
    }
    std::vector<BYTE> record(4 + length + 2);
    record[0] = static_cast<BYTE>(item);
    record[1] = static_cast<BYTE>(item >> 8);
    record[2] = static_cast<BYTE>(length);
    record[3] = static_cast<BYTE>(length >> 8);
    std::copy(data, data + length, record.begin() + 4);
    record[4 + length] = 0x0D;
    record[5 + length] = 0x0A;

    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return DEVMAN_ERR_INVALIDARG;
    }
    DWORD written = 0;
    bool ok =
        SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
        written == record.size();
    CloseHandle(file);
    return ok ? DEVMAN_OK : DEVMAN_ERR_INVALIDARG;
}

LONG readDbItemFile(LONG slot, std::vector<BYTE>* contents) {
    std::string path;
    if (!filePath(slot, &path)) {
        return DEVMAN_ERR_RESOURCE;
    }
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return kNoDbItemFile;
    }
    DWORD size = GetFileSize(file, nullptr);
    LONG result = DEVMAN_ERR_RESOURCE;
    if (size != INVALID_FILE_SIZE) {
        // Two bytes beyond the file's size hold the closing CR LF: a 9-byte file gives 11.
        contents->assign(size + 2, 0);
        DWORD read = 0;
        // A short read fails with contents already resized, so callers must go by the result.
        if (ReadFile(file, contents->data(), size, &read, nullptr) && read == size) {
            (*contents)[size] = 0x0D;
            (*contents)[size + 1] = 0x0A;
            result = DEVMAN_OK;
        }
    }
    CloseHandle(file);
    return result;
}

// A missing file is no error: the outcome of DeleteFile is not looked at.
void deleteDbItemFile(LONG slot) {
    std::string path;
    if (filePath(slot, &path)) {
        DeleteFile(path.c_str());
    }
}

} // namespace orvia::unitlink
