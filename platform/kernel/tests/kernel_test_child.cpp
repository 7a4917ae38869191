// A second process for the kernel object tests: each command opens an object the test made
// (in the sysroot named by ORVIA_SYSROOT) and does one thing with it. The exit code is the
// answer: 0 done, 1 not as expected, 2 object not found, 3 bad command.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/interlocked.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/sync_objects.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Carries out one command per process: main passes the arguments to run, which picks a branch by
// the first argument, takes the second as the object's name and returns the exit code the test
// will see. A failed open goes through this function, which tells a missing object (2) from other
// failures (1). It reads the last error, so it has to be called before anything else can change
// that. Several commands return without closing their handles and leave that to the end of the
// process.
int notFound() {
    return GetLastError() == DWORD(ERROR_FILE_NOT_FOUND) ? 2 : 1;
}

// The count includes the program name, so "exists", a name and a kind make argc 4. A known command
// with the wrong number of arguments matches no branch and ends in the final 3.
int run(int argc, char** argv) {
    if (argc < 3) {
        return 3;
    }
    std::string command = argv[1];
    const char* name = argv[2];
    if (command == "take-mutex-and-die") {
        HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, name);
        if (mutex == nullptr) {
            return notFound();
        }
        // The process ends while its thread still owns the mutex, which is what makes it abandoned
        // for the next waiter. Releasing it here would defeat the command.
        return WaitForSingleObject(mutex, 10000) == WAIT_OBJECT_0 ? 0 : 1; // never released
    }
    if (command == "wait-event" && argc == 4) {
        HANDLE event = OpenEvent(SYNCHRONIZE, FALSE, name);
        HANDLE ready = OpenSemaphore(SEMAPHORE_MODIFY_STATE, FALSE, argv[3]);
        if (event == nullptr || ready == nullptr) {
            return notFound();
        }
        // Posted once the event is open and just before the wait, so the test learns that the
        // helper is about to wait, not that it already does.
        ReleaseSemaphore(ready, 1, nullptr);
        return WaitForSingleObject(event, 30000) == WAIT_OBJECT_0 ? 0 : 1;
    }
    if (command == "hold-until-event" && argc == 5) {
        // Keeps a handle to the mutex `name` until the event argv[3] is set; says it has
        // the handle through the semaphore argv[4].
        HANDLE held = OpenMutex(SYNCHRONIZE, FALSE, name);
        HANDLE quit = OpenEvent(SYNCHRONIZE, FALSE, argv[3]);
        HANDLE ready = OpenSemaphore(SEMAPHORE_MODIFY_STATE, FALSE, argv[4]);
        if (held == nullptr || quit == nullptr || ready == nullptr) {
            return notFound();
        }
        // The mutex is only held open, never waited for: the handle keeps the name alive while
        // ownership stays free.
        ReleaseSemaphore(ready, 1, nullptr);
        return WaitForSingleObject(quit, 30000) == WAIT_OBJECT_0 ? 0 : 1;
    }
    if (command == "exists" && argc == 4) {
        std::string kind = argv[3];
        if (kind == "pipe") {
            // The condition covers both sides of the ||. A busy pipe fails the 1 ms wait with
            // another error than "not found" and so still counts as existing.
            return WaitNamedPipe(name, 1) || GetLastError() != DWORD(ERROR_FILE_NOT_FOUND) ? 0 : 2;
        }
        HANDLE h = kind == "mutex"      ? OpenMutex(SYNCHRONIZE, FALSE, name)
                   : kind == "mapping"  ? OpenFileMapping(FILE_MAP_READ, FALSE, name)
                   : kind == "mailslot" ? CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                     OPEN_EXISTING, 0, nullptr)
                                        : nullptr;
        // The Open functions fail with nullptr and CreateFile with INVALID_HANDLE_VALUE, so both
        // are tested.
        if (h == nullptr || h == INVALID_HANDLE_VALUE) {
            return notFound();
        }
        CloseHandle(h);
        return 0;
    }
    if (command == "write-mapping" && argc == 4) {
        HANDLE mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, name);
        if (mapping == nullptr) {
            return notFound();
        }
        char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
        if (view == nullptr) {
            return 1;
        }
        // The terminating zero is copied too, and the tests rely on it when they compare the view
        // as a string. Text and zero must fit the mapping: "still here" takes 11 of 64 bytes.
        std::strcpy(view, argv[3]);
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return 0;
    }
    if (command == "increment" && argc == 4) {
        HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name);
        if (mapping == nullptr) {
            return notFound();
        }
        auto* counter = static_cast<LONG*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        for (int i = std::atoi(argv[3]); i > 0; --i) {
            // Other processes change the same LONG at the same time, so a plain ++ could lose
            // counts.
            InterlockedIncrement(counter);
        }
        return 0;
    }
    if (command == "mailslot-send") {
        HANDLE slot =
            CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (slot == INVALID_HANDLE_VALUE) {
            return notFound();
        }
        // Each argument becomes one message, and an empty argument sends an empty message.
        for (int i = 3; i < argc; ++i) {
            DWORD written = 0;
            if (!WriteFile(slot, argv[i], DWORD(std::strlen(argv[i])), &written, nullptr)) {
                return 1;
            }
        }
        return 0;
    }
    if (command == "pipe-call") {
        // Each argument is one request; the server answers "re:" + request.
        for (int i = 3; i < argc; ++i) {
            char answer[256] = {};
            DWORD read = 0;
            // Every call opens its own connection, so two requests reach the server as two clients
            // from one pid.
            if (!CallNamedPipe(name, argv[i], DWORD(std::strlen(argv[i])), answer,
                               sizeof answer - 1, &read, NMPWAIT_WAIT_FOREVER)) {
                return GetLastError() == DWORD(ERROR_FILE_NOT_FOUND) ? 2 : 1;
            }
            // The answer is compared by the length received, and the std::string on the right
            // makes + join text instead of moving a pointer.
            if (std::string(answer, read) != std::string("re:") + argv[i]) {
                return 1;
            }
        }
        return 0;
    }
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
