// Reading the support contacts (see contacts.h).
#include "platform/driverhelpers/urlhop64/contacts.h"

#include "platform/base/profile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace orvia::urlhop {

namespace {

// An absent key gives the same empty string as a key without a value, and text beyond 511
// characters is cut to fit the buffer.
std::string value(const std::string& section, const char* key, const std::string& file) {
    char text[512] = {};
    GetPrivateProfileString(section.c_str(), key, "", text, DWORD(sizeof text), file.c_str());
    return text;
}

} // namespace

ContactsFile readContacts(const std::string& path) {
    ContactsFile out;
    std::error_code error;
    // A folder or a failed lookup also ends here and keeps the default state, Missing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return out;
    }
    // Set before the checks, so each early return below reports Damaged without saying so itself.
    out.state = ContactsState::Damaged;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kLargestContactsFile) {
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) {
        return out;
    }
    if (bytes.find('\0') != std::string::npos) {
        return out;
    }
    for (int n = 1; n <= kMostContacts; ++n) {
        const std::string section = "Contact" + std::to_string(n);
        Contact c{value(section, "Name", path), value(section, "Phone", path),
                  value(section, "Mail", path), value(section, "Web", path)};
        // An absent section reads as four empty strings, so a section with nothing filled in ends
        // the list just as a missing number does.
        if (c.name.empty() && c.phone.empty() && c.mail.empty() && c.web.empty()) {
            break;
        }
        out.contacts.push_back(std::move(c));
    }
    out.state = out.contacts.empty() ? ContactsState::Empty : ContactsState::Read;
    return out;
}

} // namespace orvia::urlhop
