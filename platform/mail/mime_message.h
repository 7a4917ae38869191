// Writing a mail message with attachments as MIME: text part, then each file base64 coded under
// its own name.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace orvia::mail {

struct Attachment {
    std::string path; // read when the message is written
    std::string name; // the name the receiver sees
};

struct Recipient {
    std::uint32_t kind; // MAPI_ORIG, MAPI_TO, MAPI_CC, MAPI_BCC
    std::string name;
    std::string address;
};

struct Message {
    std::string subject;
    std::string text;
    std::vector<Recipient> recipients;
    std::vector<Attachment> attachments;
};

enum class WriteResult { Ok, AttachmentMissing, WriteFailed };

// boundary: a text that occurs in no part (the caller makes it random).
WriteResult writeMime(std::ostream& out, const Message& message, const std::string& boundary);

// A header value on one line: line breaks become blanks, so no value adds a header of its own;
// non-ASCII text as an RFC 2047 word.
std::string headerText(const std::string& text);

} // namespace orvia::mail
