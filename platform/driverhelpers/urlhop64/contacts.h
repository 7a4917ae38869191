// The support contacts of a model: an INI file of the driver folder with one section per
// contact, [Contact1], [Contact2] ... (the first missing number ends the list), each with Name,
// Phone, Mail and Web. A file larger than any contact list or holding NUL bytes is damaged.
#pragma once

#include <string>
#include <vector>

namespace orvia::urlhop {

struct Contact {
    std::string name, phone, mail, web;
};

enum class ContactsState { Read, Missing, Damaged, Empty };

struct ContactsFile {
    ContactsState state = ContactsState::Missing;
    std::vector<Contact> contacts;
};

inline constexpr std::size_t kLargestContactsFile = 64 * 1024;
inline constexpr int kMostContacts = 100;

ContactsFile readContacts(const std::string& path);

} // namespace orvia::urlhop
