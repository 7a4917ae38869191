// Tab stops of list boxes and edits (LB_SETTABSTOPS, EM_SETTABSTOPS): given in dialog template
// units of the control's dialog, kept in pixels.
#pragma once

#include "platform/window/message_ids.h"

#include <QList>
#include <QTextOption>

class QWidget;

namespace orvia::mfc {

struct TabStops {
    QList<qreal> positions; // pixels from the text's start; empty: every `distance` pixels
    qreal distance{0};
};

// The stops of `count` entries at `units` (none: every 32 units; one: every that many units);
// false for a negative or missing entry.
bool tabStopsOf(HWND control, const QWidget* widget, WPARAM count, const int* units,
                TabStops& stops);
void applyTabStops(QTextOption& option, const TabStops& stops);

} // namespace orvia::mfc
