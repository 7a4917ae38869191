// Alert entries to catalogue texts and pictures.
#include "status/probes/notetext/messages.h"

#include "status/markupcfg/markupcfg.h"
#include "status/probes/items/status_items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace orvia::notetext {

namespace {

namespace st = orvia::status;

// One option value as text (at most 255 characters).
std::string valueText(const STATAPI_OPTION& v) {
    // The value field is raw bytes, so the number is copied out instead of read through a cast
    // pointer, which could be misaligned.
    std::int32_t number = 0;
    std::memcpy(&number, v.value, sizeof number);
    char text[256] = {};
    switch (v.kind) {
    case 1:
        std::snprintf(text, sizeof text, "%d", number);
        return text;
    case 2:
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(number));
        return text;
    case 3:
        return std::string(reinterpret_cast<const char*>(v.value),
                           std::min<std::size_t>(v.length, 255));
    case 4: {
        // Arcs as long as the value field holds them.
        const std::size_t arcs = std::min<std::size_t>(v.length / 4, sizeof v.value / 4);
        std::string oid;
        for (std::size_t i = 0; i < std::max<std::size_t>(arcs, 1); ++i) {
            std::int32_t arc = 0;
            std::memcpy(&arc, v.value + 4 * i, sizeof arc);
            oid += (i > 0 ? "." : "") + std::to_string(arc);
            if (arcs < 2) {
                break;
            }
        }
        return oid.substr(0, 255);
    }
    case 5:
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", v.value[0], v.value[1], v.value[2],
                      v.value[3]);
        return text;
    default:
        return "";
    }
}

// The first child element's text of that name, or "".
std::string childText(const MARKUP_ELEMENT* element, const char* name) {
    // A missing child and a child without text both give "". The text is copied before the list is
    // freed.
    MARKUP_LIST* list = MARKUPCFG_ListChildren(element->handle, name);
    std::string text = list != nullptr && list->element != nullptr && list->element->text
                           ? list->element->text
                           : "";
    MARKUPCFG_FreeList(list);
    return text;
}

// All four keys must match, but one value is enough within a key: with key1 holding 1 and 2 and
// key2 holding 5, an option needs 1 or 2 in key1 and 5 in key2. A key without values is not
// skipped but compared with an empty text.
bool passesKeys(const MARKUP_ELEMENT* element, const std::vector<std::string> (&keys)[4]) {
    static const char* const names[4] = {"key1", "key2", "key3", "key4"};
    for (int k = 0; k < 4; ++k) {
        bool pass;
        if (keys[k].empty()) {
            pass = st::MatchAttribute(element->attributes, names[k], "") == 1;
        } else {
            pass = std::any_of(keys[k].begin(), keys[k].end(), [&](const std::string& text) {
                return st::MatchAttribute(element->attributes, names[k], text.c_str()) == 1;
            });
        }
        if (!pass) {
            return false;
        }
    }
    return true;
}

std::string optionText(const STATAPI_MODULE* module, const std::vector<std::string> (&keys)[4]) {
    MARKUP_LIST* list = MARKUPCFG_ListChildren(st::RootElement(module), "option");
    std::string text;
    for (MARKUP_LIST* node = list; node != nullptr; node = node->next) {
        const MARKUP_ELEMENT* e = node->element;
        // The first option that passes wins, so the order in the catalogue matters. The attributes
        // are checked here because passesKeys uses them without a test of its own.
        if (e != nullptr && e->attributes != nullptr && e->text != nullptr && passesKeys(e, keys)) {
            text = e->text;
            break;
        }
    }
    MARKUPCFG_FreeList(list);
    return text;
}

std::string pictureName(const STATAPI_MODULE* module, const std::string& key,
                        const std::string& option) {
    MARKUP_LIST* list = MARKUPCFG_ListChildren(st::RootElement(module), "file");
    // The filters only point into key and option, so both strings must outlive the search.
    const st::STATUS_ITEM filters[] = {{"imageKey", key.c_str(), "", 0},
                                       {"option", option.c_str(), "", 0}};
    const MARKUP_ELEMENT* file = st::FindElementByItems(list, filters, 2);
    // Without a matching entry the name is put together from both parts: "jam" and "2" give
    // "jam2". An entry without text gives an empty name.
    std::string name = file == nullptr ? key + option : file->text != nullptr ? file->text : "";
    MARKUPCFG_FreeList(list);
    return name;
}

// Text that is too long is cut to leave room for the terminator: "abcdef" in a field of 4 becomes
// "abc".
template <std::size_t N> void setText(char (&field)[N], const std::string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// An alert without a catalogue entry leaves m untouched, so its message stays zeroed as GetMsg
// prepared it.
void explain(const STATAPI_MODULE* module, const STATAPI_STATUS& alert,
             const std::vector<std::string> (&keys)[4], STATAPI_MESSAGE& m) {
    // A failed query is looked up as "#" in place of its code. The three strings are named locals
    // because the filters keep pointers into them during the search.
    const std::string code = alert.queryFailure != 0 ? "#" : std::to_string(alert.code);
    const std::string group = std::to_string(alert.group);
    const std::string index = std::to_string(alert.index);
    const st::STATUS_ITEM filters[] = {{"value", code.c_str(), "", 0},
                                       {"group", group.c_str(), "", 0},
                                       {"index", index.c_str(), "", 0}};
    MARKUP_LIST* list = MARKUPCFG_ListChildren(st::RootElement(module), "alertcode");
    const MARKUP_ELEMENT* element = st::FindElementByItems(list, filters, 3);
    if (element != nullptr) {
        setText(m.status, childText(element, "stat"));
        setText(m.recovery, childText(element, "rcvr"));
        const std::string key = childText(element, "imageKey");
        const std::string name = pictureName(module, key, optionText(module, keys));
        // With folder "img" and name "jam2" the path is "img/jam2.jpg"; without a folder it is
        // "./jam2.jpg".
        setText(m.picture, module->imageFolder != nullptr
                               ? std::string(module->imageFolder) + "/" + name + ".jpg"
                               : "./" + name + ".jpg");
    }
    // The list is released only here because element is read up to the last childText call.
    MARKUPCFG_FreeList(list);
}

} // namespace

int GetMsg(STATAPI_DEVICE* device, const STATAPI_MSGREQUEST* request, long alerts,
           STATAPI_MESSAGE* out, int capacity, int* count, const STATAPI_MODULE* module) {
    // Count and output are cleared before the arguments are checked, so a refused call leaves no
    // stale messages behind.
    if (count != nullptr) {
        *count = 0;
    }
    if (capacity > 0 && out != nullptr) {
        std::memset(out, 0, static_cast<std::size_t>(capacity) * sizeof(STATAPI_MESSAGE));
    }
    // A null out is not refused: such a call only counts. The transport is then compared as a
    // whole, so further bits set beside the message one are refused.
    if (module == nullptr || request == nullptr || request->alerts == nullptr ||
        module->document == nullptr || count == nullptr || device == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    if (device->transport != STATAPI_TRANSPORT_MSG) {
        return STATAPI_ERR_TRANSPORT;
    }
    // The option values belong to the request and not to an alert, so they are turned into text
    // once and used for every alert.
    std::vector<std::string> keys[4];
    for (int k = 0; k < 4; ++k) {
        const STATAPI_MSGKEY& key = request->keys[k];
        for (DWORD i = 0; key.values != nullptr && i < key.count; ++i) {
            keys[k].push_back(valueText(key.values[i]));
        }
    }
    // With no output buffer the room is 0 whatever the capacity says, which keeps the loop from
    // writing through null.
    const int room = out != nullptr ? capacity : 0;
    for (long i = 0; i < alerts; ++i) {
        STATAPI_MESSAGE m{};
        explain(module, request->alerts[i], keys, m);
        // Counting goes on after the room is used up: 5 alerts with room for 2 write two messages,
        // set the count to 5 and return 0, so a caller can see how much room it needs.
        if (*count < room) {
            out[*count] = m;
        }
        ++*count;
    }
    return 0;
}

} // namespace orvia::notetext
