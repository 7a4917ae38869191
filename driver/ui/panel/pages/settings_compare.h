// What a profile carries into the working settings, when two driver devmodes count as the same
// settings, and the lines that name each difference for the Profile page.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/profile_store.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvia::panel {

struct UISESSION;

// One line of the difference list: the field it describes (its byte offset in the devmode) and
// "label<TAB>:value".
struct DifferenceLine {
    std::size_t key;
    std::string text;
};

// The texts of string ids (the resource module's, through the language files).
using StringLoader = std::function<std::string(unsigned)>;

// Copies the profile's fields; paper size and orientation unless the entry keeps them out.
bool ApplyProfileSettings(const PROFILEENTRY* entry, const DRVDEVMODEW& source,
                          DRVDEVMODEW* target);
// Without a list: whether no compared field differs. With one: a line for every difference
// that has a line, and true. The session gives the model, the constraints and the user papers;
// without one the conditions that need them are off.
bool CompareSettings(const StringLoader& strings, const DRVDEVMODEW& current,
                     const DRVDEVMODEW& reference, std::vector<DifferenceLine>* list,
                     const UISESSION* session);

} // namespace orvia::panel
