/*
 * Adjusts the settings that depend on a choice just made in the panel. Load takes a snapshot of
 * the devmode before the choice; ChangePaperSize and MatchCoverTray later compare the changed
 * devmode with it and switch media, source, duplex or cover tray where the model's tables and the
 * rule list ask for it. Both do nothing without a snapshot and neither renews it, so Load has to
 * be called again before the next change is tracked.
 */
#include "driver/ui/panel/core/track_dm.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/user_paper.h"

namespace orvia::panel {

namespace {

// The first group names what a rule can restrict, the second the setting that causes the
// restriction. CheckRule takes them as separate arguments, so they must not be mixed up.
constexpr std::uint16_t kFeatureDuplexType = 21, kFeatureTextAsBlack = 41,
                        kFeatureFinePatterns = 44;
constexpr std::uint16_t kCondPaper = 205, kCondMedia = 208, kCondSource = 209, kCondHalftone = 239;

// A set output paper takes precedence, since that is the sheet really fed. While it is set, a
// change of dmPaperSize alone is not seen as a change of paper.
std::uint16_t trackedPaper(const DRVDEVMODEW& dm) {
    return dm.priv.wOutputPaper ? dm.priv.wOutputPaper : std::uint16_t(dm.dm.dmPaperSize);
}

} // namespace

bool CTrackDM::Load(const DRVDEVMODEW* dm) {
    if (!dm)
        return false;
    const DRVPRIVATE& p = dm->priv;
    m_snap.paper = trackedPaper(*dm);
    // The size is kept with the id because user papers are grouped by their dimensions, which the
    // id alone does not give.
    GetEffectivePaperSize(m_binding, *dm, &m_snap.paperWidth, &m_snap.paperLength);
    m_snap.source = std::uint16_t(dm->dm.dmDefaultSource);
    m_snap.duplex = std::uint16_t(dm->dm.dmDuplex);
    m_snap.mediaType = dm->dm.dmMediaType;
    m_snap.optionCaps = p.dwOptionCaps;
    m_snap.jobFlags = p.dwJobFlags;
    m_snap.layout = p.wLayout;
    m_snap.overlay = p.dwOverlayFlags;
    m_snap.watermark = p.dwWatermarkFlags;
    m_snap.frontMedia = p.dwFrontCoverMedia;
    m_snap.frontSource = p.wFrontCoverSource;
    m_snap.backMedia = p.dwBackCoverMedia;
    m_snap.backSource = p.wBackCoverSource;
    m_snap.halftone = p.wHalftone;
    m_loaded = true;
    return true;
}

CTrackDM::Grouping CTrackDM::paperGrouping(std::uint16_t paper, std::uint16_t width,
                                           std::uint16_t length) const {
    Grouping g;
    std::vector<std::uint8_t> r;
    // User papers have no entry of their own in the model's paper table. Their size decides
    // whether the long or the custom entry answers, and that answer has the same values two or
    // four bytes earlier than a paper record.
    if (paper >= kFirstUserPaperId) {
        const int item = ExceedsMaxPaperLength10(m_binding, width, length) ? MDITEM_LONGPAPER
                                                                           : MDITEM_CUSTOMPAPER;
        if (querySpec(m_binding, item, 0, 6, r) == 0)
            g = {readAt<std::uint16_t>(r, 0), readAt<std::uint16_t>(r, 2),
                 readAt<std::uint32_t>(r, 4), readAt<std::uint32_t>(r, 8),
                 readAt<std::uint32_t>(r, 12)};
    } else if (querySpec(m_binding, MDITEM_PAPERS, paper, 10, r) == 0) {
        g = {readAt<std::uint16_t>(r, 2), readAt<std::uint16_t>(r, 4), readAt<std::uint32_t>(r, 8),
             readAt<std::uint32_t>(r, 12), readAt<std::uint32_t>(r, 16)};
    }
    return g;
}

CTrackDM::Grouping CTrackDM::mediaGrouping(std::uint32_t media) const {
    Grouping g;
    std::vector<std::uint8_t> r;
    // Only the low 16 bits of the media value are the key into the table.
    if (querySpec(m_binding, MDITEM_MEDIATYPES, int(media & 0xFFFF), 7, r) == 0) {
        g.source = readAt<std::uint16_t>(r, 4);
        g.mediaGroup = readAt<std::uint32_t>(r, 12);
        g.flags = readAt<std::uint32_t>(r, 16);
    }
    return g;
}

// The rule checks are not given the devmode, so the list has to be evaluated again after each
// write; otherwise the next check would answer for the old settings.
void CTrackDM::evaluate(DRVDEVMODEW* dm) {
    if (m_list)
        m_list->Evaluate(dm, 0);
}

// True only when the old value triggered the rule and the new one does not. A restriction that
// continues, or one that was never there, is not a release.
bool CTrackDM::releases(std::uint16_t feature, std::uint16_t condition, std::uint32_t oldValue,
                        std::uint32_t newValue) const {
    return m_list && m_list->CheckRule(feature, 0, condition, oldValue) &&
           !m_list->CheckRule(feature, 0, condition, newValue);
}

bool CTrackDM::releasesAutoDuplex(std::uint16_t condition, std::uint32_t oldValue,
                                  std::uint32_t newValue) const {
    if (!m_context || !releases(kFeatureDuplexType, condition, oldValue, newValue))
        return false;
    std::uint16_t reasons[64];
    // More than one reason means that something besides the changed setting may still restrict
    // duplex, so the type is then left as it is.
    return m_list->GetReasons(kFeatureDuplexType, 0, reasons, 64) <= 1 &&
           IsDuplexAvailable(*m_context);
}

// The order paper, media, source matters: each step compares the devmode with the snapshot and so
// also sees what an earlier step wrote. A new paper can set the media, which can then set the
// source, which can in turn release duplex.
int CTrackDM::ChangePaperSize(DRVDEVMODEW* dm) {
    if (!m_loaded || !dm)
        return 0;
    bool changed = false;
    DRVPRIVATE& p = dm->priv;
    const std::uint16_t paper = trackedPaper(*dm);
    if (paper != m_snap.paper && m_binding) {
        const Grouping old = paperGrouping(m_snap.paper, m_snap.paperWidth, m_snap.paperLength);
        std::uint16_t w = 0, l = 0;
        GetEffectivePaperSize(m_binding, *dm, &w, &l);
        const Grouping now = paperGrouping(paper, w, l);
        // The paper's preferred media is taken only when its media group changes and flag 2
        // permits it. Going from one paper to another of the same group keeps the user's media.
        if (now.media && now.mediaGroup != old.mediaGroup && (now.flags & 2)) {
            dm->dm.dmMediaType = now.media;
            evaluate(dm);
            changed = true;
        }
        if (now.source && now.sourceGroup != old.sourceGroup && (now.flags & 4)) {
            dm->dm.dmDefaultSource = short(now.source);
            evaluate(dm);
            changed = true;
        }
        if (releasesAutoDuplex(kCondPaper, m_snap.paper, paper)) {
            p.wDuplexType = 0;
            evaluate(dm);
            changed = true;
        }
    }
    if (dm->dm.dmMediaType != m_snap.mediaType && m_binding) {
        const Grouping old = mediaGrouping(m_snap.mediaType);
        const Grouping now = mediaGrouping(dm->dm.dmMediaType);
        // Can replace the source the paper step has just set, so the media has the last word on
        // the tray.
        if (now.source && now.mediaGroup != old.mediaGroup && (now.flags & 4)) {
            dm->dm.dmDefaultSource = short(now.source);
            evaluate(dm);
            changed = true;
        }
        if (releasesAutoDuplex(kCondMedia, m_snap.mediaType, dm->dm.dmMediaType)) {
            p.wDuplexType = 0;
            evaluate(dm);
            changed = true;
        }
    }
    if (std::uint16_t(dm->dm.dmDefaultSource) != m_snap.source &&
        releasesAutoDuplex(kCondSource, m_snap.source, std::uint16_t(dm->dm.dmDefaultSource))) {
        p.wDuplexType = 0;
        evaluate(dm);
        changed = true;
    }
    // Leaving layout 2 also takes back the duplex that went with it: the value becomes 1
    // (DMDUP_SIMPLEX) and the lowest binding flag is cleared.
    if (m_snap.layout == 2 && p.wLayout != 2) {
        dm->dm.dmDuplex = 1;
        p.dwBindingFlags &= ~1u;
        evaluate(dm);
        changed = true;
    }
    if (p.wHalftone != m_snap.halftone) {
        // The two features are checked separately, as a halftone change can release one and still
        // restrict the other.
        if (releases(kFeatureTextAsBlack, kCondHalftone, m_snap.halftone, p.wHalftone)) {
            p.wTextAsBlack = 0;
            evaluate(dm);
            changed = true;
        }
        if (releases(kFeatureFinePatterns, kCondHalftone, m_snap.halftone, p.wHalftone)) {
            p.wFinePatterns = 0;
            evaluate(dm);
            changed = true;
        }
    }
    return changed ? 1 : 0;
}

// Returns 1 only when a tray was written. The cover's media must have changed, moved to another
// group and have a source that flag 4 allows.
int CTrackDM::MatchCoverTray(DRVDEVMODEW* dm, const KINSOKUVALUE* sources, bool front) {
    if (!m_loaded || !dm || !sources)
        return 0;
    DRVPRIVATE& p = dm->priv;
    const std::uint32_t media = front ? p.dwFrontCoverMedia : p.dwBackCoverMedia;
    const std::uint32_t before = front ? m_snap.frontMedia : m_snap.backMedia;
    if (media == before || !m_binding || !m_list || !m_context)
        return 0;
    const Grouping old = mediaGrouping(before);
    const Grouping now = mediaGrouping(media);
    if (!now.source || now.mediaGroup == old.mediaGroup || !(now.flags & 4))
        return 0;
    // The wanted source is used only if the list offers it and does not prohibit it. If not, the
    // cover keeps its tray and no substitute is chosen.
    for (const KINSOKUVALUE* v = sources; v; v = v->next) {
        if (v->prohibited || v->value != now.source)
            continue;
        (front ? p.wFrontCoverSource : p.wBackCoverSource) = v->value;
        evaluate(dm);
        return 1;
    }
    return 0;
}

} // namespace orvia::panel
