#include "fax/app/unread_counter.h"

namespace orvia::faxapp {

std::string CountedLabel(const std::string& name, long count) {
    return count > 0 ? name + " (" + std::to_string(count) + ")" : name;
}

} // namespace orvia::faxapp
