// The LAN manager's push jobs against a host of the test's own: a clock it moves, the
// commands the jobs send to pushserve and the notices they give linkhost, and a scan ring in
// this process.
#include "devicelink/include/push_records.h"
#include "devicelink/lpdadmin/job_list.h"
#include "devicelink/lpdadmin/manager_settings.h"
#include "devicelink/lpdadmin/notice_dispatch.h"
#include "devicelink/lpdadmin/scan_job.h"
#include "devicelink/pushserve/tests/lpd_peer.h"
#include "devicelink/pushserve/tests/scan_ring.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::lpdadmin;
using namespace orvia::devlink;
using orvia::push::testing::Bytes;
using orvia::push::testing::controlFile;
using orvia::push::testing::routingPacket;

namespace {

// One command as a job handed it to the host. The payload is read as a connection number in bytes
// 0 to 3, a second DWORD in bytes 4 to 7 and text from byte 8. The second DWORD is the mode in an
// instruction and a time in milliseconds in an idle question.
struct Sent {
    DWORD code;
    Bytes payload;
    // Copies the bytes out, since a byte vector gives no DWORD to point at. Nothing checks the
    // length, so the payload must hold at least 4 bytes, and 8 for second().
    DWORD connection() const {
        DWORD c = 0;
        std::memcpy(&c, payload.data(), 4);
        return c;
    }
    DWORD second() const {
        DWORD v = 0;
        std::memcpy(&v, payload.data() + 4, 4);
        return v;
    }
    // Reads up to the first zero byte, so this is only for commands whose payload carries
    // terminated text after the two numbers.
    std::string name() const { return reinterpret_cast<const char*>(payload.data() + 8); }
};

// Records what the jobs send and stands still in time: the clock moves only when a test adds to
// it, so time limits can be checked to the millisecond without sleeping.
class FakeHost : public JobHost {
public:
    int sendCommand(DWORD code, const void* payload, std::size_t length) override {
        auto* p = static_cast<const BYTE*>(payload);
        // The bytes are copied because the pointer belongs to the caller, and the tests look at
        // the payload long after the call has returned.
        sent.push_back({code, Bytes(p, p + length)});
        return failSends ? 1 : 0;
    }
    void notifyLinkhost(ULONG_PTR dwData, const void* data, DWORD size) override {
        auto* p = static_cast<const BYTE*>(data);
        notices.push_back({dwData, Bytes(p, p + size)});
    }
    std::string receiveFolder() override { return folder.string(); }
    DWORD connectionTimeout() override { return timeout; }
    ULONGLONG now() override { return clock; }
    void setDataEvent() override { ++events; }

    std::vector<Sent> sent;
    std::vector<std::pair<ULONG_PTR, Bytes>> notices;
    // Made anew for each host, so file names and existence checks in one test don't meet files
    // from another host.
    fs::path folder = orvia::testing::makeTempDirectory("orvwork");
    DWORD timeout = 50;
    ULONGLONG clock = 1000000;
    int events = 0;
    bool failSends = false;
};

// The key is what ties control files of one scan together. Leaving it at its default gives an
// opening and a closing file that match; passing another makes a separate scan.
Bytes scanRouting(BYTE status, const Bytes& key = {1, 2, 3, 4, 5, 6, 7, 8}) {
    return routingPacket('2', status, 1, key);
}

// Reads the ring's memory directly by byte offset. The tests use offset 16 for the running or
// finished state and offset 24 for the end code, which is -1 until the transfer ends.
LONG ringField(orvia::push::testing::ScanRing& ring, std::size_t offset) {
    LONG v = 0;
    std::memcpy(&v, ring.view() + offset, 4);
    return v;
}

} // namespace

TEST(PushJobs, FaxJobWritesAFileOfItsOwnAndReportsTheDataEnd) {
    // The host is declared before the list that works on it, so it is destroyed after it. The
    // other tests keep this order too.
    FakeHost host;
    JobList jobs(host);
    Bytes control = controlFile(routingPacket('5', 0x80, 0x0304));
    jobs.controlFile(7, control.data(), control.size());
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, OLMCMD_INSTRUCTION);
    EXPECT_EQ(host.sent[0].connection(), 7u);
    EXPECT_EQ(host.sent[0].second(), LPDMODE_FILE);
    fs::path file = host.sent[0].name();
    EXPECT_EQ(file.parent_path(), host.folder);
    EXPECT_EQ(file.extension(), ".fax");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(host.events, 1);
    // A second delivery within the same second gets a name of its own.
    jobs.controlFile(8, control.data(), control.size());
    // The clock has not moved between the two deliveries, so a name built from the time alone
    // would collide and the second fax would overwrite the first.
    EXPECT_NE(host.sent[1].name(), file.string());

    EXPECT_FALSE(jobs.dataEnd(99, 0)); // a connection no job knows
    EXPECT_TRUE(jobs.dataEnd(7, DATAEND_OK));
    ASSERT_EQ(host.notices.size(), 1u);
    // The notice number is a sum: the marker, the result byte shifted up by 16 bits, and the
    // notice id in the low part. Here the result is 0x80, the status the control file came with.
    EXPECT_EQ(host.notices[0].first, kPushNoticeMarker + 0x80 * 0x10000 + PUSHNOTICE_FAX_DATA);
    EXPECT_EQ(host.notices[0].second.size(), kFaxDataNoticeSize);
    // The packet's 0x0304 is stored low byte first, so 04 then 03, and the path follows from byte
    // 2.
    EXPECT_EQ(host.notices[0].second[0], 0x04);
    EXPECT_EQ(host.notices[0].second[1], 0x03);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.notices[0].second.data() + 2)),
              file.string());
    // A delivery the device aborted: no file, 0xFE and no path.
    EXPECT_TRUE(jobs.dataEnd(8, DATAEND_PEER_CLOSED));
    EXPECT_EQ(host.notices[1].first, kPushNoticeMarker + 0xFE * 0x10000 + PUSHNOTICE_FAX_DATA);
    // An empty path is a zero byte right where the path would start. The file made at the control
    // file must be gone as well, which the next line checks.
    EXPECT_EQ(host.notices[1].second[2], 0);
    EXPECT_FALSE(fs::exists(host.sent[1].name()));
    // Finished jobs are looked for only after a pass, because the pass is the step that clears
    // them from the list.
    jobs.pass();
    EXPECT_EQ(jobs.size(), 0u);
}

TEST(PushJobs, ResultBytesOfTheDataEnd) {
    struct Case {
        LONG code;
        BYTE result;
    } cases[] = {{0, 0x80}, {2, 0xFE}, {3, 0xFD}, {4, 0xFE}, {-1, 0xFF}, {9, 0xFF}};
    // Code 0 passes the device's own status through, here 0x80. Codes 2 and 4 share 0xFE, 3 gives
    // 0xFD, and both -1 and the unlisted 9 fall to 0xFF.
    for (const Case& c : cases) {
        EXPECT_EQ(dataEndResult(c.code, 0x80), c.result) << c.code;
    }
}

TEST(PushJobs, StatusesWithoutDataAndUnknownApplications) {
    struct Case {
        const char* name;
        BYTE application;
        BYTE status;
        DWORD mode;
        std::optional<ULONG_PTR> notice;
    } cases[] = {
        {"rmc busy", '4', 0x82, LPDMODE_NO_DATA,
         kPushNoticeMarker + 0x82 * 0x10000 + PUSHNOTICE_DEVICE_DATA},
        {"fax send result", '6', 1, LPDMODE_NO_DATA, kPushNoticeMarker + PUSHNOTICE_SEND_RESULT},
        {"rmc status 1", '4', 1, LPDMODE_REFUSE, std::nullopt},
        {"fax odd status", '5', 0x20, LPDMODE_REFUSE, std::nullopt},
        {"application 7", '7', 0x80, LPDMODE_REFUSE, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        JobList jobs(host);
        Bytes control = controlFile(routingPacket(c.application, c.status, 1, Bytes(14, 9)));
        jobs.controlFile(3, control.data(), control.size());
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].second(), c.mode);
        // A case without a notice must leave the list empty, so a refused job may not tell
        // linkhost anything. The busy case carries its status 0x82 as the result byte, while the
        // send result carries none.
        ASSERT_EQ(host.notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(host.notices[0].first, *c.notice);
        }
        // Refused and no-data jobs are over: nothing keeps asking about their connection.
        jobs.pass();
        EXPECT_EQ(jobs.size(), 0u);
    }
}

TEST(PushJobs, ConnectionWatchAsksAtATenthOfTheTimeOutAndAbortsOnTheAnswer) {
    // The three values cover the three ways the interval is chosen: 50 gives a tenth, 5000 ms; 8
    // is too short for that and uses fixed steps; 0 counts as 60 seconds, so 6000 ms.
    for (DWORD timeout : {50u, 8u, 0u}) {
        SCOPED_TRACE(timeout);
        FakeHost host;
        host.timeout = timeout;
        JobList jobs(host);
        Bytes control = controlFile(routingPacket('4', 0x80, 1));
        jobs.controlFile(5, control.data(), control.size());
        // Drops the instruction sent for the control file, so the counts below are of watch
        // commands alone.
        host.sent.clear();
        DWORD t = timeout == 0 ? 60 : timeout;
        // Up to 10 seconds the first question comes after 1000 ms and later ones every 100 ms.
        // Above that both steps are t * 100 ms.
        ULONGLONG first = t <= 10 ? 1000 : t * 100;
        ULONGLONG then = t <= 10 ? 100 : t * 100;
        // Stops one millisecond short of the first question, and the next step crosses it, which
        // pins the limit exactly.
        host.clock += first - 1;
        jobs.pass();
        EXPECT_TRUE(host.sent.empty());
        host.clock += 1;
        jobs.pass();
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].code, OLMCMD_IDLE_QUESTION);
        // The question carries the whole time-out in milliseconds, not the tenth: 50 seconds gives
        // 50000.
        EXPECT_EQ(host.sent[0].second(), t * 1000);
        host.clock += then;
        jobs.pass();
        EXPECT_EQ(host.sent.size(), 2u);
        EXPECT_TRUE(jobs.idleNotice(5));
        EXPECT_EQ(host.sent.back().code, OLMCMD_ABORT);
        host.clock += 100000;
        jobs.pass();
        EXPECT_EQ(host.sent.size(), 3u); // disarmed
        // The abort only stops the watch. The job stays known under its connection until the data
        // end arrives, and it is this call that reports 0xFE to linkhost.
        EXPECT_TRUE(jobs.dataEnd(5, DATAEND_ABORTED));
        EXPECT_EQ(host.notices.back().first,
                  kPushNoticeMarker + 0xFE * 0x10000 + PUSHNOTICE_DEVICE_DATA);
    }
}

class ScanJobs : public ::testing::Test {
protected:
    // Runs before the test body, so the fresh sysroot is in place by the time the body builds its
    // scan ring.
    void SetUp() override { orvia::testing::useFreshSysroot(); }
};

TEST_F(ScanJobs, TransferStartsEndsWithTheClosingControlFileOrAfterSixtySeconds) {
    struct Case {
        const char* name;
        LONG dataEnd;
        std::optional<BYTE> closing; // nullopt: none comes
        LONG endCode;
    } cases[] = {
        {"complete", 0, 0xA0, 0},  {"complete, C0", 0, 0xC0, 0},  {"more data", 0, 0xD0, 3},
        {"device 90", 0, 0x90, 1}, {"device failed", 0, 0xE0, 2}, {"no closing file", 0, {}, 0},
        {"peer closed", 2, {}, 2}, {"sink error", -1, {}, 2},     {"aborted", 4, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvia::push::testing::ScanRing ring;
        FakeHost host;
        JobList jobs(host);
        Bytes first = controlFile(scanRouting(0x80));
        jobs.controlFile(11, first.data(), first.size());
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].second(), LPDMODE_MAPPING);
        EXPECT_EQ(host.sent[0].name(), "OLMTOTWAIN_R7QDATA;TwainLpdMPFileAcsMutex_R7Q");
        EXPECT_EQ(ringField(ring, 16), SCANRING_RUNNING);
        EXPECT_EQ(ringField(ring, 24), -1);
        // Codes -1 and 4 end the transfer here, giving 2 and 4. After 0 or 2 the job stays open
        // for a closing control file.
        jobs.dataEnd(11, c.dataEnd);
        if (c.closing) {
            host.clock += 5000;
            Bytes closing = controlFile(scanRouting(*c.closing));
            // The closing file arrives on connection 12 while the data came on 11, so it is found
            // by its key. The answer still goes to 12, which has no data to send.
            jobs.controlFile(12, closing.data(), closing.size());
            EXPECT_EQ(host.sent.back().connection(), 12u);
            EXPECT_EQ(host.sent.back().second(), LPDMODE_NO_DATA);
        } else if (c.dataEnd != -1 && c.dataEnd != 4) {
            // Without a closing file the ring must still be running one millisecond before the
            // wait is over and finished at its end. Code 0 then counts as complete, and code 2
            // ends as 2.
            host.clock += kFollowUpWaitMs - 1;
            jobs.pass();
            EXPECT_EQ(ringField(ring, 16), SCANRING_RUNNING);
            host.clock += 1;
            jobs.pass();
        }
        // After a closing file, or data end -1 or 4, no pass has run yet, so those calls must have
        // written the end into the ring themselves.
        EXPECT_EQ(ringField(ring, 24), c.endCode);
        EXPECT_EQ(ringField(ring, 16), SCANRING_FINISHED);
        jobs.pass();
        EXPECT_EQ(jobs.size(), 0u);
    }
}

TEST_F(ScanJobs, OtherKeysAndFinishedJobsDoNotClaim) {
    orvia::push::testing::ScanRing ring;
    FakeHost host;
    JobList jobs(host);
    Bytes first = controlFile(scanRouting(0x80));
    jobs.controlFile(1, first.data(), first.size());
    // Another scan operation (another key) gets a job of its own.
    Bytes other = controlFile(scanRouting(0xB0, {9, 9, 9, 9, 9, 9, 9, 9}));
    jobs.controlFile(2, other.data(), other.size());
    EXPECT_EQ(jobs.size(), 2u);
    // A sink error finishes the first job without waiting for a closing file, so the next pass
    // removes it and only the job on connection 2 is left.
    jobs.dataEnd(1, DATAEND_SINK_ERROR);
    jobs.pass();
    EXPECT_EQ(jobs.size(), 1u);
    // The finished job's key starts a new job.
    jobs.controlFile(3, first.data(), first.size());
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_EQ(host.sent.back().second(), LPDMODE_MAPPING);
    // A first control file with another status is refused and the job ends.
    Bytes odd = controlFile(scanRouting(0x90, {4, 4, 4, 4, 4, 4, 4, 4}));
    jobs.controlFile(4, odd.data(), odd.size());
    EXPECT_EQ(host.sent.back().second(), LPDMODE_REFUSE);
    jobs.pass();
    // The jobs on connections 2 and 3 remain; the refused one on connection 4 is gone.
    EXPECT_EQ(jobs.size(), 2u);
}

TEST(LeaseValues, TheByteAndTheTimerComeFromOneClampedValue) {
    struct Case {
        DWORD setting;
        BYTE byte;
        DWORD timerMs;
    } cases[] = {{0, 0, 1800000}, {10, 10, 600000}, {255, 255, 15300000}, {300, 255, 15300000}};
    // The setting is in minutes and stops at 255, so 300 gives byte 255 and 255 * 60000 = 15300000
    // ms. Zero stays 0 in the byte, but the timer then runs for 30 minutes.
    for (const Case& c : cases) {
        ManagerSettings s;
        s.leaseTime = c.setting;
        EXPECT_EQ(leaseByte(s), c.byte) << c.setting;
        EXPECT_EQ(leaseTimerMs(s), c.timerMs) << c.setting;
    }
}

TEST(NoticeDispatch, ApplicationsAndCommands) {
    struct Case {
        const char* name;
        BYTE application;
        BYTE command;
        bool enabled;
        bool printer;
        std::optional<WORD> id;
        int checks;
        int registrations;
    } cases[] = {
        {"push scan", '7', 50, true, true, PUSHNOTICE_PUSH_SCAN, 0, 0},
        {"fax command 1", '5', 1, true, true, PUSHNOTICE_FAX_RECEPTION, 0, 0},
        {"fax command 2", '5', 2, true, true, PUSHNOTICE_FAX_WAITING, 0, 0},
        {"fax command 3", '5', 3, true, true, std::nullopt, 0, 0},
        {"address of a printer", '1', 0x81, true, true, std::nullopt, 1, 1},
        {"address of another device", '1', 0x81, true, false, std::nullopt, 1, 0},
        {"address, registration off", '1', 0x81, false, true, std::nullopt, 1, 0},
        {"application 1, other command", '1', 0x80, true, true, std::nullopt, 0, 0},
        {"unknown application", '9', 1, true, true, std::nullopt, 0, 0},
    };
    // The address check runs for application '1' with command 0x81 even when registration is off.
    // Registering needs both the setting and a printer at that address, so only one of those three
    // cases counts one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        int registered = 0;
        DWORD waited = 0;
        std::vector<std::pair<ULONG_PTR, Bytes>> notices;
        NoticeHooks hooks;
        hooks.addressCheck = [&] { ++checks; };
        hooks.registrationEnabled = [&] { return c.enabled; };
        hooks.isPrinterAddress = [&](const std::string& a) {
            EXPECT_EQ(a, "192.168.1.20");
            return c.printer;
        };
        hooks.registerAt = [](const std::string&) { return 0; };
        hooks.addRegistered = [&](const std::string&) { ++registered; };
        // Records the delay instead of sleeping. It starts at 0, so cases that never wait also
        // pass the limit of 2000 ms below.
        hooks.wait = [&](DWORD ms) { waited = ms; };
        hooks.notifyLinkhost = [&](ULONG_PTR d, const void* p, DWORD n) {
            notices.push_back(
                {d, Bytes(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n)});
        };
        Bytes data(24);
        for (int i = 0; i < 24; ++i) {
            // Distinct bytes from 0x40 to 0x57, so a shifted or shortened copy in the notice would
            // show.
            data[std::size_t(i)] = BYTE(0x40 + i);
        }
        Bytes datagram = routingPacket(c.application, c.command, 1, data);
        char sender[17] = "192.168.1.20";
        dispatchUdpNotice(hooks, sender, datagram.data(), datagram.size());
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(registered, c.registrations);
        EXPECT_LT(waited, 2000u);
        ASSERT_EQ(notices.size(), c.id ? 1u : 0u);
        if (c.id) {
            EXPECT_EQ(notices[0].first, kPushNoticeMarker + *c.id);
            ASSERT_EQ(notices[0].second.size(), kForwardNoticeSize);
            EXPECT_STREQ(reinterpret_cast<const char*>(notices[0].second.data()), "192.168.1.20");
            // The notice has the sender's address as terminated text from byte 0, the 24 data
            // bytes from 16 to 39, and a zero at 40.
            EXPECT_EQ(Bytes(notices[0].second.begin() + 16, notices[0].second.begin() + 40), data);
            EXPECT_EQ(notices[0].second[40], 0);
        }
    }
    // A datagram shorter than a packet header is ignored.
    NoticeHooks none;
    Bytes shortOne(19, '7');
    dispatchUdpNotice(none, "1.2.3.4", shortOne.data(), shortOne.size());
}
