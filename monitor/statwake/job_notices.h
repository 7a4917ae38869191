// Which job-end notice a log entry gets, and what each notice and error dialog shows: the
// fields of the record, the times in the language file's format and the device line.
#pragma once

#include "monitor/statwake/device_trackers.h"

#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi_types.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::monitor::statwake {

// Dialog kinds: the four notices and the two job error dialogs.
enum NoticeKind : int {
    kNoPrint = 0,
    kPrintNotice = 1,
    kPrintTimesNotice = 2,
    kCopyNotice = 3,
    kFaxNotice = 4,
    kJobCancel = 5,
    kJobPrintCancel = 6,
};

// This computer as the jobs' owners name it.
struct HostIdentity {
    std::string computerName;
    std::string addressText;      // the first IPv4 address of the host name, dotted
    std::vector<DWORD> addresses; // every IPv4 address of this computer, as stored in records
};
HostIdentity thisHost();

// An owner name equal to `name`: exactly over the stated length, or ignoring case when the
// stated length differs from the name's (a name cut to 63 characters).
bool ownerIs(BYTE valid, const char* owner, std::size_t size, DWORD statedLength,
             const std::string& name);
bool ownedHere(const STATAPI_CURRENTJOB& job, const std::string& computerName);

// The notice a job-log entry gets (kNoPrint when none): print notices for an owner named like
// this computer, copy and fax notices by the owner's address (a trap's record without one
// counts as this computer's, a polled one does not).
int noticeKind(const STATAPI_LOGINFO& record, bool fromTrap, const HostIdentity& host);

// True when a log entry from a trap was not seen before (its job ID, else its fax ID, with the
// end time; an entry with neither is always new).
bool trapEntryNew(DeviceTrackers& trackers, const STATAPI_DEVICE& device,
                  const STATAPI_LOGINFO& record);

LogTime endTimeOf(const STATAPI_LOGINFO& record);

// "YYYY", "MM", "DD", "hh", "mm" and "ss" of the format replaced by the time's 7 leading bytes
// {year high, year low, month, day, hour, minute, second}; empty for an empty format.
std::string formatLogTime(const BYTE* time, const std::string& format);

// The device line of every dialog: model, then the address label and the address.
std::string deviceLine(const STATAPI_DEVICE& device, const std::string& addressLabel);

// One labelled field of a notice: the edit's text, or hidden with its label.
struct NoticeField {
    int label = 0; // 0: a field without a label of its own
    int edit = 0;
    bool shown = false;
    std::string text;
};
// The fields of a notice of this kind for the record (time format: text 600).
std::vector<NoticeField> noticeFields(int kind, const STATAPI_LOGINFO& record,
                                      const std::string& timeFormat);

// The template of each dialog kind: resource number, language-file section and caption.
struct DialogKindInfo {
    int resource;
    const char* section;
    const char* caption;
};
const DialogKindInfo& dialogKindInfo(int kind);

} // namespace orvia::monitor::statwake
