// Mutexes, events and semaphores: ownership, abandonment, wake-ups, counts, time-outs and
// waits on several objects, within one process and between processes.
#include "child_process.h"

#include "platform/base/errors.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace orvia::kernel::testing;

namespace {

// Closes the handles a test made, also when an assertion ends it early.
struct Handles {
    std::vector<HANDLE> list;
    HANDLE add(HANDLE h) {
        list.push_back(h);
        return h;
    }
    ~Handles() {
        for (HANDLE h : list) {
            // add() also takes the null of a failed create, so nulls are passed over here.
            if (h != nullptr) {
                CloseHandle(h);
            }
        }
    }
};

// Waits until the thread `tid` of this process sleeps in a futex wait (at most 5 s).
bool sleepsInFutex(pid_t tid) {
    for (int i = 0; i < 500; ++i) {
        // The wchan file names the kernel function a thread sleeps in, and a thread that is
        // running has none. If the file cannot be read, the text stays empty and the next round
        // tries again.
        std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/wchan");
        std::string where;
        in >> where;
        if (where.find("futex") != std::string::npos) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

} // namespace

// Ownership is counted. Creating with TRUE gives 1 and the wait on the owner's thread makes it 2;
// the first release leaves 1, so another thread still times out, the second leaves 0, and the
// third has nothing to release.
TEST(Mutex, OwnerTakesItAgainAndMustReleaseAsOften) {
    Handles h;
    HANDLE mutex = h.add(CreateMutex(nullptr, TRUE, "Recursive"));
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);

    std::atomic<DWORD> other{0};
    auto tryFromOtherThread = [&] {
        // Ownership belongs to a thread, so the probe needs one of its own; on this thread the
        // wait would succeed and raise the count.
        std::thread([&] { other = WaitForSingleObject(mutex, 0); }).join();
        if (other == WAIT_OBJECT_0) {
            ADD_FAILURE() << "another thread took an owned mutex";
        }
        return other.load();
    };
    EXPECT_EQ(tryFromOtherThread(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(tryFromOtherThread(), WAIT_TIMEOUT); // still owned once
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
}

TEST(Mutex, ReleaseByAnotherThreadFailsWithNotOwner) {
    Handles h;
    HANDLE mutex = h.add(CreateMutex(nullptr, TRUE, nullptr));
    ASSERT_NE(mutex, nullptr);
    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
        released = ReleaseMutex(mutex);
        // The last error is kept per thread, so it must be read here, before the thread ends.
        error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, DWORD(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Mutex, HeldByAProcessThatDiedIsTakenAbandoned) {
    Handles h;
    HANDLE mutex = h.add(CreateMutex(nullptr, FALSE, "Orphan"));
    ASSERT_NE(mutex, nullptr);
    // runChild returns the exit code, so the child has ended, still holding the mutex, before the
    // wait below starts.
    ASSERT_EQ(runChild({"take-mutex-and-die", "Orphan"}), 0);
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED);
    // Now ours, and sound again: released and taken normally.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Mutex, HeldByAThreadThatEndedIsTakenAbandoned) {
    Handles h;
    HANDLE mutex = h.add(CreateMutex(nullptr, FALSE, nullptr));
    // join() makes sure the owning thread is gone, without a release, before the next wait.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Mutex, SecondCreateOpensTheSameMutexWithoutOwningIt) {
    Handles h;
    HANDLE first = h.add(CreateMutex(nullptr, TRUE, "Shared"));
    HANDLE second = h.add(CreateMutex(nullptr, TRUE, "Shared"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Had the second create added a hold, this release would leave one and the next would succeed.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(second)); // the initial ownership went to the creator only
}

TEST(NamedObjects, NameOfAnotherKindIsRefused) {
    Handles h;
    h.add(CreateEvent(nullptr, TRUE, FALSE, "Taken"));
    // The kinds share one set of names, so a name in use by an event can be neither created nor
    // opened as something else.
    EXPECT_EQ(CreateMutex(nullptr, FALSE, "Taken"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenSemaphore(SYNCHRONIZE, FALSE, "Taken"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Apart from a prefix such as Global\, a backslash is refused, and as a bad name rather than a
    // missing object.
    EXPECT_EQ(OpenEvent(SYNCHRONIZE, FALSE, "Bad\\Name"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST(NamedObjects, GlobalAndLocalPrefixesNameTheSameObject) {
    Handles h;
    h.add(CreateEvent(nullptr, TRUE, FALSE, "Global\\Prefixed"));
    HANDLE local = h.add(OpenEvent(SYNCHRONIZE, FALSE, "Local\\Prefixed"));
    EXPECT_NE(local, nullptr);
    EXPECT_NE(h.add(OpenEvent(SYNCHRONIZE, FALSE, "Prefixed")), nullptr);
}

// Uses plain handles here, not the Handles helper, because the moment of each close is what is
// tested.
TEST(NamedObjects, ObjectDisappearsWhenTheLastHandleAnywhereCloses) {
    HANDLE mine = CreateMutex(nullptr, FALSE, "Lifetime");
    HANDLE quit = CreateEvent(nullptr, TRUE, FALSE, "LifetimeQuit");
    HANDLE ready = CreateSemaphore(nullptr, 0, 1, "LifetimeReady");
    ASSERT_NE(mine, nullptr);
    pid_t holder = startChild({"hold-until-event", "Lifetime", "LifetimeQuit", "LifetimeReady"});
    // Without this wait the handle below could be closed before the child has opened the mutex,
    // and the object would be gone too early.
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    CloseHandle(mine);
    // The holder's handle keeps it.
    EXPECT_EQ(runChild({"exists", "Lifetime", "mutex"}), 0);
    SetEvent(quit);
    // The holder must have ended before the next check, as its handle goes away with it. The exit
    // code of the "exists" child is 0 for a name that is found and 2 for one that is not.
    EXPECT_EQ(waitChild(holder), 0);
    EXPECT_EQ(runChild({"exists", "Lifetime", "mutex"}), 2);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "Lifetime"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    CloseHandle(quit);
    CloseHandle(ready);
}

TEST(NamedObjects, HandleOfADeadProcessDoesNotKeepTheObject) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, "DiedWithHandle");
    // The child dies with its handle still open, which leaves ours as the last one; only a live
    // process may count.
    ASSERT_EQ(runChild({"take-mutex-and-die", "DiedWithHandle"}), 0);
    CloseHandle(mutex);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "DiedWithHandle"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Event, ManualResetStaysSignaledUntilReset) {
    Handles h;
    HANDLE event = h.add(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetLetsOneWaitThroughPerSet) {
    Handles h;
    HANDLE event = h.add(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event)); // setting a set event adds nothing
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetWakesExactlyOneOfTwoWaitingProcesses) {
    Handles h;
    HANDLE event = h.add(CreateEvent(nullptr, FALSE, FALSE, "WakeOne"));
    // Two posts, one from each child, are awaited before the event is set.
    HANDLE ready = h.add(CreateSemaphore(nullptr, 0, 2, "WakeOneReady"));
    pid_t a = startChild({"wait-event", "WakeOne", "WakeOneReady"});
    pid_t b = startChild({"wait-event", "WakeOne", "WakeOneReady"});
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    SetEvent(event);
    // One of them ends; the other keeps waiting, and the event is reset.
    pid_t first = 0, second = 0;
    int code = -1;
    // Polls both children without blocking, up to 2000 times 10 ms, or 20 s, because either may be
    // the one that wakes.
    for (int i = 0; i < 2000 && first == 0; ++i) {
        if (childEnded(a, code)) {
            first = a, second = b;
        } else if (childEnded(b, code)) {
            first = b, second = a;
        } else {
            Sleep(10);
        }
    }
    ASSERT_NE(first, 0) << "no waiter woke";
    EXPECT_EQ(code, 0);
    // Gives a wrongly woken second child time to end, so that the check below can catch it.
    Sleep(200);
    int secondCode = -1;
    EXPECT_FALSE(childEnded(second, secondCode)) << "both waiters woke";
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // The second set frees the child that is still waiting, so none is left running.
    SetEvent(event);
    EXPECT_EQ(waitChild(second), 0);
}

TEST(Event, WaitingThreadWakesOnSet) {
    Handles h;
    HANDLE event = h.add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForSingleObject(event, 20000); });
    // The pause only makes it likely that the thread is already waiting. If it is late, the event
    // stays set and its wait succeeds anyway.
    Sleep(20);
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

// Runs once per reset kind. A pulse reaches only threads that wait at that moment, so the test
// makes sure both sleep before it pulses: a manual-reset pulse frees both, an auto-reset pulse
// frees one and a second pulse frees the other.
TEST(Event, PulseReleasesWaitersAndLeavesTheEventReset) {
    for (BOOL manual : {TRUE, FALSE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        Handles h;
        HANDLE event = h.add(CreateEvent(nullptr, manual, TRUE, nullptr));
        EXPECT_TRUE(PulseEvent(event)); // nobody waits: nothing but the reset happens
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

        std::atomic<int> released{0};
        std::atomic<pid_t> tids[2] = {0, 0};
        std::vector<std::thread> waiters;
        for (auto& tid : tids) {
            waiters.emplace_back([&] {
                // Published before the wait starts, so a non-zero id does not yet mean that the
                // thread sleeps.
                tid = gettid();
                if (WaitForSingleObject(event, 20000) == WAIT_OBJECT_0) {
                    ++released;
                }
            });
        }
        for (auto& tid : tids) {
            while (tid == 0) {
                Sleep(1);
            }
            // A pulse sent before both threads sleep would be lost on the late one, which would
            // then wait out its 20 s.
            ASSERT_TRUE(sleepsInFutex(tid));
        }
        PulseEvent(event);
        for (int i = 0; i < 500 && released == 0; ++i) {
            Sleep(10);
        }
        if (manual) {
            for (int i = 0; i < 500 && released < 2; ++i) {
                Sleep(10);
            }
            EXPECT_EQ(released, 2);
        } else {
            // Leaves time for a second, wrongly released waiter to be counted.
            Sleep(100);
            EXPECT_EQ(released, 1) << "an auto-reset pulse releases one waiter";
            PulseEvent(event);
        }
        for (auto& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(released, 2);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    }
}

TEST(Semaphore, RefusesAReleasePastItsMaximum) {
    Handles h;
    HANDLE semaphore = h.add(CreateSemaphore(nullptr, 1, 3, "Counted"));
    LONG previous = -1;
    // 1 + 2 = 3 just reaches the maximum; one more would make 4, and the refused release changes
    // neither the count nor previous.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, 1); // untouched by the refused release
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    }
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    // A release of 0 is an invalid argument, not a no-op; the count stands at its maximum of 3
    // here, yet the error is not ERROR_TOO_MANY_POSTS.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Semaphore, BadCountsAreRefused) {
    // Refused in turn: a start above the maximum, a maximum of 0 and a negative start.
    EXPECT_EQ(CreateSemaphore(nullptr, 2, 1, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphore(nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphore(nullptr, -1, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Each kind of object times out no sooner than asked (and not absurdly late).
TEST(Waits, TimeOutOnTime) {
    Handles h;
    HANDLE mutex = h.add(CreateMutex(nullptr, TRUE, nullptr));
    HANDLE objects[] = {h.add(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
                        h.add(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
                        h.add(CreateSemaphore(nullptr, 0, 1, nullptr)), mutex};
    for (HANDLE object : objects) {
        std::atomic<DWORD> result{WAIT_FAILED};
        std::atomic<ULONGLONG> elapsed{0};
        // The test's own thread owns the mutex and would get it at once, so the timed wait runs on
        // another thread.
        std::thread([&] {
            ULONGLONG start = GetTickCount64();
            result = WaitForSingleObject(object, 100);
            elapsed = GetTickCount64() - start;
        }).join();
        EXPECT_EQ(result, WAIT_TIMEOUT);
        EXPECT_GE(elapsed, 100u);
        EXPECT_LT(elapsed, 5000u);
    }
}

TEST(Waits, AnyReturnsTheLowestSignaledIndexAcrossKinds) {
    Handles h;
    HANDLE event = h.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    HANDLE mutex = h.add(CreateMutex(nullptr, FALSE, nullptr));
    HANDLE semaphore = h.add(CreateSemaphore(nullptr, 1, 1, nullptr));
    HANDLE objects[] = {event, mutex, semaphore};
    // The event is clear, while the mutex (index 1) and the semaphore (index 2) are both ready;
    // the lower index wins and only that object is taken.
    EXPECT_EQ(WaitForMultipleObjects(3, objects, FALSE, 0), WAIT_OBJECT_0 + 1);
    // This also brings the count to 0, so the semaphore cannot end the wait further down.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0); // untouched by the wait
    // The mutex is ours now (and stays takeable by us); from another thread only the event
    // can end a wait for any.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(3, objects, FALSE, 20000); });
    Sleep(20);
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Waits, AllTakesEveryObjectOrNone) {
    Handles h;
    HANDLE event = h.add(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    HANDLE mutex = h.add(CreateMutex(nullptr, FALSE, nullptr));
    HANDLE manual = h.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    HANDLE objects[] = {event, mutex, manual};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread([&] { result = WaitForMultipleObjects(3, objects, TRUE, 50); }).join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // Nothing was kept: the mutex is free (not abandoned by the waiting thread) and the
    // auto-reset event still set.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));

    SetEvent(manual);
    // Success for all is the plain WAIT_OBJECT_0 and not an index; the three objects are ready
    // together now.
    EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);   // consumed
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // still set
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Waits, AllWakesWhenTheLastObjectIsSignaledByAnotherProcess) {
    Handles h;
    HANDLE mutex = h.add(CreateMutex(nullptr, FALSE, "AllMutex"));
    // Manual reset lets one set reach both the child and the waiting thread; with auto reset only
    // one would get it.
    HANDLE event = h.add(CreateEvent(nullptr, TRUE, FALSE, "AllEvent"));
    HANDLE ready = h.add(CreateSemaphore(nullptr, 0, 1, "AllReady"));
    // A child waits on the event too; set from here, both see it.
    pid_t child = startChild({"wait-event", "AllEvent", "AllReady"});
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    HANDLE objects[] = {mutex, event};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, objects, TRUE, 20000); });
    Sleep(20);
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(waitChild(child), 0);
}
