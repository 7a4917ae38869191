// The jobs the device is working on: their number, and one entry per row of the job table,
// each a tagged record read with the device's directory or its own.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"
#include "status/probes/netprobe/tagged_record.h"

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassInteger;
using st::kClassOctets;

// Answers two questions about running jobs: a single integer for their number, and a walk that
// turns the octets of a row into a job entry. Before the walk, a Get fetches the directory that
// ParseJobBlock uses to find the tags in a row; MapCurrentJobFields then moves the parsed tags
// into the entry.
const st::STATUS_ITEM kJobCount[] = {item("GETCURRENTJOBNUM_VAL", kClassInteger)};
const st::STATUS_ITEM kDirectory[] = {item("GETCURRENTJOBINFO_DEF", kClassOctets)};
const st::STATUS_ITEM kJobs[] = {item("GETCURRENTJOBINFO_VAL", kClassOctets)};

int currentJobNum(const Call& c) {
    return rowMember<STATAPI_VALUE>(c, oidGroup(kJobCount), Ask::Get,
                                    [](const Answers& a, STATAPI_VALUE& e, const EntrySink&) {
                                        e.valid = a.number("GETCURRENTJOBNUM_VAL", e.value) ? 1 : 0;
                                        return e.valid != 0;
                                    });
}

int currentJobInfo(const Call& c) {
    int code =
        beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_CURRENTJOB), c.count, c.module);
    if (code != 0) {
        return code;
    }
    // Best effort: without the device's directory every row carries its own.
    std::vector<BYTE> directory;
    ask(*c.device, c.module, oidGroup(kDirectory), Ask::Get, [&](const Answers& a) {
        if (const ITEM_VALUE* v = a.node("GETCURRENTJOBINFO_DEF")) {
            // Copied, because the rows that need it arrive in the later walk, after this callback
            // has ended.
            directory.assign(v->value, v->value + v->valueLength);
        }
    });
    EntrySink sink(c.out, c.capacity, c.count, sizeof(STATAPI_CURRENTJOB));
    return ask(*c.device, c.module, oidGroup(kJobs), Ask::Walk, [&](const Answers& a) {
        STATAPI_CURRENTJOB e{};
        if (const ITEM_VALUE* v = a.node("GETCURRENTJOBINFO_VAL")) {
            // An empty directory is handed over as a null pointer with size 0, so the row is
            // parsed with the directory it carries itself.
            MapCurrentJobFields(ParseJobBlock(directory.empty() ? nullptr : directory.data(),
                                              directory.size(), v->value,
                                              static_cast<std::size_t>(v->valueLength)),
                                0, e);
        }
        char text[256] = {};
        // On a hit the mapped text is turned into a number, and mappedErrorType then counts as
        // content in the test below.
        if (mapText(c.module, "CURRENTJOBINFO_ERRTYPE", e.tag127.value, text)) {
            e.mappedErrorType = {1, {}, decimalOf(text)};
        }
        // A row from which no field could be read is not reported.
        if (e.tag127.valid || e.tag114Valid || e.tag510Valid || e.tag113Valid || e.tag118.valid ||
            e.tag200.valid || e.tag112Valid || e.unfilledValid || e.mappedErrorType.valid) {
            sink.report(&e);
        }
    });
}

} // namespace

NETPROBE_MEMBER(GetCurrentJobNum, currentJobNum)
NETPROBE_MEMBER(GetCurrentJobInfo, currentJobInfo)
