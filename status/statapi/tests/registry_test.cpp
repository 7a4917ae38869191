// The model folder registry read from folders on disk: which folders count and in what order,
// how a model list is read, which folder and module a device gets, and that building it leaves
// the working folder alone. The build's own model folders are a fresh installation.
#include "status/statapi/model_registry.h"

#include "platform/testing/test_support.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sa = orvia::statapi;
namespace fs = std::filesystem;

namespace {

// Each test writes support.ini files below a fresh temporary directory, or takes the build's own
// folders, runs sa::build on that root and checks what sa::folders, sa::moduleFor and
// sa::settingsFolder then answer. The registry is state of the process, not of the fixture, so
// TearDown releases it before the next test builds its own. Pointers are compared with entries of
// sa::folders(), which shows that the answers lie in the registry itself. The helpers flatten
// lists into strings, so one comparison covers content and order.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { m_dir = orvia::testing::makeTempDirectory("models"); }
    void TearDown() override { sa::release(); }

    // Writing the same name again replaces its support.ini. The tests write all folders before
    // sa::build, which is what reads them.
    void folder(const std::string& name, const std::string& ini) {
        fs::create_directories(m_dir / name);
        std::ofstream(m_dir / name / "support.ini") << ini;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const sa::ModelFolder* f : sa::folders()) {
            out.push_back(f->name);
        }
        return out;
    }
    // Joins each entry as "sysObjectID|model|displayText|alternative" with "-" for a null pointer,
    // so a null part differs from an empty string: "SUPPORT1=\M" gives "-|M|-|-".
    static std::vector<std::string> models(const sa::ModelFolder* f) {
        std::vector<std::string> out;
        for (const STATAPI_SUPPORT* s = f->models; s != nullptr; s = s->next) {
            out.push_back(std::string(s->sysObjectID ? s->sysObjectID : "-") + "|" +
                          (s->model ? s->model : "-") + "|" +
                          (s->displayText ? s->displayText : "-") + "|" +
                          (s->alternative ? s->alternative : "-"));
        }
        return out;
    }
    // The record starts zeroed and strncpy leaves the last byte alone, so a name that is too long
    // is cut but stays terminated.
    static STATAPI_DEVICE device(const char* model, DWORD transport) {
        STATAPI_DEVICE d{};
        std::strncpy(d.model, model, sizeof d.model - 1);
        d.transport = transport;
        return d;
    }

    fs::path m_dir;
};

TEST_F(Registry, FreshInstallationHasTheFamilyFolderAndOther) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    sa::build(nullptr, orvia::testing::binDirectory().string());
    EXPECT_EQ(names(), (std::vector<std::string>{"OrvalisMF", "other"}));
    // The first and third entries share a sysObjectID and differ in model and alternative: equal
    // identifiers are not merged.
    EXPECT_EQ(models(sa::folders()[0]),
              (std::vector<std::string>{
                  "1.3.6.1.4.1.3471.1.4250|Orvalis MF4250|Orvalis MF4250|Orvalis MF4250 Series",
                  "1.3.6.1.4.1.3471.1.4270|Orvalis MF4270|Orvalis MF4270|Orvalis MF4270 Series",
                  "1.3.6.1.4.1.3471.1.4250|Arventa MF4250|Orvalis MF4250|Arventa QV-MRSZ4T"}));
    const STATAPI_MODULE& snmp = sa::folders()[0]->modules[sa::kSlotSnmp];
    EXPECT_STREQ(snmp.library, "netprobe.dll");
    EXPECT_NE(snmp.libraryHandle, nullptr);
    EXPECT_NE(snmp.document, nullptr) << "the item configuration opens";
    EXPECT_EQ(fs::path(snmp.language), orvia::testing::binDirectory() / "OrvalisMF/lang.ini");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after) << "the working folder stays where it was";
}

TEST_F(Registry, FoldersAreTakenInNameOrderAndOnlyWithSupportIni) {
    // Written in the reverse of the expected order, so that creation order cannot pass for name
    // order.
    folder("b_second", "[CONFIG]\r\nSUPPORT1=1.2\\B\r\n");
    folder("a_first", "[CONFIG]\r\nSUPPORT1=1.1\\A\r\n");
    fs::create_directories(m_dir / "c_without_ini");
    std::ofstream(m_dir / "support.ini") << "[CONFIG]\r\n"; // a file, not a folder
    sa::build(nullptr, m_dir.string());
    EXPECT_EQ(names(), (std::vector<std::string>{"a_first", "b_second"}));
}

TEST_F(Registry, ModelListsFollowTheKeys) {
    struct Case {
        const char* name;
        const char* config;
        std::vector<std::string> models;
    };
    // An empty value ends the numbering, so SUPPORT2 is not reached, while a value without a
    // backslash only loses its own entry. "1.1\A\x" gives identifier "1.1" and model "A\x".
    const Case cases[] = {
        {"first empty ends the list", "SUPPORT1=\r\nSUPPORT2=1.2\\B\r\n", {}},
        {"no backslash is skipped", "SUPPORT1=nothing\r\nSUPPORT2=1.2\\B\r\n", {"1.2|B|-|-"}},
        {"split at the first backslash",
         "SUPPORT1=1.1\\A\\x\r\nSUPPORTTEXT1=Shown\r\n"
         "SUPPORTNOCOMP1=Alt\r\n",
         {"1.1|A\\x|Shown|Alt"}},
        {"empty parts are null", "SUPPORT1=\\M\r\n", {"-|M|-|-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir / "m");
        folder("m", std::string("[CONFIG]\r\n") + c.config);
        sa::build(nullptr, m_dir.string());
        // A build replaces what the previous case left, so the count stays at one. The check is
        // fatal because the next line indexes the list.
        ASSERT_EQ(sa::folders().size(), 1u);
        EXPECT_EQ(models(sa::folders()[0]), c.models);
    }
}

TEST_F(Registry, WithoutFoldersOnlyOtherRemains) {
    sa::build(nullptr, m_dir.string());
    EXPECT_EQ(names(), (std::vector<std::string>{"other"}));
    STATAPI_DEVICE any = device("Anything", STATAPI_TRANSPORT_SNMP);
    EXPECT_EQ(sa::moduleFor(any), &sa::folders()[0]->modules[sa::kSlotSnmp]);
    EXPECT_EQ(sa::folders()[0]->devicePage[0], 1) << "absent keys give the defaults";
}

TEST_F(Registry, FilterTakesFoldersByModelOrAlternative) {
    folder("a", "[CONFIG]\r\nSUPPORT1=1.1\\A\r\n");
    folder("b", "[CONFIG]\r\nSUPPORT1=1.2\\B\r\nSUPPORTNOCOMP1=B Series\r\n");
    // "B Series" is only the SUPPORTNOCOMP1 text of folder b, whose model is "B"; a match on
    // either is enough.
    STATAPI_DEVICE filter = device("B Series", 0);
    sa::build(&filter, m_dir.string());
    EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
    // Nothing lists "Z", so "other" stands in although two folders with a support.ini exist on
    // disk.
    STATAPI_DEVICE none = device("Z", 0);
    sa::build(&none, m_dir.string());
    EXPECT_EQ(names(), (std::vector<std::string>{"other"}));
}

TEST_F(Registry, DeviceGetsTheFirstFolderThatListsItsModelElseAnEmptyList) {
    folder("a", "[CONFIG]\r\nSUPPORT1=1.1\\Same\r\nLIB_USB=\r\n");
    folder("b", "[CONFIG]\r\nSUPPORT1=1.2\\Same\r\n");
    folder("c", "[CONFIG]\r\n");
    sa::build(nullptr, m_dir.string());
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    STATAPI_DEVICE same = device("Same", STATAPI_TRANSPORT_USB);
    // Folder a wins by order even though its LIB_USB is empty: the answer is its slot with a null
    // handle, and the search does not move on to folder b.
    EXPECT_EQ(sa::moduleFor(same), &sa::folders()[0]->modules[sa::kSlotUsb]);
    EXPECT_EQ(sa::moduleFor(same)->libraryHandle, nullptr);
    // Folder c has no SUPPORT entries, and so it takes models that no folder lists.
    STATAPI_DEVICE other = device("Unknown", STATAPI_TRANSPORT_MSG);
    EXPECT_EQ(sa::moduleFor(other), &sa::folders()[2]->modules[sa::kSlotMsg]);
    // 6 has two bits set (2 and 4), and a module is chosen for a single transport only.
    STATAPI_DEVICE twoBits = device("Same", 6);
    EXPECT_EQ(sa::moduleFor(twoBits), nullptr);
    // The flag permits a fall-back, and that goes to the first folder, a, not to the folder with
    // the empty list that moduleFor picks for the same device.
    EXPECT_EQ(sa::settingsFolder(&other, false), nullptr);
    EXPECT_EQ(sa::settingsFolder(&other, true), sa::folders()[0]);
}

TEST_F(Registry, LibraryNamesWithAFolderLoadNothing) {
    fs::create_symlink(orvia::testing::binDirectory() / "libstatfake.so", m_dir / "libstatfake.so");
    // One library is named three ways: bare, with a relative folder and with an absolute one. Only
    // the bare name gets a handle.
    folder("a", "[CONFIG]\r\nLIB_SNMP=statfake.dll\r\nLIB_LPT=..\\a\\statfake.dll\r\n"
                "LIB_USB=/tmp/statfake.dll\r\n");
    sa::build(nullptr, m_dir.string());
    const sa::ModelFolder* f = sa::folders()[0];
    EXPECT_NE(f->modules[sa::kSlotSnmp].libraryHandle, nullptr);
    EXPECT_EQ(f->modules[sa::kSlotLpt].libraryHandle, nullptr);
    EXPECT_EQ(f->modules[sa::kSlotUsb].libraryHandle, nullptr);
    EXPECT_STREQ(f->modules[sa::kSlotLpt].library, "..\\a\\statfake.dll") << "kept as written";
}

} // namespace
