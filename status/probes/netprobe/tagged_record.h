// The tagged record format of log entries, current jobs and trap payloads: a directory of
// (tag, kind, length, offset) entries, each number 16-bit big-endian or 0xFFFF and a 32-bit
// number, whose fields lie in the record's bytes. The directory is separate or inline (a 16-bit
// count at the record's start). Fields whose data would reach past the record are dropped.
#pragma once

#include "status/probes/items/status_entries.h"

#include <cstdint>
#include <vector>

namespace orvia::netprobe {

struct JobField {
    std::uint32_t tag;
    std::uint32_t kind; // read, not used
    const BYTE* data;   // inside the record the fields were parsed from
    std::uint32_t length;
};

// The record's fields in directory order; the record must outlive them. A null directory
// means an inline one.
std::vector<JobField> ParseJobBlock(const BYTE* directory, std::size_t directoryLength,
                                    const BYTE* record, std::size_t recordLength);

// A log entry from fields; tag 200 left 0 becomes the default number, marked valid.
void MapJobLogFields(const std::vector<JobField>& fields, LONG defaultNumber,
                     STATAPI_LOGINFO& entry);
// A current job from fields; tag 127 left 0 becomes the default number, marked valid.
void MapCurrentJobFields(const std::vector<JobField>& fields, LONG defaultNumber,
                         STATAPI_CURRENTJOB& entry);

} // namespace orvia::netprobe
