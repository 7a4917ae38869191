// The publication record of a printer (see publication.h).
#include "platform/spool/publication.h"

#include "platform/base/errors.h"
#include "platform/spool/winspool.h"

#include <cstdio>
#include <random>

namespace orvia::spool {

// Turns a publication action into changes on a printer record in memory, making an object id from
// random bytes when one is needed. Whether that id is empty is what marks the printer as
// published, and the attribute bit is derived from it last.
std::string newObjectGuid() {
    std::random_device random;
    unsigned char b[16];
    for (unsigned char& byte : b) {
        byte = static_cast<unsigned char>(random());
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4: random
    // The top two bits become 10, so 0xFF turns into 0xBF and the fourth group starts with 8, 9, A
    // or B.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens, 2 braces and the terminating null.
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

bool applyPublication(PrinterRecord& p, DWORD action) {
    const bool published = !p.objectGuid.empty();
    switch (action) {
    case DSPRINT_PUBLISH:
        // Publishing twice keeps the first id.
        if (!published) {
            p.objectGuid = newObjectGuid();
        }
        break;
    case DSPRINT_REPUBLISH:
        // Withdrawn and published again: a new object.
        p.objectGuid = newObjectGuid();
        break;
    case DSPRINT_UPDATE:
        // Only a published printer has an object to bring up to date.
        if (published) {
            ++p.publicationUpdates;
        }
        break;
    case DSPRINT_UNPUBLISH:
        p.objectGuid.clear();
        break;
    // Combined actions land here too, before the record has been touched.
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Recorded even when an update found nothing published.
    p.publicationAction = action;
    if (p.objectGuid.empty()) {
        p.attributes &= ~PRINTER_ATTRIBUTE_PUBLISHED;
    } else {
        p.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
    }
    return true;
}

} // namespace orvia::spool
