// The devices of the last search as the main window lists them: the records with a
// description, their status texts and images, the refresh of status and location, and the
// order of a column.
#pragma once

#include "launcher/sitecfg/search_types.h"

#include <array>
#include <string>
#include <vector>

namespace orvia::launcher::sitecfg {

class CSnmpClient;

// The six status texts from the language file's [Message] section.
struct StatusTexts {
    std::string ready = "Ready", warning = "Warning", error = "Error", powerSave = "Power Save",
                powerOff = "Power Off", unknown = "Unknown";
};

class DeviceList {
public:
    explicit DeviceList(StatusTexts texts = {}) : m_texts(std::move(texts)) {}

    // Takes over a search result (frees it in every case) and keeps the records with a
    // description.
    void SetDevices(DEVICE_RECORD* records, LONG_PTR count);
    std::size_t Count() const { return m_records.size(); }
    // Nothing for an index out of range.
    const DEVICE_RECORD* Record(LONG_PTR index) const;
    // Asks every device again; one that fails keeps its location and shows no answer.
    void RefreshStatus(const CSnmpClient& client);

    // The text and image index (icon table order) of a status code.
    std::pair<std::string, int> GetStatusText(LONG status) const;
    // Sort order of two records by a column (0 name, 1 location, 2 address, 3 status), times
    // the direction; an equal pair gives +1.
    int CompareDevices(std::size_t a, std::size_t b, int column, int direction) const;

private:
    StatusTexts m_texts;
    std::vector<DEVICE_RECORD> m_records;
};

} // namespace orvia::launcher::sitecfg
