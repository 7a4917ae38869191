// The records of the device command protocol: the 20-byte packet header that frames every
// command, answer and event over USB and UDP, the in-memory command record handed to the
// senders, the interrupt event record, and the codes of the device link.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

#pragma pack(push, 1)
struct MFPP_HEADER {
    char magic[4];      // "MFPP"
    char version[2];    // "02"
    char subVersion[2]; // "00"
    char tag[4];        // "ML01"
    BYTE sequence[2];   // echoed by the device; byte order chosen by each sender
    BYTE application;
    BYTE code; // command code, or the device's status code in an answer
    BYTE payloadLength;
    BYTE substituted; // 1 = payload is byte-substituted
    BYTE reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(MFPP_HEADER) == 20);
static_assert(offsetof(MFPP_HEADER, sequence) == 12 && offsetof(MFPP_HEADER, application) == 14);
static_assert(offsetof(MFPP_HEADER, code) == 15 && offsetof(MFPP_HEADER, payloadLength) == 16);
static_assert(offsetof(MFPP_HEADER, substituted) == 17);

// One command or answer as the command layer hands it to a sender. Lives only in memory, so
// the data address has pointer width.
struct DEVCMD_RECORD {
    BYTE code;        // command code, or the answer's status code
    BYTE application; // application code
    BYTE unused[2];
    DWORD length; // parameter bytes to send, or the capacity of the answer buffer
    DWORD flag;   // 1 when the parameters are substituted; the answer's substitution flag
    BYTE* data;   // parameters, or the buffer for the answer's payload
};
static_assert(offsetof(DEVCMD_RECORD, length) == 4 && offsetof(DEVCMD_RECORD, flag) == 8);
static_assert(offsetof(DEVCMD_RECORD, data) == 12 || offsetof(DEVCMD_RECORD, data) == 16);

// What a device reports on its interrupt pipe, 32 bytes per event.
#pragma pack(push, 1)
struct DEVICE_EVENT_RECORD {
    BYTE unexamined[5];
    BYTE application;
    BYTE event;
    BYTE dataLength;
    BYTE data[24];
};
#pragma pack(pop)
static_assert(sizeof(DEVICE_EVENT_RECORD) == 32 && offsetof(DEVICE_EVENT_RECORD, data) == 8);

// Identifies a USB device inside linkhost: vendor, product and the serial number from the
// string descriptor 3.
#pragma pack(push, 1)
struct USB_DEVICE_ID {
    WORD vendorId;
    WORD productId;
    char16_t serial[12];
    WORD zero;
};
#pragma pack(pop)
static_assert(sizeof(USB_DEVICE_ID) == 30 && offsetof(USB_DEVICE_ID, serial) == 4);

inline constexpr WORD kOrviaVendorId = 0x2F6B;

// Application codes.
inline constexpr BYTE MFPP_APP_ADDRESS_NOTICE = 0x31;
inline constexpr BYTE MFPP_APP_SCAN = 0x32;
inline constexpr BYTE MFPP_APP_SETTINGS = 0x34;
inline constexpr BYTE MFPP_APP_FAX_RECEIVE = 0x35;
inline constexpr BYTE MFPP_APP_FAX_SEND_RESULT = 0x36;
inline constexpr BYTE MFPP_APP_PUSH_SCAN = 0x37;

// Command codes of the device manager.
inline constexpr BYTE MFPP_CMD_ITEM_QUERY_LAN = 0x20;
inline constexpr BYTE MFPP_CMD_SYSINFO_OR_SEND = 0x21;
inline constexpr BYTE MFPP_CMD_SERVICE_STATUS = 0x24;
inline constexpr BYTE MFPP_CMD_ITEM_QUERY_USB = 0x28;
inline constexpr BYTE MFPP_CMD_PC_ENVIRONMENT = 0x30;
inline constexpr BYTE MFPP_CMD_FAX_ACCEPT = 0x10;
inline constexpr BYTE MFPP_CMD_FAX_DECLINE = 0x11;
inline constexpr BYTE MFPP_CMD_FAX_DATA_QUERY = 0x12;
inline constexpr BYTE MFPP_CMD_FAX_RECEIVED_OK = 0x13;
inline constexpr BYTE MFPP_CMD_FAX_RECEIVE_FAILED = 0x14;
inline constexpr BYTE MFPP_CMD_MANUAL_RECEIVE = 0x15;
inline constexpr BYTE MFPP_CMD_FAX_SEND_DATA_LAN = 0x16;

// Event codes.
inline constexpr BYTE MFPP_EVENT_FAX_WAITING = 2;
inline constexpr BYTE MFPP_EVENT_FAX_RECEPTION_NOTICE = 1;
inline constexpr BYTE MFPP_EVENT_SEND_RESULT = 1;
inline constexpr BYTE MFPP_EVENT_PUSH_SCAN = 50;

// Status codes of an answer.
inline constexpr BYTE MFPP_STATUS_DONE = 0x80;
inline constexpr BYTE MFPP_STATUS_BUSY = 0x81;
inline constexpr BYTE MFPP_STATUS_REFUSED = 0x82;
inline constexpr BYTE MFPP_STATUS_INVALID = 0x83;
