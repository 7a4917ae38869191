// The request handlers over the LAN: the command layer binds the real lanlink, whose requests
// lpdadmin performs against devsim's UDP side and its SNMP agent (snmpd). Only the printer's
// port query is the test's own (a LAN printer at 127.0.0.1). Where the device's data come
// back as an LPD job, the test plays the LAN manager's data notice.
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/command_layer.h"
#include "devicelink/linkhost/request_handlers.h"
#include "devicelink/packet/mfpp_packet.h"
#include "devicelink/testing/lan_device.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "tools/devsim/tests/devsim_child.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::linkhost::CommandLayer;
using orvia::linkhost::DeviceManager;
using orvia::linkhost::RequestHandlers;
using Bytes = std::vector<BYTE>;

namespace {

int lanPortInfo(const char*, orvia::devlink::DEVPORTINFO* info) {
    *info = {};
    info->kind = orvia::devlink::DEVPORT_NETWORK;
    std::memcpy(info->info, "127.0.0.1", 9);
    return 0;
}

int present(const char* address) {
    return std::strcmp(address, "127.0.0.1") == 0;
}

class LanPath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        s_lan = new orvia::devlink::testing::LanDevice();
        s_devsim = &s_lan->devsim();
        s_ready = s_lan->ready();
    }
    static void TearDownTestSuite() { delete s_lan; }

    void SetUp() override {
        ASSERT_TRUE(s_ready) << "devsim or lpdadmin did not start";
        layer.bind(); // loads lanlink, which opens the request channel
        layer.setPortQuery({nullptr, lanPortInfo, present});
    }

    LONG run(DWORD command, DWORD param, Bytes* data, LONG slot = 0) {
        DEVMANREQUEST r{slot, command, param, data->empty() ? nullptr : data->data(),
                        DWORD(data->size())};
        return handlers.run(r, {reinterpret_cast<std::byte*>(data->data()), data->size()}, 1);
    }

    static std::optional<std::string> received() { return s_devsim->waitForLine("recv ", 5000); }

    // Plays the LAN manager: once devsim has heard the data request, the device's data (as
    // they travel, substituted) go into a file, the data event is set and the notice given.
    std::future<void> answerDataRequest(const std::string& expectRecv, Bytes plain, WORD sequence,
                                        BYTE status = 0x80) {
        return std::async(std::launch::async, [=, this] {
            auto line = s_devsim->waitForLine(expectRecv, 10000);
            EXPECT_EQ(line.value_or(""), expectRecv);
            Bytes wire = plain;
            orvia::mfpp::substituteBytes(wire.data(), wire.size());
            fs::path file = orvia::testing::makeTempDirectory("notice") / "data.bin";
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(wire.data()), long(wire.size()));
            noticeFiles.push_back(file);
            HANDLE event = OpenEvent(EVENT_ALL_ACCESS, FALSE, "OLMTODEVMAN_R7QDATA_RECEIVEEVENT");
            SetEvent(event);
            CloseHandle(event);
            layer.dataNotice(status, sequence, file.string());
        });
    }

    static inline orvia::devsim::testing::DevsimChild* s_devsim = nullptr;
    static inline orvia::devlink::testing::LanDevice* s_lan = nullptr;
    static inline bool s_ready = false;

    std::atomic<bool> stopping{false};
    DeviceManager usb{nullptr};
    CommandLayer layer{usb, stopping};
    RequestHandlers handlers{layer, [](LONG slot) -> std::optional<std::string> {
                                 if (slot != 0) {
                                     return std::nullopt;
                                 }
                                 return std::string("LanPrinter");
                             }};
    std::vector<fs::path> noticeFiles;
};

TEST_F(LanPath, CommandsAndStatusReachTheDevice) {
    ASSERT_TRUE(s_devsim->control("devinfo 36 41 0a0b0c"));
    ASSERT_TRUE(s_devsim->control("service-status 92"));
    struct Row {
        const char* name;
        DWORD command;
        DWORD param;
        Bytes data;
        LONG result;
        Bytes after;
        std::string deviceSaw;
    };
    const std::vector<Row> rows = {
        {"device information", DEVMAN_CMD_GETDEVINFO, 0x4136, Bytes(3), 0, {0x0a, 0x0b, 0x0c},
         "recv app=36 code=41 params="},
        {"manual reception", DEVMAN_CMD_MANUALRECVREQUEST, 0, {}, 0, {}, "recv app=35 code=15 params="},
        {"status 0", DEVMAN_CMD_GETDEVICESTATUS, 0, Bytes(4), 0, {'S', 'T', '0', '1'}, ""},
        {"status 2", DEVMAN_CMD_GETDEVICESTATUS, 2, Bytes(4), 0, {'S', 'T', '0', '3'}, ""},
        {"status 3", DEVMAN_CMD_GETDEVICESTATUS, 3, Bytes(4), 8, Bytes(4), ""},
        {"service command without a session", DEVMAN_CMD_SERVICECOMMAND, 0x40, {1, 2}, 8, {1, 2},
         ""},
        {"service open", DEVMAN_CMD_SERVICEOPEN, 0, {}, 0, {}, ""},
        {"service status", DEVMAN_CMD_GETSERVICESTATUS, 0, Bytes(1), 0, {0x92},
         "recv app=34 code=24 params="},
        // The parameters travel substituted; the client's data area comes back as it went.
        {"service command", DEVMAN_CMD_SERVICECOMMAND, 0x40, {1, 2, 0x41}, 0, {1, 2, 0x41},
         "recv app=34 code=40 params=010241"},
        {"service close", DEVMAN_CMD_SERVICECLOSE, 0, {}, 0, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes data = row.data;
        EXPECT_EQ(run(row.command, row.param, &data), row.result);
        EXPECT_EQ(data, row.after);
        if (!row.deviceSaw.empty()) {
            EXPECT_EQ(received().value_or(""), row.deviceSaw);
        }
    }
}

TEST_F(LanPath, ItemDataComeBackWithTheirNotice) {
    ASSERT_TRUE(s_devsim->control("item 5 0102030405"));
    auto manager = answerDataRequest("recv app=34 code=21 params=6400000014000500",
                                     {1, 2, 3, 4, 5}, 1);
    Bytes buffer(8);
    // The query over the LAN, then the data request with the query's parameters, sent once
    // substituted: devsim undoes it and sees the item parameter.
    EXPECT_EQ(run(DEVMAN_CMD_READDBITEM, 5, &buffer), DEVMAN_OK);
    manager.get();
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), Bytes({1, 2, 3, 4, 5}));
    ASSERT_EQ(noticeFiles.size(), 1u);
    EXPECT_FALSE(fs::exists(noticeFiles[0])); // read and removed
}

TEST_F(LanPath, ANoticeForAnotherRequestIsNeverTaken) {
    ASSERT_TRUE(s_devsim->control("item 6 0a0b"));
    // The LAN manager reports data with a sequence id of another request.
    auto manager = answerDataRequest("recv app=34 code=21 params=6400000014000600", {9, 9}, 0x7777);
    Bytes buffer(2);
    EXPECT_EQ(run(DEVMAN_CMD_READDBITEM, 6, &buffer), DEVMAN_ERR_UNAVAILABLE);
    manager.get();
    EXPECT_EQ(buffer, Bytes(2, 0));
    ASSERT_EQ(noticeFiles.size(), 1u);
    EXPECT_FALSE(fs::exists(noticeFiles[0]));

    // A notice while no request waits is dropped with its file.
    fs::path stray = orvia::testing::makeTempDirectory("stray") / "data.bin";
    std::ofstream(stray) << "x";
    layer.dataNotice(0x80, 1, stray.string());
    EXPECT_FALSE(fs::exists(stray));
}

} // namespace
