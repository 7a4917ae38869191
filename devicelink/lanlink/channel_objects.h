// The named objects of the network request channel, shared by its client (lanlink) and its
// server (lpdadmin): the request block, the request and response events, the ownership lock,
// and two additions that keep the block's layout: a lock around every access to the block and
// a pair of request serials.
//
// Why the additions: the server may still finish a request whose client has given up or died;
// its late result must neither overwrite the next client's request nor be taken as that
// client's answer. The client stamps each request with a serial, the server stamps its result
// with the serial it served, and a result is written and read only under the block lock.
//
// The ownership object is a mutex, not a semaphore: a mutex whose holder dies is abandoned
// and the next waiter gets it, so a client killed mid-request cannot block the channel.
#pragma once

#include "devicelink/include/netfunc_records.h"
#include "platform/base/types.h"

namespace orvia::lanlink {

struct ChannelSerials {
    DWORD request;  // serial of the request in the block (0: none yet)
    DWORD response; // serial of the request whose result is in the block
};

inline constexpr const char* kSerialsName = "NetFuncSerialR7Q";
inline constexpr const char* kBlockLockName = "NetFuncBlockLock_R7Q";

class ChannelObjects {
public:
    ChannelObjects() = default;
    ~ChannelObjects() { close(); }
    ChannelObjects(const ChannelObjects&) = delete;
    ChannelObjects& operator=(const ChannelObjects&) = delete;

    // Creates the objects or opens the existing ones; false (and nothing held) on any failure.
    bool open();
    void close();
    bool isOpen() const { return m_block != nullptr; }

    devlink::NETFUNC_REQUEST* block() const { return m_block; }
    ChannelSerials* serials() const { return m_serials; }
    HANDLE requestEvent() const { return m_requestEvent; }
    HANDLE responseEvent() const { return m_responseEvent; }
    HANDLE owner() const { return m_owner; }
    HANDLE blockLock() const { return m_blockLock; }

private:
    HANDLE m_mapping{};
    HANDLE m_serialMapping{};
    devlink::NETFUNC_REQUEST* m_block{};
    ChannelSerials* m_serials{};
    HANDLE m_requestEvent{};
    HANDLE m_responseEvent{};
    HANDLE m_owner{};
    HANDLE m_blockLock{};
};

// Waits for a mutex; an abandoned one (its holder died) counts as taken.
bool takeMutex(HANDLE mutex, DWORD milliseconds);

// Holds a mutex for a scope.
class MutexHold {
public:
    MutexHold(HANDLE mutex, DWORD milliseconds) : m_mutex(mutex) {
        m_held = takeMutex(mutex, milliseconds);
    }
    ~MutexHold();
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
    bool held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held{false};
};

} // namespace orvia::lanlink
