// The queue check on a printer of the spooler layer: a paused printer keeps its jobs queued.
#include "fax/app/printer_queue.h"

#include "platform/spool/spooler_link.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace spooltest;

TEST(PrinterQueue, JobsByTheirExactDocumentName) {
    orvia::testing::useFreshSysroot();
    ASSERT_TRUE(addDriver("Orvalis MF4250"));
    ASSERT_TRUE(addTcpPort("IP_held", 9)); // never reached: the printer is paused
    HANDLE printer = addPrinter("Fax Printer", "IP_held", "Orvalis MF4250");
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    {
        CPrinterHandle queue("Fax Printer");
        EXPECT_FALSE(queue.HasJobs(nullptr));
        EXPECT_FALSE(queue.HasJobs("Fax A"));
    }
    DOC_INFO_1A doc{const_cast<LPSTR>("Fax A"), nullptr, const_cast<LPSTR>("RAW")};
    const DWORD job = StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    char data[] = "page";
    ASSERT_TRUE(WritePrinter(printer, data, 4, &written));
    ASSERT_TRUE(EndDocPrinter(printer));

    CPrinterHandle queue("Fax Printer");
    struct Case {
        const char* name;
        BOOL queued;
    };
    for (const Case& c :
         {Case{"Fax A", TRUE}, Case{"fax a", FALSE}, Case{"Fax", FALSE}, Case{nullptr, TRUE}}) {
        SCOPED_TRACE(c.name ? c.name : "(no name)");
        EXPECT_EQ(queue.HasJobs(c.name), c.queued);
    }
    // The transfer worker's question: the held job keeps the queue busy; no printer, no answer.
    EXPECT_EQ(PrinterQueueHasJobs("Fax Printer"), std::optional<bool>(true));
    EXPECT_EQ(PrinterQueueHasJobs("No Such Printer"), std::nullopt);
    CPrinterHandle missing("No Such Printer");
    EXPECT_FALSE(missing.HasJobs(nullptr));
    CPrinterHandle none(nullptr);
    EXPECT_FALSE(none.HasJobs(nullptr));
    // Gone, or the spooler's end would wait its while for a job the paused printer never takes.
    EXPECT_TRUE(SetJob(printer, job, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_FALSE(queue.HasJobs(nullptr));
    EXPECT_EQ(PrinterQueueHasJobs("Fax Printer"), std::optional<bool>(false));
    ClosePrinter(printer);
    EXPECT_TRUE(orvia::spool::stopSpooler());
}

} // namespace
