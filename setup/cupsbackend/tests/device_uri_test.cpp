// The suite's device URIs as the setup library writes them, and the ones the backend refuses.
#include "setup/cupsbackend/device_uri.h"

#include <gtest/gtest.h>

using orvia::cupsbackend::parseDeviceUri;

TEST(DeviceUri, PrinterAndSysrootOrNothing) {
    struct Case {
        const char* uri;
        bool ok;
        const char* printer;
        const char* sysroot;
    };
    // The refused URIs each break one rule: no sysroot, an empty printer name, a relative sysroot,
    // another query key, an escaped line feed (%0A), an escape cut short (%2) or not hexadecimal
    // (%zz), a foreign scheme, and nothing at all.
    const Case cases[] = {
        {"orvia:/Front%20Desk?sysroot=/home/u/.local/share/orvia", true, "Front Desk",
         "/home/u/.local/share/orvia"},
        {"orvia:/B%C3%BCro?sysroot=/tmp/a%20b", true, "B\xC3\xBCro", "/tmp/a b"},
        {"orvia:/Desk", false, "", ""},
        {"orvia:/?sysroot=/x", false, "", ""},
        {"orvia:/Desk?sysroot=relative/path", false, "", ""},
        {"orvia:/Desk?root=/x", false, "", ""},
        {"orvia:/De%0Ask?sysroot=/x", false, "", ""},
        {"orvia:/Desk%2?sysroot=/x", false, "", ""},
        {"orvia:/Desk%zz?sysroot=/x", false, "", ""},
        {"ipp://host/printers/Desk", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto q = parseDeviceUri(c.uri);
        // An assertion, so the first wrong verdict ends the test and the later cases do not run.
        ASSERT_EQ(bool(q), c.ok);
        // For refused URIs the empty printer and sysroot in the table are placeholders and are not
        // compared.
        if (q) {
            EXPECT_EQ(q->printer, c.printer);
            EXPECT_EQ(q->sysroot, c.sysroot);
        }
    }
}
