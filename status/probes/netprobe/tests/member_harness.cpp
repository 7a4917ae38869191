// The agent every case shares, the module object of each case and the byte comparison.
#include "status/probes/netprobe/tests/member_harness.h"

#include "platform/base/module.h"
#include "platform/testing/test_support.h"
#include "status/markupcfg/markupcfg.h"
#include "status/mibwire/tests/lan.h"
#include "status/probes/items/status_entries.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using orvia::mibwire::testing::ip;
using orvia::mibwire::testing::Lan;

namespace membertest {

namespace {

// Stores the cases, serves their data from one shared agent and runs each case's member against
// it. RegisterCases fills the list before main; the environment then writes all agent lines into
// one configuration and starts the agent in a test network. runGroup loads the library and hands
// each case of its group to runCase, which writes the XML, calls the member and compares the
// output bytes. A case's position in the list gives its OID subtree, so the list must not change
// after SetUp.
struct Registered {
    std::string group;
    MemberCase c;
};

// Built on first use, so registering objects in other files can add to it whatever order the files
// are initialised in.
std::vector<Registered>& registry() {
    static std::vector<Registered> cases;
    return cases;
}

// The agent lines take the form with a leading dot, the XML the one without. Index 4 ends in .5 in
// both, which is how a member finds its own case's values.
std::string prefixOf(std::size_t index, bool dotted) {
    return std::string(dotted ? "." : "") + "1.3.6.1.4.1.99999." + std::to_string(index + 1);
}

std::string substitute(const std::string& text, const std::string& prefix) {
    std::string out;
    for (char ch : text) {
        if (ch == '$') {
            out += prefix;
        } else {
            out += ch;
        }
    }
    return out;
}

fs::path& stateFolder() {
    static fs::path folder;
    return folder;
}

const char* kLanguage = "[STRING]\n#BLACK=Black\n#CYAN=Cyan\n#TRAY1=Tray 1\n#LOW=Low\n"
                        "#FULL=Full\n#PLAIN=Plain paper\n";

class MemberAgent : public ::testing::Environment {
public:
    void SetUp() override {
        // Leaves m_lan null and m_ready false; runGroup makes the same check and skips before it
        // touches either.
        if (geteuid() != 0) {
            return;
        }
        m_lan = std::make_unique<Lan>("orvnm");
        stateFolder() = orvia::testing::makeTempDirectory("members");
        std::string config;
        int scripts = 0;
        for (std::size_t i = 0; i < registry().size(); ++i) {
            std::string lines = substitute(registry()[i].c.agent, prefixOf(i, true));
            // pass lines name their script by a placeholder: one script per line.
            std::string::size_type at;
            while ((at = lines.find("@SCRIPT@")) != std::string::npos) {
                // The script body runs to the end of its line, so each pass line must end with a
                // newline. Replacing it removes the marker, which is what ends the loop.
                const std::string::size_type end = lines.find('\n', at);
                const std::string body = lines.substr(at + 8, end - at - 8);
                fs::path script = stateFolder() / ("pass" + std::to_string(++scripts) + ".sh");
                std::string decoded;
                for (char ch : body) {
                    // Undoes the packing done by passGet. Since '|' becomes a line break, a value
                    // given to passGet cannot contain one.
                    decoded += ch == '|' ? '\n' : ch == '\x01' ? '$' : ch;
                }
                std::ofstream(script) << decoded << "\n";
                lines.replace(at, end - at, "/bin/sh " + script.string());
            }
            config += lines;
        }
        // Each step needs the one before it and the chain stops at the first failure: the address
        // can be added only once v1 exists in the namespace.
        m_ready = m_lan->addNamespace("pc") &&
                  m_lan->addDevice("agent", "v1", "10.204.7.2/24", "10.204.7.255", "", config) &&
                  ip({"-n", m_lan->ns("pc"), "addr", "add", "10.204.7.1/24", "dev", "v1"}) &&
                  m_lan->agentsReady();
        std::ofstream(stateFolder() / "lang.ini") << kLanguage;
    }
    void TearDown() override { m_lan.reset(); }

    static inline std::unique_ptr<Lan> m_lan;
    static inline bool m_ready = false;
};

// The initialiser registers the environment before main. GoogleTest takes ownership of it, so it
// must not be deleted here.
const auto* const kAgent = ::testing::AddGlobalTestEnvironment(new MemberAgent);

void runCase(HMODULE netprobe, const MemberCase& c, std::size_t index) {
    SCOPED_TRACE(c.name);
    const fs::path xml = stateFolder() / ("case" + std::to_string(index) + ".xml");
    std::ofstream(xml) << "<netprobe>\n"
                       << substitute(c.xml, prefixOf(index, false)) << "\n</netprobe>\n";
    MARKUP_DOCUMENT* document = MARKUPCFG_Open(xml.string().c_str());
    ASSERT_NE(document, nullptr);
    std::string language = (stateFolder() / "lang.ini").string();
    STATAPI_MODULE module{};
    module.document = document;
    module.language = language.data();

    auto member =
        orvia::base::procAs<STATAPISRV_PROC>(netprobe, ("STATAPISRV_" + c.member).c_str());
    ASSERT_NE(member, nullptr) << c.member;

    STATAPI_DEVICE device{};
    std::strcpy(device.model, "Orvalis MF4250");
    device.transport = c.transport;
    device.waitSeconds = 1;
    inet_pton(AF_INET, "10.204.7.2", &device.ipAddress);

    STATAPI_PARSEREQUEST parse{0, c.record.data(), static_cast<DWORD>(c.record.size()),
                               static_cast<LONG>(c.defaultNumber)};
    STATAPI_LOGSTART start{0, static_cast<DWORD>(c.logStart)};
    void* p1 = nullptr;
    if (c.member.rfind("Parse", 0) == 0) {
        p1 = &parse;
    } else if (c.logStart >= 0) {
        // A start of 0 is passed on as a real value; only a negative one leaves the pointer null.
        p1 = &start;
    }

    const std::size_t size = c.entrySize;
    // One slot more than the member is told about, filled with 0xAB, so that a write past the
    // capacity can be seen.
    std::vector<BYTE> out((static_cast<std::size_t>(c.capacity) + 1) * size, 0xAB);
    // Starts at -1, so a member that never sets the count does not pass as one that found nothing.
    int count = -1;
    EXPECT_EQ(member(&device, p1, nullptr, out.data(), c.capacity, &count, &module), c.result);
    EXPECT_EQ(count, c.count);
    const int written = std::min(count, c.capacity);
    ASSERT_EQ(static_cast<int>(c.entries.size()), std::max(written, 0));
    // Slots within the capacity but past the written entries are checked too, against an entry
    // without fields.
    for (int i = 0; i < c.capacity; ++i) {
        const std::vector<BYTE> want = probetest::bytesOf(
            i < written ? c.entries[static_cast<std::size_t>(i)] : Entry{}, size);
        const std::string diff = probetest::differences(out.data() + i * size, want);
        EXPECT_TRUE(diff.empty()) << "entry " << i << diff;
    }
    EXPECT_EQ(out[static_cast<std::size_t>(c.capacity) * size], 0xAB) << "written past capacity";
    if (c.checkDevice) {
        c.checkDevice(device);
    }
    MARKUPCFG_Free(document);
}

} // namespace

std::string ovr(const std::string& oid, const std::string& type, const std::string& value) {
    return "override " + oid + " " + type + " " + value + "\n";
}

// The script answers only a -g request for exactly this OID and prints nothing otherwise. The
// string literals are split after \x01 because a digit right behind it would be read as part of
// the escape.
std::string passGet(const std::string& oid, const std::string& type, const std::string& value) {
    // The script's lines are joined by '|' until the harness writes it.
    // The shell's '$' travels as \x01 so that it is not taken for the case's prefix.
    return "pass " + oid +
           " @SCRIPT@if [ \"\x01"
           "1\" = -g ] && [ \"\x01"
           "2\" = " +
           oid + " ]; then|echo " + oid + "|echo " + type + "|echo " + value + "|fi\n";
}

std::string oid(const std::string& item, const std::string& at) {
    return "<oid def=\"" + item + "\">" + at + "</oid>\n";
}

std::string keyword(const std::string& name, const std::vector<Exchange>& exchanges) {
    std::string out = "<keyword name=\"" + name + "\">\n";
    for (const Exchange& e : exchanges) {
        out += "<exchange";
        // Empty keys are left out altogether, so {"1", "", "", "Fine"} gives an exchange with key1
        // alone.
        if (!e.key1.empty())
            out += " key1=\"" + e.key1 + "\"";
        if (!e.key2.empty())
            out += " key2=\"" + e.key2 + "\"";
        if (!e.key3.empty())
            out += " key3=\"" + e.key3 + "\"";
        out += ">" + e.text + "</exchange>\n";
    }
    return out + "</keyword>\n";
}

std::string hex(const std::vector<BYTE>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "0x";
    for (BYTE b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

RegisterCases::RegisterCases(const char* group, std::vector<MemberCase> (*make)()) {
    for (MemberCase& c : make()) {
        registry().push_back({group, std::move(c)});
    }
}

void runGroup(const char* group) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root";
    }
    ASSERT_TRUE(MemberAgent::m_ready) << "the agent could not be started";
    HMODULE netprobe = LoadLibrary("netprobe.dll");
    ASSERT_NE(netprobe, nullptr);
    // The member has to run inside this namespace to reach the agent's address.
    MemberAgent::m_lan->inNamespace("pc", [&] {
        for (std::size_t i = 0; i < registry().size(); ++i) {
            if (registry()[i].group == group) {
                // Passes the index in the whole list, not within the group, since SetUp numbered
                // the OID subtrees that way.
                runCase(netprobe, registry()[i].c, i);
            }
        }
    });
    FreeLibrary(netprobe);
}

} // namespace membertest
