// The send dialog's rules without its window: which documents can be sent, the fax-number
// text filter, valid destinations, the redial history, the job record and its times, and the
// destination list file of a group.
#pragma once

#include "fax/app/dial_tables.h"
#include "fax/app/fax_settings.h"
#include "fax/engine/log_tables.h"

#include <string>
#include <vector>

namespace orvia::faxapp {

// A document the send command takes begins with a little-endian TIFF header whose first
// directory lies at byte 298.
bool IsSendableDocumentHeader(const BYTE* first, std::size_t length);

// The number text after an edit: p and f upper-cased, every character but "0123456789*#- PF"
// removed; the caret moves by the change in length.
struct FilteredNumber {
    std::string text;
    int caret{0};
};
FilteredNumber FilterFaxNumber(const std::string& text, int caret);

// A group (1 to 255), or a number holding at least one digit.
bool IsValidDestination(int code, const std::string& number);

// Puts the number last in REDIALNO0..9 and writes all ten; nothing when it is last already.
// False when a write failed.
bool UpdateRedialHistory(PCFAXSETTINGS& settings, FaxSettingsStore& store,
                         const std::string& number);

// Date, Start and End of the job from one reading of the clock: now for mode 0; for mode 1 the
// send time today, or tomorrow when that moment has passed; other modes leave them.
void SetJobTimes(UNSENDLOGRECORD& job, int timeMode, int hour, int minute, int second,
                 const LOGDATETIME& now);

// What the dialog puts into a job.
struct SendJobInput {
    std::string name;   // the destination's name; empty for a typed number
    std::string number; // as shown
    std::string document;
    std::string subject;
    int pages{0};
    int timeMode{0};
    std::string deviceName;
    int maxNumberLength{0}; // 0: no information block
};
// Fills the job (the number cut to the device's maximum length, at most 45 characters); the
// number as stored.
std::string FillSendJob(UNSENDLOGRECORD& job, const SendJobInput& input);

// Writes the group's destinations (name CR LF number CR LF each) into a new file of
// <temporary folder>/pcfax made exclusively under a unique "snd" name: its path, or "" when the
// folder or the file could not be made or written.
std::string WriteDestinationList(const std::vector<GroupMember>& members);

} // namespace orvia::faxapp
