// The query exports of the local modules: status, trays, versions, panel lines, MAC address,
// toners, options, the current job's host, and localprobe2's paper-path unit, serial number
// and supplies.
#include "status/probes/local/status_block.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace orvia::localprobe {

namespace {

// Count 0 and entries zeroed; 5 without a module; 13 for a transport the variant refuses.
int begin(const Call& c, Variant v, std::size_t entrySize, bool zeroFirst = true) {
    // The count is cleared before any check, so a caller that ignores the return code still sees
    // zero entries after a refused call.
    if (c.count != nullptr) {
        *c.count = 0;
    }
    // A zero or negative capacity must be caught here, because the cast to size_t would turn a
    // negative one into a huge length. The entry size has to belong to the type the operation
    // later passes to entries, or part of the array stays uncleared.
    auto zero = [&] {
        if (c.capacity > 0 && c.out != nullptr) {
            std::memset(c.out, 0, static_cast<std::size_t>(c.capacity) * entrySize);
        }
    };
    if (zeroFirst) {
        zero();
    }
    if (c.module == nullptr || c.count == nullptr || c.device == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    const DWORD transport = c.device->transport;
    // Local2 needs the USB bit to be present, whereas the other variants accept every transport
    // that lacks the MSG bit. A transport with neither bit is therefore refused by Local2 and
    // accepted by the rest.
    const bool refused = v == Variant::Local2 ? (transport & STATAPI_TRANSPORT_USB) == 0
                                              : (transport & STATAPI_TRANSPORT_MSG) != 0;
    if (refused) {
        return STATAPI_ERR_TRANSPORT;
    }
    // With zeroFirst false the array is cleared only once the call has been accepted, so a refused
    // call leaves the caller's buffer as it was.
    if (!zeroFirst) {
        zero();
    }
    return 0;
}

// A null array counts as having no room. Every write that is guarded by this value is then
// skipped, and the operations can run with no buffer at all.
int room(const Call& c) {
    return c.out != nullptr ? c.capacity : 0;
}

// The cast is unchecked: Entry must be the type whose size was given to begin or simple.
template <class Entry> Entry* entries(const Call& c) {
    return static_cast<Entry*>(c.out);
}

// Writes at count and counts, while count is below capacity.
template <class Entry> void store(const Call& c, const Entry& e) {
    // The count stops at the capacity here, so entries that do not fit are dropped silently.
    // Operations that report the size needed raise the count themselves instead of relying on
    // this.
    if (*c.count < room(c)) {
        entries<Entry>(c)[*c.count] = e;
        ++*c.count;
    }
}

std::string decimal(long long value) {
    return std::to_string(value);
}

template <std::size_t N> void setText(char (&field)[N], const std::string& text) {
    copyText(field, N, text.data(), text.size());
}

// The trays a variant knows: their reported entries in order.
int readTrays(const Call& c, Variant v, std::vector<STATAPI_TRAY>& trays) {
    // The option item decides how many trays are asked for. If the configuration has no element
    // for it, the result is code 0 with no trays.
    std::vector<ByteItem> option = {{"GETDEVOPTION_TRAY", 6}};
    StatusText text;
    int code = readAndDecode(c, v, option, text);
    if (code != 0 || !option[0].found) {
        return code;
    }
    const bool more = option[0].number() != 0;
    // Any nonzero option value adds one tray: Local2 goes from 1 to 2, the other variants from 2
    // to 3.
    const int count = v == Variant::Local2 ? (more ? 2 : 1) : (more ? 3 : 2);
    for (int n = 1; n <= count; ++n) {
        const std::string p = "GETDEVTRAY" + std::to_string(n);
        // ByteItem keeps only the pointer to its name, so these strings must outlive the items
        // built from them. Passing temporaries instead would leave dangling names.
        const std::string names[] = {p + "_NAME", p + "_SIZECODE", p + "_MEDIATYPE", p + "_STATUS"};
        std::vector<ByteItem> items = {{names[0].c_str(), 0},
                                       {names[1].c_str(), 1},
                                       {names[2].c_str(), 1},
                                       {names[3].c_str(), 6}};
        // The last argument reuses the status text fetched for the option item, so all trays are
        // decoded from one snapshot and the printer is read once. On an error the trays already
        // collected stay in the vector.
        code = readAndDecode(c, v, items, text, true);
        if (code != 0) {
            return code;
        }
        STATAPI_TRAY e{};
        if (items[0].found) {
            e.nameValid = 1;
            setText(e.name, languageText(c.module, items[0].elementText));
        }
        // The numeric size code is kept even when the map has no text for it; only paperValid
        // depends on the lookup. The media code below works the same way.
        if (items[1].found) {
            e.sizeCode = {1, {}, items[1].number()};
            if (mapText(c.module, "GETDEVTRAY_PAPERCODE", decimal(e.sizeCode.value), "", e.paper,
                        sizeof e.paper)) {
                e.paperValid = 1;
            }
        }
        if (items[2].found) {
            e.mediaCodeValid = 1;
            e.mediaCode = items[2].number();
            if (mapText(c.module, "GETDEVTRAY_MEDIACODE", decimal(e.mediaCode), "", e.mediaName,
                        sizeof e.mediaName)) {
                e.mediaNameValid = 1;
            }
        }
        if (items[3].found && mapText(c.module, "GETDEVTRAY_STATUS", decimal(items[3].number()), "",
                                      e.remainText, sizeof e.remainText)) {
            e.percent.value = 1;
        }
        if (v == Variant::Local2) {
            // Other variants also require a non-empty name, so a tray whose name has no language
            // text is left out even if its size and media are known.
            trays.push_back(e); // every present tray, even one without a valid field
        } else if (e.name[0] != 0 && (e.nameValid || e.sizeCode.valid || e.paperValid ||
                                      e.mediaCodeValid || e.mediaNameValid)) {
            trays.push_back(e);
        }
    }
    return 0;
}

// An operation's items over the device's status text; fill writes the entries.
int simple(const Call& c, Variant v, std::size_t entrySize, std::vector<ByteItem> items,
           const std::function<void(std::vector<ByteItem>&)>& fill) {
    int code = begin(c, v, entrySize);
    if (code != 0) {
        return code;
    }
    StatusText text;
    code = readAndDecode(c, v, items, text);
    if (code != 0) {
        return code;
    }
    fill(items);
    return 0;
}

} // namespace

// Entry 0 carries the overall status as well as the first alert code, so it can hold a valid
// status while the count is 0. The count covers alerts alone. The status text is read once and
// serves both the state items and the alerts.
int GetDevStatus(const Call& c, Variant v) {
    int code = begin(c, v, sizeof(STATAPI_STATUS));
    if (code != 0) {
        return code;
    }
    auto* out = entries<STATAPI_STATUS>(c);
    const bool any = room(c) > 0;
    // Failures to read the configuration or the status text are also written into entry 0, with
    // status -1. Decoding errors below bypass this and return only their code.
    auto failed = [&](int result) {
        if (any) {
            out[0].queryFailed = 1;
            out[0].queryFailure = 1;
            out[0].status = -1;
        }
        return result;
    };
    std::vector<ByteItem> state = {{"GETDEVSTATUS_DEVSTATUS", 1},
                                   {"GETDEVSTATUS_PRNSTATUS", 1},
                                   {"GETDEVSTATUS_STATUS_NUM", 1}};
    StatusText text;
    // The two reads are called separately, not through readAndDecode, so that their failures can
    // be told apart from a decoding error.
    code = readItems(c.module, state, v);
    if (code == 0) {
        code = readStatusText(c.device->printerName, v, text);
    }
    if (code != 0) {
        return failed(code);
    }
    if ((code = decodeItems(text, state, v)) != 0) {
        return code;
    }
    char mapped[256] = {}; // no exchange leaves it empty: status 0
    // The device and printer states form the two keys of one lookup: states 3 and 5 are looked up
    // as "3" and "5", and the text found is turned back into a number.
    mapText(c.module, "GETDEVSTATUSSIMPLE_ALERT", decimal(state[0].number()),
            decimal(state[1].number()), mapped, sizeof mapped);
    if (any) {
        out[0].statusValid = 1;
        out[0].status = decimalOf(mapped);
    }
    char ignored[256] = {};
    // Key "0" is tried first because the loop below skips alerts of value 0; without this call a
    // power-save exchange for 0 would never be seen.
    bool powerSave =
        mapText(c.module, "GETDEVSTATUSSIMPLE_POWERSAVE", "0", "", ignored, sizeof ignored);

    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) {
        names.push_back("GETDEVSTATUS_ALERTCODE" + std::to_string(i));
    }
    // The pointers are taken only after all names are in place. Doing it while the vector still
    // grows could move the strings and leave earlier pointers dangling.
    std::vector<ByteItem> alerts;
    for (const std::string& name : names) {
        alerts.push_back({name.c_str(), 1});
    }
    code = readItems(c.module, alerts, v);
    if (code != 0) {
        return failed(code);
    }
    if ((code = decodeItems(text, alerts, v)) != 0) {
        return code;
    }
    for (const ByteItem& alert : alerts) {
        const LONG value = alert.number();
        if (value == 0) {
            continue;
        }
        if (*c.count < room(c)) {
            out[*c.count].codeValid = 1;
            out[*c.count].code = value;
        }
        // The lookup stands on the left of the || so that one match is enough and later alerts
        // cannot clear it.
        powerSave = mapText(c.module, "GETDEVSTATUSSIMPLE_POWERSAVE", decimal(value), "", ignored,
                            sizeof ignored) ||
                    powerSave;
        // With room for 2 entries and 3 nonzero alerts, two codes are stored and the count is 3,
        // so callers must not use the count as the number of filled entries.
        ++*c.count; // every alert counts, as in the network module
    }
    // Power save is applied last because it has to override the status mapped from the device and
    // printer states.
    if (powerSave && any) {
        out[0].status = 6;
    }
    return 0;
}

int GetDevTray(const Call& c, Variant v) {
    int code = begin(c, v, sizeof(STATAPI_TRAY));
    if (code != 0) {
        return code;
    }
    std::vector<STATAPI_TRAY> trays;
    code = readTrays(c, v, trays);
    // The trays are stored before the code is returned, so those read ahead of a failing one still
    // reach the caller along with the error.
    for (const STATAPI_TRAY& tray : trays) {
        store(c, tray);
    }
    return code;
}

int GetDevVersion(const Call& c, Variant v) {
    // The first item is copied as text and the second is turned into hex digits, so bytes 1A 2B
    // arrive as "1A2B" followed by the blank that kind 8 appends. An item without an element still
    // produces an entry, with an empty version.
    return simple(c, v, sizeof(STATAPI_VERSION),
                  {{"GETDEVVERSION_CONTROLLER", 7}, {"GETDEVVERSION_SUM", 8}},
                  [&](std::vector<ByteItem>& items) {
                      for (const ByteItem& item : items) {
                          STATAPI_VERSION e{};
                          e.type.valid = 1;
                          setText(e.typeName, languageText(c.module, item.elementText));
                          e.versionValid = 1;
                          setText(e.version, item.text());
                          store(c, e);
                      }
                  });
}

int GetDevDispMsg(const Call& c, Variant v) {
    // The panel line is cut to 32 characters for Local2 and 16 otherwise, whatever length the
    // configuration gives.
    const std::size_t width = v == Variant::Local2 ? 32 : 16;
    return simple(c, v, sizeof(STATAPI_TEXT), {{"GETDEVDISPMSG1", 3}, {"GETDEVDISPMSG2", 3}},
                  [&](std::vector<ByteItem>& items) {
                      for (const ByteItem& item : items) {
                          STATAPI_TEXT e{};
                          e.valid = 1;
                          // strlen is bounded here because kind 3 copies only lengths below the
                          // slot size, so at least one zero byte follows the text.
                          copyText(e.text, sizeof e.text, item.text(),
                                   std::min(width, std::strlen(item.text())));
                          store(c, e);
                      }
                  });
}

int GetDevInfo(const Call& c, Variant v) {
    return simple(c, v, sizeof(STATAPI_INFO), {{"GETDEVINFO_MACADDRESS", 3}},
                  [&](std::vector<ByteItem>& items) {
                      // The one entry counts even where there is no room for it: a caller
                      // asking with no buffer learns the size it needs.
                      if (items[0].found) {
                          STATAPI_INFO e{};
                          e.macValid = 1;
                          // The address is raw bytes that may include zeros, so it is copied by
                          // size and not as text.
                          std::memcpy(e.mac, items[0].slot.data(), sizeof e.mac);
                          store(c, e);
                          *c.count = 1;
                      }
                  });
}

int GetDevToner(const Call& c, Variant v) {
    // Only Local2 asks for the colour toners; the other variants report black alone.
    std::vector<ByteItem> items = {{"GETDEV_BLACK_TONER", 2}};
    if (v == Variant::Local2) {
        items = {{"GETDEV_BLACK_TONER", 2},
                 {"GETDEV_CYAN_TONER", 2},
                 {"GETDEV_MAGENTA_TONER", 2},
                 {"GETDEV_YELLOW_TONER", 2}};
    }
    return simple(c, v, sizeof(STATAPI_TONER), items, [&](std::vector<ByteItem>& decoded) {
        for (const ByteItem& item : decoded) {
            STATAPI_TONER e{};
            if (item.found) {
                e.level = {1, {}, item.number()};
                e.percentValid = 1;
                // Kind 2 is signed, so a byte of FD gives -3 and the remain map below is asked for
                // key "-3". Negative levels are passed on, not clamped.
                e.percent = item.number();
                if (v == Variant::Local2) {
                    e.nameValid = 1;
                    setText(e.name, languageText(c.module, item.elementText));
                }
            }
            // Here the name comes from a value map under the fixed key "1", while Local2 takes it
            // from the language text of the item's own element.
            if (v != Variant::Local2 &&
                mapText(c.module, "GETDEVTONER_NAME", "1", "", e.name, sizeof e.name)) {
                e.nameValid = 1;
            }
            // This runs for absent items too, with percent still 0. A text found for key "0" is
            // then enough to mark the percentage valid and have the entry stored.
            if (mapText(c.module, "GETDEVTONER_REMAIN", decimal(e.percent), "0", e.remainText,
                        sizeof e.remainText)) {
                e.percentValid = 1;
            }
            if (e.level.valid || e.percentValid || e.nameValid) {
                store(c, e);
            }
        }
    });
}

int GetDevOption1(const Call& c, Variant v) {
    int code = begin(c, v, sizeof(STATAPI_OPTION));
    if (code != 0) {
        return code;
    }
    std::vector<STATAPI_TRAY> trays;
    code = readTrays(c, v, trays);
    std::vector<ByteItem> values = {
        {"GETDEVOPTION1_VAL1", 3}, {"GETDEVOPTION1_VAL2", 3}, {"GETDEVOPTION1_VAL3", 3}};
    // Having no trays is not an error: the code is 0 then and the count stays 0. The values are
    // read from the configuration but never decoded, since only their element text is used.
    if (code != 0 || trays.empty() || readItems(c.module, values, v) != 0) {
        return code;
    }
    for (std::size_t k = 0; k < trays.size() && k < values.size(); ++k) {
        const std::string& text = values[k].elementText;
        if (text.empty()) {
            continue;
        }
        if (static_cast<int>(k) < room(c)) {
            STATAPI_OPTION& e = entries<STATAPI_OPTION>(c)[k];
            e.valid = 1;
            e.kind = 3;
            // One byte is held back so that the value stays terminated, relying on begin having
            // zeroed the entry. The stored length is the shortened one.
            const std::size_t n = std::min<std::size_t>(text.size(), sizeof e.value - 1);
            std::memcpy(e.value, text.data(), n);
            e.length = static_cast<DWORD>(n);
        }
        ++*c.count;
    }
    return code;
}

int GetCurrentJobInfo(const Call& c, Variant v) {
    return simple(c, v, sizeof(STATAPI_CURRENTJOB), {{"GETDEVCURRENTJOBINFO_HOSTNAME", 3}},
                  [&](std::vector<ByteItem>& items) {
                      // A configuration without this item gives success with a count of 0.
                      if (!items[0].found) {
                          return;
                      }
                      STATAPI_CURRENTJOB e{};
                      e.tag114Valid = 1;
                      const auto length = static_cast<std::size_t>(items[0].length);
                      std::memcpy(e.tag114, items[0].slot.data(),
                                  std::min(length, sizeof e.tag114 - 1));
                      e.tag114Length = static_cast<DWORD>(length);
                      store(c, e);
                  });
}

int GetDevADU(const Call& c, Variant v) {
    // This operation clears the array late, so a call refused for its parameters or transport
    // leaves the buffer untouched.
    int code = begin(c, v, sizeof(STATAPI_TEXTVALUE), false);
    if (code != 0) {
        return code;
    }
    std::vector<ByteItem> items = {{"GETDEVADU_PATHTYPE", 6}};
    StatusText text;
    if ((code = readAndDecode(c, v, items, text)) != 0 || !items[0].found) {
        return code;
    }
    STATAPI_TEXTVALUE e{};
    e.valid = 1;
    e.value = items[0].number();
    // The result of the lookup is not needed: without a match the text stays empty and the entry
    // is still valid through its number.
    mapText(c.module, "GETDEVADU_INSTALL", decimal(e.value), "", e.text, sizeof e.text);
    if (*c.count < room(c)) {
        entries<STATAPI_TEXTVALUE>(c)[*c.count] = e;
    }
    // The count rises even when nothing was stored, so a call with no buffer learns that one entry
    // exists.
    ++*c.count;
    return 0;
}

int GetDevSerial(const Call& c, Variant v) {
    return simple(c, v, sizeof(STATAPI_TEXT), {{"GETDEVSERIAL_SERIAL", 3}},
                  [&](std::vector<ByteItem>& items) {
                      if (!items[0].found) {
                          return;
                      }
                      STATAPI_TEXT e{};
                      e.valid = 1;
                      setText(e.text, items[0].text());
                      // The entry is written only if there is room, but the count becomes 1 either
                      // way, as for the MAC address.
                      if (room(c) > 0) {
                          entries<STATAPI_TEXT>(c)[0] = e;
                      }
                      *c.count = 1;
                  });
}

int GetDevSupplies(const Call& c, Variant v) {
    return simple(c, v, sizeof(STATAPI_SUPPLIES),
                  {{"GETDEV_PCK_PERCENT", 2}, {"GETDEV_TVK_PERCENT", 2}, {"GETDEV_WTB_PERCENT", 2}},
                  [&](std::vector<ByteItem>& items) {
                      for (const ByteItem& item : items) {
                          STATAPI_SUPPLIES e{};
                          // An absent supply is reported as 0 with its percentage marked valid, so
                          // three entries are offered whatever the configuration holds.
                          e.percent = {1, {}, item.found ? item.number() : 0};
                          e.nameValid = 1;
                          setText(e.name, languageText(c.module, item.elementText));
                          mapText(c.module, "GETDEVSUPPLIES_REMAIN", decimal(e.percent.value), "",
                                  e.remainText, sizeof e.remainText);
                          store(c, e);
                      }
                  });
}

} // namespace orvia::localprobe
