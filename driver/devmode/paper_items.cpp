// The paper path items of the model: paper sizes (20), custom and long paper
// limits (21, 75), media types (22), paper sources (24), duplex (25), option
// units with input trays (26), output units (27), output trays (34) and
// installable options (37).
#include "driver/devmode/paper_items.h"
#include "driver/devmode/query.h"

namespace orvia::devmode {

bool answerPaperItem(const Query& q, DWORD& result) {
    switch (q.item) {
    case 20:
        result = paper::item20(q);
        return true;
    case 21:
    case 75:
        result = paper::limitsItem(q);
        return true;
    case 22:
    case 24:
        result = paper::mediaOrSource(q);
        return true;
    case 25:
        result = paper::item25(q);
        return true;
    case 26:
        result = paper::item26(q);
        return true;
    case 27:
        result = paper::item27(q);
        return true;
    case 34:
        result = paper::item34(q);
        return true;
    case 37:
        result = paper::item37(q);
        return true;
    default:
        return false;
    }
}

} // namespace orvia::devmode