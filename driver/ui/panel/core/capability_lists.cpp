/*
 * Answers questions about a printer model with packed lists, combining the model's data with the
 * user's own papers and the options stored for the printer. EnumMyPrinterInfo checks the arguments
 * and picks a builder by list type. Most builders query the model, fill a zeroed byte block of
 * fixed-size entries and pass it to answerList, which serves both the sizing call and the copying
 * call. Nothing is kept between those two calls: the list is built afresh each time, so its length
 * can differ if the stored data changed in between.
 */
#include "driver/ui/panel/core/capability_lists.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/form_tray.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/user_paper.h"

#include "platform/base/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvia::panel {

namespace {

using Buf = std::vector<std::uint8_t>;

// Bytes per answered entry. A paper is a 2-byte id, 64 UTF-16 units of name, then width and length
// at 130 and 132, with the rest zero; a medium is 4 + 128 bytes, a source 2 + 48.
constexpr std::size_t kPaperEntry = 154, kMediaEntry = 132, kSourceEntry = 50;
constexpr std::size_t kResolutionEntry = 8, kFormNameEntry = 128;
// Bytes per record as the model query returns them. A name record has 4 bytes ahead of its 32
// bytes of text.
constexpr std::size_t kPaperRecord = 160, kNameRecord = 36, kSourceRecord = 200;
constexpr std::size_t kQualityEntry = 32, kResolution41Entry = 16;
constexpr std::uint16_t kCustomPaper = 256, kManualFeed = 4;
constexpr DWORD kNup[] = {1, 2, 4, 6, 8, 9, 16};

// Entries of one list, each `entry` bytes, written as the size protocol asks.
DWORD answerList(const Buf& list, std::size_t entry, void* buffer, DWORD* size, DWORD* count) {
    // The sizing call reports bytes only; the count stays at the 0 set by EnumMyPrinterInfo.
    if (!buffer) {
        *size = DWORD(list.size());
        return 0;
    }
    // Only whole entries are copied: 400 bytes hold two papers of 154, so the count is 2. A buffer
    // below one entry still succeeds, with count 0.
    const std::size_t n = std::min<std::size_t>(*size / entry, list.size() / entry);
    std::memcpy(buffer, list.data(), n * entry);
    *count = DWORD(n);
    return 0;
}

// Writes no terminator of its own: the name is cut to chars - 1 units and the zero-filled block
// supplies the end, so callers must pass zeroed entries.
void putWideName(Buf& out, std::size_t at, std::string_view narrowName, std::size_t chars) {
    const std::u16string w = base::utf8ToUtf16(narrowName);
    const std::size_t n = std::min(w.size(), chars - 1);
    std::memcpy(&out[at], w.data(), n * 2);
}

// The width bounds the search for the terminator, so a text that fills its whole field is taken
// complete.
std::string fieldText(const std::uint8_t* p, std::size_t width) {
    const auto* s = reinterpret_cast<const char*>(p);
    return std::string(s, strnlen(s, width));
}

// The name block (info type `nameType`) of every element of `item`, under its index.
std::vector<std::string> elementNames(const SpecBinding* b, int item, int key, int nameType) {
    Buf names;
    DWORD n = 0;
    // A failed query gives an empty vector; callers compare the index with its size and leave the
    // name blank.
    std::vector<std::string> out;
    if (querySpec(b, item, key, nameType, names, &n) != 0)
        return out;
    // The reported count is limited by the bytes received, so a count that is too high reads
    // nothing past the block. The other lists do the same.
    for (std::size_t i = 0; i < std::min<std::size_t>(n, names.size() / kNameRecord); ++i)
        out.push_back(fieldText(&names[i * kNameRecord + 4], 32));
    return out;
}

DWORD papers(const SpecBinding* b, void* buffer, DWORD* size, DWORD* count) {
    Buf records;
    DWORD n = 0;
    if (DWORD e = querySpec(b, 20, 0, 4, records, &n))
        return e;
    n = DWORD(std::min<std::size_t>(n, records.size() / kPaperRecord));
    const auto names = elementNames(b, 20, 0, 6);
    Buf custom;
    // The custom entry needs both an answer for item 21 and a first value other than zero.
    const bool offersCustom = querySpec(b, 21, 0, 1, custom) == 0 && readAt<DWORD>(custom, 0) != 0;
    CUserPaper users;
    users.SetFolder(GetDriverUserFolder(b));
    users.Load();

    // Sized once for three groups, in this order: model papers, the optional custom entry, user
    // papers. The offset at runs on through all three, so a new group must be added to this sum
    // too.
    Buf list((n + (offersCustom ? 1 : 0) + users.Count()) * kPaperEntry, 0);
    std::size_t at = 0;
    for (DWORD i = 0; i < n; ++i, at += kPaperEntry) {
        const std::uint8_t* r = &records[i * kPaperRecord];
        std::memcpy(&list[at], r, 2);           // id
        // Copies two adjacent 16-bit values at once; the user papers below write the same two
        // places separately.
        std::memcpy(&list[at + 130], r + 8, 4); // width and length, 0.1 mm
        if (i < names.size())
            putWideName(list, at + 2, names[i], 64);
    }
    if (offersCustom) {
        // The custom entry has no fixed size, so its width and length stay zero.
        std::memcpy(&list[at], &kCustomPaper, 2);
        putWideName(list, at + 2, "Custom Size", 64);
        at += kPaperEntry;
    }
    for (std::size_t i = 0; i < users.Count(); ++i, at += kPaperEntry) {
        const USERPAPERENTRY* u = users.At(i);
        std::memcpy(&list[at], &u->paperId, 2);
        putWideName(list, at + 2, fieldText(reinterpret_cast<const std::uint8_t*>(u->name), 32),
                    64);
        std::memcpy(&list[at + 130], &u->widthMm10, 2);
        std::memcpy(&list[at + 132], &u->lengthMm10, 2);
    }
    return answerList(list, kPaperEntry, buffer, size, count);
}

DWORD mediaTypes(const SpecBinding* b, void* buffer, DWORD* size, DWORD* count) {
    Buf ids;
    DWORD n = 0;
    if (DWORD e = querySpec(b, 22, 0, 1, ids, &n))
        return e;
    n = DWORD(std::min<std::size_t>(n, ids.size() / 4));
    const auto names = elementNames(b, 22, 0, 4);
    Buf list(n * kMediaEntry, 0);
    for (DWORD i = 0; i < n; ++i) {
        // Only the low 16 bits of each 4-byte element are the id; it is widened again for the
        // 4-byte field of the answer.
        const std::int32_t id = readAt<std::uint16_t>(ids, 4 * i);
        std::memcpy(&list[i * kMediaEntry], &id, 4);
        if (i < names.size())
            putWideName(list, i * kMediaEntry + 4, names[i], 64);
    }
    return answerList(list, kMediaEntry, buffer, size, count);
}

// Id and name travel together, so moving manual feed to the end keeps each name with its source.
struct SourceNode {
    std::uint16_t id;
    std::string name;
};

// Lists the model's own sources first, then those of each installed tray option. A failing model
// query ends the whole list, while a failing query for one option only skips that option.
DWORD buildSourceList(HANDLE printer, const SpecBinding* b, std::vector<SourceNode>& list) {
    Buf records;
    DWORD n = 0;
    if (DWORD e = querySpec(b, 24, 0, 3, records, &n))
        return e;
    auto names = elementNames(b, 24, 0, 4);
    for (std::size_t i = 0; i < std::min<std::size_t>(n, records.size() / kSourceRecord); ++i)
        list.push_back({readAt<std::uint16_t>(records, i * kSourceRecord),
                        i < names.size() ? names[i] : std::string()});
    SpoolPrinterData data(printer);
    CInstalledOptions options(&data, b);
    for (const OPTIONENTRY& e : options.Entries()) {
        if (e.kind != kOptTray || !e.installed)
            continue;
        Buf trays;
        DWORD t = 0;
        if (querySpec(b, kOptTray, e.id, 3, trays, &t) != 0)
            continue;
        auto trayNames = elementNames(b, kOptTray, e.id, 4);
        for (std::size_t i = 0; i < std::min<std::size_t>(t, trays.size() / kSourceRecord); ++i)
            list.push_back({readAt<std::uint16_t>(trays, i * kSourceRecord),
                            i < trayNames.size() ? trayNames[i] : std::string()});
    }
    // Manual feed goes last, wherever the model lists it.
    auto manual = std::find_if(list.begin(), list.end(),
                               [](const SourceNode& s) { return s.id == kManualFeed; });
    // Rotating keeps the order of the others: ids 1, 4, 7 become 1, 7, 4. Only the first manual
    // feed entry is moved.
    if (manual != list.end())
        std::rotate(manual, manual + 1, list.end());
    return 0;
}

DWORD sources(HANDLE printer, const SpecBinding* b, void* buffer, DWORD* size, DWORD* count) {
    // The printer is required because the installed tray options are read from its stored data.
    if (!printer)
        return 87;
    if (!b->module)
        return 2;
    std::vector<SourceNode> nodes;
    if (DWORD e = buildSourceList(printer, b, nodes))
        return e;
    Buf list(nodes.size() * kSourceEntry, 0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::memcpy(&list[i * kSourceEntry], &nodes[i].id, 2);
        // The name field holds 24 units, so at most 23 units of text remain before the terminator.
        putWideName(list, i * kSourceEntry + 2, nodes[i].name, 24);
    }
    return answerList(list, kSourceEntry, buffer, size, count);
}

DWORD resolutions(const SpecBinding* b, void* buffer, DWORD* size, DWORD* count) {
    Buf entries, list;
    DWORD n = 0;
    auto add = [&list](DWORD x, DWORD y) {
        const DWORD pair[2] = {x, y};
        list.insert(list.end(), reinterpret_cast<const std::uint8_t*>(pair),
                    reinterpret_cast<const std::uint8_t*>(pair) + 8);
    };
    // Item 42 is preferred and item 41 is asked only when that query fails. If item 42 answers but
    // all its entries are filtered out, the result is an empty list, not a fallback.
    if (querySpec(b, 42, 0, 1, entries, &n) == 0) {
        for (std::size_t i = 0; i < std::min<std::size_t>(n, entries.size() / kQualityEntry); ++i) {
            const std::size_t at = i * kQualityEntry;
            // Entries with bit 8 set at offset 16 are not offered.
            if (!(readAt<DWORD>(entries, at + 16) & 8))
                add(readAt<DWORD>(entries, at + 4), readAt<DWORD>(entries, at + 8));
        }
    } else {
        if (DWORD e = querySpec(b, 41, 0, 2, entries, &n))
            return e;
        for (std::size_t i = 0; i < std::min<std::size_t>(n, entries.size() / kResolution41Entry);
             ++i) {
            const std::size_t at = i * kResolution41Entry;
            const DWORD x = readAt<DWORD>(entries, at + 4), y = readAt<DWORD>(entries, at + 8);
            // From item 41 only equal pairs are listed: 600 by 600 is kept, 1200 by 600 is
            // dropped.
            if (x == y)
                add(x, y);
        }
    }
    return answerList(list, kResolutionEntry, buffer, size, count);
}

// For example, width 2100 and length 2970 give 0x0B9A0834.
DWORD packedSize(std::uint16_t width, std::uint16_t length) {
    return DWORD(length) << 16 | width;
}

DWORD capabilityRecord(HANDLE printer, const SpecBinding* b, void* buffer, DWORD* size,
                       DWORD* count) {
    if (!buffer) {
        *size = sizeof(CAPABILITYRECORD);
        return 0;
    }
    if (*size < sizeof(CAPABILITYRECORD))
        return 8;
    if (!b->module)
        return 2;
    CAPABILITYRECORD r;
    // The buffer is input as well as output: it carries the request bits, and fields that are not
    // answered go back with the caller's values. Working on a copy also asks no alignment of the
    // buffer.
    std::memcpy(&r, buffer, sizeof r);
    r.answered = 0;
    // Without a printer there is no stored data, so the feature checks get no options and the
    // staple answer below is 0.
    std::unique_ptr<SpoolPrinterData> data =
        printer ? std::make_unique<SpoolPrinterData>(printer) : nullptr;
    CInstalledOptions options(data.get(), b);
    const FeatureContext features{b, data ? &options : nullptr};
    Buf item;
    // Each successful call leaves its data in the shared item buffer, so a value must be read
    // before the next call replaces it.
    auto has = [&](int number) { return querySpec(b, number, 0, 1, item) == 0; };
    // Sets the value and its answered bit together, so a caller can tell a real 0 from no answer.
    auto answer = [&](DWORD bit, DWORD CAPABILITYRECORD::*field, DWORD value) {
        r.*field = value;
        r.answered |= bit;
    };
    if ((r.request & 0x1) && has(25))
        answer(0x1, &CAPABILITYRECORD::duplex,
               IsDuplexAvailable(features) || IsDuplexOptionAvailable(features));
    if ((r.request & 0x2) && has(23))
        answer(0x2, &CAPABILITYRECORD::copies, readAt<DWORD>(item, 0));
    if (r.request & 0x4) {
        // Without a printer, or when its devmode cannot be read, the answer is 90.
        auto stored = std::make_unique<DRVDEVMODEW>();
        const bool reversed =
            printer && GetPrinterDevmode(printer, stored.get()) && stored->priv.wRotate180 == 1;
        answer(0x4, &CAPABILITYRECORD::orientation, reversed ? 270 : 90);
    }
    if ((r.request & 0x200) && has(38))
        answer(0x200, &CAPABILITYRECORD::collate, 1);
    if ((r.request & 0x8) && has(40))
        answer(0x8, &CAPABILITYRECORD::colorDevice, readAt<DWORD>(item, 0) != 0);
    if (r.request & 0x10) {
        DWORD memory = GetInstalledMemory(features);
        // The amount is scaled by 1024 only when item 36 holds a non-negative number at offset 16:
        // 64 then becomes 65536. A zero amount is left unanswered.
        if (has(36) && readAt<std::int32_t>(item, 16) >= 0)
            memory *= 1024;
        if (memory)
            answer(0x10, &CAPABILITYRECORD::printerMemory, memory);
    }
    // 0xA0 joins 0x20 and 0x80: one query of item 13 serves both requests, and both get the same
    // number.
    if ((r.request & 0xA0) && has(13)) {
        if (r.request & 0x20)
            answer(0x20, &CAPABILITYRECORD::printRate, readAt<DWORD>(item, 0));
        if (r.request & 0x80)
            answer(0x80, &CAPABILITYRECORD::pagesPerMinute, readAt<DWORD>(item, 0));
    }
    if (r.request & 0x40)
        answer(0x40, &CAPABILITYRECORD::printRateUnit, 1);
    if (r.request & 0x100) {
        // The installed field carries flag bits as well as the installed state; 0x20000 is the one
        // that reports stapling here.
        const OPTIONENTRY* unit = data ? options.FindInstalledTray(1) : nullptr;
        answer(0x100, &CAPABILITYRECORD::staple, unit && (unit->installed & 0x20000) ? 1 : 0);
    }
    std::uint16_t w = 0, l = 0;
    if ((r.request & 0x400) && GetMinimumPaperLimits(b, &w, &l))
        answer(0x400, &CAPABILITYRECORD::minExtent, packedSize(w, l));
    if ((r.request & 0x800) && GetPrintableLimits(b, &w, &l, true))
        answer(0x800, &CAPABILITYRECORD::maxExtent, packedSize(w, l));
    // Copied back even when nothing was answered, so the caller sees answered as 0 along with code
    // 50.
    std::memcpy(buffer, &r, sizeof r);
    if (!r.answered)
        return 50;
    *count = 1;
    return 0;
}

DWORD nupValues(void* buffer, DWORD* size, DWORD* count) {
    if (!buffer) {
        *size = sizeof kNup;
        return 0;
    }
    // All or nothing, unlike answerList: the seven values need 28 bytes, and a shorter buffer gets
    // none.
    if (*size < sizeof kNup)
        return 8;
    std::memcpy(buffer, kNup, sizeof kNup);
    *count = DWORD(std::size(kNup));
    return 0;
}

// The papers the user loaded in the trays, each named once in tray order; without any, the
// model's default paper for the country.
DWORD readyForms(HANDLE printer, const SpecBinding* b, void* buffer, DWORD* size, DWORD* count) {
    CUserPaper users;
    users.SetFolder(GetDriverUserFolder(b));
    // The user papers are loaded first because loading the trays takes them as input.
    users.Load();
    SpoolPrinterData data(printer);
    CFormTrayEx trays(printer ? &data : nullptr);
    trays.Load(&users);
    std::vector<std::uint16_t> papers;
    for (const FORMTRAYENTRY& e : trays.Entries()) {
        const auto id = std::uint16_t(e.paper);
        // Trays with paper 0 are skipped, and a paper found in several trays keeps its first
        // place.
        if (id && std::find(papers.begin(), papers.end(), id) == papers.end())
            papers.push_back(id);
    }
    if (papers.empty())
        papers.push_back(GetDefaultPaperSize(b, IsMetricCountry() != 0));
    Buf name, list(papers.size() * kFormNameEntry, 0);
    for (std::size_t i = 0; i < papers.size(); ++i) {
        // A user paper's name is preferred over a model paper with the same id. If neither gives a
        // name, the entry stays blank but is still counted.
        if (const USERPAPERENTRY* u = users.FindById(papers[i]))
            putWideName(list, i * kFormNameEntry,
                        fieldText(reinterpret_cast<const std::uint8_t*>(u->name), 32), 64);
        else if (querySpec(b, 20, papers[i], 6, name) == 0 && name.size() >= kNameRecord)
            putWideName(list, i * kFormNameEntry, fieldText(&name[4], 32), 64);
    }
    return answerList(list, kFormNameEntry, buffer, size, count);
}

} // namespace

DWORD EnumMyPrinterInfo(HANDLE printer, const SpecBinding* b, int type, void* buffer, DWORD* size,
                        DWORD* count) {
    // The binding is checked before the pointers, so a call that lacks both gets 13.
    if (!b || !b->dataFile)
        return 13;
    if (!size || !count)
        return 87;
    *count = 0;
    // Only the low 16 bits select the list: 0x10008 is answered as 8.
    switch (type & 0xFFFF) {
    case 1:
        return papers(b, buffer, size, count);
    case 2:
        return mediaTypes(b, buffer, size, count);
    case 3:
        return sources(printer, b, buffer, size, count);
    case 6:
        return resolutions(b, buffer, size, count);
    case 8:
        return capabilityRecord(printer, b, buffer, size, count);
    case 9:
        return nupValues(buffer, size, count);
    case 10:
        return readyForms(printer, b, buffer, size, count);
    case 11:
        if (!b->query)
            return 127;
        // This answer bypasses answerList, so size, count and return code are the query function's
        // own.
        return b->query(b->dataFile, 39, 0, 1, buffer, size, count);
    default:
        return 120;
    }
}

} // namespace orvia::panel
