/*
 * Turns search results into the text, image and order that a list of devices shows. cellText and
 * compareDevices both draw on interfaceText and statusCell, so sorting by interface or status
 * follows the wording in the cells. sortRows copies the results named by the row positions, orders
 * the copies through compareDevices and writes back only the positions; the shared result list
 * keeps its own order.
 */
#include "monitor/statlist/device_rows.h"
#include "monitor/statlist/record_text.h"

#include "monitor/statlist/address_list.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace orvia::monitor::statlist {

namespace {

std::string interfaceText(const STATAPI_DEVICE& d, const RowTexts& texts) {
    switch (d.foundBy) {
    case STATAPI_TRANSPORT_SNMP:
        return texts.network;
    case STATAPI_TRANSPORT_LPT:
    case STATAPI_TRANSPORT_USB:
        return fieldText(d.portName) + " (" + fieldText(d.printerName) + ")";
    default:
        return "";
    }
}

// Reduces the results of strcoll and compare, whose size is unspecified, to -1, 0 or 1, so that
// turning the direction is a plain change of sign.
int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

// A zeroed record has level 0, which falls to the default: no text, and the same image as unknown.
// cellText then shows "--".
StatusCell statusCell(LONG level, const RowTexts& t) {
    switch (level) {
    case 1:
    case 2:
    case 3:
        return {t.ready, 1};
    case kLevelWarning:
        return {t.warning, 2};
    case kLevelError:
        return {t.error, 3};
    case kLevelPowerSave:
        return {t.powerSave, 4};
    case kLevelUnknown:
        return {t.unknown, 5};
    case kLevelNoResponse:
        return {t.noResponse, 6};
    default:
        return {"", 5};
    }
}

std::string cellText(const SEARCHED_DEVICE& r, int column, const RowTexts& texts) {
    std::string text;
    switch (column) {
    case kModel:
        text = fieldText(r.device.model);
        break;
    case kDevice:
        text = fieldText(r.info.device);
        break;
    case kInterface:
        text = interfaceText(r.device, texts);
        break;
    case kAddress:
        if (r.device.foundBy == STATAPI_TRANSPORT_SNMP) {
            text = dottedText(r.device.ipAddress);
        }
        break;
    case kStatus:
        text = statusCell(r.status[0].status, texts).text;
        break;
    default:
        break;
    }
    return text.empty() ? "--" : text;
}

int compareDevices(const SEARCHED_DEVICE& a, const SEARCHED_DEVICE& b, int column, int direction,
                   const RowTexts& texts) {
    // Returning before the direction is applied keeps rows without a model at the end both ways;
    // two such rows compare equal.
    const bool aEmpty = a.device.model[0] == 0, bEmpty = b.device.model[0] == 0;
    if (aEmpty || bEmpty) {
        return int(aEmpty) - int(bEmpty);
    }
    int d = 0;
    switch (column) {
    case kModel:
        d = strcoll(fieldText(a.device.model).c_str(), fieldText(b.device.model).c_str());
        break;
    case kDevice:
        d = strcoll(fieldText(a.info.device).c_str(), fieldText(b.info.device).c_str());
        break;
    case kInterface:
        d = interfaceText(b.device, texts).compare(interfaceText(a.device, texts));
        break;
    case kAddress: {
        const bool aNet = a.device.foundBy == STATAPI_TRANSPORT_SNMP;
        const bool bNet = b.device.foundBy == STATAPI_TRANSPORT_SNMP;
        if (aNet != bNet) {
            d = aNet ? -1 : 1;
        } else if (aNet) {
            const std::uint32_t x = ntohl(a.device.ipAddress), y = ntohl(b.device.ipAddress);
            d = (x > y) - (x < y);
        }
        break;
    }
    case kStatus: {
        auto text = [&](LONG level) {
            StatusCell c = statusCell(level, texts);
            return c.text.empty() ? std::string("-") : c.text;
        };
        d = text(b.status[0].status).compare(text(a.status[0].status));
        break;
    }
    default:
        break;
    }
    return sign(d) * (direction < 0 ? -1 : 1);
}

void sortRows(std::vector<std::size_t>& rows, const SearchResults& results, int column,
              int direction, const RowTexts& texts) {
    // Each result is copied once before sorting. Reading the list inside the comparison could meet
    // a refresh halfway, and answers that change during a sort break the ordering std::stable_sort
    // relies on. A position past the end yields a zeroed record and so sorts last.
    std::vector<std::pair<std::size_t, SEARCHED_DEVICE>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t r : rows) {
        keyed.emplace_back(r, results.at(r));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        return compareDevices(x.second, y.second, column, direction, texts) < 0;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = keyed[i].first;
    }
}

} // namespace orvia::monitor::statlist
