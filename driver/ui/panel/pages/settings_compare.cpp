/*
 * Compares two devmodes setting by setting, and carries a profile's settings into another devmode.
 * CompareSettings builds a Comparer whose run walks the fields in a fixed order, leaving out those
 * that the capabilities or the current modes make irrelevant. Each difference either ends the
 * walk, when only a yes or no is wanted, or is turned into a labelled line by describe.
 * ApplyProfileSettings is the copying counterpart. Both address most private fields by byte
 * offset, so a change to the layout of DRVDEVMODEW must be followed here.
 */
#include "driver/ui/panel/pages/settings_compare.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/kinsoku.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/watermark_store.h"
#include "driver/ui/panel/pages/ui_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvia::panel {

namespace {

// Valid only while the private part follows the public DEVMODEW without a gap. Unless a helper
// adds P itself, an offset into the private part has to be written as P + n.
constexpr std::size_t P = sizeof(DEVMODEW); // the private part's offset in the devmode

// Copying the bytes avoids any demand on the alignment of the offset, which counts from the start
// of the devmode. The caller keeps offset plus size inside the structure.
template <class T> T at(const DRVDEVMODEW& d, std::size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&d) + offset, sizeof v);
    return v;
}
std::uint16_t w16(const DRVDEVMODEW& d, std::size_t n) {
    return at<std::uint16_t>(d, P + n);
}
std::uint32_t w32(const DRVDEVMODEW& d, std::size_t n) {
    return at<std::uint32_t>(d, P + n);
}
// The text may fill its field without a terminator, so users of this pointer must limit the length
// themselves.
const char* textAt(const DRVDEVMODEW& d, std::size_t n) {
    return reinterpret_cast<const char*>(&d) + P + n;
}

// The source comes first and the target second, the reverse of memcpy.
void copyBytes(const DRVDEVMODEW& s, DRVDEVMODEW& t, std::size_t offset, std::size_t size) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(&t) + offset,
                reinterpret_cast<const std::uint8_t*>(&s) + offset, size);
}
// The default copies one 16-bit field. A larger size takes neighbouring fields along: 56 with size
// 6 covers the words at 56, 58 and 60.
void copyP(const DRVDEVMODEW& s, DRVDEVMODEW& t, std::size_t n, std::size_t size = 2) {
    copyBytes(s, t, P + n, size);
}
// Clears the whole field first, so no rest of a longer old text remains, and copies at most size -
// 1 characters, so the result is terminated: a field of 32 holds 31.
void copyText(const DRVDEVMODEW& s, DRVDEVMODEW& t, std::size_t n, std::size_t size) {
    char* to = reinterpret_cast<char*>(&t) + P + n;
    std::memset(to, 0, size);
    std::strncpy(to, textAt(s, n), size - 1);
}

// Expands to two arguments, offset and size, as differs, copyBytes and the pairs in
// ApplyProfileSettings expect them.
#define PUB(field) offsetof(DRVDEVMODEW, dm.field), sizeof(DEVMODEW::field)

// Folds 1 into 0, 3 into 2 and 5 into 4, so that the two codes of each pair compare as equal and
// share one text.
int sortValue(std::uint16_t v) {
    return (v == 1 || v == 3 || v == 5) ? v - 1 : v;
}

// Holds references to its inputs and must not outlive them. A null list means that only equality
// is wanted. A null session is allowed: nothing is then prohibited and no features are known.
struct Comparer {
    const StringLoader& strings;
    const DRVDEVMODEW& cur;
    const DRVDEVMODEW& ref;
    std::vector<DifferenceLine>* list;
    const UISESSION* session;
    bool same = true;

    const SpecBinding* binding() const { return session ? &session->binding : nullptr; }
    bool prohibited(std::uint16_t feature, std::uint32_t value) const {
        return session && session->list && session->list->IsValueProhibited(feature, value);
    }
    bool hasFeatures() const { return session && session->features; }

    // False (stop) when a difference ends a comparison without a list.
    bool differs(std::size_t offset, std::size_t size) {
        // True means "go on", not "equal": with a list it is also returned after a difference. The
        // outcome itself is kept in same.
        if (std::memcmp(reinterpret_cast<const std::uint8_t*>(&cur) + offset,
                        reinterpret_cast<const std::uint8_t*>(&ref) + offset, size) == 0)
            return true;
        return difference(offset);
    }
    bool differsText(std::size_t n, std::size_t size) {
        // The comparison ends at the terminator, so leftover bytes behind a text do not count as a
        // difference, as they would in differs.
        if (strncmp(textAt(cur, n), textAt(ref, n), size) == 0)
            return true;
        return difference(P + n);
    }
    bool differsP(std::size_t n, std::size_t size = 2) { return differs(P + n, size); }
    // Clears same before anything else, so a difference counts even when describe has no line for
    // its key.
    bool difference(std::size_t key) {
        same = false;
        if (!list)
            return false;
        describe(key);
        return true;
    }

    // Id 0 stands for "no text". It yields an empty string, which add drops, so a code without a
    // text leaves no line.
    std::string str(unsigned id) const { return id ? strings(id) : std::string(); }
    // The first line with a key wins. Fields that share one line, such as orientation and the word
    // at 62, pass the same key and appear once. The list must exist, which difference ensures
    // before it calls describe.
    void add(unsigned label, const std::string& value, std::size_t key) {
        if (value.empty())
            return;
        for (const auto& l : *list)
            if (l.key == key)
                return;
        list->push_back({key, str(label) + "\t:" + value});
    }
    void addId(unsigned label, unsigned value, std::size_t key) {
        if (value)
            add(label, str(value), key);
    }
    std::string onOff(bool on) const { return str(on ? 4001 : 4002); }
    std::string number(long v) const { return std::to_string(v); }
    // A length in dots at 600 dpi in the settings' unit.
    std::string length(std::uint16_t dots) const {
        char buf[32];
        // Example: 600 dots give 25.4, shown as 25 in millimetres, or 1.0 in inches. The unit is
        // taken from the current settings.
        if (w16(cur, 64) & 2) {
            std::snprintf(buf, sizeof buf, "%ld", std::lround(dots * 25.4 / 600.0));
            return std::string(buf) + " " + str(4004);
        }
        std::snprintf(buf, sizeof buf, "%.1f", dots / 600.0);
        return std::string(buf) + " " + str(4003);
    }
    std::string modelName(int item, std::uint16_t id, int infoType) const {
        std::vector<std::uint8_t> r;
        // The name starts at byte 4 and may lack a terminator, so its length is limited to 32 and
        // to what was delivered: an answer of 20 bytes allows 16 characters.
        if (querySpec(binding(), item, id, infoType, r) != 0 || r.size() <= 4)
            return {};
        const char* n = reinterpret_cast<const char*>(r.data() + 4);
        return std::string(n, strnlen(n, std::min<std::size_t>(32, r.size() - 4)));
    }
    std::string paperName(std::uint16_t id) const {
        // The user's own papers are searched first; the model is asked only for ids that are not
        // among them.
        if (session && session->users)
            if (const USERPAPERENTRY* u = session->users->FindById(id))
                return std::string(u->name, strnlen(u->name, sizeof u->name));
        return modelName(MDITEM_PAPERS, id, 6);
    }
    // The driver's own text takes precedence. The model's name is used when the id is 0 or the
    // string is empty.
    std::string named(unsigned stringId, int item, std::uint16_t id) const {
        std::string s = str(stringId);
        return s.empty() ? modelName(item, id, 4) : s;
    }

    // The format's "%s" placeholders filled in order; nothing else of it is interpreted.
    static std::string fill(std::string format, std::initializer_list<std::string> args) {
        std::size_t at = 0;
        for (const auto& a : args) {
            // The search goes on behind the inserted text, so a "%s" inside a user's name is not
            // filled in. "%s (%s)" with A and B gives "A (B)"; surplus arguments are dropped.
            at = format.find("%s", at);
            if (at == std::string::npos)
                break;
            format.replace(at, 2, a);
            at += a.size();
        }
        return format;
    }
    static std::string fixedText(const char* field, std::size_t size) {
        return std::string(field, strnlen(field, size));
    }
    // The string id of a finisher setting: the output unit's table of item 27 (the unit P+762,
    // 99 when none), else the table of sub-item 0.
    unsigned finisherString(int infoType, std::size_t entrySize, std::size_t codeAt,
                            std::size_t stringAt, std::uint32_t (*map)(std::uint32_t),
                            std::uint32_t value) const {
        const std::uint16_t unit = w16(cur, 762) ? w16(cur, 762) : 99;
        // Sub-item 0 is tried both when the unit's table cannot be read and when it holds no
        // matching code.
        for (std::uint16_t sub : {unit, std::uint16_t(0)}) {
            std::vector<std::uint8_t> r;
            if (querySpec(binding(), MDITEM_OUTPUTUNITS, sub, infoType, r) != 0)
                continue;
            // The table stores the model's codes, and map turns each into the devmode's value
            // before the comparison. An incomplete entry at the end is skipped.
            for (std::size_t k = 0; k + entrySize <= r.size(); k += entrySize)
                if (map(readAt<std::uint16_t>(r, k + codeAt)) == value)
                    return readAt<std::uint16_t>(r, k + stringAt);
        }
        return 0;
    }

    void describeCovers() {
        const SpecBinding* b = binding();
        bool frontMedia = false, backMedia = false;
        std::vector<std::uint8_t> r;
        // The first query is only a condition; the flags are read from the answer to the second.
        // The sizes 12 and 20 make sure that the 32-bit words at 8 and 16 are complete.
        if (querySpec(b, MDITEM_MEDIATYPES, 0, 1, r) == 0 && querySpec(b, 57, 0, 2, r) == 0) {
            frontMedia = r.size() >= 12 && (readAt<std::uint32_t>(r, 8) & 2);
            backMedia = r.size() >= 20 && (readAt<std::uint32_t>(r, 16) & 2);
        }
        // One row per cover: its bit in the word at 102, the offsets of its three fields, the
        // labels, and whether the model lets it have a media type.
        struct Side {
            std::uint16_t bit;
            std::size_t page, source, media;
            unsigned pageLabel, mediaLabel, sourceLabel;
            bool mediaAllowed;
        } const sides[] = {{1, 104, 106, 112, 3250, 3251, 3252, frontMedia},
                           {2, 108, 110, 116, 3253, 3254, 3255, backMedia}};
        for (const auto& side : sides) {
            if (!(w16(cur, 102) & side.bit))
                continue;
            const std::uint16_t page = w16(cur, side.page);
            addId(side.pageLabel, page > 0 ? 3257 : 3256, P + side.page);
            if (page != 0 && side.mediaAllowed) {
                const auto m = std::uint16_t(w32(cur, side.media));
                // The media line is filed under an odd key, such as P + 105, which is no compared
                // field. That keeps it apart from the page line at P + 104.
                add(side.mediaLabel, named(GetMediaTypeWord(b, m), MDITEM_MEDIATYPES, m),
                    P + side.page + 1);
            }
            const std::uint16_t source = w16(cur, side.source);
            add(side.sourceLabel, named(GetSourceWord(b, source), MDITEM_SOURCES, source),
                P + side.source);
        }
    }

    void describeWatermark() {
        const char* record = textAt(cur, 528);
        // The record carries two texts of 64 bytes. The second is used when the first is empty,
        // and without either there is no line.
        std::string value = fixedText(record + 4, 64);
        if (value.empty())
            value = fixedText(record + 68, 64);
        if (value.empty())
            return;
        // A watermark that is not in the store is shown through the format 5502. Both keys that
        // lead here file the line under P + 520, so it appears once.
        if (!IsStoredWatermark(binding(), cur))
            value = fill(str(5502), {value});
        add(3330, value, P + 520);
    }

    void describeJobType() {
        static const unsigned types[] = {0, 6200, 6201, 6202, 6203, 6204};
        const std::uint16_t type = w16(cur, 120);
        // The range test protects the table access, and type 0 has no text and so no line.
        if (type > 5 || !types[type])
            return;
        std::string value = str(types[type]);
        JOBTYPEFIELDRULES rules{};
        GetJobTypeFieldRules(binding(), type, &rules);
        // Type 3 keeps its id text at 192, the others at 160. The id is added only when the
        // model's rules for the type require it.
        const std::string id = fixedText(textAt(cur, type == 3 ? 192 : 160), 32);
        if (rules.required1 && !id.empty() && !value.empty())
            value = fill(str(3343), {value, id});
        add(3340, value, P + 120);
    }

    // Describes the current layout in one line. Each case files it under P + 256, and a
    // combination missing from the tables gives no line.
    void describeLayout() {
        const std::size_t key = P + 256;
        switch (w16(cur, 256)) {
        case 1: {
            // Pages per sheet and their string ids: 4 pages select 4603. A count outside the table
            // leaves the text empty, and the line is dropped.
            static const std::pair<int, unsigned> nup[] = {
                {1, 4601}, {2, 4602}, {4, 4603}, {6, 4604}, {8, 4605}, {9, 4606}, {16, 4607}};
            std::string pages;
            for (auto [n, id] : nup)
                if (w16(cur, 260) == n)
                    pages = str(id);
            const std::string order = str(
                unsigned(GetPageOrderStringId(cur.dm.dmOrientation, w16(cur, 260), w16(cur, 262))));
            if (!pages.empty())
                add(4600, pages + " ( " + order + " )", key);
            break;
        }
        case 2: {
            const unsigned side = w16(cur, 268) == 1 ? 4553 : w16(cur, 268) == 2 ? 4554 : 0;
            if (side)
                add(4550, str(side) + " (" + length(w16(cur, 272)) + ")", key);
            break;
        }
        case 4: {
            // Columns come from the word at 280 and rows from 282, so 1 by 2 and 2 by 1 have
            // different texts.
            static const struct {
                int c, r;
                unsigned id;
            } tiles[] = {{1, 2, 4651}, {2, 1, 4652}, {2, 2, 4653}, {3, 3, 4654}, {4, 4, 4655}};
            for (const auto& t : tiles)
                if (w16(cur, 280) == t.c && w16(cur, 282) == t.r)
                    add(4650, str(t.id) + " (" + length(w16(cur, 284)) + ")", key);
            break;
        }
        case 8:
            add(4500, onOff(true), key);
            break;
        case 16: {
            // Only the low four bits name the anchor. Values 0 to 8 map to the strings 4452 to
            // 4460; anything higher gives no line.
            const unsigned anchor = w16(cur, 276) & 15;
            if (anchor <= 8)
                add(4450, number(w16(cur, 274)) + str(3240) + "(" + str(4452 + anchor) + ")", key);
            break;
        }
        default:
            break;
        }
    }

    void describeDuplex() {
        // Layout 2 gets no duplex line here, but the option line below is still considered.
        if (w16(cur, 256) != 2) {
            const short d = cur.dm.dmDuplex;
            std::string value;
            if (d == 1) {
                value = str(4102);
            } else if (d == 2 || d == 3) {
                const unsigned edge = d == 2 ? 4103 : 4104;
                // With this model flag the word at 78 only chooses between two texts; without it
                // the word is a length and is printed behind the edge. For dmDuplex 2 and a value
                // above 0, the flag gives 4401.
                if (HasDuplexFlag100(binding()))
                    value = str(w16(cur, 78) > 0 ? (d == 2 ? 4401 : 4402) : edge);
                else
                    value = str(edge) + " (" + length(w16(cur, 78)) + ")";
            }
            add(3230, value, offsetof(DRVDEVMODEW, dm.dmDuplex));
        }
        if (hasFeatures() && IsDuplexOptionAvailable(*session->features) &&
            cur.dm.dmDuplex != ref.dm.dmDuplex)
            addId(3233, w16(cur, 76) == 0 ? 3231 : w16(cur, 76) == 1 ? 3232 : 0, P + 76);
    }

    // Turns the offset of a differing field into lines. The values shown come from the current
    // settings; the reference only helps to tell which bits changed. A key without a branch adds
    // nothing.
    void describe(std::size_t key) {
        const DEVMODEW& d = cur.dm;
        auto pub = [](std::size_t off) { return off; };
        if (key == pub(offsetof(DRVDEVMODEW, dm.dmOrientation)) || key == P + 62) {
            const bool reverse = w16(cur, 62) != 0;
            const unsigned v = d.dmOrientation == 1   ? (reverse ? 4052 : 4050)
                               : d.dmOrientation == 2 ? (reverse ? 4053 : 4051)
                                                      : 0;
            addId(3200, v, offsetof(DRVDEVMODEW, dm.dmOrientation));
        } else if (key == offsetof(DRVDEVMODEW, dm.dmPaperSize)) {
            add(3201, paperName(std::uint16_t(d.dmPaperSize)), key);
        } else if (key == offsetof(DRVDEVMODEW, dm.dmDefaultSource)) {
            const auto s = std::uint16_t(d.dmDefaultSource);
            add(3203, named(GetSourceWord(binding(), s), MDITEM_SOURCES, s), key);
        } else if (key == offsetof(DRVDEVMODEW, dm.dmCopies) ||
                   key == offsetof(DRVDEVMODEW, dm.dmCollate)) {
            if (key == offsetof(DRVDEVMODEW, dm.dmCopies))
                add(3210, number(d.dmCopies), key);
            // With two or more copies the collate line accompanies the copies line. It has its own
            // key, so a difference in dmCollate found later does not repeat it.
            if ((d.dmCopies >= 2 || key == offsetof(DRVDEVMODEW, dm.dmCollate)) &&
                ((session && session->ruleFlag) ||
                 (hasFeatures() && IsCollateAvailable(*session->features))) &&
                (d.dmCollate == 0 || d.dmCollate == 1))
                add(3211, onOff(d.dmCollate == 1), offsetof(DRVDEVMODEW, dm.dmCollate));
        } else if (key == offsetof(DRVDEVMODEW, dm.dmDuplex) || key == P + 78) {
            describeDuplex();
        } else if (key == P + 846) {
            if (HasDuplexFlag16(binding()) && !prohibited(40, 1))
                add(3235, onOff(w16(cur, 846) > 0), key);
        } else if (key == offsetof(DRVDEVMODEW, dm.dmMediaType)) {
            const auto m = std::uint16_t(d.dmMediaType);
            add(3202, named(GetMediaTypeWord(binding(), m), MDITEM_MEDIATYPES, m), key);
        } else if (key == offsetof(DRVDEVMODEW, dm.dmPrintQuality) ||
                   key == offsetof(DRVDEVMODEW, dm.dmYResolution) || key == P + 360) {
            std::vector<std::uint8_t> r;
            unsigned label = 10056;
            // The model may supply its own label, in the word at byte 2 of the answer. A failed
            // query or a 0 keeps the standard label.
            if (querySpec(binding(), 70, 8, 1, r) == 0 && readAt<std::uint16_t>(r, 2))
                label = readAt<std::uint16_t>(r, 2);
            static const unsigned q[] = {0, 5010, 5011, 5012, 5003};
            // The limit guards the table access: 1 to 4 select 5010, 5011, 5012 and 5003, and 0
            // gives no line.
            if (w16(cur, 360) <= 4)
                addId(label, q[w16(cur, 360)], P + 360);
            // The word at 370 is reported together with the quality even if it did not change
            // itself. Its own key prevents a second line later.
            if (w32(cur, 12) & 8)
                add(3266, onOff(w16(cur, 370) == 1), P + 370);
        } else if (key == P + 366) {
            if (w32(cur, 16) & (1u << 14))
                add(3261, onOff(w16(cur, 366) == 1), key);
        } else if (key == P + 376) {
            add(3267, onOff(w16(cur, 376) == 1), key);
        } else if (key == P + 256) {
            describeLayout();
        } else if (key == P + 56 || key == P + 58 || key == P + 60) {
            // An output paper of 0 has no paper name and is shown with string 7998. The three keys
            // share one line.
            add(3204, w16(cur, 56) ? paperName(w16(cur, 56)) : str(7998), P + 56);
        } else if (key == P + 352) {
            if (w32(cur, 16) & (1u << 9))
                add(3301, number(long(w16(cur, 352)) - 3), key);
        } else if (key == P + 354) {
            if (w32(cur, 16) & (1u << 10))
                add(3263, onOff(w16(cur, 354) == 1), key);
        } else if (key == P + 356) {
            if ((w32(cur, 16) & (1u << 28)) && !prohibited(42, 1))
                add(3300, number(long(w16(cur, 356)) - 3), key);
        } else if (key == P + 100) {
            // Uses the folded codes, as run does, so 0 and 1 both give 4700.
            const int v = sortValue(w16(cur, 100));
            addId(3220, v == 0 ? 4700 : v == 2 ? 4704 : v == 4 ? 4702 : 0, key);
        } else if (key == P + 88) {
            // Stored the other way round: 0 is shown as on.
            add(3264, onOff(w16(cur, 88) == 0), key);
        } else if (key == P + 844) {
            add(3270, onOff(w16(cur, 844) > 0), key);
        } else if (key == P + 90) {
            std::vector<std::uint8_t> r;
            if (querySpec(binding(), MDITEM_COLLATE, 0, 1, r) == 0 && !r.empty() && (r[0] & 4))
                addId(3280, w16(cur, 90) == 1 ? 6002 : 6001, key);
        } else if (key == P + 76) {
            if (hasFeatures() && IsDuplexOptionAvailable(*session->features))
                addId(3233, w16(cur, 76) == 0 ? 3231 : w16(cur, 76) == 1 ? 3232 : 0, key);
        } else if (key == P + 84) {
            add(3265, onOff(w16(cur, 84) == 1 || w16(cur, 84) == 2), key);
        } else if (key == P + 82) {
            add(3262, onOff(w16(cur, 82) == 1), key);
        } else if (key == P + 372) {
            if (w32(cur, 16) & (1u << 16))
                addId(3284, w16(cur, 372) == 1 ? 3286 : 3285, key);
        } else if (key == P + 296) {
            static const unsigned modes[] = {0, 5102, 5100, 5101};
            if ((w32(cur, 16) & 0x20) && w16(cur, 296) <= 3)
                addId(3291, modes[w16(cur, 296)], key);
        } else if (key == P + 370) {
            if (w32(cur, 12) & 8)
                add(3266, onOff(w16(cur, 370) == 1), key);
        } else if (key == P + 120) {
            describeJobType();
        } else if (key == P + 102) {
            describeCovers();
        } else if (key == P + 384) {
            // Only the flags that changed matter, and bit 1 goes before bit 2. From 1 to 3 the
            // result is 2, so the text at 456 is named.
            const std::uint32_t changed = w32(cur, 384) ^ w32(ref, 384);
            if (changed & 1)
                add(3320, fill(str(3321), {fixedText(textAt(cur, 392), 64)}), key);
            else if (changed & 2)
                add(3320, fill(str(3322), {fixedText(textAt(cur, 456), 64)}), key);
        } else if (key == P + 520 || key == P + 528) {
            describeWatermark();
        } else if (key == P + 362) {
            const std::uint16_t changed = w16(cur, 362) ^ w16(ref, 362);
            if (w32(cur, 16) & (1u << 12)) {
                const std::uint16_t v = w16(cur, 362);
                // Bit 8 has a line of its own under the artificial key P + 363. The other bits
                // share one line, where 2 goes before 4.
                if (changed & ~8u)
                    addId(3310, (v & 2) ? 3311 : (v & 4) ? 3312 : 3313, key);
                if (changed & 8u)
                    addId(3314, (v & 8) ? 3315 : 3316, P + 363);
            }
        } else if (key == P + 374) {
            if (w32(cur, 16) & (1u << 17)) {
                std::vector<std::uint8_t> r;
                unsigned label = 3283;
                if (querySpec(binding(), 70, 22, 1, r) == 0 && readAt<std::uint16_t>(r, 2))
                    label = readAt<std::uint16_t>(r, 2);
                addId(label, GetHalftoneStringId(binding(), w16(cur, 374)), key);
            }
        } else if (key == P + 300 || key == P + 302 || (key >= P + 304 && key < P + 352) ||
                   key == offsetof(DRVDEVMODEW, dm.dmICMMethod) ||
                   key == offsetof(DRVDEVMODEW, dm.dmICMIntent)) {
            static const unsigned methods[] = {5112, 3293, 3294, 5111};
            // A difference anywhere in the colour adjustments is reported as the management method
            // in use. All these keys file it under P + 300, so many changed values still give one
            // line.
            if (w32(cur, 16) & 0x80) {
                const std::uint16_t m = w16(cur, 300);
                addId(3292, w16(cur, 296) == 1 ? 5110 : m <= 3 ? methods[m] : 0, P + 300);
            }
        } else if (key == P + 86) {
            if (HasSpecKeyFlag2(binding()))
                addId(3260, w16(cur, 86) == 0 ? 4001 : w16(cur, 86) == 1 ? 4002 : 0, key);
        } else if (key == P + 94) {
            // The three finisher settings differ only in table type, entry size, offsets and
            // mapping. A value that no table entry maps to gives id 0 and no line.
            addId(3360,
                  finisherString(
                      2, 16, 0, 2,
                      [](std::uint32_t c) { return std::uint32_t(IndexToOutputTray(int(c))); },
                      w16(cur, 94)),
                  key);
        } else if (key == P + 96) {
            addId(4750, finisherString(10, 32, 2, 4, ShiftCode1To3, w16(cur, 96)), key);
        } else if (key == P + 92) {
            addId(3370, finisherString(5, 24, 2, 4, ValidateCode1To6, w16(cur, 92)), key);
        } else if (key == P + 128) {
            // This line is filed under P + 122, while the branch for P + 122 itself uses P + 123,
            // so both can appear.
            add(3347, std::string(textAt(cur, 128), strnlen(textAt(cur, 128), 32)), P + 122);
        } else if (key == P + 122) {
            if (w16(cur, 122) & 4)
                addId(3346, 3344, P + 123);
        } else if (key == P + 1028) {
            add(3341, std::string(textAt(cur, 1028), strnlen(textAt(cur, 1028), 32)), key);
        } else if (key == P + 944) {
            add(3342, std::string(textAt(cur, 944), strnlen(textAt(cur, 944), 84)), key);
        } else if (key == P + 940) {
            if (w32(cur, 940) & 0x30000)
                addId(3345, 3344, key);
        }
    }

    // The order here is the order of the lines. The conditions mostly look at the current
    // settings, so exchanging the two devmodes can change the outcome. False means stopped at the
    // first difference.
    bool run() {
        const SpecBinding* b = binding();
        if (!differs(PUB(dmPaperSize)) || !differs(PUB(dmPaperLength)) ||
            !differs(PUB(dmPaperWidth)) || !differs(PUB(dmFormName)))
            return false;
        // Without a layout the output paper plays no part. Its measures at 58 and 60 count only
        // when the reference names a user paper.
        if (w16(cur, 256) != 0) {
            if (!differsP(56))
                return false;
            if (w16(ref, 56) >= kFirstUserPaperId && (!differsP(58) || !differsP(60)))
                return false;
        }
        if (!differs(PUB(dmOrientation)) || !differsP(62))
            return false;
        if (IsSourceFlagClear(b) && !differs(PUB(dmMediaType)))
            return false;
        if (!differs(PUB(dmDefaultSource)) || !differsP(102))
            return false;
        // A cover's details are compared only while the cover is in use, and each one only if the
        // model offers it.
        if (w16(cur, 102) & 1) {
            if ((TestFrontCoverFlags(b, 1) && !differsP(104)) ||
                (TestFrontCoverFlags(b, 4) && !differsP(106)) ||
                (TestFrontCoverFlags(b, 2) && !differsP(112, 4)))
                return false;
        }
        if (w16(cur, 102) & 2) {
            if ((TestBackCoverFlags(b, 1) && !differsP(108)) ||
                (TestBackCoverFlags(b, 4) && !differsP(110)) ||
                (TestBackCoverFlags(b, 2) && !differsP(116, 4)))
                return false;
        }
        if (!differsP(256) || !differsP(258))
            return false;
        // Indexed by the layout value itself, which takes 1, 2, 4, 8 or 16, hence 17 places.
        // Layout 4, for example, compares 280, 282 and 284.
        static const std::vector<std::size_t> layoutFields[17] = {{},
                                                                  {260, 262, 264, 266, 286},
                                                                  {268, 270, 272, 288},
                                                                  {},
                                                                  {280, 282, 284},
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  {278},
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  {274, 276}};
        if (w16(cur, 256) <= 16)
            for (std::size_t n : layoutFields[w16(cur, 256)])
                if (!differsP(n))
                    return false;
        if (!differsP(84) || !differsP(384, 4))
            return false;
        // Each overlay text counts only while its flag is set in the current settings, so a
        // forgotten name does not make two settings differ.
        if ((w32(cur, 384) & 2) && (!differsP(388) || !differsP(390) || !differsText(456, 64)))
            return false;
        if ((w32(cur, 384) & 1) && !differsText(392, 64))
            return false;
        if ((w32(cur, 520) & 2) && (!differsP(520, 4) || !differsP(528, 216)))
            return false;
        // The current settings' second capability word. Its bits hide features from the comparison
        // that the model lacks.
        const std::uint32_t b16 = w32(cur, 16);
        if ((b16 & 0x20) && !differsP(296))
            return false;
        if (b16 & 0x80) {
            if (w16(cur, 296) != 1) {
                if (!differsP(300))
                    return false;
                // Matching 3 needs only the word at 340. Matching 0 uses the manual adjustments,
                // where the word at 304 selects the group that applies; the words from 328 to 338
                // count only in colour mode 2.
                if (w16(cur, 300) == 3) {
                    if (!differsP(340))
                        return false;
                } else if (w16(cur, 300) == 0) {
                    if (!differsP(304) || !differsP(306) || !differsP(308))
                        return false;
                    static const std::vector<std::size_t> byMode[4] = {
                        {}, {310}, {312, 314, 316}, {318, 320, 322, 324}};
                    if (w16(cur, 304) <= 3)
                        for (std::size_t n : byMode[w16(cur, 304)])
                            if (!differsP(n))
                                return false;
                    if (!differsP(326))
                        return false;
                    if (w16(cur, 296) == 2)
                        for (std::size_t n : {328, 330, 332, 334, 336, 338})
                            if (!differsP(n))
                                return false;
                }
            } else if (!differsP(342)) {
                return false;
            }
        }
        // The ICM fields are compared only for mode 2 with matching 3; elsewhere differing values
        // are left out of account.
        if (w16(cur, 296) == 2 && w16(cur, 300) == 3 &&
            (!differs(PUB(dmICMMethod)) || !differs(PUB(dmICMIntent))))
            return false;
        if (((b16 & (1u << 16)) && !differsP(372)) || ((b16 & (1u << 17)) && !differsP(374)))
            return false;
        if (!differs(PUB(dmPrintQuality)) || !differs(PUB(dmYResolution)) || !differsP(360))
            return false;
        if ((b16 & (1u << 28)) && !prohibited(42, 1) && !differsP(356))
            return false;
        if (((b16 & (1u << 9)) && !differsP(352)) || ((b16 & (1u << 14)) && !differsP(366)))
            return false;
        // The feature is compared only while both of its states are allowed. If one is prohibited
        // the user has no choice, and a difference would mean nothing to him.
        if ((b16 & (1u << 29)) && !prohibited(44, 1) && !prohibited(44, 0) && !differsP(376))
            return false;
        if ((b16 & (1u << 10)) && !prohibited(41, 0) && !prohibited(41, 1) && !differsP(354))
            return false;
        if ((w32(cur, 12) & 8) && !differsP(370))
            return false;
        if (hasFeatures() &&
            (HasDuplexBuiltinFlag(*session->features) || HasDuplexOptionFlag(*session->features))) {
            if (!differs(PUB(dmDuplex)))
                return false;
            // With dmDuplex 1, which is single-sided, the details of duplex printing have no
            // effect and are passed over.
            if (cur.dm.dmDuplex != 1 && IsDuplexOptionAvailable(*session->features)) {
                if (!differsP(76))
                    return false;
                if (((w32(cur, 36) ^ w32(ref, 36)) & 1) && !differsP(78))
                    return false;
            }
        }
        if (!differs(PUB(dmCopies)) || !differs(PUB(dmCollate)) || !differsP(90))
            return false;
        // The folded values are compared, so 0 against 1 is no difference. That is why this calls
        // difference directly instead of comparing bytes.
        if (sortValue(w16(cur, 100)) != sortValue(w16(ref, 100)) && !difference(P + 100))
            return false;
        for (std::size_t n : {94, 82, 92, 96, 120})
            if (!differsP(n))
                return false;
        // The job type decides which texts are in use. ApplyProfileSettings copies by the same
        // cases, so a new type has to be entered in both.
        switch (w16(cur, 120)) {
        case 2:
            if (!differsText(160, 32))
                return false;
            break;
        case 3:
            if (!differsText(192, 32) || !differsText(224, 32))
                return false;
            break;
        case 5:
            if (!differsText(224, 32))
                return false;
            break;
        default:
            break;
        }
        if (HasFeatureBits79(b)) {
            if (!differsP(940, 4))
                return false;
            if ((w32(cur, 940) & 1) && !differsText(1028, 32))
                return false;
            if ((w32(cur, 940) & 2) && !differsText(944, 84))
                return false;
        }
        if (w16(cur, 122) & 1) {
            // The word at 122 is compared only if bit 4 changed; its other bits alone make no
            // difference.
            if (((w16(cur, 122) ^ w16(ref, 122)) & 4) && !differsP(122))
                return false;
            if (!differsText(128, 32))
                return false;
        }
        if (!differsP(88) || !differs(PUB(dmTTOption)))
            return false;
        if ((b16 & (1u << 12)) && !differsP(362))
            return false;
        // Some of these last fields, such as dmScale and dmLogPixels, have no branch in describe:
        // they decide equality but put no line in the list.
        if (!differsP(844) || !differs(PUB(dmScale)))
            return false;
        if ((b16 & 0x20) && !differs(PUB(dmColor)))
            return false;
        if (!differs(PUB(dmLogPixels)) || !differsP(72) || !differsP(80) || !differsP(842))
            return false;
        if (HasDuplexFlag16(b) && !prohibited(40, 1) && !differsP(846))
            return false;
        return true;
    }
};

} // namespace

// Copies the settings in s over the target, leaving its texts and details for unselected modes
// untouched. Only a null target gives false; a null entry means that the paper is copied too. The
// source must not be the target itself, since copyText clears a field before reading it.
bool ApplyProfileSettings(const PROFILEENTRY* entry, const DRVDEVMODEW& s, DRVDEVMODEW* target) {
    if (!target)
        return false;
    DRVDEVMODEW& t = *target;
    // A profile that keeps the paper leaves the target's size, measures, form name, orientation
    // and the word at 62 alone.
    const bool paper = !entry || !(entry->options & kProfileKeepsPaper);
    if (paper)
        for (auto [off, size] : {std::pair{PUB(dmOrientation)}, std::pair{PUB(dmPaperSize)},
                                 std::pair{PUB(dmPaperLength)}, std::pair{PUB(dmPaperWidth)}})
            copyBytes(s, t, off, size);
    for (auto [off, size] :
         {std::pair{PUB(dmScale)}, std::pair{PUB(dmCopies)}, std::pair{PUB(dmDefaultSource)},
          std::pair{PUB(dmPrintQuality)}, std::pair{PUB(dmColor)}, std::pair{PUB(dmDuplex)},
          std::pair{PUB(dmYResolution)}, std::pair{PUB(dmTTOption)}, std::pair{PUB(dmCollate)},
          std::pair{PUB(dmLogPixels)}, std::pair{PUB(dmICMMethod)}, std::pair{PUB(dmICMIntent)},
          std::pair{PUB(dmMediaType)}})
        copyBytes(s, t, off, size);
    if (paper)
        copyBytes(s, t, PUB(dmFormName));
    copyP(s, t, 36, 4);
    copyP(s, t, 40, 4);
    DRVPRIVATE& tp = t.priv;
    // Without a layout the output paper is reset, and its measures are taken from the target, not
    // from s. This must therefore follow the paper copy above, and it stays right when the target
    // kept its own paper.
    if (s.priv.wLayout != 0) {
        copyP(s, t, 56, 6);
    } else {
        tp.wOutputPaper = 0;
        tp.wOutputPaperWidth = std::uint16_t(t.dm.dmPaperWidth);
        tp.wOutputPaperLength = std::uint16_t(t.dm.dmPaperLength);
        // The target's dmFields decide, as this function does not copy them. The bit 0x40 is set
        // when either paper measure is marked as given.
        if (t.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH))
            tp.dwCaps1 |= 0x40;
        else
            tp.dwCaps1 &= ~0x40u;
    }
    if (paper)
        copyP(s, t, 62);
    for (std::size_t n : {72, 76, 78, 80, 82, 84, 88, 90, 92, 94, 96, 100, 102})
        copyP(s, t, n);
    if (s.priv.wCoverFlags & 1) {
        copyP(s, t, 104);
        copyP(s, t, 106);
        copyP(s, t, 112, 4);
    }
    if (s.priv.wCoverFlags & 2) {
        copyP(s, t, 108);
        copyP(s, t, 110);
        copyP(s, t, 116, 4);
    }
    copyP(s, t, 120);
    // Bit 1 stays as the target has it, and the other bits come from s: 0x05 over 0x00 gives 0x04.
    // The text at 128 is then copied only if the target has the bit set.
    tp.bDeptFlags = std::uint8_t((s.priv.bDeptFlags & ~1u) | (tp.bDeptFlags & 1u));
    if (tp.bDeptFlags & 1)
        copyText(s, t, 128, 32);
    switch (s.priv.wJobType) {
    case 2:
        copyText(s, t, 160, 32);
        break;
    case 3:
        copyText(s, t, 192, 32);
        copyText(s, t, 224, 32);
        break;
    case 5:
        copyText(s, t, 224, 32);
        break;
    default:
        break;
    }
    // Takes the layout and the word behind it. The switch adds only the fields of that layout, so
    // the target's values for other layouts remain.
    copyP(s, t, 256, 4);
    switch (s.priv.wLayout) {
    case 1:
        for (std::size_t n : {260, 262, 264, 266, 286})
            copyP(s, t, n);
        break;
    case 2:
        for (std::size_t n : {268, 270, 272, 288})
            copyP(s, t, n);
        break;
    case 16:
        // Four bytes cover the words at 274 and 276; in the same way, the six for layout 4 cover
        // 280, 282 and 284.
        copyP(s, t, 274, 4);
        break;
    case 8:
        copyP(s, t, 278);
        break;
    case 4:
        copyP(s, t, 280, 6);
        break;
    default:
        break;
    }
    // These two calls copy bytes 296 to 351 without a break: first mode and matching, then the
    // whole adjustment block, whatever the mode uses of it.
    copyP(s, t, 296, 8);
    copyP(s, t, 304, 48);
    for (std::size_t n : {352, 354, 356, 360, 362, 366, 370, 372, 374, 376})
        copyP(s, t, n);
    copyP(s, t, 384, 4);
    // The flags were copied just before, but a text follows only if its flag is set. Otherwise the
    // target keeps its old one, which the comparison ignores too.
    if (s.priv.dwOverlayFlags & 1)
        copyText(s, t, 392, 64);
    if (s.priv.dwOverlayFlags & 2) {
        copyP(s, t, 388, 4);
        copyText(s, t, 456, 64);
    }
    copyP(s, t, 520, 4);
    if (s.priv.dwWatermarkFlags & 2)
        copyP(s, t, 528, 216);
    copyText(s, t, 776, 64);
    copyP(s, t, 842, 8);
    copyP(s, t, 940, 4);
    if (s.priv.dwJobInfoFlags & 1)
        copyText(s, t, 1028, 32);
    if (s.priv.dwJobInfoFlags & 2)
        copyText(s, t, 944, 84);
    // The texts at 856 and 888 and the bytes from 920 on are carried over but not looked at by
    // CompareSettings, so they cannot make two settings differ.
    copyText(s, t, 856, 32);
    copyText(s, t, 888, 32);
    copyP(s, t, 920, 16);
    return true;
}

bool CompareSettings(const StringLoader& strings, const DRVDEVMODEW& current,
                     const DRVDEVMODEW& reference, std::vector<DifferenceLine>* list,
                     const UISESSION* session) {
    Comparer c{strings, current, reference, list, session};
    c.run();
    // With a list the result is true whatever was found, and the caller has to look at the list.
    // It is only appended to, so it should be empty beforehand. Without a list the result tells
    // whether the settings are equal.
    return list ? true : c.same;
}

} // namespace orvia::panel
