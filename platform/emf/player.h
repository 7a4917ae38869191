// Playback of records onto a DC of the graphics layer.
#pragma once

#include "platform/emf/records.h"

#include <QRegion>
#include <QTransform>

#include <optional>
#include <vector>

namespace orvia::emf {

// One playback: the mapping of the picture onto the target, the metafile's own page and world
// transforms, and the objects its records created.
struct Playback {
    HDC hdc{};
    std::vector<HGDIOBJ> objects; // by object index; 0 is the metafile itself
    QTransform frameToTarget;     // reference-device pixels -> the target's logical units
    QTransform targetWorld;       // the target's own world transform when playback began
    QTransform targetDevice;      // the target's logical units -> its device pixels, at the start
    std::optional<QRegion> startClip; // device pixels
    struct MetaState {
        int mapMode{MM_TEXT};
        POINT windowOrg{0, 0};
        SIZE windowExt{1, 1};
        POINT viewportOrg{0, 0};
        SIZE viewportExt{1, 1};
        QTransform world;
    };
    MetaState meta;
    std::vector<MetaState> saved;
    double refPxPerMmX{96 / 25.4};
    double refPxPerMmY{96 / 25.4};

    // Sets the target's world transform to the metafile's transforms followed by the mapping.
    void applyTransform() const;
    // Reference-device pixels -> the target's device pixels (clip regions are stored so).
    QTransform referenceToDevice() const { return frameToTarget * targetWorld * targetPage; }
    QTransform targetPage;
};

// Plays one record; unknown kinds and records too short for their kind are left out.
void playRecord(Playback& pb, const RecordView& record);

} // namespace orvia::emf
