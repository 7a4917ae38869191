// Self-sized result sets of the status service's answers: each array is asked with the capacity
// of the previous result of its kind, and asked once more, grown to the reported count, when
// the device has more entries than room. Sets are shared read-only once made, so a refresh
// thread can keep using the option set the window thread has already replaced.
#pragma once

#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi_types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace orvia::monitor::statwatch {

// The kinds in the order the application keeps them.
enum class Kind {
    TonerTray,
    Status,
    Options,
    DeviceInfo,
    Interpreters,
    Counters,
    Supplies,
    PrintSettings,
    ColorCalib,
    ImageArea,
    Finisher,
    Scanner,
    Fax,
    NetInfo,
    Tcp,
    NetWare,
    Smb,
    AppleTalk,
    Rendezvous,
    ServerInfo,
    TonerCap,
    IPv6,
};
inline constexpr std::size_t kKindCount = std::size_t(Kind::IPv6) + 1;

struct EntryArray {
    int capacity = 0;
    int count = 0; // as the service reported it; may exceed the capacity
    std::size_t entrySize = 0;
    std::vector<BYTE> bytes; // capacity entries

    int valid() const { return count < capacity ? (count < 0 ? 0 : count) : capacity; }
    template <typename T> const T& at(int i) const {
        return *reinterpret_cast<const T*>(bytes.data() + std::size_t(i) * entrySize);
    }
};

struct ResultSet {
    Kind kind{};
    int selected = 0; // status sets: the status entry the pages show
    std::vector<EntryArray> arrays;
};
using SetPtr = std::shared_ptr<ResultSet>;
using ConstSetPtr = std::shared_ptr<const ResultSet>;

// Array indexes of the multi-array kinds, in the set's order.
namespace status_array {
inline constexpr int kStatus = 0, kMessages = 1, kDisplay = 2;
}
namespace toner_array {
inline constexpr int kToner = 0, kTray = 1;
}
namespace info_array {
inline constexpr int kMemory = 0, kHdd = 1, kAdu = 2, kSpeed = 3, kMarker = 4, kLang = 5,
                     kVersion = 6, kSerial = 7, kPowerSave = 8;
}
namespace print_array {
inline constexpr int kOrientation = 0, kWideA4 = 1, kTonerSave = 2, kCopies = 3, kFormLines = 4;
}
namespace scanner_array {
inline constexpr int kOdh = 0, kSensor = 1, kColSp = 2, kImage = 3;
}
namespace fax_array {
inline constexpr int kChannel = 0, kSendSize = 1, kRecvSize = 2, kSendReso = 3, kRecvReso = 4,
                     kSendComp = 5, kRecvComp = 6;
}
namespace ipv6_array {
inline constexpr int kIPv6 = 0, kTcpOpt = 1;
}

// The status service's calls as the wrappers make them; tests put their own in.
using StatusCall = int (*)(STATAPI_DEVICE*, void*, void*, void*, int, int*);
struct StatusApi {
    // By the call's name without "STATAPI_" (GetDevStatus, GetMsg ...).
    StatusCall call(const char* name) const;
    std::vector<std::pair<const char*, StatusCall>> overrides;
};
const StatusApi& statapiCalls();

// Every kind but status. Null when the device did not answer (100), when every array came back
// empty, or when memory ran out.
SetPtr fetchSet(const StatusApi& api, Kind kind, STATAPI_DEVICE& device, const ResultSet* previous);
// The status set is null only when memory ran out: a device that did not answer gives one
// entry that says so. `sizes` lends only its capacities; `options` gives the message module
// the option texts.
SetPtr fetchStatusSet(const StatusApi& api, STATAPI_DEVICE& device, const ResultSet* sizes,
                      const ResultSet* options);

// A copy of a set's capacities and counts, without entries (what a refresh thread reads).
SetPtr sizesOf(const ResultSet* set);

} // namespace orvia::monitor::statwatch
