// The spooler path: settings, fax documents and service data go to the device as one raw
// print job on its printer, framed by the escape blocks the device looks for in the print
// stream; and the status value of a USB device, read from its port's status text.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>

namespace orvia::linkhost {

// Raw job kinds.
inline constexpr int kJobSettings = 3;
inline constexpr int kJobFax = 11;
inline constexpr int kJobServicePlain = 32;
inline constexpr int kJobService1 = 33;
inline constexpr int kJobService2 = 34;

// Where a writer's bytes go: true only when every byte was taken.
using JobSink = std::function<bool(const BYTE* data, DWORD size)>;

// The writers: each sends its kind's stream to the sink and returns the job's DEVMAN_ERR (0,
// 4 a write failed, 8 data missing or malformed, 9 destination file unreadable).
// `destinationFile` is used by the fax writer only.
LONG writeJobStream(int kind, const BYTE* data, DWORD length, const std::string& destinationFile,
                    const JobSink& sink);

// One raw job of the kind on the printer: 10 when the printer cannot be opened or the job not
// started, else the writer's result.
LONG writeRawJob(const std::string& printer, int kind, const BYTE* data, DWORD length,
                 const std::string& destinationFile);

// The status value of kind 0, 1 or 2 of the printer's device (`length` bytes from its status
// text): 0 and the bytes; 1 when the text, "VSTATUS:" or the value (wholly inside the text
// read) is missing.
LONG readUsbStatus(const std::string& printer, DWORD kind, BYTE* buffer, DWORD length);

} // namespace orvia::linkhost
