// statwake without the relay: the device trackers, which log entries get which notice, the
// time format, the fields of each notice, what a current-job record wakes and offers, the
// device-error file, and the pollers of the watch list against the tests' own devices.
#include "fake_device_calls.h"

#include "monitor/statwake/job_notices.h"
#include "monitor/statwake/trap_waker.h"
#include "monitor/statwake/watch_pollers.h"
#include "monitor/statwatch/monitor_profile.h"

#include "platform/base/profile.h"
#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>

using namespace orvia::monitor::statwake;
using orvia::monitor::statwatch::MonitorProfile;
using namespace std::chrono_literals;
using statwaketest::FakeDevice;
using statwaketest::FakeDeviceCalls;

namespace {

// Gives the address in network byte order, the form in which the devices and the host identity of
// these tests hold it.
DWORD address(const char* dotted) {
    DWORD a = 0;
    inet_pton(AF_INET, dotted, &a);
    return a;
}

STATAPI_DEVICE networkDevice(const char* dotted, const char* model = "Orvalis MF4250") {
    STATAPI_DEVICE d{};
    std::snprintf(d.model, sizeof d.model, "%s", model);
    std::snprintf(d.sysObjectID, sizeof d.sysObjectID, "1.3.6.1.4.1.3471.1.4250");
    d.transport = d.foundBy = STATAPI_TRANSPORT_SNMP;
    d.ipAddress = address(dotted);
    return d;
}

// The first two bytes are the year, high byte first: 0x07D4 is 2004. Month, day, hour, minute and
// second follow, so time(9) is 2004/02/24 14:05:09.
LogTime time(BYTE second) {
    LogTime t;
    t.present = true;
    t.bytes = {0x07, 0xD4, 2, 24, 14, 5, second};
    return t;
}

// A null owner or a job ID of 0 leaves that field marked as not given, which is how the tests
// build entries with missing data. The kind is always marked as given; a test that wants none
// clears the valid flag itself.
STATAPI_LOGINFO logEntry(int kind, const char* owner, DWORD jobId) {
    STATAPI_LOGINFO r{};
    r.notifyType = {1, {}, kind};
    if (owner) {
        r.tag114Valid = 1;
        std::snprintf(r.tag114, sizeof r.tag114, "%s", owner);
        r.tag114Length = DWORD(std::strlen(owner));
    }
    if (jobId) {
        r.tag192 = {1, {}, LONG(jobId)};
    }
    return r;
}

// An actionBits of -1 leaves mappedErrorType marked as not given. That differs from 0, which is a
// given value with no bit set, and the waker test expects different results for the two.
STATAPI_CURRENTJOB currentJobOf(const char* owner, int status, int actionBits = -1) {
    STATAPI_CURRENTJOB j{};
    j.tag114Valid = 1;
    std::snprintf(j.tag114, sizeof j.tag114, "%s", owner);
    j.tag114Length = DWORD(std::strlen(owner));
    j.tag127 = {1, {}, status};
    if (actionBits >= 0) {
        j.mappedErrorType = {1, {}, actionBits};
    }
    return j;
}

// The one computer all these tests run as. Owners in the records match it either by the name
// OFFICE-PC or by the address 192.168.1.5.
HostIdentity host() {
    return {"OFFICE-PC", "192.168.1.5", {address("127.0.0.1"), address("192.168.1.5")}};
}

// What a waker did: the statwatch starts, dialogs and notices it asked for.
struct Recorded {
    std::vector<std::vector<std::string>> starts;
    std::vector<int> dialogs, notices;
};

// The callbacks only write down what they were asked, so no program starts and no dialog opens.
// They hold a reference to r, and the options hold a pointer to the api, so both must outlive the
// waker built from them.
TrapWaker::Options recordingOptions(Recorded& r, const FakeDeviceCalls& calls) {
    TrapWaker::Options o;
    o.company = "Arventa";
    o.host = host();
    o.start = [&r](const std::vector<std::string>& args) { r.starts.push_back(args); };
    o.jobDialog = [&r](int kind, const STATAPI_DEVICE&, const STATAPI_CURRENTJOB&) {
        r.dialogs.push_back(kind);
    };
    o.notice = [&r](int kind, const STATAPI_DEVICE&, const STATAPI_LOGINFO&) {
        r.notices.push_back(kind);
    };
    o.api = &calls.api();
    return o;
}

} // namespace

TEST(StatwakeTrackers, EachTestRemembersWhatItSaw) {
    DeviceTrackers trackers;
    const STATAPI_DEVICE a = networkDevice("10.0.0.1");
    const STATAPI_DEVICE b = networkDevice("10.0.0.2");
    STATAPI_DEVICE renamed = a;
    // Address and model stay the same as in a, so only the port name can make the tracker treat
    // this as a separate device.
    std::strcpy(renamed.portName, "other");
    const LogTime none{};
    // The steps below run in order on one set of trackers, and each answer depends on what the
    // earlier steps left behind. Moving or inserting a step can change the expected answers after
    // it.
    enum Test { Status, Log, Fax };
    struct Step {
        Test test;
        const STATAPI_DEVICE* device;
        DWORD first, second; // status and job state, or a log number
        LogTime end;
        bool answer;
        const char* why;
    } steps[] = {
        {Status, &a, 3, 1, none, true, "a first status creates the tracker"},
        {Status, &a, 3, 1, none, false, "the same pair again"},
        {Status, &a, 3, 2, none, true, "the job state changed"},
        {Status, &b, 3, 2, none, true, "another device has its own"},
        {Status, &renamed, 3, 2, none, true, "another port name is another device"},
        {Log, &a, 7, 0, time(1), true, "a first log number"},
        {Log, &a, 7, 0, time(1), false, "the same number and end time"},
        {Log, &a, 7, 0, none, false, "the same number without an end time"},
        {Log, &a, 7, 0, time(2), true, "the same number with a new end time"},
        {Log, &a, 6, 0, time(9), false, "a lower number"},
        {Fax, &a, 7, 0, none, false, "fax numbers share the log number"},
        {Fax, &a, 8, 0, none, true, "a higher fax number"},
        {Log, &a, 8, 0, time(2), false, "a fax number counts as seen, with the job's end time"},
        {Fax, &b, 1, 0, none, true, "a device's first fax number"},
    };
    for (const Step& s : steps) {
        bool answer = false;
        switch (s.test) {
        case Status:
            answer = trackers.statusChanged(*s.device, s.first, s.second);
            break;
        case Log:
            answer = trackers.logEntryNew(*s.device, s.first, s.end);
            break;
        case Fax:
            answer = trackers.faxEntryNew(*s.device, s.first);
            break;
        }
        EXPECT_EQ(answer, s.answer) << s.why;
    }
    // The highest number seen for the device came from the fax step with 8. The step with 6
    // returned false and did not lower it.
    EXPECT_EQ(trackers.lastLogNumber(a), 8u);
    // The model is found by address alone, from devices that earlier steps passed in; an address
    // that was never passed in gives an empty text.
    EXPECT_EQ(trackers.modelAt(address("10.0.0.2")), "Orvalis MF4250");
    EXPECT_EQ(trackers.modelAt(address("10.0.0.3")), "");
}

TEST(StatwakeNotices, WhichEntryGetsWhichNotice) {
    auto withOwnerAddress = [](STATAPI_LOGINFO r, const char* dotted) {
        r.tag510Valid = 1;
        r.tag510 = address(dotted);
        return r;
    };
    STATAPI_LOGINFO cut = logEntry(1, "office-pc", 1);
    // The text is still nine characters, as in the lower-case case below that gets no notice. Only
    // the stated length differs from the host name's, and that alone moves the comparison to the
    // one ignoring case.
    cut.tag114Length = 63; // the device cut a longer name
    STATAPI_LOGINFO noKind = logEntry(1, "OFFICE-PC", 1);
    noKind.notifyType.valid = 0;
    // fromTrap matters for copies without an owner address: one reported by a trap gets its
    // notice, while the same record found by polling does not. Where an owner address is given, it
    // has to be one of this computer's.
    struct Case {
        STATAPI_LOGINFO record;
        bool fromTrap;
        int kind;
        const char* why;
    } cases[] = {
        {logEntry(1, "OFFICE-PC", 1), false, kPrintNotice, "owner is this computer"},
        {logEntry(2, "OFFICE-PC", 1), true, kPrintTimesNotice, "print with times"},
        {logEntry(1, "office-pc", 1), false, kNoPrint, "same length compares exactly"},
        {cut, false, kPrintNotice, "a cut name compares ignoring case"},
        {logEntry(1, "192.168.1.5", 1), false, kPrintNotice, "owner named by this PC's address"},
        {logEntry(1, "OTHER-PC", 1), true, kNoPrint, "another computer's print"},
        {logEntry(1, nullptr, 1), true, kNoPrint, "a print without owner"},
        {logEntry(3, nullptr, 1), true, kCopyNotice, "a trap's copy without owner address"},
        {logEntry(3, nullptr, 1), false, kNoPrint, "a polled copy without owner address"},
        {withOwnerAddress(logEntry(3, nullptr, 1), "192.168.1.5"), false, kCopyNotice,
         "a polled copy from this computer"},
        {withOwnerAddress(logEntry(4, nullptr, 1), "10.9.9.9"), true, kNoPrint,
         "a fax from another computer"},
        {withOwnerAddress(logEntry(4, nullptr, 1), "192.168.1.5"), true, kFaxNotice,
         "a fax from this computer"},
        {logEntry(5, "OFFICE-PC", 1), false, kNoPrint, "another kind"},
        {noKind, false, kNoPrint, "no kind"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noticeKind(c.record, c.fromTrap, host()), c.kind) << c.why;
    }
}

TEST(StatwakeNotices, TimesAndFields) {
    // The same moment as time(9), written in hexadecimal: 0x18 is day 24 and 0x0E is hour 14.
    const BYTE t[7] = {0x07, 0xD4, 0x02, 0x18, 0x0E, 0x05, 0x09};
    const struct {
        const char* format;
        const char* text;
    } formats[] = {
        {"YYYY/MM/DD hh:mm:ss", "2004/02/24 14:05:09"},
        {"hh:mm:ss YYYY/MM/DD", "14:05:09 2004/02/24"},
        {"DD.MM.YYYY", "24.02.2004"},
        {"yyyy mm", "yyyy 05"}, // case matters
        {"", ""},
    };
    // MM is the month and mm the minute, so "yyyy mm" gives "yyyy 05": the lower-case yyyy is no
    // field and is copied as it stands, and 05 is the minute, not the month.
    for (const auto& f : formats) {
        EXPECT_EQ(formatLogTime(t, f.format), f.text) << f.format;
    }

    STATAPI_DEVICE d = networkDevice("192.168.1.20");
    EXPECT_EQ(deviceLine(d, "IP Address:"), "Orvalis MF4250\r\n(IP Address: 192.168.1.20)");

    // A fax entry: the fax ID stands for the job ID, the fax pages for the pages; a field the
    // device did not give is hidden.
    STATAPI_LOGINFO fax = logEntry(4, nullptr, 12);
    // The entry now holds both candidates for two fields: job ID 12 against fax ID 34, and 99 in
    // tag144 against 3 in tag184. The checks below expect 34 and 3, so a mix-up of the sources
    // would show.
    fax.tag193 = {1, {}, 34};
    fax.tag184 = {1, {}, 3};
    fax.tag144 = {1, {}, 99};
    fax.data123 = {1, {}, 7};
    std::memcpy(fax.bytes123, t, 7);
    fax.tag187Valid = 1;
    std::strcpy(fax.tag187, "0123 456");
    // Keyed by the edit control's number, so the checks do not depend on the order in which the
    // fields are returned.
    std::map<int, std::pair<bool, std::string>> shown;
    for (const NoticeField& f : noticeFields(kFaxNotice, fax, "YYYY/MM/DD hh:mm:ss")) {
        shown[f.edit] = {f.shown, f.text};
    }
    EXPECT_EQ(shown[1003], std::pair(true, std::string("34")));
    EXPECT_EQ(shown[1013], std::pair(true, std::string("3")));
    EXPECT_EQ(shown[1011], std::pair(true, std::string("2004/02/24 14:05:09")));
    EXPECT_EQ(shown[1009], std::pair(false, std::string()));
    EXPECT_EQ(shown[1016], std::pair(false, std::string()));
    EXPECT_EQ(shown[1018], std::pair(true, std::string("0123 456")));
    EXPECT_EQ(shown[1001], std::pair(false, std::string()));
    // count() is needed here because indexing would insert a hidden, empty entry and so could not
    // tell a field that is absent from one that is merely hidden.
    EXPECT_EQ(shown.count(1005), 0u); // a fax notice has no document field

    // A print notice always shows its document, even an empty one.
    for (const NoticeField& f : noticeFields(kPrintNotice, logEntry(1, "OFFICE-PC", 0), "")) {
        if (f.edit == 1005) {
            EXPECT_TRUE(f.shown);
        }
        if (f.edit == 1003) {
            EXPECT_FALSE(f.shown); // no job ID
        }
    }
}

TEST(StatwakeWaker, CurrentJobsWakeAndOfferByTheirActionBits) {
    FakeDeviceCalls calls;
    const STATAPI_DEVICE d = networkDevice("10.0.0.1");
    FakeDevice inError;
    // Level 5 makes the device report an error when it is asked. The cases with bit 0 set, or with
    // no action bits at all, wake only because of this.
    inError.level = 5;
    calls.set(d.ipAddress, inError);
    const MonitorProfile profile("Arventa");
    struct Case {
        STATAPI_CURRENTJOB job;
        int errorPopup;
        bool wakes;
        std::vector<int> dialogs;
        const char* why;
    } cases[] = {
        {currentJobOf("OFFICE-PC", 40, 4), 1, true, {}, "bit 2 wakes"},
        {currentJobOf("OFFICE-PC", 40, 0), 1, false, {}, "bit 0 clear, bit 2 clear"},
        {currentJobOf("OFFICE-PC", 40, 1), 1, true, {}, "bit 0 asks the device: in error"},
        {currentJobOf("OFFICE-PC", 40), 1, true, {}, "no action bits: the device is asked"},
        {currentJobOf("OFFICE-PC", 40, 4 | 8), 1, true, {kJobPrintCancel}, "bit 3: print/cancel"},
        {currentJobOf("OFFICE-PC", 40, 0x10), 1, false, {kJobCancel}, "bit 4: cancel"},
        {currentJobOf("OFFICE-PC", 40, 8 | 0x10), 1, false, {kJobPrintCancel}, "bit 3 first"},
        {currentJobOf("OTHER-PC", 40, 4 | 8), 1, false, {}, "another computer's job"},
        {currentJobOf("OFFICE-PC", 40, 4 | 8), 0, false, {}, "ErrorPopup 0"},
    };
    // Each case gets its own record and waker, so nothing an earlier case started or remembered
    // can affect the next. The setting is written before the waker is built.
    for (const Case& c : cases) {
        profile.writeInt("Setting", "ErrorPopup", c.errorPopup);
        Recorded r;
        TrapWaker waker(recordingOptions(r, calls));
        waker.currentJob(d, c.job);
        // Waking and offering a dialog are checked apart, since they follow different bits: 4 | 8
        // does both, 0x10 offers a dialog without waking, and 4 alone wakes without a dialog.
        EXPECT_EQ(r.starts.size(), c.wakes ? 1u : 0u) << c.why;
        EXPECT_EQ(r.dialogs, c.dialogs) << c.why;
    }
    // The last case left this at 0; the second half starts from 1 again.
    profile.writeInt("Setting", "ErrorPopup", 1);

    // Notices only when the user asked for them.
    for (int viewPrintEnd : {0, 1}) {
        profile.writeInt("Setting", "ViewPrintEnd", viewPrintEnd);
        Recorded r;
        TrapWaker waker(recordingOptions(r, calls));
        // The entry is this computer's own print, which earns a print notice by its kind and
        // owner, so the setting alone decides whether one is raised.
        waker.logEntry(d, logEntry(1, "OFFICE-PC", 5), false);
        EXPECT_EQ(r.notices, viewPrintEnd ? std::vector<int>{kPrintNotice} : std::vector<int>{});
    }
}

TEST(StatwakeWaker, TheDeviceErrorFileWakesStatwatchForTheLocalPrinter) {
    FakeDeviceCalls calls;
    const auto folder = orvia::testing::makeTempDirectory("deverr");
    const std::string file = (folder / "statwatch.err").string();
    // The first two rows wake statwatch, and the start of the port name selects the interface
    // argument. The rows after them each change one thing about the first row, so a wake-up there
    // points at the one condition that was not applied.
    struct Case {
        const char* port;
        int level;
        const char* owner;
        const char* interfaceArg; // nullptr: no wake-up
    } cases[] = {
        {"USB001", 5, "OFFICE-PC", "-IFUSB"},
        {"LPT1:", 5, "OFFICE-PC", "-IFLPT"},
        {"COM1:", 5, "OFFICE-PC", nullptr},
        {"USB001", 2, "OFFICE-PC", nullptr}, // the device is not in error
        {"USB001", 5, "OTHER-PC", nullptr},  // not this computer's job
        {"", 5, "OFFICE-PC", nullptr},       // a key missing
    };
    for (const Case& c : cases) {
        FakeDevice local;
        local.level = c.level;
        // The job carries no action bits, so whether it wakes anything depends on the level the
        // device reports.
        local.jobs = {currentJobOf(c.owner, 40)};
        calls.set(0, local); // local devices have no address
        // Removed first so that each case starts from a file holding only its own four keys.
        std::filesystem::remove(file);
        for (auto [key, value] :
             {std::pair{"MODELNAME", "Orvalis MF4250"}, std::pair{"PRNNAME", "Office Printer"},
              std::pair{"DRVNAME", "Orvalis Driver"}, std::pair{"PORTNAME", c.port}}) {
            WritePrivateProfileString("DEVICE", key, value, file.c_str());
        }
        Recorded r;
        TrapWaker waker(recordingOptions(r, calls));
        waker.deviceErrorCheck(file);
        if (!c.interfaceArg) {
            EXPECT_TRUE(r.starts.empty()) << c.port << " " << c.level << " " << c.owner;
            continue;
        }
        ASSERT_EQ(r.starts.size(), 1u) << c.port;
        // The order of the arguments is part of the check. The -DRV argument carries the PRNNAME
        // value, "Office Printer", and not the one stored under DRVNAME.
        EXPECT_EQ(r.starts[0],
                  (std::vector<std::string>{"-WAKEUP", "-MODELOrvalis MF4250", c.interfaceArg,
                                            "-DRVOffice Printer", std::string("-PORT") + c.port}));
    }
}

namespace {

// What the pollers handed over, waited for without sleeping.
struct PolledRecords {
    // Guards both lists, which the pollers' threads fill while the test reads them. Outside
    // waitFor(), a test has to take it before looking at jobs or logs.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<DWORD, LONG>> jobs;  // device address, status code
    std::vector<std::pair<DWORD, DWORD>> logs; // device address, job or fax ID
    // The callbacks keep a pointer to this object, so it must stay in place until the pollers have
    // stopped. Job and fax entries go into the same list, in the order they were handed over, each
    // with the ID from its own field.
    PollerSink sink() {
        PollerSink s;
        s.currentJob = [this](const STATAPI_DEVICE& d, const STATAPI_CURRENTJOB& j) {
            std::lock_guard l(lock);
            jobs.push_back({d.ipAddress, j.tag127.value});
            changed.notify_all();
        };
        s.jobLog = [this](const STATAPI_DEVICE& d, const STATAPI_LOGINFO& r) {
            std::lock_guard l(lock);
            logs.push_back({d.ipAddress, DWORD(r.tag192.value)});
            changed.notify_all();
        };
        s.faxLog = [this](const STATAPI_DEVICE& d, const STATAPI_LOGINFO& r) {
            std::lock_guard l(lock);
            logs.push_back({d.ipAddress, DWORD(r.tag193.value)});
            changed.notify_all();
        };
        return s;
    }
    // The predicate runs with the lock held, so it may read the lists directly but must not lock
    // again. The result is false if the condition still does not hold after 60 seconds, which
    // fails the test instead of hanging it.
    template <typename P> bool waitFor(P p) {
        std::unique_lock l(lock);
        return changed.wait_for(l, 60s, p);
    }
};

// For conditions on the fake's call counts, which have no condition variable to wait on, so they
// are checked again every 2 ms. The condition is called without any lock of this function's own;
// calls() takes the fake's lock itself.
bool waitForCalls(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Only the fax number is set, as the pollers' test looks at nothing else in a fax entry.
STATAPI_LOGINFO faxEntry(DWORD faxId) {
    STATAPI_LOGINFO r{};
    r.tag193 = {1, {}, LONG(faxId)};
    return r;
}

} // namespace

TEST(StatwakePollers, TheWatchListsFirstTenArePolledAndOnlyNewEntriesGoOn) {
    FakeDeviceCalls calls;
    const MonitorProfile profile("Arventa");
    std::vector<STATAPI_DEVICE> devices;
    for (int i = 0; i < 12; ++i) {
        const std::string dotted = "10.1.0." + std::to_string(i + 1);
        devices.push_back(networkDevice(dotted.c_str()));
        FakeDevice d;
        d.jobs = {currentJobOf("OFFICE-PC", 40)};
        // The job log ends at 2 and so does the fax log. As both kinds share one last number in
        // the tracker, neither hides an entry of the other at the start.
        d.jobLog = {logEntry(1, "OFFICE-PC", 1), logEntry(1, "OFFICE-PC", 2)};
        d.faxLog = {faxEntry(2)};
        calls.set(devices.back().ipAddress, d);
        const std::string name = "Device" + std::to_string(i);
        // The list holds each device as the raw bytes of its structure, under Device0 to Device11,
        // with the number of entries in Num.
        profile.writeBinary("Watch", name.c_str(), &devices.back(), sizeof(STATAPI_DEVICE));
    }
    profile.writeInt("Watch", "Num", 12);

    DeviceTrackers trackers;
    // Declared before the slots, like the fake and the trackers, so it is destroyed after them and
    // the pollers never call into something already gone.
    PolledRecords polled;
    // Short intervals: the test waits for what the pollers do, never for the time itself.
    WatchSlots watch(calls.api(), trackers, polled.sink(), {20ms, 20ms});
    watch.refresh(profile);
    auto polling = watch.devices();
    for (int n = 0; n < kWatchSlots; ++n) {
        ASSERT_TRUE(polling[std::size_t(n)]);
        EXPECT_EQ(polling[std::size_t(n)]->ipAddress, devices[std::size_t(n)].ipAddress);
    }
    // Each device's running job is handed over once; the logs' entries older than the poller
    // raise nothing, however many rounds pass.
    ASSERT_TRUE(polled.waitFor([&] { return polled.jobs.size() == 10; }));
    const DWORD first = devices[0].ipAddress;
    // By the third count, the two earlier queries of this device's job log have been made, so the
    // poller has gone round more than once before the lists are checked for unwanted entries.
    ASSERT_TRUE(waitForCalls([&] { return calls.calls("GetJobLogNum", first) >= 3; }));
    {
        std::lock_guard l(polled.lock);
        EXPECT_TRUE(polled.logs.empty());
        EXPECT_EQ(polled.jobs.size(), 10u);
    }
    EXPECT_EQ(calls.calls("GetCurrentJobNum", devices[10].ipAddress), 0);
    // The old entries were not handed on, yet their highest number is remembered; this is what
    // makes entry 3 below count as new.
    EXPECT_EQ(trackers.lastLogNumber(devices[0]), 2u);

    // New entries of the first device, each after the one before as the device numbers them:
    // the next job number and fax number go on; the job's status changing goes on once. (Fax
    // and job entries share their numbers, so a fax entry made before the job entry below it
    // was polled would hide that job entry.)
    calls.change(first, [](FakeDevice& d) { d.jobLog.push_back(logEntry(1, "OFFICE-PC", 3)); });
    ASSERT_TRUE(polled.waitFor([&] { return polled.logs.size() == 1; }));
    calls.change(first, [](FakeDevice& d) {
        d.faxLog.push_back(faxEntry(4));
        // The same job with status 41 instead of 40 is the eleventh record: ten from the first
        // round of the devices and one for this change.
        d.jobs[0].tag127.value = 41;
    });
    ASSERT_TRUE(
        polled.waitFor([&] { return polled.logs.size() == 2 && polled.jobs.size() == 11; }));
    {
        std::lock_guard l(polled.lock);
        EXPECT_EQ(polled.logs[0], std::pair(first, DWORD(3)));
        EXPECT_EQ(polled.logs[1], std::pair(first, DWORD(4)));
        EXPECT_EQ(polled.jobs.back(), std::pair(first, LONG(41)));
    }

    // The list shrinks to two entries and the second changes: slot 1 polls the new device, the
    // others stop.
    profile.writeBinary("Watch", "Device1", &devices[11], sizeof(STATAPI_DEVICE));
    // Device2 to Device11 are still stored; lowering Num is enough to take them off the list.
    profile.writeInt("Watch", "Num", 2);
    watch.refresh(profile);
    polling = watch.devices();
    ASSERT_TRUE(polling[0] && polling[1]);
    EXPECT_EQ(polling[1]->ipAddress, devices[11].ipAddress);
    // Slots past the end of the shortened list must be empty, not still holding the devices they
    // polled before.
    for (int n = 2; n < kWatchSlots; ++n) {
        EXPECT_FALSE(polling[std::size_t(n)]) << n;
    }
    // This device was twelfth on the list until now and so had no slot. A call for it shows that
    // slot 1 really polls the new device and does not just name it.
    ASSERT_TRUE(
        waitForCalls([&] { return calls.calls("GetCurrentJobNum", devices[11].ipAddress) > 0; }));
    // Ends the polling while the fake, the trackers and the records still exist; afterwards the
    // slots are empty.
    watch.stopAll();
    EXPECT_FALSE(watch.devices()[0]);
}
