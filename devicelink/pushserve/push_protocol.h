// What lpdadmin and pushserve share of their mailslot exchange: the per-user names and the
// one-message send. The message records are in devicelink/include/push_records.h.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <string>

namespace orvia::push {

// The textual SID of this process's user: "S-1-22-1-<uid>" (the identifier authority that
// stands for Unix users). Never empty here; callers keep the Windows rule that an empty text
// means the names without suffix.
std::string userSidText();

// `base` + "_" + the SID text, or `base` alone when the text is empty.
std::string perUserName(const char* base, const std::string& sid);

// One message {u32 command; payload} written to the mailslot `path` in one write: 0 written,
// -1 the mailslot could not be opened or the write failed.
int sendMailslotMessage(const std::string& path, DWORD command, const void* payload,
                        std::size_t length);

} // namespace orvia::push
