/*
 * Builds the mail as one multipart/mixed stream: address headers, date and subject, the body text,
 * then each attachment, closed by the final boundary line. Text taken from the message passes
 * through helpers before it reaches a header: names and addresses through mailbox and headerText,
 * attachment names through fileNameParameter. Body and files go through base64 and are cut into
 * 76-character lines. Nothing is kept between calls, and output goes straight to the stream, so a
 * result other than Ok leaves a partial message there for the caller to discard.
 */
#include "platform/mail/mime_message.h"

#include "platform/mail/mapi.h"

#include <array>
#include <cctype>
#include <ctime>
#include <fstream>

namespace orvia::mail {
namespace {

constexpr char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns each 3 bytes into 4 characters and fills a short last group with '='. One byte gives two
// characters and "==", two bytes give three and "=", and empty input gives an empty string.
std::string base64(const unsigned char* data, std::size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        std::uint32_t v = data[i] << 16;
        if (i + 1 < n)
            v |= data[i + 1] << 8;
        if (i + 2 < n)
            v |= data[i + 2];
        out += Base64[v >> 18 & 63];
        out += Base64[v >> 12 & 63];
        out += i + 1 < n ? Base64[v >> 6 & 63] : '=';
        out += i + 2 < n ? Base64[v & 63] : '=';
    }
    return out;
}

// True when each byte is printable ASCII, 0x20 to 0x7E. Tabs, line breaks and UTF-8 bytes make it
// false, and an empty string passes.
bool plainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x7F || c < 0x20)
            return false;
    return true;
}

// RFC 2231 parameter: name*=utf-8''percent-coded, which keeps any file name intact.
std::string fileNameParameter(const std::string& key, const std::string& name) {
    // The quoted form is used only for names that need no escaping; an empty name takes the coded
    // form.
    bool token = !name.empty() && plainAscii(name);
    for (char c : name)
        if (c == '"' || c == '\\' || c == ';' || c == '%' || c == '\'' || c == '*')
            token = false;
    if (token)
        return key + "=\"" + name + "\"";
    std::string out = key + "*=utf-8''";
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Works on bytes, not characters, so a UTF-8 "Ü" becomes %C3%9C and a blank becomes %20.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

// Goes by the last extension alone, without regard to case: "a.b.PDF" is application/pdf. The
// file's contents are not looked at.
std::string contentType(const std::string& name) {
    static constexpr std::pair<const char*, const char*> types[] = {
        {".pdf", "application/pdf"}, {".tif", "image/tiff"},  {".tiff", "image/tiff"},
        {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"}, {".bmp", "image/bmp"}};
    auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string ext = name.substr(dot);
        for (auto& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& [e, type] : types)
            if (ext == e)
                return type;
    }
    return "application/octet-stream";
}

std::string mailbox(const Recipient& r) {
    std::string address = r.address;
    if (address.size() >= 5 &&
        (address.compare(0, 5, "SMTP:") == 0 || address.compare(0, 5, "smtp:") == 0))
        address = address.substr(5);
    // A recipient with only a name is taken to have the address in it; the comparison below then
    // keeps it from being written twice.
    if (address.empty())
        address = r.name;
    address = headerText(address);
    if (r.name.empty() || r.name == address)
        return "<" + address + ">";
    std::string name = headerText(r.name);
    if (plainAscii(r.name)) {
        std::string quoted;
        // Quotes and backslashes are escaped inside the quoted name, so a comma or quote in it
        // can't end the name early.
        for (char c : name) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        name = "\"" + quoted + "\"";
    }
    return name + " <" + address + ">";
}

std::string dateHeader() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::array<char, 64> buffer{};
    std::strftime(buffer.data(), buffer.size(), "%a, %d %b %Y %H:%M:%S %z", &tm);
    return buffer.data();
}

} // namespace

std::string headerText(const std::string& text) {
    std::string line;
    for (char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    // Checked after the line breaks are replaced, so a value whose only odd characters were line
    // breaks stays readable text.
    if (plainAscii(line))
        return line;
    auto bytes = reinterpret_cast<const unsigned char*>(line.data());
    return "=?utf-8?b?" + base64(bytes, line.size()) + "?=";
}

WriteResult writeMime(std::ostream& out, const Message& message, const std::string& boundary) {
    static constexpr const char* Headers[] = {"From", "To", "Cc", "Bcc"};
    // The MAPI recipient classes 0 to 3 serve as indexes into Headers, so the two orders must
    // agree. Recipients of one class share one header, separated by commas, and a class without
    // recipients gets no header.
    for (std::uint32_t kind = MAPI_ORIG; kind <= MAPI_BCC; ++kind) {
        std::string list;
        for (auto& r : message.recipients)
            if (r.kind == kind)
                list += (list.empty() ? "" : ", ") + mailbox(r);
        if (!list.empty())
            out << Headers[kind] << ": " << list << "\r\n";
    }
    out << "Date: " << dateHeader() << "\r\n";
    if (!message.subject.empty())
        out << "Subject: " << headerText(message.subject) << "\r\n";
    out << "MIME-Version: 1.0\r\n"
        << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n";
    out << "--" << boundary << "\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    auto text = reinterpret_cast<const unsigned char*>(message.text.data());
    std::string coded = base64(text, message.text.size());
    // An empty text writes no lines, which leaves an empty text part.
    for (std::size_t i = 0; i < coded.size(); i += 76)
        out << coded.substr(i, 76) << "\r\n";
    for (auto& a : message.attachments) {
        std::ifstream in(a.path, std::ios::binary);
        if (!in)
            return WriteResult::AttachmentMissing;
        out << "\r\n--" << boundary << "\r\n"
            << "Content-Type: " << contentType(a.name) << "; " << fileNameParameter("name", a.name)
            << "\r\nContent-Disposition: attachment; " << fileNameParameter("filename", a.name)
            << "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        // 57 bytes code to exactly 76 characters, and the chunk size is a multiple of 3, so '='
        // padding can appear only at the end of the file, not between chunks.
        std::array<char, 57 * 1024> chunk{}; // whole 76-character lines per chunk
        // The last read comes up short and ends the loop. When the size is an exact multiple of
        // the chunk, that read yields 0 bytes and adds no line.
        while (in) {
            in.read(chunk.data(), chunk.size());
            auto n = static_cast<std::size_t>(in.gcount());
            std::string lines = base64(reinterpret_cast<const unsigned char*>(chunk.data()), n);
            for (std::size_t i = 0; i < lines.size(); i += 76)
                out << lines.substr(i, 76) << "\r\n";
        }
        if (in.bad())
            return WriteResult::AttachmentMissing;
    }
    out << "\r\n--" << boundary << "--\r\n";
    // Flushed before the state is tested, so that a failure to write buffered data, such as a full
    // disk, is reported too.
    out.flush();
    return out ? WriteResult::Ok : WriteResult::WriteFailed;
}

} // namespace orvia::mail
