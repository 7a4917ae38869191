// The custom paper dialogs' rules.
#include "driver/ui/panel/pages/custom_paper_rules.h"

#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/localize.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace orvia::panel {

namespace {

// Holds the custom paper dialogs' arithmetic and text rules, apart from any window. Limits and
// default sizes come as 16-bit words from the model's data; edited sizes are clamped in both units
// and stored as tenths of a millimetre and hundredths of an inch. Comparing and storing add
// 0.00001 first, so a binary fraction just under a round value does not lose a step. Numbers are
// formatted with a point, and the user's separator is put in afterwards.
constexpr double kPaperMaxMillimeters = 90910130.6;

// A number formatted with the point, whatever the program's locale.
std::string paperNumber(int decimals, double value) {
    // Created once and kept. uselocale affects only the calling thread, whose previous locale must
    // be put back before returning.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    locale_t previous = uselocale(c);
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    uselocale(previous);
    return buffer;
}

double truncated(double v) {
    return std::trunc(v);
}

} // namespace

bool ReadCustomPaperLimits(const SpecBinding* b, int item, CUSTOMPAPERLIMITS& l) {
    l = CUSTOMPAPERLIMITS{};
    const std::vector<std::uint8_t> r = ModelItem(b, item, 0, 1);
    if (r.size() < 20) {
        return false;
    }
    const auto mm = [&](std::size_t word) { return ItemWord(r, word) / 10.0; };
    // The dots at 600 per inch in hundredths of an inch, as a signed 16-bit division.
    const auto in = [&](std::size_t word) {
        return std::uint16_t(std::int16_t(ItemWord(r, word)) / 6) / 100.0;
    };
    l.maxWidthMm = mm(2);
    l.maxLengthMm = mm(3);
    l.maxWidthIn = in(4);
    l.maxLengthIn = in(5);
    l.minWidthMm = mm(6);
    l.minLengthMm = mm(7);
    l.minWidthIn = in(8);
    l.minLengthIn = in(9);
    return true;
}

std::size_t MaxUserPapers(const SpecBinding* b) {
    // A maximum of 0 would never let a paper be made: it counts as not given.
    const std::vector<std::uint8_t> r = ModelItem(b, 21, 0, 5);
    const std::uint16_t given = ItemWord(r, 2);
    return given ? given : 10;
}

// Word 0 of the defaults is the paper for inches, word 1 the metric one. If a lookup comes back
// short the sizes stay 0, and the editor's clamping raises them to the minimum.
USERPAPERENTRY NewUserPaperEntry(const SpecBinding* b, bool metric) {
    USERPAPERENTRY e{};
    e.unit = metric ? 1 : 0;
    const std::vector<std::uint8_t> defaults = ModelItem(b, 20, 0, 1);
    if (defaults.size() < 4) {
        return e;
    }
    const std::uint16_t paper = ItemWord(defaults, metric ? 1 : 0);
    const std::vector<std::uint8_t> g = ModelItem(b, 20, paper, 4);
    if (g.size() < 16) {
        return e;
    }
    e.widthMm10 = ItemWord(g, 4);
    e.lengthMm10 = ItemWord(g, 5);
    e.widthIn100 = std::uint16_t(ItemWord(g, 6) / 6);
    e.lengthIn100 = std::uint16_t(ItemWord(g, 7) / 6);
    return e;
}

std::vector<std::string> FixedPaperNames(const SpecBinding* b, HINSTANCE resources) {
    std::vector<std::string> names;
    const std::vector<std::uint8_t> r = ModelItem(b, 20, 0, 3);
    // Each record is two words, a paper id and a string id; an incomplete last one is ignored.
    // Papers that end up with no name are left out.
    for (std::size_t i = 0; 4 * i + 4 <= r.size(); ++i) {
        std::string name;
        if (const std::uint16_t id = ItemWord(r, 2 * i + 1)) {
            CLocalize(resources).LoadString(id, name);
        }
        if (name.empty()) {
            LoadPaperSizeName(name, resources, b, ItemWord(r, 2 * i), nullptr);
        }
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

void StoreEditedSize(USERPAPERENTRY& e, int unit, const CMMInch& w, const CMMInch& l) {
    const auto word = [](double v) {
        // Held to 16 bits, as converting a double outside that range would be undefined.
        return std::uint16_t(std::clamp(truncated(v), 0.0, 65535.0));
    };
    // The chosen unit's numbers are what the user typed; the other unit's are rounded.
    if (unit) {
        e.lengthMm10 = word((l.millimeters + 0.00001) * 10);
        e.widthMm10 = word((w.millimeters + 0.00001) * 10);
        // Rounded to the nearest step: 210 mm is about 8.2677 in, and 826.77 + 0.5 is cut to 827.
        e.lengthIn100 = word((l.inches + 0.00001) * 100 + 0.5);
        e.widthIn100 = word((w.inches + 0.00001) * 100 + 0.5);
    } else {
        // Without the small addition, 4.35 * 100 comes out just below 435 and would be cut to 434.
        e.lengthIn100 = word((l.inches + 0.00001) * 100);
        e.widthIn100 = word((w.inches + 0.00001) * 100);
        e.lengthMm10 = word((l.millimeters + 0.00001) * 10 + 0.5);
        e.widthMm10 = word((w.millimeters + 0.00001) * 10 + 0.5);
    }
}

// Each unit is held to its own limits. The tolerance lets a value a hair under the minimum pass;
// one exactly at the maximum is just set to it again.
void ClampToLimits(CMMInch& size, double minMm, double maxMm, double minIn, double maxIn) {
    const double mm = size.millimeters + 0.00001;
    if (mm < minMm || mm > maxMm) {
        size.SetMillimeters(std::min(mm < minMm ? minMm : maxMm, kPaperMaxMillimeters), false);
    }
    const double in = size.inches + 0.00001;
    if (in < minIn || in > maxIn) {
        size.SetInches(in < minIn ? minIn : maxIn, false);
    }
}

// Compares the longer side, be it width or length, in the item's own steps. With a maximum of
// 3556, 355.6 mm is still normal and 355.7 mm, giving 3557, needs long paper.
bool NeedsLongPaper(const SpecBinding* b, int unit, const CMMInch& w, const CMMInch& l) {
    const std::vector<std::uint8_t> normal = ModelItem(b, kNormalPaperLimits, 0, 1);
    if (unit) {
        const double larger = std::max(w.millimeters, l.millimeters) + 0.00001;
        return truncated(larger * 10) > ItemWord(normal, 3);
    }
    const double larger = std::max(w.inches, l.inches) + 0.00001;
    return truncated(larger * 600) > ItemWord(normal, 5);
}

std::string FormatDecimals(const std::string& format, const std::vector<double>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out.push_back(format[i]);
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // "%.Nf" with one digit N; anything else stands as it is.
        if (i + 3 < format.size() && format[i + 1] == '.' &&
            std::isdigit(static_cast<unsigned char>(format[i + 2])) && format[i + 3] == 'f') {
            if (next < values.size()) {
                out += paperNumber(format[i + 2] - '0', values[next]);
            }
            ++next;
            i += 3;
            continue;
        }
        out.push_back(format[i]);
    }
    return out;
}

std::string PaperListLine(const USERPAPERENTRY& e, const std::string& pattern,
                          const std::string& inchUnit, const std::string& mmUnit,
                          const std::u16string& separator) {
    const bool mm = e.unit != 0;
    // The decimals match the stored steps: 2159 prints as 215.9 and 850 as 8.50.
    const std::string width =
        mm ? paperNumber(1, e.widthMm10 / 10.0) : paperNumber(2, e.widthIn100 / 100.0);
    const std::string length =
        mm ? paperNumber(1, e.lengthMm10 / 10.0) : paperNumber(2, e.lengthIn100 / 100.0);
    // The pattern's "%s" take the numbers and the unit; nothing else of it is a conversion.
    std::string size;
    const std::string pieces[3] = {width, length, mm ? mmUnit : inchUnit};
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < 3) {
                size += pieces[next];
            }
            ++next;
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            size.push_back('%');
            ++i;
        } else {
            size.push_back(pattern[i]);
        }
    }
    // Joined on after the separator is replaced, so a point within the name is kept.
    const std::string name(e.name, strnlen(e.name, sizeof e.name));
    return name + base::utf16ToUtf8(LocalizeDecimalPoint(base::utf8ToUtf16(size), separator));
}

} // namespace orvia::panel
