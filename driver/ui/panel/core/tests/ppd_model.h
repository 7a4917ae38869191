// The constraint list of a model written as a PPD file for libcups: one option per setting
// (its values as choices), one per condition (the values it takes), and a *UIConstraints line
// for every value a condition's rule does not allow. libcups then judges the same settings as
// the engine, from the file alone.
#pragma once

#include "driver/ui/panel/core/kinsoku.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvia::panel::test {

// The devmode field of each setting the engine corrects (the settings without a field, 36, 40
// and 42, and the never-built 24 to 26 are left out).
struct SettingField {
    // Both accessors speak 32-bit values, the width of an atom's value, whatever the field's own
    // width; set cuts the value back to the field.
    std::uint16_t id;
    std::function<std::uint32_t(const KinsokuDevmode&)> get;
    std::function<void(KinsokuDevmode&, std::uint32_t)> set;
};

inline std::vector<SettingField> settingFields() {
    using D = KinsokuDevmode;
    // The bit stays in its place: layout(12, 8) reads 0 or 8, not 1, and writing 1 through it
    // would clear the bit. The mask is captured by value because the accessors outlive this
    // function's locals.
    auto layout = [](std::uint16_t id, WORD mask) {
        return SettingField{id, [mask](const D& d) { return std::uint32_t(d.priv.wLayout & mask); },
                            [mask](D& d, std::uint32_t v) {
                                // Other settings share this word, so their bits must survive: with
                                // wLayout 19 and mask 16, writing 0 leaves 3.
                                d.priv.wLayout = WORD((d.priv.wLayout & ~mask) | (v & mask));
                            }};
    };
    // Unsigned fields of the private part widen with zeros, so 0xFFFF reads as 65535.
    auto word = [](std::uint16_t id, WORD DRVPRIVATE::*f) {
        return SettingField{id, [f](const D& d) { return std::uint32_t(d.priv.*f); },
                            [f](D& d, std::uint32_t v) { d.priv.*f = WORD(v); }};
    };
    // Public fields are signed shorts and widen with their sign: -1 reads as 0xFFFFFFFF, and the
    // cast in set turns that back into -1.
    auto sword = [](std::uint16_t id, short DEVMODEW::*f) {
        return SettingField{id, [f](const D& d) { return std::uint32_t(std::int32_t(d.dm.*f)); },
                            [f](D& d, std::uint32_t v) { d.dm.*f = short(v); }};
    };
    return {
        sword(1, &DEVMODEW::dmPaperSize),
        {2, [](const D& d) { return d.dm.dmMediaType; },
         [](D& d, std::uint32_t v) { d.dm.dmMediaType = v; }},
        sword(3, &DEVMODEW::dmDefaultSource),
        word(4, &DRVPRIVATE::wOutputTray),
        word(5, &DRVPRIVATE::wPunch),
        word(6, &DRVPRIVATE::wStaple),
        word(7, &DRVPRIVATE::wRotate180),
        sword(8, &DEVMODEW::dmCollate),
        word(9, &DRVPRIVATE::wSortMethod),
        layout(10, 2),
        layout(11, 1),
        layout(12, 8),
        layout(13, 16),
        layout(14, 4),
        word(15, &DRVPRIVATE::wReverseOrder),
        word(16, &DRVPRIVATE::wMirror),
        word(17, &DRVPRIVATE::wFrontCoverPrinted),
        {18, [](const D& d) { return std::uint32_t(d.priv.wCoverFlags & 1); },
         [](D& d, std::uint32_t v) {
             d.priv.wCoverFlags = WORD((d.priv.wCoverFlags & ~1) | (v & 1));
         }},
        word(19, &DRVPRIVATE::wBackCoverPrinted),
        {20, [](const D& d) { return std::uint32_t(d.priv.wCoverFlags & 2); },
         [](D& d, std::uint32_t v) {
             // Shares its word with setting 18 but is not shifted, so its values are 0 and 2 where
             // those of 18 are 0 and 1.
             d.priv.wCoverFlags = WORD((d.priv.wCoverFlags & ~2) | (v & 2));
         }},
        word(21, &DRVPRIVATE::wDuplexType),
        sword(22, &DEVMODEW::dmDuplex),
        word(23, &DRVPRIVATE::wCopyMode),
        {27, [](const D& d) { return d.priv.dwFrontCoverMedia; },
         [](D& d, std::uint32_t v) { d.priv.dwFrontCoverMedia = v; }},
        word(28, &DRVPRIVATE::wFrontCoverSource),
        {29, [](const D& d) { return d.priv.dwBackCoverMedia; },
         [](D& d, std::uint32_t v) { d.priv.dwBackCoverMedia = v; }},
        word(30, &DRVPRIVATE::wBackCoverSource),
        word(31, &DRVPRIVATE::wSkipBlankPages),
        word(32, &DRVPRIVATE::wHalftone),
        word(33, &DRVPRIVATE::wGraphicsMode),
        word(34, &DRVPRIVATE::wQuality),
        word(35, &DRVPRIVATE::wTonerSave),
        {37, [](const D& d) { return (d.priv.dwWatermarkFlags >> 1) & 1; },
         [](D& d, std::uint32_t v) {
             // Bit 1 is shifted down for reading and up for writing, so the values are 0 and 1:
             // flags 5 with value 1 become 7, and bits 0 and 2 stay.
             d.priv.dwWatermarkFlags = (d.priv.dwWatermarkFlags & ~2u) | ((v & 1) << 1);
         }},
        {38, [](const D& d) { return std::uint32_t((d.priv.dwOverlayFlags & 3) ? 1 : 0); },
         [](D& d, std::uint32_t v) {
             // Reading folds the two low bits into 0 or 1, while writing replaces both with the
             // value given. Flags of 2 read as 1, and writing that 1 back gives flags of 1.
             d.priv.dwOverlayFlags = (d.priv.dwOverlayFlags & ~3u) | (v & 3);
         }},
        word(39, &DRVPRIVATE::wBookletSheets),
        word(41, &DRVPRIVATE::wTextAsBlack),
        {43, [](const D& d) { return d.priv.dwBindingFlags & 1; },
         [](D& d, std::uint32_t v) {
             d.priv.dwBindingFlags = (d.priv.dwBindingFlags & ~1u) | (v & 1);
         }},
        word(44, &DRVPRIVATE::wFinePatterns),
    };
}

// Options and constraints both name their choices through here, so the two spellings agree: 0
// becomes v0.
inline std::string choice(std::uint32_t v) {
    return "v" + std::to_string(v);
}

// The conditions that key rules of an item, with every value they take in `domains`.
inline std::string writePpd(const CKinsokuList& list, const std::vector<std::uint16_t>& settings,
                            const std::map<std::uint16_t, std::set<std::uint32_t>>& domains) {
    // The text is built in three passes: the settings as options, the conditions as options, then
    // the constraints that refer to both. Each setting passed in must have an item in the list,
    // and each item and domain at least one value, because the item is used untested and the first
    // value becomes the default.
    std::ostringstream p;
    p << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"KINSOKU.PPD\"\n"
         "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Constraint model\"\n"
         "*ShortNickName: \"Constraint model\"\n*NickName: \"Constraint model\"\n"
         "*PSVersion: \"(3010.000) 0\"\n";
    // The default is the first value given: the item's first atom for a setting, the smallest
    // value for a condition, since a set is ordered.
    auto option = [&](const std::string& name, const std::vector<std::uint32_t>& values) {
        p << "*OpenUI *" << name << "/" << name << ": PickOne\n*Default" << name << ": "
          << choice(values.front()) << "\n";
        for (auto v : values)
            p << "*" << name << " " << choice(v) << "/" << choice(v) << ": \"\"\n";
        p << "*CloseUI: *" << name << "\n";
    };
    // The same number can be both a setting and a condition; the prefixes S and C keep the two
    // options apart, as in S22 and C22.
    for (auto s : settings) {
        std::vector<std::uint32_t> values;
        for (auto& a : list.LookupItem(s)->Atoms())
            values.push_back(a->value);
        option("S" + std::to_string(s), values);
    }
    for (auto& [c, values] : domains)
        option("C" + std::to_string(c), std::vector<std::uint32_t>(values.begin(), values.end()));
    // The rule in force for a condition value: its value rule, else the condition's feature
    // rule; an item with rules of the condition but neither allows nothing.
    for (auto s : settings) {
        const CKinsokuItem* item = list.LookupItem(s);
        for (auto& [c, values] : domains) {
            // A pair without rules gets no lines, which leaves every combination of the two open
            // to libcups.
            if (!list.IsDependent(c, s) || !item->HasRulesOf(c))
                continue;
            for (auto v : values) {
                // A value rule replaces the feature rule and is not merged with it: if the feature
                // rule allows 0 and 1 and the rule for this value allows only 1, then 0 is refused
                // here.
                const CValidRule* rule = item->FindValueRule(c, v);
                if (!rule)
                    rule = item->FindFeatureRule(c);
                for (auto& a : item->Atoms()) {
                    // With no rule at all, every atom is refused. Otherwise, for atoms 0, 1 and 2
                    // and a rule allowing 0 and 2, a single line is written, pairing this
                    // condition value with v1.
                    bool allowed = rule && (rule->allowAll ||
                                            std::find(rule->allowed.begin(), rule->allowed.end(),
                                                      a->value) != rule->allowed.end());
                    if (!allowed)
                        p << "*UIConstraints: *C" << c << " " << choice(v) << " *S" << s << " "
                          << choice(a->value) << "\n";
                }
            }
        }
    }
    return p.str();
}

} // namespace orvia::panel::test
