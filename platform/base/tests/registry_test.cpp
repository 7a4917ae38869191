/*
 * Exercises a registry kept in files under a sysroot, both through the Windows-style Reg calls and
 * through the orvia::base helpers for change counts, bulk reads, import and export. Each test
 * starts on a fresh sysroot with one machine key already open, so nothing written by one test is
 * there for the next. Where a second process is needed, the test forks; the child leaves through
 * _exit or becomes another program, and the parent waits for it before checking what both can see.
 * Several tests also look in the registry directory itself, at the log files and the change
 * counter file beside the hives.
 */
#include "platform/base/change_counter.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test an empty registry and an open handle to HKLM\Software\Arventa\Orvia. Tests reach
// that key either through the handle or by its full path from the root; forked children and the
// tests of name matching use the path.
class Registry : public ::testing::Test {
protected:
    // The sysroot has to be replaced before the key is created, or the key would land in the
    // previous test's registry. The fatal assertion makes the framework skip the test body when
    // there is no key to work on.
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(key); }
    // Writes a value under the fixture's key and hands back the raw result code, so a caller can
    // assert on it. The size is passed on as given: for strings the caller decides whether the
    // terminator is counted.
    LONG set(const char* name, DWORD type, const void* data, DWORD size) {
        return RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
    }
    // Null until SetUp has opened it, and owned by the fixture: TearDown closes it, so tests close
    // just the handles they open themselves.
    HKEY key{};
};

} // namespace

TEST_F(Registry, ValuesRoundTripWithTypesAndSizes) {
    const char sz[] = "C:\\Program Files\\Orvia";
    // The literal's own terminator supplies the second null that ends the list, so sizeof gives 9:
    // "one" and its null, "two" and its null, and the final null.
    const char multi[] = "one\0two\0";
    DWORD dw = 0x12345678;
    BYTE bin[] = {0, 1, 2, 0xff};
    // One value to write and read back. The size is in bytes and includes terminators for the
    // strings, so "%TEMP%\x" is 8 characters plus 1, which makes 9. The last two rows cover a
    // value with no data at all and the key's default value, whose name is empty.
    struct Case {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {"Path", REG_SZ, sz, sizeof sz},
        {"Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9},
        {"List", REG_MULTI_SZ, multi, sizeof multi},
        {"Port", REG_DWORD, &dw, 4},
        {"Blob", REG_BINARY, bin, 4},
        {"Empty", REG_BINARY, nullptr, 0},
        {"", REG_SZ, "default", 8},
    };
    // All values are written before the first is read back, so a write that disturbed a
    // neighbouring value would show up in the second loop.
    for (const auto& c : cases) {
        ASSERT_EQ(set(c.name, c.type, c.data, c.size), ERROR_SUCCESS) << c.name;
    }
    for (const auto& c : cases) {
        // The first query passes no buffer and gets just the type and size; the second fetches the
        // data with that size as its capacity.
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        // The extra byte gives the empty value a real, non-null buffer, and the 0xAA filling keeps
        // bytes that were not written from passing as zeros.
        std::vector<BYTE> buf(size + 1, 0xAA);
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.size);
        // The size test comes first because the empty value's expected data is a null pointer,
        // which memcmp must not be given even for a length of zero.
        EXPECT_TRUE(c.size == 0 || std::memcmp(buf.data(), c.data, c.size) == 0) << c.name;
    }
}

// "abcdef" takes 7 bytes with its terminator and the buffer holds 4, so the query fails but
// replaces the 4 in size with 7, which lets a caller allocate and try again. Asking for "name"
// when "Name" was stored also checks that value lookup ignores case.
TEST_F(Registry, ShortBufferGivesMoreDataAndTheSizeNeeded) {
    ASSERT_EQ(set("Name", REG_SZ, "abcdef", 7), ERROR_SUCCESS);
    char buf[4] = {'x', 'x', 'x', 'x'};
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

// Three bytes are stored with no terminator and read into eight. The reader adds a null after the
// data, yet the reported size stays at the stored 3, so callers must not take the size as proof
// that a terminator was stored.
TEST_F(Registry, StringStoredWithoutTerminatorGetsOneWhenThereIsRoom) {
    ASSERT_EQ(set("Bare", REG_SZ, "abc", 3), ERROR_SUCCESS);
    char buf[8];
    // With every byte set to 'x', the string comparison below can succeed only if the query itself
    // wrote the null after "abc".
    std::memset(buf, 'x', sizeof buf);
    DWORD size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(key, "Bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(buf, "abc");
}

// Creates the key under one spelling relative to the open handle, then asks for it from the root
// in another case. The disposition tells the two outcomes apart, and enumeration shows that the
// later spelling did not replace the first.
TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    HKEY sub{};
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(key, "Device List", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\arventa\\ORVIA\\device list", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(sub);
    char name[32];
    DWORD size = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Device List");
    // On success the size is the name's length without its terminator: "Device List" is 11
    // characters, although the call was given a capacity of 32.
    EXPECT_EQ(size, 11u);
}

// Subkeys and values follow different orders: subkeys come back sorted by name, values in the
// order they were first written. Both sets are therefore created out of alphabetical order, so
// that one rule cannot pass for the other.
TEST_F(Registry, EnumeratesKeysByNameAndValuesByFirstWrite) {
    for (const char* k : {"beta", "Alpha", "gamma"}) {
        HKEY sub{};
        ASSERT_EQ(RegCreateKey(key, k, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    DWORD one = 1;
    for (const char* v : {"Zulu", "alpha", "Mike"}) {
        ASSERT_EQ(set(v, REG_DWORD, &one, 4), ERROR_SUCCESS);
    }
    ASSERT_EQ(set("ZULU", REG_DWORD, &one, 4), ERROR_SUCCESS); // rewrite keeps its place

    std::vector<std::string> keys, values;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // The size is both the capacity going in and the name's length coming out, so it has to be
        // reset on each step. Left alone, it would hold 5 after "Alpha" and be too small for the
        // next name of that length and its terminator.
        DWORD size = sizeof name;
        LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        ASSERT_EQ(rc, ERROR_SUCCESS);
        keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        ASSERT_EQ(rc, ERROR_SUCCESS);
        values.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(values, (std::vector<std::string>{"Zulu", "alpha", "Mike"}));

    // The maxima are worked out over all entries: the longest subkey names, "Alpha" and "gamma",
    // have 5 characters without the terminator, as does the value name "alpha", and the largest
    // data is one 4-byte DWORD. The rewrite under "ZULU" must not raise the value count above 3.
    DWORD subKeys = 0, maxSub = 0, valueCount = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr,
                              &valueCount, &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(valueCount, 3u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 4u);

    // The first subkey is "Alpha", which needs 6 characters with its terminator, so a capacity of
    // 3 has to be refused.
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &small, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
}

// A key with subkeys can't be removed by RegDeleteKey, so the child goes first or RegDeleteTree is
// used. Handles opened before a deletion remain handles, but calls through them report
// ERROR_KEY_DELETED, while opening the same path afresh reports ERROR_FILE_NOT_FOUND.
TEST_F(Registry, DeleteKeyRefusesSubkeysAndHandlesSeeTheDeletion) {
    HKEY parent{}, child{};
    // Creating the two-part path also creates the missing "Parent", which the next line depends
    // on.
    ASSERT_EQ(RegCreateKey(key, "Parent\\Child", &child), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKey(key, "Parent", &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key, "Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(key, "Parent\\Child"), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(child, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteTree(key, "Parent"), ERROR_SUCCESS);
    HKEY gone{};
    EXPECT_EQ(RegOpenKeyEx(key, "Parent", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryInfoKey(parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    // Handles to deleted keys still have to be closed. The second close of the same handle below
    // must be reported as an error, since the first one ended its use.
    RegCloseKey(child);
    RegCloseKey(parent);
    EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
}

// The same path exists in both hives, so a value found under the user key could come only from the
// two hives sharing storage.
TEST_F(Registry, HivesAreSeparate) {
    DWORD one = 1;
    ASSERT_EQ(set("OnlyHere", REG_DWORD, &one, 4), ERROR_SUCCESS);
    HKEY user{};
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia", &user), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(user, "OnlyHere", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(user);
}

// Parent and child run the same loop at the same time on different subkeys of one hive. Results
// inside the loop are not asserted; a write lost to a lock or a conflict shows up as a total below
// 100.
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    const int kEach = 50;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "c" : "p";
    for (int i = 0; i < kEach; ++i) {
        HKEY k{};
        // Spreads the 50 writes over five subkeys, so each key is created once and reopened nine
        // times: i of 3, 8, 13 and so on all go to "c3" in the child and "p3" in the parent,
        // giving 10 values per key.
        std::string sub = std::string(who) + std::to_string(i % 5);
        if (RegCreateKey(HKEY_LOCAL_MACHINE, ("Software\\Arventa\\Orvia\\" + sub).c_str(), &k) ==
            ERROR_SUCCESS) {
            DWORD v = DWORD(i);
            std::string name = "v" + std::to_string(i);
            RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
            RegCloseKey(k);
        }
    }
    if (child == 0) {
        // _exit ends the child here, without exit handlers and without letting it go on to run the
        // remaining tests as a second copy of the program.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    DWORD total = 0;
    for (const char* w : {"c", "p"}) {
        for (int s = 0; s < 5; ++s) {
            HKEY k{};
            ASSERT_EQ(RegOpenKey(key, (std::string(w) + std::to_string(s)).c_str(), &k),
                      ERROR_SUCCESS);
            DWORD values = 0;
            RegQueryInfoKey(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr);
            total += values;
            RegCloseKey(k);
        }
    }
    EXPECT_EQ(total, DWORD(2 * kEach));
}

// Each connection keeps its prepared statements: what another process writes between two reads
// is seen by the second, and a statement nested inside its own loop (a tree emptied from its
// top) still works.
TEST_F(Registry, ReadsSeeAnotherProcessesWritesBetweenThem) {
    DWORD one = 1;
    ASSERT_EQ(set("v", REG_DWORD, &one, 4), ERROR_SUCCESS);
    HKEY doomed{};
    ASSERT_EQ(RegCreateKey(key, "Doomed", &doomed), ERROR_SUCCESS);
    // Folds result and data into one string so that a single comparison covers both: a stored 2
    // reads as "2", and a failure as "#" followed by its code.
    auto read = [&](HKEY k, const char* name) -> std::string {
        DWORD v = 0, size = 4;
        LONG rc = RegQueryValueEx(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        return rc == ERROR_SUCCESS ? std::to_string(v) : "#" + std::to_string(rc);
    };
    // All of a key's values at once, as the spooler reads a printer.
    auto all = [&]() {
        std::vector<orvia::base::RegistryValue> values;
        EXPECT_EQ(orvia::base::registryValues(key, &values), ERROR_SUCCESS);
        std::string text;
        for (const auto& v : values) {
            DWORD n = 0;
            // Copies at most 4 bytes and no more than the value has, so a shorter value leaves the
            // rest of n at zero.
            std::memcpy(&n, v.data.data(), std::min<size_t>(v.data.size(), 4));
            text += v.name + "=" + std::to_string(n) + ";";
        }
        return text;
    };
    // Repeats hits and misses so that the reads have already been run several times on this
    // connection before the other process writes. An answer held over from these rounds would show
    // in the checks after the fork.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all(), "v=1;");
        EXPECT_EQ(read(key, "v"), "1");
        EXPECT_EQ(read(key, "w"), "#" + std::to_string(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(read(doomed, "v"), "#" + std::to_string(ERROR_FILE_NOT_FOUND));
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY k{}, added{};
        DWORD two = 2;
        // The child reports through its exit status, because an assertion failing in the child
        // would not be recorded in the parent's test results. The chain stops at the first step
        // that fails.
        bool ok = RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", &k) == 0 &&
                  RegSetValueEx(k, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4) == 0 &&
                  RegSetValueEx(k, "w", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4) == 0 &&
                  RegDeleteKey(k, "Doomed") == 0 && RegCreateKey(k, "Added\\Deep", &added) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read(key, "v"), "2");
    EXPECT_EQ(read(key, "w"), "2");
    EXPECT_EQ(all(), "v=2;w=2;");
    // The same handle and name gave ERROR_FILE_NOT_FOUND before the fork. The changed code shows
    // that the key itself is now known to be gone, not just the value.
    EXPECT_EQ(read(doomed, "v"), "#" + std::to_string(ERROR_KEY_DELETED));
    RegCloseKey(doomed);
    HKEY deep{};
    ASSERT_EQ(RegOpenKey(key, "Added\\Deep", &deep), ERROR_SUCCESS);
    RegCloseKey(deep);

    HKEY added{};
    ASSERT_EQ(RegOpenKey(key, "Added", &added), ERROR_SUCCESS);
    // Together with "Deep" this makes four direct subkeys with branches of different depth, the
    // longest being A\A1\A2, so the delete below has to go down several levels and come back to
    // its siblings.
    for (const char* sub : {"A\\A1\\A2", "B\\B1", "C"}) {
        HKEY k{};
        ASSERT_EQ(RegCreateKey(added, sub, &k), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // A null subkey name empties the key but leaves the key itself, so the handle still answers
    // afterwards with no subkeys instead of ERROR_KEY_DELETED.
    EXPECT_EQ(RegDeleteTree(added, nullptr), ERROR_SUCCESS);
    // Starts at 99 so that a call that left the count unwritten could not pass for an empty key.
    DWORD subKeys = 99;
    EXPECT_EQ(RegQueryInfoKey(added, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    HKEY gone{};
    EXPECT_EQ(RegOpenKey(key, "Added\\A\\A1", &gone), ERROR_FILE_NOT_FOUND);
    RegCloseKey(added);
}

// The change count of a hive moves with every kind of change, made here or by another
// process, and only with changes to that hive: reads leave it as it is.
TEST_F(Registry, ChangeCountMovesWithEveryChangeToItsHiveByAnyProcess) {
    DWORD one = 1;
    ASSERT_EQ(set("v", REG_DWORD, &one, 4), ERROR_SUCCESS);
    HKEY sub{};
    ASSERT_EQ(RegCreateKey(key, "Sub", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    // Runs a change in a forked process and waits for it, so the change has ended by the time the
    // parent reads the count again. The change's success travels back as the exit status.
    auto inChild = [](const std::function<bool()>& change) {
        pid_t child = fork();
        if (child == 0) {
            _exit(change() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // Turns an operation on a key into a change that can run in either process: the key is opened
    // when the change runs, so a child gets a handle of its own. The operation is captured by copy
    // because the returned function outlives the parameter.
    auto onKey = [](const std::function<LONG(HKEY)>& op) {
        return [op] {
            HKEY k{};
            if (RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", &k) != 0) {
                return false;
            }
            LONG rc = op(k);
            RegCloseKey(k);
            return rc == ERROR_SUCCESS;
        };
    };
    DWORD two = 2;
    struct Change {
        const char* what;
        bool otherProcess;
        HKEY hive; // whose count must move; the other must not
        std::function<bool()> run;
    };
    // The order matters, as each change acts on what the earlier ones left: "v" is set twice and
    // then deleted, "Added" is new when it is created, and "Sub" is the key made at the top of the
    // test.
    const std::vector<Change> changes = {
        {"a value set here", false, HKEY_LOCAL_MACHINE,
         onKey([&](HKEY k) { return RegSetValueEx(k, "v", 0, REG_DWORD, (BYTE*)&two, 4); })},
        {"a value set by another process", true, HKEY_LOCAL_MACHINE,
         onKey([&](HKEY k) { return RegSetValueEx(k, "v", 0, REG_DWORD, (BYTE*)&one, 4); })},
        {"a value deleted by another process", true, HKEY_LOCAL_MACHINE,
         onKey([](HKEY k) { return RegDeleteValue(k, "v"); })},
        {"a key created by another process", true, HKEY_LOCAL_MACHINE, onKey([](HKEY k) {
             HKEY added{};
             LONG rc = RegCreateKey(k, "Added", &added);
             RegCloseKey(added);
             return rc;
         })},
        {"a key deleted by another process", true, HKEY_LOCAL_MACHINE,
         onKey([](HKEY k) { return RegDeleteKey(k, "Sub"); })},
        {"a user value set by another process", true, HKEY_CURRENT_USER,
         [&] {
             HKEY k{};
             bool ok = RegCreateKey(HKEY_CURRENT_USER, "Software\\Arventa", &k) == 0 &&
                       RegSetValueEx(k, "u", 0, REG_DWORD, (BYTE*)&two, 4) == 0;
             RegCloseKey(k);
             return ok;
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Both counts are taken anew for each change, so a change is judged against the state just
        // before it and not against the start of the test.
        const std::int64_t machine = orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE);
        const std::int64_t user = orvia::base::registryChangeCount(HKEY_CURRENT_USER);
        ASSERT_GE(machine, 0);
        ASSERT_GE(user, 0);
        // Reads, through the root and through an open key, leave the counts alone.
        DWORD v = 0, size = 4;
        // The result is ignored on purpose: from the fourth change on "v" no longer exists, and a
        // read that finds nothing must leave the count alone too.
        RegQueryValueEx(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        // The count belongs to the hive, so asking through a subkey's handle gives the same number
        // as asking through the root.
        EXPECT_EQ(orvia::base::registryChangeCount(key), machine);
        EXPECT_EQ(orvia::base::registryChangeCount(HKEY_CURRENT_USER), user);
        ASSERT_TRUE(c.otherProcess ? inChild(c.run) : c.run());
        // One flag settles both checks: the hive that was changed must have a different count, and
        // the other must have the same one.
        const bool machineChanged = c.hive == HKEY_LOCAL_MACHINE;
        EXPECT_EQ(orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE) != machine, machineChanged);
        EXPECT_EQ(orvia::base::registryChangeCount(HKEY_CURRENT_USER) != user, !machineChanged);
    }
    // A handle that is neither a root nor an open key gives -1, the same answer as a count that is
    // unknown, so callers need just one test for "do not rely on this".
    EXPECT_EQ(orvia::base::registryChangeCount(reinterpret_cast<HKEY>(std::uintptr_t(0x1234))), -1);
}

// A writer killed inside its change leaves the count unknown, so no reader keeps anything on
// it, until the next change ends with a count unlike any before. Writers that follow each
// other closely (the next one begins before the last has said it ended) leave it unknown
// until both have ended.
TEST_F(Registry, AChangeLeftUnfinishedLeavesTheCountUnknownUntilTheNextChangeEnds) {
    const std::int64_t before = orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE);
    ASSERT_GE(before, 0);
    // The counter file of the machine hive. Opening it directly lets the test begin a change
    // without ending it, which the Reg calls give no way to do.
    const std::string file = (orvia::base::registryDirectory() / "HKLM.db.changes").string();
    pid_t child = fork();
    if (child == 0) {
        orvia::base::SharedChangeCounter* counter = orvia::base::SharedChangeCounter::at(file);
        if (counter) {
            counter->beginChange();
        }
        // Leaves between beginChange and endChange, which stands in for a writer killed midway. An
        // exit status of 1 means the counter could not be opened, so the test would have nothing
        // to check.
        _exit(counter ? 0 : 1); // killed before it ended
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE), -1);
    DWORD v = 0, size = 4;
    RegQueryValueEx(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    EXPECT_EQ(orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE), -1) << "a read ends nothing";
    DWORD one = 1;
    ASSERT_EQ(set("v", REG_DWORD, &one, 4), ERROR_SUCCESS);
    const std::int64_t after = orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE);
    // Greater, not merely different: a reader that remembered the earlier count must not meet it
    // again once the count is known.
    EXPECT_GT(after, before);

    orvia::base::SharedChangeCounter* counter = orvia::base::SharedChangeCounter::at(file);
    ASSERT_NE(counter, nullptr);
    // beginChange returns a number that has to be handed to the matching endChange. With two
    // changes open, ending the first leaves the count at -1, and it becomes known, above the last
    // one, when the second ends.
    const std::uint64_t first = counter->beginChange();
    const std::uint64_t second = counter->beginChange();
    counter->endChange(first);
    EXPECT_EQ(orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE), -1);
    counter->endChange(second);
    EXPECT_GT(orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE), after);
}

// Imports the text, checks one value through the ordinary calls, then exports the same key and
// expects the identical text. The sample therefore has to match the exporter's form exactly: the
// default value as @, dwords as eight lower-case hex digits, quotes and backslashes escaped, the
// subkey after its parent, and a blank line after each section.
TEST_F(Registry, ExportAndImportRoundTrip) {
    const std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Arventa\\Orvia\\Device List]\n"
                             "@=\"default\"\n"
                             "\"Name\"=\"say \\\"hi\\\" C:\\\\dir\"\n"
                             "\"Port\"=dword:00000f34\n"
                             "\"Blob\"=hex:01,ff\n"
                             "\"List\"=hex(7):61,00,62,00,00\n"
                             "\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Arventa\\Orvia\\Device List\\Sub]\n"
                             "\n";
    ASSERT_EQ(orvia::base::registryImport(text), ERROR_SUCCESS);
    DWORD port = 0, size = 4;
    HKEY list{};
    ASSERT_EQ(RegOpenKey(key, "Device List", &list), ERROR_SUCCESS);
    ASSERT_EQ(
        RegQueryValueEx(list, "Port", nullptr, nullptr, reinterpret_cast<BYTE*>(&port), &size),
        ERROR_SUCCESS);
    // dword:00000f34 is hexadecimal: 15 * 256 + 3 * 16 + 4 = 3892.
    EXPECT_EQ(port, 3892u);
    RegCloseKey(list);
    EXPECT_EQ(
        orvia::base::registryExport("HKEY_LOCAL_MACHINE\\Software\\Arventa\\Orvia\\Device List"),
        text);
    // On a parse error the import returns ERROR_INVALID_DATA and stores the offending line,
    // without its line break, in the optional second argument.
    std::string bad;
    EXPECT_EQ(orvia::base::registryImport("[HKLM\\X]\n\"v\"=weird\n", &bad), ERROR_INVALID_DATA);
    EXPECT_EQ(bad, "\"v\"=weird");
}

// Enumeration goes by index, and each step must answer for the key as it is at that moment,
// whether this process or another has changed it since the last step. The values run a, b, c, d at
// first, and every expected index below follows from the edits made so far.
TEST_F(Registry, EnumerationSeesEveryChangeBetweenItsSteps) {
    DWORD one = 1;
    for (const char* v : {"a", "b", "c", "d"}) {
        ASSERT_EQ(set(v, REG_DWORD, &one, 4), ERROR_SUCCESS);
    }
    HKEY sub{};
    ASSERT_EQ(RegCreateKey(key, "k1", &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
    // Returns the name at an index, or "#" and the error code, so that running off the end can be
    // compared like any other answer.
    auto valueAt = [&](DWORD i) {
        char name[16];
        DWORD size = sizeof name;
        LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        return rc == ERROR_SUCCESS ? std::string(name) : "#" + std::to_string(rc);
    };
    auto subKeyAt = [&](DWORD i) {
        char name[16];
        DWORD size = sizeof name;
        LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        return rc == ERROR_SUCCESS ? std::string(name) : "#" + std::to_string(rc);
    };
    EXPECT_EQ(valueAt(0), "a");
    EXPECT_EQ(subKeyAt(0), "k1");
    // Another process deletes "b" and adds a subkey between two steps.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY k{}, added{};
        bool ok = RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", &k) == 0 &&
                  RegDeleteValue(k, "b") == 0 && RegCreateKey(k, "k0", &added) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // With "b" gone the values are a, c, d, so index 1 is now "c". The new "k0" sorts before "k1"
    // and takes index 0, although it was created later.
    EXPECT_EQ(valueAt(1), "c");
    EXPECT_EQ(subKeyAt(0), "k0");
    // This process changes the key between two steps.
    ASSERT_EQ(RegDeleteValue(key, "c"), ERROR_SUCCESS);
    // Deleting "c" leaves a, d, so index 1 moves on to "d". "e" is then added at the end as index
    // 2, and index 3 is past the last value.
    EXPECT_EQ(valueAt(1), "d");
    ASSERT_EQ(set("e", REG_DWORD, &one, 4), ERROR_SUCCESS);
    EXPECT_EQ(valueAt(2), "e");
    EXPECT_EQ(valueAt(3), "#" + std::to_string(ERROR_NO_MORE_ITEMS));
    // Another key's enumeration in between keeps neither from going on.
    HKEY other{};
    ASSERT_EQ(RegOpenKey(key, "k1", &other), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(other, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_SUCCESS);
    char name[16];
    DWORD size = sizeof name;
    EXPECT_EQ(RegEnumValue(other, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "x");
    EXPECT_EQ(valueAt(0), "a");
    RegCloseKey(other);
}

// Makes 3200 separate writes of 200 bytes, 640,000 bytes of data in all, and then checks that no
// log file in the registry directory has reached 2 MiB. A log that grew with each write and was
// not folded back would go past that.
TEST_F(Registry, TheWriteAheadLogStaysSmall) {
    HKEY user{};
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Many", &user), ERROR_SUCCESS);
    std::string data(200, 'd');
    for (int i = 0; i < 3200; ++i) {
        std::string name = "value" + std::to_string(i);
        ASSERT_EQ(RegSetValueEx(user, name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()), DWORD(data.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(user);
    std::uintmax_t largest = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(orvia::base::registryDirectory())) {
        if (entry.path().string().ends_with("-wal")) {
            largest = std::max(largest, entry.file_size());
        }
    }
    EXPECT_LT(largest, std::uintmax_t(2) << 20);
}

// Runs a separate program, so that its hives are closed by a real process ending and not by the
// _exit of a forked copy. This process opens the user hive only after the directory has been
// checked; an earlier connection here would keep the child's from being the last to close.
TEST_F(Registry, AProcessClosesItsHivesWhenItEnds) {
    std::string program = (orvia::testing::binDirectory() / "base_test_child").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(program.c_str(), program.c_str(), "registry", "50", nullptr);
        // Reached only if execl fails, since on success the new program replaces this one. The
        // nonzero status then fails the check in the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The last connection to close checkpoints the log into the hive and removes it.
    for (const auto& entry :
         std::filesystem::directory_iterator(orvia::base::registryDirectory())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("HKCU") &&
                     entry.path().string().ends_with("-wal"))
            << entry.path() << " left behind";
    }
    HKEY written{};
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Child", &written), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKey(written, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                    nullptr, nullptr, nullptr);
    EXPECT_EQ(values, 50u);
    RegCloseKey(written);
}

// The machine's software key has one view: a 64-bit program's "SOFTWARE\Wow6432Node" path
// reaches what a 32-bit program wrote under SOFTWARE, however the path is split, and the view
// is never a key of its own; other hives and keys keep the name as it is.
TEST_F(Registry, TheWow64ViewOfTheSoftwareKeyIsTheKeyItself) {
    HKEY written = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Arventa\\Device Monitor", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &written, nullptr),
              ERROR_SUCCESS);
    const char program[] = "/opt/statwatch";
    ASSERT_EQ(RegSetValueEx(written, "Program", 0, REG_SZ, reinterpret_cast<const BYTE*>(program),
                            sizeof program),
              ERROR_SUCCESS);
    RegCloseKey(written);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    struct Case {
        HKEY from;
        const char* path;
    };
    for (const Case& c :
         {Case{HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Arventa\\Device Monitor"},
          Case{HKEY_LOCAL_MACHINE, "software\\WOW6432NODE\\arventa\\device monitor"},
          Case{software, "Wow6432Node\\Arventa\\Device Monitor"}}) {
        // Each case finds the same stored value by another route: the view's name in the middle of
        // a full path, the same in other letter case, and as the first part of a path relative to
        // an open software key.
        SCOPED_TRACE(c.path);
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyEx(c.from, c.path, 0, KEY_READ, &k), ERROR_SUCCESS);
        char value[64] = {};
        DWORD size = sizeof value;
        EXPECT_EQ(
            RegQueryValueEx(k, "Program", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size),
            ERROR_SUCCESS);
        EXPECT_STREQ(value, program);
        RegCloseKey(k);
    }

    // Created through the view, found without it; the view itself is not created, nor deleted.
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Arventa\\Models", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Arventa\\Models", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    char name[64];
    // Walks the software key's subkeys to show that creating through the view left no subkey of
    // that name behind. The loop ends at the first call that doesn't succeed, which includes the
    // end of the list.
    for (DWORD i = 0; RegEnumKey(software, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        EXPECT_STRCASENE(name, "Wow6432Node");
    }
    // Since the view is the software key itself, deleting its tree would wipe everything under
    // SOFTWARE. The call has to be refused outright, and the open that follows checks that Arventa
    // is still there.
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Arventa", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    RegCloseKey(software);

    // Only the machine's software key has the view.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Wow6432Node\\Arventa", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
    // In the user hive the name is an ordinary key, so the Arventa created beneath it must not
    // appear directly under Software.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Arventa", 0, KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);
}
