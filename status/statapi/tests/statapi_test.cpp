// statapi as the monitors use it: loaded as a library and bound by ordinal. A status module of
// the tests' own (statfake) shows what reaches a module; the build's model folders are a fresh
// installation.
#include "status/statapi/statapi.h"

#include "platform/base/module.h"
#include "platform/testing/module_exports.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using orvia::base::procAs;

namespace {

using InitExpFn = int (*)(STATAPI_DEVICE*, const char*);
using InitFn = int (*)(STATAPI_DEVICE*);
using FreeFn = int (*)();
using ForwardFn = int (*)(STATAPI_DEVICE*, void*, void*, void*, int, int*);
using SupportModelFn = int (*)(STATAPI_SUPPORTMODEL*, int, int*);
using NameFn = int (*)(const char*, char*, int);
using TrapFn = int (*)(STATAPI_DEVICE*, const char*);
using TextFn = const char* (*)(STATAPI_DEVICE*);
using FlagFn = int (*)(STATAPI_DEVICE*);
using SearchFn = int (*)(STATAPI_DEVICE*, void*, void*, STATAPI_DEVICE*, int, int*);

// Each test writes model folders into a temporary directory, builds the registry through ordinal
// 81 and then calls statapi's exports by ordinal, as a client without an import library would.
// Calls that reach statfake leave their traces in that library, and fakeCalls and lastModule read
// them back through its own exports. Both libraries stay loaded for the whole suite, while the
// directory and the registry belong to one test; TearDown frees the registry through ordinal 2.
class Statapi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_statapi = LoadLibrary("statapi.dll");
        s_fake = LoadLibrary("statfake.dll");
    }
    // The handles are checked here because a fatal failure in SetUp keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_NE(s_statapi, nullptr);
        ASSERT_NE(s_fake, nullptr);
        m_dir = orvia::testing::makeTempDirectory("status");
        // A link and not a copy: a copied library would load as a second instance with its own
        // counters, and fakeCalls and lastModule would miss the calls statapi makes.
        fs::create_symlink(orvia::testing::binDirectory() / "libstatfake.so",
                           m_dir / "libstatfake.so");
    }
    void TearDown() override { byOrdinal<FreeFn>(2)(); }

    // MAKEINTRESOURCE passes the number in place of a name. Nothing checks Fn against the export,
    // so the caller must pair each ordinal with the right signature.
    template <class Fn> static Fn byOrdinal(WORD ordinal) {
        return reinterpret_cast<Fn>(
            reinterpret_cast<void*>(GetProcAddress(s_statapi, MAKEINTRESOURCE(ordinal))));
    }
    void folder(const std::string& name, const std::string& ini) {
        fs::create_directories(m_dir / name);
        std::ofstream(m_dir / name / "support.ini") << ini;
    }
    // The null filter takes in every device. Folders must be written before this call.
    void init() { ASSERT_EQ(byOrdinal<InitExpFn>(81)(nullptr, m_dir.string().c_str()), 0); }
    static STATAPI_DEVICE device(const char* model, DWORD transport) {
        STATAPI_DEVICE d{};
        std::strncpy(d.model, model, sizeof d.model - 1);
        d.transport = transport;
        return d;
    }
    // A running total of status and search calls that is not reset between tests, so compare
    // differences and not absolute values.
    static int fakeCalls() { return procAs<int (*)()>(s_fake, "STATFAKE_Calls")(); }
    // The fake keeps the bare pointer it was handed, not a copy, so look at it before TearDown
    // frees the registry.
    static STATAPI_MODULE* lastModule() {
        return procAs<STATAPI_MODULE* (*)()>(s_fake, "STATFAKE_LastModule")();
    }

    static inline HMODULE s_statapi = nullptr;
    static inline HMODULE s_fake = nullptr;
    fs::path m_dir;
};

TEST_F(Statapi, ExportsEveryOperationUnderItsOrdinal) {
    std::set<std::string> names =
        orvia::testing::dynamicExports(orvia::testing::binDirectory() / "libstatapi.so");
    // Adding or removing an export has to change this number too.
    EXPECT_EQ(names.size(), 83u);
    EXPECT_EQ(names, orvia::testing::faceExports(s_statapi));
    // Clients bind by number, so an export that moves to another ordinal would have them call the
    // wrong function with no error at load time. The samples run from the first ordinal to the
    // last.
    const std::pair<WORD, const char*> samples[] = {{1, "STATAPI_Init"},
                                                    {8, "STATAPI_SearchDevice"},
                                                    {9, "STATAPI_GetDevStatus"},
                                                    {37, "STATAPI_GetMsg"},
                                                    {69, "STATAPI_SetJobCancel"},
                                                    {70, "STATAPI_Statwatch_Help"},
                                                    {71, "STATAPI_GetDevTonerCap"},
                                                    {77, "STATAPI_GetDevTCPIPv6"},
                                                    {81, "STATAPI_InitExp"},
                                                    {83, "STATAPI_Statwatch_HideNextTime"}};
    for (const auto& [ordinal, name] : samples) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetProcAddress(s_statapi, MAKEINTRESOURCE(ordinal)),
                  GetProcAddress(s_statapi, name));
    }
}

TEST_F(Statapi, ForwardsToTheModuleTheFolderNames) {
    folder("fam", "[CONFIG]\r\nSUPPORT1=1.1\\Fam\r\nLIB_SNMP=statfake.dll\r\n"
                  "CFG_SNMP=fam\\items.xml\r\nLIB_USB=\r\n");
    // With no SUPPORT entry this folder takes the models nobody lists, which is how the "Other"
    // case below reaches a library that cannot be loaded.
    folder("zz", "[CONFIG]\r\nLIB_SNMP=missing.dll\r\n");
    init();
    auto getDevStatus = byOrdinal<ForwardFn>(9);
    auto getDevInfo = byOrdinal<ForwardFn>(10);
    struct Case {
        const char* name;
        const char* model;
        DWORD transport;
        ForwardFn call;
        int result;
    };
    // The errors tell apart how far a call got: no module for the transport, a module without a
    // loaded library, or a library without the export. Once the module is reached its own result,
    // 42, comes back untouched.
    const Case cases[] = {
        {"module answers", "Fam", STATAPI_TRANSPORT_SNMP, getDevStatus, 42},
        {"export missing", "Fam", STATAPI_TRANSPORT_SNMP, getDevInfo, STATAPI_ERR_NOEXPORT},
        {"no library named", "Fam", STATAPI_TRANSPORT_USB, getDevStatus, STATAPI_ERR_NOLIBRARY},
        {"library not loadable", "Other", STATAPI_TRANSPORT_SNMP, getDevStatus,
         STATAPI_ERR_NOLIBRARY},
        {"no such transport", "Fam", 6, getDevStatus, STATAPI_ERR_NOMODULE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STATAPI_DEVICE d = device(c.model, c.transport);
        STATAPI_STATUS out[2];
        int count = -1;
        EXPECT_EQ(c.call(&d, nullptr, nullptr, out, 2, &count), c.result);
        // Checked for the failing cases too: the default is written even when no module is found.
        EXPECT_EQ(d.waitSeconds, 3u) << "0 becomes 3 in the caller's record";
    }
    STATAPI_DEVICE d = device("Fam", STATAPI_TRANSPORT_SNMP);
    d.waitSeconds = 7;
    // Room for one record while the fake reports three, so a count cut to the capacity would show.
    STATAPI_STATUS out[1];
    int count = 0;
    ASSERT_EQ(getDevStatus(&d, nullptr, nullptr, out, 1, &count), 42);
    EXPECT_EQ(count, 3) << "the module's count passes unchanged";
    EXPECT_EQ(out[0].code, 77);
    EXPECT_EQ(d.waitSeconds, 7u);
    ASSERT_NE(lastModule(), nullptr);
    EXPECT_STREQ(lastModule()->library, "statfake.dll");
    // CFG_SNMP is taken from the status folder, not from the model folder, which is why the key
    // repeats "fam"; its backslash becomes a path separator.
    EXPECT_EQ(fs::path(lastModule()->configuration), m_dir / "fam/items.xml");
    // A configuration that cannot be opened leaves the document null but does not stop the call,
    // which returned 42 above.
    EXPECT_EQ(lastModule()->document, nullptr) << "the file is missing";
    ASSERT_NE(lastModule()->support, nullptr);
    EXPECT_STREQ(lastModule()->support->model, "Fam");
}

TEST_F(Statapi, WithoutRegistryEveryQuestionFindsNothing) {
    // No registry has been built in this test, and TearDown frees once more, so ordinal 2 has to
    // cope with having nothing to free.
    byOrdinal<FreeFn>(2)();
    STATAPI_DEVICE d = device("Fam", STATAPI_TRANSPORT_SNMP);
    int count = -1;
    EXPECT_EQ(byOrdinal<ForwardFn>(9)(&d, nullptr, nullptr, nullptr, 0, &count),
              STATAPI_ERR_NOMODULE);
    EXPECT_EQ(d.waitSeconds, 3u);
    EXPECT_EQ(byOrdinal<SupportModelFn>(3)(nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0);
    // The two text questions say "nothing" differently: ordinal 70 with a null pointer, ordinal 82
    // with an empty string.
    EXPECT_EQ(byOrdinal<TextFn>(70)(&d), nullptr);
    EXPECT_STREQ(byOrdinal<TextFn>(82)(&d), "");
    EXPECT_EQ(byOrdinal<FlagFn>(72)(&d), 0);
    STATAPI_DEVICE out[2];
    // Unlike a forwarded call, a search with no registry is a success with zero devices.
    EXPECT_EQ(byOrdinal<SearchFn>(8)(&d, nullptr, nullptr, out, 2, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Statapi, ModelQuestionsCountBeyondCapacity) {
    // VERSION belongs to the whole folder, so A2 counts without a text of its own. B1 has neither
    // and drops out, which gives 2.
    folder("a", "[MAIN]\r\nVERSION=1.00.0123456789ABCDEF\r\n[CONFIG]\r\n"
                "SUPPORT1=1.3.6.1.4.1.3471.1.1\\A1\r\nSUPPORTTEXT1=Model One\r\n"
                "SUPPORT2=1.3.6.1.4.1.3471.1.2\\A2\r\n");
    folder("b", "[CONFIG]\r\nSUPPORT1=1.3.6.1.4.1.3471.1.3\\B1\r\n"); // no text, no version
    init();
    STATAPI_SUPPORTMODEL models[1];
    int count = 0;
    ASSERT_EQ(byOrdinal<SupportModelFn>(3)(models, 1, &count), 0);
    EXPECT_EQ(count, 2) << "an entry without text and version is not counted";
    EXPECT_EQ(models[0].hasDisplayText, 1);
    EXPECT_STREQ(models[0].displayText, "Model One");
    EXPECT_EQ(models[0].hasVersion, 1);
    // The value has 21 characters; "1.00." and the next twelve make the 17 that are kept.
    EXPECT_STREQ(models[0].version, "1.00.0123456789AB") << "at most 17 characters";

    auto name = byOrdinal<NameFn>(4);
    char out[6];
    // "Model One" needs ten bytes and gets six. The cut is not reported: the result is still 0.
    EXPECT_EQ(name("1.3.6.1.4.1.3471.1.1", out, sizeof out), 0);
    EXPECT_STREQ(out, "Model") << "cut and terminated";
    // The start of a listed identifier is no match; the whole of it must be equal.
    EXPECT_EQ(name("1.3.6.1.4.1.3471.1", out, sizeof out), STATAPI_ERR_NOTFOUND);
    EXPECT_EQ(name(nullptr, out, sizeof out), STATAPI_ERR_NOTFOUND);
}

TEST_F(Statapi, TrapTestsAndSettingsComeFromTheDevicesFolder) {
    folder("a", "[CONFIG]\r\nSUPPORT1=1.1\\A\r\nDEVICETRAP=1.3.6.1.4.1.3471.9.1\r\n"
                "[STATWATCH]\r\nHELP=a.htm\r\nNETWORKPAGE_SNMP=0\r\nEXECQTU=1\r\n");
    folder("b",
           "[MAIN]\r\nLANGUAGE=\r\n[CONFIG]\r\nSUPPORT1=1.2\\B\r\nJOBTRAP=1.3.6.1.4.1.3471.9.2\r\n"
           "[STATWATCH]\r\nHELP=b.htm\r\nREGKEYQTU=Software\\Qtu\r\nLINKSPAGE_USB=0\r\n");
    init();
    STATAPI_DEVICE a = device("A", STATAPI_TRANSPORT_SNMP);
    STATAPI_DEVICE b = device("B", STATAPI_TRANSPORT_USB);
    STATAPI_DEVICE unknown = device("Z", STATAPI_TRANSPORT_SNMP);
    // Same model as device a, so a 0 for this device comes from its transport and not from an
    // unknown folder.
    STATAPI_DEVICE message = device("A", STATAPI_TRANSPORT_MSG);
    EXPECT_EQ(byOrdinal<TrapFn>(5)(&a, "1.3.6.1.4.1.3471.9.1"), 1);
    EXPECT_EQ(byOrdinal<TrapFn>(5)(&b, "1.3.6.1.4.1.3471.9.1"), 0);
    EXPECT_EQ(byOrdinal<TrapFn>(6)(&b, "1.3.6.1.4.1.3471.9.2"), 1);
    // Folder a would answer 1 for this trap, so the 0 shows that trap tests do not borrow the
    // first folder, whereas the help text below does.
    EXPECT_EQ(byOrdinal<TrapFn>(5)(&unknown, "1.3.6.1.4.1.3471.9.1"), 0) << "no fall-back";
    EXPECT_EQ(byOrdinal<TrapFn>(5)(&a, nullptr), 0);
    EXPECT_STREQ(byOrdinal<TextFn>(70)(&b), "b.htm");
    EXPECT_STREQ(byOrdinal<TextFn>(70)(&unknown), "a.htm") << "the first folder answers";
    EXPECT_STREQ(byOrdinal<TextFn>(82)(&b), "Software\\Qtu");
    // The page flags are read per transport: a is asked over SNMP, where its key says 0. Folder b
    // has no NETWORKPAGE_USB key and gets the default, 1.
    EXPECT_EQ(byOrdinal<FlagFn>(73)(&a), 0);
    EXPECT_EQ(byOrdinal<FlagFn>(73)(&b), 1);
    EXPECT_EQ(byOrdinal<FlagFn>(74)(&b), 0);
    EXPECT_EQ(byOrdinal<FlagFn>(72)(&message), 0) << "a message device has no pages";
    // EXECQTU works the other way round from the page flags: when absent, as in folder b, it is 0.
    EXPECT_EQ(byOrdinal<FlagFn>(78)(&a), 1);
    EXPECT_EQ(byOrdinal<FlagFn>(78)(&b), 0);
}

TEST_F(Statapi, SearchAsksEachLibraryOnceAndListsEachDeviceOnce) {
    // Both folders name one library for every transport, with a configuration: the network
    // search runs once (with the first folder's list), the local search once for the second
    // folder only (its USB entry equals its LPT entry), and a device found twice counts once.
    const std::string libs = "LIB_SNMP=statfake.dll\r\nCFG_SNMP=x.xml\r\nLIB_LPT=statfake.dll\r\n"
                             "LIB_USB=statfake.dll\r\n";
    folder("a", "[CONFIG]\r\nSUPPORT1=1.1\\M1\r\nSUPPORT2=1.2\\M22\r\n" + libs);
    folder("b", "[CONFIG]\r\nSUPPORT1=1.2\\M22\r\nSUPPORT2=1.3\\M333\r\n" + libs);
    init();
    auto search = byOrdinal<SearchFn>(8);
    STATAPI_DEVICE filter{};
    // Unlike a forwarded call, a search accepts several transport bits at once.
    filter.transport = STATAPI_TRANSPORT_SNMP | STATAPI_TRANSPORT_LPT | STATAPI_TRANSPORT_USB;
    STATAPI_DEVICE out[4];
    int count = 0;
    int before = fakeCalls();
    ASSERT_EQ(search(&filter, nullptr, nullptr, out, 4, &count), 0);
    // The fake counts one call per search, so this is the number of searches that reached it.
    EXPECT_EQ(fakeCalls() - before, 2);
    EXPECT_EQ(filter.waitSeconds, 3u);
    // The network search yields M1 and M22, the local one M22 and M333; the second M22 is dropped.
    // The fake gives each call another community and wait time, so those fields must stay out of
    // the comparison. The check is fatal because the entries are read next.
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(out[0].model, "M1");
    EXPECT_STREQ(out[1].model, "M22");
    EXPECT_STREQ(out[2].model, "M333");

    // A full array counts the rest without storing or comparing them.
    STATAPI_DEVICE two[2];
    ASSERT_EQ(search(&filter, nullptr, nullptr, two, 2, &count), 0);
    // M1 and M22 fill the array, then M22 and M333 are only counted: 2 + 2 = 4, with the repeated
    // M22 included.
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(two[1].model, "M22");
}

} // namespace
