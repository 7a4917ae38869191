// Reading and clearing the fax program's instance block, always under its mutex.
#include "VIEWER/Viewer/hand_over.h"

#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"

#include <cstring>
#include <string>

namespace orvia::viewer {
namespace {

// Runs `work` on the mapped block while the mutex is held; false when any step fails.
template <class Work> bool withBlock(Work work) {
    HANDLE mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kFaxMutexName);
    if (mutex == nullptr)
        return false;
    DWORD wait = WaitForSingleObject(mutex, kFaxWaitMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    bool done = false;
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, TRUE, kFaxBlockName);
    if (mapping != nullptr) {
        if (auto* block = static_cast<unsigned char*>(
                MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kFaxBlockSize))) {
            work(block);
            UnmapViewOfFile(block);
            done = true;
        }
        CloseHandle(mapping);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return done;
}

} // namespace

int TakeHandOver(CViewerCommandLineInfo& commandLine) {
    int command = 0;
    withBlock([&](unsigned char* block) {
        std::int32_t value;
        std::memcpy(&value, block + kFaxBlockCommand, sizeof value);
        command = value;
        if (command != 0) {
            // The block is open to other programs: the path is bounded, and only an existing
            // regular file is taken.
            const char* path = reinterpret_cast<const char*>(block + kFaxBlockPath);
            std::string text(path, strnlen(path, kFaxBlockPathSize - 1));
            DWORD attributes = GetFileAttributes(text.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                commandLine.ParseParam(text.c_str(), FALSE, FALSE);
        }
        std::memset(block + kFaxBlockCommand, 0, 4);
        block[kFaxBlockPath] = 0;
    });
    return command;
}

void ClearHandOver() {
    withBlock([](unsigned char* block) {
        // This Viewer cleared its own hand-over at start: a command found now was left for the
        // next Viewer the fax program starts, and stays for it.
        std::int32_t command;
        std::memcpy(&command, block + kFaxBlockCommand, sizeof command);
        if (command != 0)
            return;
        std::memset(block + kFaxBlockPath, 0, 4);
    });
}

} // namespace orvia::viewer
