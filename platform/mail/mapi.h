// Simple MAPI: MAPISendMail, exported by libmapi32 (loaded as "MAPI32.DLL"). The message is
// written as an RFC 5322 MIME message and handed to a configured sendmail (HKCU
// "Software\Arventa\Orvia\Mail", value "Sendmail": the program's path); without one, and with
// MAPI_DIALOG, its parts go to the desktop's mail program through xdg-email.
#pragma once

#include <cstdint>

using LHANDLE = std::uintptr_t;
using FLAGS = std::uint32_t;

struct MapiFileDesc {
    std::uint32_t ulReserved;
    std::uint32_t flFlags;
    std::uint32_t nPosition;
    char* lpszPathName;
    char* lpszFileName;
    void* lpFileType;
};

struct MapiRecipDesc {
    std::uint32_t ulReserved;
    std::uint32_t ulRecipClass; // MAPI_ORIG, MAPI_TO, MAPI_CC, MAPI_BCC
    char* lpszName;
    char* lpszAddress; // "SMTP:" prefix allowed
    std::uint32_t ulEIDSize;
    void* lpEntryID;
};

struct MapiMessage {
    std::uint32_t ulReserved;
    char* lpszSubject;
    char* lpszNoteText;
    char* lpszMessageType;
    char* lpszDateReceived;
    char* lpszConversationID;
    FLAGS flFlags;
    MapiRecipDesc* lpOriginator;
    std::uint32_t nRecipCount;
    MapiRecipDesc* lpRecips;
    std::uint32_t nFileCount;
    MapiFileDesc* lpFiles;
};

inline constexpr std::uint32_t MAPI_ORIG = 0, MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3;
inline constexpr FLAGS MAPI_LOGON_UI = 0x1, MAPI_DIALOG = 0x8;

inline constexpr std::uint32_t SUCCESS_SUCCESS = 0, MAPI_E_USER_ABORT = 1, MAPI_E_FAILURE = 2,
                               MAPI_E_INSUFFICIENT_MEMORY = 5, MAPI_E_ATTACHMENT_NOT_FOUND = 11,
                               MAPI_E_ATTACHMENT_OPEN_FAILURE = 12, MAPI_E_BAD_RECIPTYPE = 15,
                               MAPI_E_INVALID_RECIPS = 25;

extern "C" std::uint32_t MAPISendMail(LHANDLE session, std::uintptr_t uiParam, MapiMessage* message,
                                      FLAGS flags, std::uint32_t reserved);
using LPMAPISENDMAIL = std::uint32_t (*)(LHANDLE, std::uintptr_t, MapiMessage*, FLAGS,
                                         std::uint32_t);
