// The push path between the devices, the push server pushserve and the LAN manager lpdadmin:
// the mailslot messages and their records, the PC registration record sent to the devices,
// the scan-data ring shared with the TWAIN source, and the notices lpdadmin hands to linkhost.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>

namespace orvia::devlink {

// Mailslots and the ready mutex; each per-user name is the base name, "_" and the user's SID
// text.
inline constexpr const char* kPushCommandMailslot =
    "\\\\.\\mailslot\\Arventa\\tvk\\dicf\\DICFOLMTOLPDMAILSLOT";
inline constexpr const char* kManagerNoticeMailslot =
    "\\\\.\\mailslot\\Arventa\\tvk\\dicf\\DICFLPDTOOLMR7QMAILSLOT";
inline constexpr const char* kPushReadyMutex = "PUSHSERVE_OLMCOMMAND_READY";

// Commands from a manager to pushserve, notices from pushserve to a manager. A message is one
// mailslot write of {u32 code; payload}.
inline constexpr DWORD OLMCMD_REGISTER = 1;
inline constexpr DWORD OLMCMD_REGISTER_ANSWER = 2;
inline constexpr DWORD OLMCMD_RELEASE = 3;
inline constexpr DWORD OLMCMD_CONTROL_FILE = 16;
inline constexpr DWORD OLMCMD_INSTRUCTION = 17;
inline constexpr DWORD OLMCMD_DATA_END = 18;
inline constexpr DWORD OLMCMD_ABORT = 19;
inline constexpr DWORD OLMCMD_IDLE_QUESTION = 20;
inline constexpr DWORD OLMCMD_IDLE_ANSWER = 21;
// The devices a manager accepts pushes from: {char replyName[256] (the manager's registered
// notice mailslot); u32 count; u32 IPv4 addresses (network order)[count]}, at most
// kMaxPeerAddresses. Replaces that manager's earlier list.
inline constexpr DWORD OLMCMD_PEERS = 24;
inline constexpr DWORD OLMCMD_DATAGRAM = 32;
inline constexpr DWORD OLMCMD_SERVERS_STOPPED = 48;
inline constexpr DWORD OLMCMD_SERVERS_RESUMED = 49;

inline constexpr std::size_t kMaxPeerAddresses = 256;

// Register answers.
inline constexpr LONG OLMREG_OK = 0;
inline constexpr LONG OLMREG_NO_MEMORY = -2;
inline constexpr LONG OLMREG_INVALID = -3;
inline constexpr LONG OLMREG_KNOWN = -4;

// A manager's registration at pushserve, 528 bytes.
struct OLMREGINFO {
    char replyName[256]; // the manager's notice mailslot, NUL-terminated
    BYTE tag[8];         // the first 8 bytes of device data that belong to the manager
    DWORD keyOffset;     // where the key lies in the device data
    DWORD keyLength;     // at most 256
    BYTE key[256];
};
static_assert(sizeof(OLMREGINFO) == 528);
static_assert(offsetof(OLMREGINFO, tag) == 256 && offsetof(OLMREGINFO, keyOffset) == 264 &&
              offsetof(OLMREGINFO, keyLength) == 268 && offsetof(OLMREGINFO, key) == 272);

// Instruction modes of command 17.
inline constexpr DWORD LPDMODE_REFUSE = 0;
inline constexpr DWORD LPDMODE_MAPPING = 1;
inline constexpr DWORD LPDMODE_FILE = 2;
inline constexpr DWORD LPDMODE_NO_DATA = 3;
inline constexpr DWORD LPDMODE_CANCEL = 4;
inline constexpr DWORD LPDMODE_DISCARD = 5;

// Command 17's payload, 264 bytes.
struct OLMINSTRUCTION {
    DWORD connection;
    DWORD mode;
    char name[256];
};
static_assert(sizeof(OLMINSTRUCTION) == 264 && offsetof(OLMINSTRUCTION, name) == 8);

// Data end codes of notice 18.
inline constexpr LONG DATAEND_OK = 0;
inline constexpr LONG DATAEND_SINK_ERROR = -1;
inline constexpr LONG DATAEND_PEER_CLOSED = 2;
inline constexpr LONG DATAEND_OVERRUN = 3;
inline constexpr LONG DATAEND_ABORTED = 4;

// LPD states of a connection (they cross in notice 21).
inline constexpr DWORD LPDSTATE_CONNECTED = 0x00;
inline constexpr DWORD LPDSTATE_JOB = 0x10;
inline constexpr DWORD LPDSTATE_CONTROL = 0x20;
inline constexpr DWORD LPDSTATE_ROUTED = 0x30;
inline constexpr DWORD LPDSTATE_DATA = 0x40;
inline constexpr DWORD LPDSTATE_DATA_DONE = 0x50;
inline constexpr DWORD LPDSTATE_FINISHED = 0x60;

// The PC's registration at a device, the data of the register and release commands.
#pragma pack(push, 1)
struct PCREGINFO {
    BYTE address[4]; // IPv4, network byte order
    char pcName[16]; // NUL-terminated, at most 15 characters
    BYTE hardwareAddress[6];
    BYTE lease; // minutes
    BYTE group;
};
#pragma pack(pop)
static_assert(sizeof(PCREGINFO) == 28);
static_assert(offsetof(PCREGINFO, pcName) == 4 && offsetof(PCREGINFO, hardwareAddress) == 20 &&
              offsetof(PCREGINFO, lease) == 26 && offsetof(PCREGINFO, group) == 27);

// Register and release commands of application '1', and the register answers.
inline constexpr BYTE MFPP_CMD_REGISTER_PC = 3;
inline constexpr BYTE MFPP_CMD_RELEASE_PC = 5;
inline constexpr BYTE MFPP_CMD_ADDRESS_NOTICE = 0x81;
inline constexpr BYTE MFPP_STATUS_REGISTERED = 0xC4;
inline constexpr BYTE MFPP_STATUS_REGISTER_ERROR = 0xD4;
inline constexpr BYTE MFPP_STATUS_REGISTER_FULL = 0xE4;

// Extension records inside an LPD control file: 0x80, type, length, data.
inline constexpr BYTE LPDEXT_MARK = 0x80;
inline constexpr BYTE LPDEXT_HARDWARE_ADDRESS = 5;
inline constexpr BYTE LPDEXT_ADDRESS = 6;
inline constexpr BYTE LPDEXT_ROUTING = 'M';

// The scan-data ring "OLMTOTWAIN_R7QDATA": a 48-byte header and its blocks.
inline constexpr const char* kScanRingName = "OLMTOTWAIN_R7QDATA";
inline constexpr const char* kScanBlockMutex = "TwainLpdMPFileAcsMutex_R7Q";
inline constexpr const char* kScanReaderMutex = "OLMTOTWAIN_R7QDATA_MUTEX";
inline constexpr const char* kScanStartEvent = "OLMTOTWAIN_R7QDATA_RECEIVEEVENT";
inline constexpr DWORD kScanRingSize = 131120;
inline constexpr DWORD kScanBlockSize = 32768;
inline constexpr WORD kScanBlockCount = 4;
inline constexpr DWORD kScanBlockHeader = 16;

struct SCANRING_HEADER {
    DWORD headerSize; // offset of block 0
    DWORD blockSize;  // including the 16-byte block header
    int16_t blockCount;
    int16_t writeTimeout; // 100 ms units; 0 means 30 s
    int16_t writeIndex;
    int16_t readIndex;
    LONG transferState; // 0 idle, 1 running, 2 finished
    DWORD reserved1;
    LONG endCode; // -1 while running
    BYTE reserved2[20];
};
static_assert(sizeof(SCANRING_HEADER) == 48);
static_assert(offsetof(SCANRING_HEADER, blockCount) == 8 &&
              offsetof(SCANRING_HEADER, writeIndex) == 12 &&
              offsetof(SCANRING_HEADER, readIndex) == 14 &&
              offsetof(SCANRING_HEADER, transferState) == 16 &&
              offsetof(SCANRING_HEADER, endCode) == 24);

inline constexpr LONG SCANRING_IDLE = 0;
inline constexpr LONG SCANRING_RUNNING = 1;
inline constexpr LONG SCANRING_FINISHED = 2;

// WM_COPYDATA from lpdadmin to linkhost: dwData = kPushNoticeMarker + result x 0x10000 + id.
inline constexpr ULONG_PTR kPushNoticeMarker = 0x01000000;
inline constexpr WORD PUSHNOTICE_DEVICE_DATA = 1;
inline constexpr WORD PUSHNOTICE_FAX_DATA = 2;
inline constexpr WORD PUSHNOTICE_FAX_WAITING = 3;
inline constexpr WORD PUSHNOTICE_FAX_RECEPTION = 4;
inline constexpr WORD PUSHNOTICE_PUSH_SCAN = 5;
inline constexpr WORD PUSHNOTICE_SEND_RESULT = 6;

inline constexpr DWORD kDeviceDataNoticeSize = 2 + 256;
inline constexpr DWORD kFaxDataNoticeSize = 2 + 260;
inline constexpr DWORD kForwardNoticeSize = 272;

inline constexpr const char* kManagerDataEvent = "OLMTODEVMAN_R7QDATA_RECEIVEEVENT";

// Window classes and titles the programs find each other by.
inline constexpr const char* kManagerWindowClass = "Olm_Main_Winwdow_Class_R7Q";
inline constexpr const char* kManagerWindowTitle = "Arventa Orvia";
inline constexpr const char* kPushWindowClass = "Pushserve_Main_Winwdow_Class";
inline constexpr const char* kPushWindowTitle = "Tvk Lpd";
inline constexpr const char* kLinkhostClass = "ResistUnitlinkR7Q";

inline constexpr UINT WM_LPDMANAGER_DRVCHANGE = 0x8080;
inline constexpr UINT WM_SETTINGS_CHANGED = 0x8100;

} // namespace orvia::devlink
