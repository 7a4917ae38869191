/*
 * Decides whether a job may print by comparing the model's records under item 71 with the device's
 * answer. The paper and source records supply the two codes sent in the query, and their flags
 * choose which problems are worth a question. Device status comes first, then the paper found in
 * the tray. At most one question is asked per run, and its answer is the result; where nothing
 * needs asking, the job prints.
 */
#include "driver/ui/panel/core/prior_check.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/user_paper.h"

#include <cstring>

namespace orvia::panel {

namespace {

constexpr int kItem = 71;

bool ask71(const SpecBinding* b, int sub, int info, std::vector<std::uint8_t>& r) {
    return querySpec(b, kItem, sub, info, r) == 0 && !r.empty();
}

// The text with one "%s" per argument; the built-in text when the translation's conversions
// differ.
std::string format2(std::string format, const std::string& a, const std::string& b) {
    // Counts the %s conversions. Any other one, even %%, gives -1, so such a translation is
    // replaced as a whole.
    auto count = [](const std::string& f) {
        int n = 0;
        for (std::size_t i = 0; i + 1 < f.size(); ++i)
            if (f[i] == '%') {
                if (f[i + 1] != 's')
                    return -1;
                ++n, ++i;
            }
        return n;
    };
    if (count(format) != 2)
        format = "The paper size you specified (%s) is different from the size (%s) in the paper "
                 "tray you specified.\r\nDo you want to continue printing ?";
    std::string out;
    int arg = 0;
    // Arguments are inserted by hand and not scanned again, so a paper name that contains %s stays
    // as it is.
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += arg++ == 0 ? a : b;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

std::uint16_t GetPriorCheckDefaultPaper(const SpecBinding* b) {
    std::vector<std::uint8_t> r;
    return ask71(b, 12, 3, r) ? readAt<std::uint16_t>(r, 2) : 0;
}

int RunPriorCheck(const SpecBinding* b, const CUserPaper* users, DRVDEVMODEW& dm,
                  const PriorCheckQuery& query, const PriorCheckAsk& ask,
                  const PriorCheckText& text) {
    auto question = [&](unsigned id) { return ask(id, text(id)) ? 1 : 0; };
    const std::uint16_t paper =
        dm.priv.wOutputPaper ? dm.priv.wOutputPaper : std::uint16_t(dm.dm.dmPaperSize);
    const auto source = std::uint16_t(dm.dm.dmDefaultSource);
    std::vector<std::uint8_t> general, perPaper, perSource;
    if (!ask71(b, 0, 1, general))
        return 1;
    const std::uint8_t flags = readAt<std::uint8_t>(general, 4);
    bool paperRecord = false;
    std::uint16_t expected = 0;
    std::uint32_t paperChecks = 1;
    // Without a usable paper record the model's default code is still sent to the device, but
    // paperRecord stays false and the paper comparison below is skipped.
    if ((flags & 0x40) && ask71(b, paper, 2, perPaper) && readAt<std::uint16_t>(perPaper, 8)) {
        paperRecord = true;
        expected = readAt<std::uint16_t>(perPaper, 10);
        paperChecks = readAt<std::uint32_t>(perPaper, 4);
    } else {
        expected = GetPriorCheckDefaultPaper(b);
    }
    if (!ask71(b, source, 4, perSource) || !readAt<std::uint16_t>(perSource, 8))
        return 1;
    const std::uint8_t sourceFlags = readAt<std::uint8_t>(perSource, 4);
    const std::uint16_t tray = readAt<std::uint16_t>(perSource, 10);
    if (!query)
        return 1;
    PRIORCHECKANSWER answer{};
    // A failed query is put to the user whatever the model's flags say.
    if (query({expected, tray}, answer) != 0)
        return question(20012);
    // -1 means nothing was asked, which keeps it apart from 0 for a refusal. A problem whose flag
    // is clear leaves it at -1, and control goes on to the paper checks.
    int shown = -1;
    if (answer.statusClass == 5) {
        if (flags & 1)
            shown = question(20007);
    } else if (answer.status == -2) {
        if (flags & 2)
            shown = question(20010);
    } else if (answer.status == -1) {
        if (flags & 8)
            shown = question(20013);
    } else if (answer.status == 3) {
        if (sourceFlags & 4)
            shown = question(20011);
    } else if (answer.status == 98) {
        if ((flags & 2) && dm.priv.wColorMode != 1) {
            // Yes switches the job to grayscale in the three fields below; No cancels with the
            // devmode unchanged.
            shown = question(20018);
            if (shown) {
                dm.priv.wColorMode = 1;
                dm.priv.wColor302 = 1;
                dm.dm.dmICMMethod = 1;
            }
        }
    } else if (answer.status == 99) {
        if (flags & 4)
            shown = question(20012);
    }
    if (shown >= 0)
        return shown;
    if (!paperRecord)
        return 1;
    std::vector<std::uint8_t> r;
    const bool automatic = ask71(b, 1, 5, r) && readAt<std::uint16_t>(r, 2) == tray;
    if (automatic) {
        if (answer.trayState == 1 && (sourceFlags & 8))
            return question(20014);
    } else if (paperChecks & 1) {
        // A found code equal to this record's word counts as unknown. With status 2 that case is
        // left to the last check, which asks 20008 instead.
        const bool unknown = ask71(b, 13, 3, r) && readAt<std::uint16_t>(r, 2) == answer.paperFound;
        if (unknown && answer.status != 2)
            return question(20012);
        if (!unknown && answer.paperFound != expected) {
            std::string requested;
            if (paper >= kFirstUserPaperId) {
                // An entry that is missing or has an empty name falls back to a general text
                // chosen by the devmode's paper size.
                const USERPAPERENTRY* u = users ? users->FindById(paper) : nullptr;
                if (u)
                    requested.assign(u->name, strnlen(u->name, sizeof u->name));
                if (requested.empty())
                    requested =
                        text(ExceedsMaxPaperLength10(b, dm.dm.dmPaperWidth, dm.dm.dmPaperLength)
                                 ? 20024
                                 : 20025);
            } else if (querySpec(b, MDITEM_PAPERS, paper, 3, r) == 0) {
                requested = text(readAt<std::uint16_t>(r, 2));
            }
            std::string found;
            DWORD n = 0;
            // Records are 136 bytes each, with the paper code at offset 2 and its text id at 4.
            // Both limits apply: 300 bytes with n = 3 gives two records, as the third would need
            // 408. On duplicate codes the last one wins.
            if (querySpec(b, kItem, 0, 3, r, &n) == 0)
                for (DWORD i = 0; i < n && (i + 1) * 136 <= r.size(); ++i)
                    if (readAt<std::uint16_t>(r, i * 136 + 2) == answer.paperFound)
                        found = text(readAt<std::uint16_t>(r, i * 136 + 4));
            if (found.empty())
                found = text(answer.paperFound == GetPriorCheckDefaultPaper(b) ? 8100 : 20017);
            return ask(20015, format2(text(20015), requested, found)) ? 1 : 0;
        }
    }
    // Statuses 1 and 2 come last, so a size mismatch is asked about in their place.
    if (answer.status == 1)
        return question(20009);
    if (answer.status == 2)
        return question(20008);
    return 1;
}

} // namespace orvia::panel
