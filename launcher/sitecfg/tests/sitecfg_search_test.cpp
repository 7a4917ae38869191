// The search against snmpsim agents: 250 simulated devices answer on 127.0.0.1 to 127.0.0.250 as
// different kinds of device, 251 to 255 stay silent. A search of the whole range lists every
// printer of a configured model with the status its items give, once, and leaves the rest out;
// an abort after the broadcast gives no records; the list refresh and the page opening follow.
#include "launcher/sitecfg/app_settings.h"
#include "launcher/sitecfg/device_list.h"
#include "launcher/sitecfg/device_search.h"

#include "site_agents.h"

#include "platform/base/memory.h"
#include "platform/base/process.h"
#include "platform/testing/test_support.h"

#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

using namespace orvia::launcher::sitecfg;
using namespace sitecfgtest;

namespace {

// What the worker posted, in order.
struct Posted {
    // The poster takes this lock for a message; the tests read the fields without it, once Search
    // or Join has returned.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<UINT> messages;
    // Freed by the destructor with GlobalFree unless a test has put null here after handing the
    // records on.
    DEVICE_RECORD* records = nullptr;
    LPARAM count = 0;

    // The returned function keeps a bare pointer to this object, so a Posted has to be declared
    // before the search that posts to it. Returning true tells the worker that the message was
    // taken, and with it the records.
    CDeviceSearch::PostResult poster() {
        return [this](UINT m, WPARAM w, LPARAM l) {
            std::lock_guard lock(mutex);
            messages.push_back(m);
            if (m == WM_SEARCH_RESULT) {
                records = reinterpret_cast<DEVICE_RECORD*>(w);
                count = l;
            }
            cv.notify_all();
            return true;
        };
    }
    ~Posted() {
        if (records) {
            GlobalFree(records);
        }
    }
};

class SitecfgSearch : public ::testing::Test {
protected:
    // The agents start once for the suite. Without root the pointer stays null, and SetUp skips
    // before it would use it.
    static void SetUpTestSuite() {
        if (geteuid() == 0) {
            s_agents = new SiteAgents("orvsc");
        }
    }
    static void TearDownTestSuite() {
        delete s_agents;
        s_agents = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_agents->ready()) << s_agents->log();
        orvia::testing::useFreshSysroot();
        std::strcpy(m_models[0].name, "Orvalis");
        m_settings.models = m_models;
        m_settings.modelCount = 1;
        m_settings.timeOut = 2;
        m_settings.useAddressList = 1;
    }
    // The settings hold a bare pointer into the vector, so the entries move into the fixture first
    // and data() is taken afterwards; a second call replaces both.
    void setEntries(std::vector<ADDRESS_ENTRY> entries) {
        m_entries = std::move(entries);
        m_settings.entries = m_entries.data();
        m_settings.entryCount = WORD(m_entries.size());
    }

    static inline SiteAgents* s_agents = nullptr;
    MODEL_ENTRY m_models[1] = {};
    std::vector<ADDRESS_ENTRY> m_entries;
    SEARCH_SETTINGS m_settings;
};

TEST_F(SitecfgSearch, ListsEveryAnsweringPrinterOnceWithItsStatus) {
    // A single address inside the range and a range over the same agents ask nothing twice.
    setEntries({{{127, 0, 0, 1}, {127, 0, 0, 255}, kEntryRange},
                {{127, 0, 0, 5}, {127, 0, 0, 5}, kEntrySingle},
                {{127, 0, 0, 30}, {127, 0, 0, 30}, kEntryRange}});
    Posted posted;
    s_agents->lan().inNamespace("pc", [&] {
        CDeviceSearch search(posted.poster());
        search.Search(m_settings);
    });
    // The broadcast end has to come first, and both messages exactly once.
    ASSERT_EQ(posted.messages, (std::vector<UINT>{WM_SEARCH_BROADCAST_END, WM_SEARCH_RESULT}));
    ASSERT_NE(posted.records, nullptr);
    std::map<int, DEVICE_RECORD> listed;
    for (LPARAM i = 0; i < posted.count; ++i) {
        const DEVICE_RECORD& r = posted.records[i];
        // Such a record still counts in posted.count, which is why the list is later compared with
        // listed.size().
        if (r.description[0] == 0) {
            continue; // dropped by the list
        }
        EXPECT_EQ(r.address[0], 127);
        // The last octet is enough as a key because the entries above differ in nothing else. A
        // second record for 5 or 30, which two entries cover, would make emplace return false.
        EXPECT_TRUE(listed.emplace(r.address[3], r).second) << r.addressText << " twice";
    }
    for (int last = 1; last <= 255; ++last) {
        SCOPED_TRACE(last);
        const AgentKind* kind = kindOf(last);
        const auto it = listed.find(last);
        // No kind at all and a kind that is not to be listed are checked alike: the address must
        // be missing from the result.
        if (!kind || !kind->listed) {
            EXPECT_EQ(it, listed.end());
            continue;
        }
        ASSERT_NE(it, listed.end());
        const DEVICE_RECORD& r = it->second;
        EXPECT_STREQ(r.description, kind->description);
        EXPECT_EQ(r.status, kind->status);
        EXPECT_EQ(std::string(r.addressText), "127.0.0." + std::to_string(last));
        // Integer division gives neighbours the same floor: addresses 1 to kPerAgent are on
        // Floor0, the next one starts Floor1.
        EXPECT_EQ(std::string(r.location), "Floor" + std::to_string((last - 1) / kPerAgent));
    }

    // The list keeps the described records; a refresh asks them again and keeps their rows.
    DeviceList list;
    const LPARAM count = posted.count;
    // The exchange leaves null behind, so the destructor of Posted does not free records that now
    // belong to the list.
    list.SetDevices(std::exchange(posted.records, nullptr), count);
    ASSERT_EQ(list.Count(), listed.size());
    s_agents->lan().inNamespace("pc", [&] { list.RefreshStatus(CSnmpClient()); });
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const DEVICE_RECORD* r = list.Record(LONG_PTR(i));
        // The expected status is looked up by the record's own address, so the check does not
        // depend on the order of the list.
        EXPECT_EQ(r->status, kindOf(r->address[3])->status) << r->addressText;
    }
}

TEST_F(SitecfgSearch, ARangeOfOneAsksOneAddressAndSilentOnesGiveNothing) {
    setEntries({{{127, 0, 0, 26}, {127, 0, 0, 26}, kEntryRange},
                {{127, 0, 0, 251}, {127, 0, 0, 253}, kEntryRange}});
    Posted posted;
    s_agents->lan().inNamespace("pc", [&] {
        CDeviceSearch search(posted.poster());
        search.Search(m_settings);
    });
    // Four addresses are asked, 26 and 251 to 253, but the count covers the one that answered.
    ASSERT_EQ(posted.count, 1);
    EXPECT_STREQ(posted.records[0].addressText, "127.0.0.26");
    EXPECT_EQ(posted.records[0].status, STATUS_ERROR); // its own item says 15011
}

TEST_F(SitecfgSearch, AnAbortGivesOneResultWithoutRecords) {
    setEntries({{{127, 0, 0, 1}, {127, 0, 0, 255}, kEntryRange}});
    struct Case {
        const char* name;
        bool abortAtBroadcastEnd;
    } cases[] = {{"before the start", false}, {"when the broadcast ends", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Posted posted;
        s_agents->lan().inNamespace("pc", [&] {
            // The callback needs the search, and the search is constructed with the callback. The
            // pointer breaks that circle; it is set before Start, so it is valid when the first
            // message comes.
            CDeviceSearch* self = nullptr;
            auto post = posted.poster();
            CDeviceSearch search([&](UINT m, WPARAM w, LPARAM l) {
                if (m == WM_SEARCH_BROADCAST_END && c.abortAtBroadcastEnd) {
                    self->Abort();
                }
                return post(m, w, l);
            });
            self = &search;
            if (!c.abortAtBroadcastEnd) {
                // Aborting before Start checks that starting does not forget the request.
                search.Abort();
            }
            // The settings go in by address, so they have to live until Join returns; the fixture
            // holds them.
            search.Start(&m_settings);
            search.Join();
        });
        // An aborted search still posts both messages, so a window waiting for the result is
        // released; null and 0 mark that there is nothing to take.
        EXPECT_EQ(posted.messages, (std::vector<UINT>{WM_SEARCH_BROADCAST_END, WM_SEARCH_RESULT}));
        EXPECT_EQ(posted.records, nullptr);
        EXPECT_EQ(posted.count, 0);
    }
}

TEST_F(SitecfgSearch, AResultThatCannotBePostedIsFreedByTheWorker) {
    setEntries({{{127, 0, 0, 1}, {127, 0, 0, 2}, kEntryRange}});
    int results = 0;
    s_agents->lan().inNamespace("pc", [&] {
        CDeviceSearch search([&](UINT m, WPARAM, LPARAM) {
            results += m == WM_SEARCH_RESULT;
            // False means that nobody took the message. The records then stay with the worker,
            // which has to free them.
            return false;
        });
        search.Search(m_settings);
    });
    // One attempt is expected: a refused result is not posted again.
    EXPECT_EQ(results, 1); // and the sanitizer sees no leak
}

// Needs neither agents nor root, so it stands outside the fixture and runs for any user.
TEST(SitecfgOpen, ThePageGoesToTheDesktopOpener) {
    orvia::testing::useFreshSysroot();
    const auto folder = orvia::testing::makeTempDirectory("sitecfg-open");
    std::vector<std::string> opened;
    orvia::base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    // No sitecfg.htm beside the program: no browser is named, the desktop opens the page.
    OpenPage(folder.string(), DevicePageAddress("127.0.0.9"));
    OpenPage(folder.string(), DevicePageAddress("127.0.0.10"));
    // The opener refers to the local vector and must be gone before the test returns.
    orvia::base::setShellOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.9/indexcos.htm",
                                                "http://127.0.0.10/indexcos.htm"}));
}

} // namespace
