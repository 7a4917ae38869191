// The devmode tracker: a snapshot of the last accepted settings, and the follow-up rules that
// run when a page changes the paper, media, source, booklet layout or halftone (a paper may
// bring its own media and source; a setting the old value had blocked may become possible).
#pragma once

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/kinsoku.h"

#include <cstdint>

namespace orvia::panel {

struct TrackSnapshot {
    std::uint16_t paper = 0, paperWidth = 0, paperLength = 0, source = 0, duplex = 0;
    std::uint32_t mediaType = 0, optionCaps = 0, jobFlags = 0;
    std::uint16_t layout = 0;
    std::uint32_t overlay = 0, watermark = 0, frontMedia = 0;
    std::uint16_t frontSource = 0;
    std::uint32_t backMedia = 0;
    std::uint16_t backSource = 0, halftone = 0;
};

class CTrackDM {
public:
    CTrackDM(const SpecBinding* binding, CKinsokuList* list, const FeatureContext* context)
        : m_list(list), m_context(context), m_binding(binding) {}
    virtual ~CTrackDM() = default;

    bool Load(const DRVDEVMODEW* dm);
    bool Loaded() const { return m_loaded; }
    const TrackSnapshot& Snapshot() const { return m_snap; }
    // 1 when the follow-up rules changed the devmode; the caller reloads when it accepts it.
    int ChangePaperSize(DRVDEVMODEW* dm);
    // After a cover media change: the cover source the new media prefers, when the list allows.
    int MatchCoverTray(DRVDEVMODEW* dm, const KINSOKUVALUE* sources, bool front);

private:
    struct Grouping {
        std::uint16_t media = 0, source = 0;
        std::uint32_t mediaGroup = 0, sourceGroup = 0, flags = 0;
    };
    Grouping paperGrouping(std::uint16_t paper, std::uint16_t width, std::uint16_t length) const;
    Grouping mediaGrouping(std::uint32_t media) const;
    void evaluate(DRVDEVMODEW* dm);
    // Automatic duplex type becomes possible again when only the old value blocked it.
    bool releasesAutoDuplex(std::uint16_t condition, std::uint32_t oldValue,
                            std::uint32_t newValue) const;
    bool releases(std::uint16_t feature, std::uint16_t condition, std::uint32_t oldValue,
                  std::uint32_t newValue) const;

    bool m_loaded = false;
    CKinsokuList* m_list;
    const FeatureContext* m_context;
    const SpecBinding* m_binding;
    TrackSnapshot m_snap;
};

} // namespace orvia::panel
