/*
 * Sends a fax document by putting a job into the outbox. SendCommand takes the document from a
 * path or from the selected log row, checks its header, the device and the device's free memory,
 * and then hands a SendDialogModel to the dialog hook. The model keeps destination and send time
 * consistent while the user edits, and its Confirm builds the job record. Only after IDOK is the
 * job added to the outbox; a temporary document is deleted if that point is not reached or the
 * adding fails.
 */
#include "fax/app/send_command.h"

#include "platform/base/files.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::faxapp {
namespace {

constexpr UINT kCheckDestination = 30000, kPcFaxCaption = 16010, kTooLarge = 16600,
               kTooManyPages = 16601, kMemoryUnknown = 16602, kDeviceError = 16608,
               kDeviceBusy = 16609, kNotADocument = 16610, kCopiedDocument = 16031;
constexpr UINT kSendChangeCaption = 8028, kSendForwardCaption = 8062;
constexpr UINT kSendSentMissing = 8060, kSendSentNoFile = 8074, kSendReceivedMissing = 8061,
               kSendReceivedNoFile = 8075;
constexpr int kDeviceNameSetting = 70;
constexpr UINT kYesNoInformation = 0x0004 | 0x0040;

// Record fields have a fixed size and may fill it without a terminator, so the length is bounded
// by the field.
std::string SendFieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Reads a signed little-endian value: the bytes F4 FF give 0xFFF4, which is -12. The block must
// reach at least to offset + 1.
int InfoInt16(const BYTE* block, int offset) {
    return std::int16_t(std::uint16_t(block[offset] | block[offset + 1] << 8));
}

// The error_code form makes an unreadable path count as missing instead of throwing; a folder is
// not a file either.
bool SendFileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

SendDialogModel::SendDialogModel(PCFAXSETTINGS& settings, FaxSettingsStore& store,
                                 FaxDialTables& tables, const BYTE* infoBlock)
    : m_settings(settings), m_store(store), m_tables(tables), m_infoBlock(infoBlock) {
    if (settings.nKeepSendTime != 0) {
        timeMode = settings.nSendTimeMode == 1 ? 1 : 0;
        // Minutes after midnight, as stored; a value from elsewhere stays within the day.
        const int minutes = std::clamp(settings.nSendTime, 0, 24 * 60 - 1);
        // A stored 810 gives 13:30, and the upper limit of 1439 gives 23:59.
        hour = minutes / 60;
        minute = minutes % 60;
    }
}

// A choice without a number is refused before anything changes, so the earlier destination
// remains. Only the low 16 bits of the code are kept.
bool SendDialogModel::ChooseDestination(const DESTCHOICE& choice) {
    if (choice.number.empty())
        return false;
    name = choice.name;
    number = choice.number;
    code = choice.code & 0xFFFF;
    return true;
}

// Detaches the number from the chosen entry: name and code go, the number text stays. A chosen
// group cannot be detached this way; Clear drops it.
bool SendDialogModel::Release() {
    if (GroupChosen())
        return false;
    name.clear();
    code = 0;
    return true;
}

// Typing into a chosen entry's number makes it a free number, hence the Release. The caret is
// first brought into the text: with "12" and caret 1, typing 5 gives "152" and caret 2; with caret
// 9 it gives "125" and caret 3.
bool SendDialogModel::InsertAtCaret(char c, int& caret) {
    if (number.size() >= kMaxNumberText || GroupChosen())
        return false;
    Release();
    const std::size_t at = std::size_t(std::clamp(caret, 0, int(number.size())));
    number.insert(at, 1, c);
    caret = std::min(int(at) + 1, int(kMaxNumberText));
    return true;
}

void SendDialogModel::Clear() {
    number.clear();
    name.clear();
    code = 0;
}

// A number made up only of spaces counts as empty.
bool SendDialogModel::OkEnabled() const {
    return number.find_first_not_of(' ') != std::string::npos;
}

// Returns 0 once the job is ready, otherwise the id of the text to show. The checks on the
// destination come first, so a refused number never enters the redial history.
unsigned SendDialogModel::Confirm(const LOGDATETIME& now) {
    if (number.empty() || !IsValidDestination(code, number))
        return kCheckDestination;
    // Codes 1 to 255 are left out of the redial history.
    if (code == 0 || code >= 256)
        UpdateRedialHistory(m_settings, m_store, number);
    const std::string device =
        SendFieldText(m_settings.szDeviceName, sizeof m_settings.szDeviceName);
    if (device.empty())
        return kCheckDestination;
    m_job = UNSENDLOGRECORD{};
    // Without an info block the last value is 0.
    SendJobInput input{name,  number,   document, subject,
                       pages, timeMode, device,   m_infoBlock ? InfoInt16(m_infoBlock, 58) : 0};
    // The number is replaced by the form FillSendJob returns, so the model then holds that form
    // too.
    number = FillSendJob(m_job, input);
    SetJobTimes(m_job, timeMode, hour, minute, second, now);
    if (GroupChosen()) {
        if (!m_tables.DialEntries() || !m_tables.Directory())
            return kCheckDestination;
        // Group codes start at 1 and the table's groups at 0, so code 1 asks for group 0. The
        // members go into a list file that the job refers to by name, together with their count.
        const std::vector<GroupMember> members = m_tables.GroupMembers(code - 1);
        const std::string list = WriteDestinationList(members);
        if (list.empty())
            return kCheckDestination;
        // The record was zeroed above, so copying one byte less than the field keeps it
        // terminated.
        std::strncpy(m_job.listFile, list.c_str(), sizeof m_job.listFile - 1);
        m_job.listCount = std::int32_t(members.size());
    }
    // The device is stored as the setting only when every check has passed.
    m_store.WriteSetting(kPcfaxKey, kDeviceNameSetting, 0, device.c_str());
    return 0;
}

SendCommand::SendCommand(LogRecordActions& actions, LogListModel& model,
                         LogViewConnection& connection, CFaxTransfer& transfer, CFaxDevice& device,
                         PCFAXSETTINGS& settings, FaxSettingsStore& store, FaxDialTables& tables,
                         const BYTE* infoBlock, FaxMessages& messages, HWND view,
                         SendCommandHooks hooks)
    : m_actions(actions), m_model(model), m_connection(connection), m_transfer(transfer),
      m_device(device), m_settings(settings), m_store(store), m_tables(tables),
      m_infoBlock(infoBlock), m_messages(messages), m_view(view), m_hooks(std::move(hooks)) {}

// With counted set the box goes through FaxMessages; otherwise it is a plain message box. Both
// return the button pressed.
int SendCommand::box(UINT textId, UINT style, bool counted) {
    const TextLoader& texts = m_model.Texts();
    if (counted)
        return m_messages.ShowBox(m_view, texts(textId), texts(kPcFaxCaption), style);
    return ::MessageBox(m_view, texts(textId).c_str(), texts(kPcFaxCaption).c_str(), style);
}

// TRUE when a document of this length may be sent to the device. If the free memory cannot be
// learned, the user decides whether to go on with an assumed amount.
BOOL SendCommand::CheckDeviceMemory(long long length) {
    if (length <= 0) {
        box(kCheckDestination, 0, false);
        return FALSE;
    }
    BYTE answer[12]{};
    const LONG r = m_device.GetDeviceInfo(answer, m_settings.szDeviceName);
    long long freeMemory = 0;
    // On success the first 4 bytes of the answer are the free memory. Going through an unsigned
    // 32-bit value keeps amounts from 2 GB up positive.
    if (r == 0) {
        std::uint32_t bytes = 0;
        std::memcpy(&bytes, answer, 4);
        freeMemory = bytes;
    } else if (r == 7) {
        box(kDeviceError, MB_OK_INFORMATION, true);
        return FALSE;
    } else if (box(r == 2 ? kDeviceBusy : kMemoryUnknown, kYesNoInformation, true) == IDYES) {
        freeMemory = kAssumedDeviceMemory;
    } else {
        return FALSE;
    }
    // A document exactly as long as the free memory still fits.
    if (length > freeMemory) {
        box(kTooLarge, MB_OK_INFORMATION, true);
        return FALSE;
    }
    return TRUE;
}

// When CountRecords gives 0 the hook is not called and 0 is returned; otherwise the result is 1,
// even with no hook set.
int SendCommand::RefreshOutboxCount() {
    if (m_connection.CountRecords(kFolderOutbox) == 0)
        return 0;
    if (m_hooks.setOutboxCount)
        m_hooks.setOutboxCount(m_connection.OutboxCount());
    return 1;
}

// Compares field by field, because texts count only up to their terminator and bytes behind it may
// differ. No key takes part, so two rows with equal contents are the same job here.
BOOL SendCommand::SameOutboxRecord(const UNSENDLOGRECORD& a, const UNSENDLOGRECORD& b) {
    auto sameDate = [](const LOGDATETIME& x, const LOGDATETIME& y) {
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    auto sameText = [](const char* x, const char* y, std::size_t n) {
        return std::strncmp(x, y, n) == 0;
    };
    return sameDate(a.date, b.date) && sameText(a.name, b.name, sizeof a.name) &&
           sameText(a.recipientNumber, b.recipientNumber, sizeof a.recipientNumber) &&
           sameText(a.fileName, b.fileName, sizeof a.fileName) &&
           sameText(a.subject, b.subject, sizeof a.subject) && a.pages == b.pages &&
           a.retries == b.retries && a.status == b.status && a.nextSendPage == b.nextSendPage &&
           a.timeMode == b.timeMode && sameDate(a.start, b.start) && sameDate(a.end, b.end) &&
           sameText(a.deviceName, b.deviceName, sizeof a.deviceName) &&
           sameText(a.listFile, b.listFile, sizeof a.listFile) && a.listCount == b.listCount;
}

// The running transfer is matched by content: the row's outbox record is read and compared with
// the transfer's job. FALSE also when nothing is being sent, the row is out of range or a record
// cannot be read.
BOOL SendCommand::IsJobBeingSent(int row) {
    const int folder = m_model.Folder();
    if ((folder != kFolderOutbox && folder != kFolderFoundOutbox) ||
        m_transfer.GetState() != orvia::faxengine::kStateSending || row < 0 ||
        row >= int(m_model.Rows().size()))
        return FALSE;
    long key = m_model.Rows()[std::size_t(row)].key;
    // A result row's key belongs to the working table; the outbox key is stored inside the copied
    // record.
    if (folder == kFolderFoundOutbox) {
        S_UNSENDLOGRECORD found{};
        if (!m_actions.ReadOutboxResult(key, &found))
            return FALSE;
        key = found.unsendKey;
    }
    UNSENDLOGRECORD record{};
    return m_actions.ReadOutboxRecord(key, &record) && SameOutboxRecord(m_transfer.Job(), record);
}

// Whether the document lies directly in the send folder or one of the hooks' work folders; a
// subfolder does not count.
bool SendCommand::inWorkFolder(const std::string& document) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(fs::absolute(document, ec), ec).parent_path();
    if (ec)
        return false;
    std::vector<std::string> folders = m_hooks.workFolders;
    folders.push_back(m_transfer.GetSendFolder());
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        // equivalent compares the folders themselves, so different spellings of one path match. A
        // folder that cannot be examined is just no match.
        std::error_code e;
        return !folder.empty() && fs::equivalent(parent, folder, e);
    });
}

// Runs the send and cleans up after it. sendDocument reports through its reference parameters
// which file it used and whether it may be deleted, so the cleanup works for each of its early
// returns. A queued job keeps its document.
int SendCommand::SendDocument(const char* path) {
    m_running = true;
    SendDialogModel dialog(m_settings, m_store, m_tables, m_infoBlock);
    bool deleteIfNotQueued = false;
    std::string document;
    const int queued = sendDocument(path, deleteIfNotQueued, document, dialog);
    if (!queued && deleteIfNotQueued && SendFileExists(document))
        ::DeleteFile(document.c_str());
    m_running = false;
    return queued;
}

// Returns 1 when the job is in the outbox, 0 for every refusal, cancellation or failure. The
// document is settled first, then device and memory, and the dialog opens only when these allow
// sending.
int SendCommand::sendDocument(const char* path, bool& deleteIfNotQueued, std::string& document,
                              SendDialogModel& dialog) {
    const TextLoader& texts = m_model.Texts();
    // Builds the message for a missing document; a record without a file name uses the text that
    // has no place for one.
    auto missing = [&](const std::string& file, UINT withFile, UINT withoutFile,
                       const std::string& who, const LOGDATETIME& date) {
        const std::string when = m_actions.FormatRecordDate(date);
        return file.empty() ? FormatWithTexts(texts(withoutFile), {who, when})
                            : FormatWithTexts(texts(withFile), {who, when, file});
    };
    if (path) {
        document = path;
        // The fax printer's document is a temporary file of the send folder; anything else
        // handed over (a file named on the command line) stays where it is.
        deleteIfNotQueued = inWorkFolder(document);
    } else {
        int index = 0;
        // Only the first selected row is sent; a negative key means there is none.
        long key = m_actions.NextSelectedKey(index);
        if (key < 0)
            return 0;
        const int folder = m_model.Folder();
        switch (folder) {
        case kFolderSent:
        case kFolderFoundSent: {
            // A found row is a copy, so its stored sendKey leads to the record in the sent log.
            // The received and outbox cases below do the same with their own keys.
            if (folder == kFolderFoundSent) {
                S_SENDLOGRECORD found{};
                if (!m_actions.ReadSentResult(key, &found))
                    return 0;
                key = found.sendKey;
            }
            SENDLOGRECORD r{};
            if (!m_actions.ReadSentRecord(key, &r))
                return 0;
            const std::string file = SendFieldText(r.fileName, sizeof r.fileName);
            // The outbox is checked for a retry only if the document exists; a negative answer
            // there ends the command.
            if (!m_actions.CheckDocumentExists(file, texts(kSendChangeCaption),
                                               missing(file, kSendSentMissing, kSendSentNoFile,
                                                       SendFieldText(r.name, sizeof r.name),
                                                       r.date)) ||
                m_actions.CheckRetryInOutbox(true, r) < 0)
                return 0;
            // The sent log's own file is used in place, so deleteIfNotQueued stays false and
            // cancelling does not remove it.
            document = file;
            break;
        }
        case kFolderReceived:
        case kFolderFoundReceived: {
            if (folder == kFolderFoundReceived) {
                S_RECEIVELOGRECORD found{};
                if (!m_actions.ReadReceivedResult(key, &found))
                    return 0;
                key = found.reseveKey;
            }
            RECEIVELOGRECORD r{};
            if (!m_actions.ReadReceivedRecord(key, &r))
                return 0;
            const std::string file = SendFieldText(r.fileName, sizeof r.fileName);
            if (!m_actions.CheckDocumentExists(
                    file, texts(kSendForwardCaption),
                    missing(file, kSendReceivedMissing, kSendReceivedNoFile,
                            SendFieldText(r.senderInfo, sizeof r.senderInfo), r.date)))
                return 0;
            // A received document is forwarded as a copy in the send folder, leaving the log's
            // file as it is. The copy has no other use, so it is deleted if no job is queued.
            const std::string copy = m_transfer.MakeUniqueDocName(m_transfer.GetSendFolder(), "tx");
            if (copy.empty() || !m_transfer.CopyDocumentWithText(file.c_str(), copy.c_str(),
                                                                 texts(kCopiedDocument).c_str()))
                return 0;
            document = copy;
            deleteIfNotQueued = true;
            break;
        }
        case kFolderOutbox:
        case kFolderFoundOutbox: {
            if (folder == kFolderFoundOutbox) {
                S_UNSENDLOGRECORD found{};
                if (!m_actions.ReadOutboxResult(key, &found))
                    return 0;
                key = found.unsendKey;
            }
            UNSENDLOGRECORD r{};
            if (!m_actions.ReadOutboxRecord(key, &r))
                return 0;
            // A job with a set time brings that time into the dialog, in place of the one the
            // constructor took from the settings.
            if (r.timeMode != 0) {
                dialog.preset = true;
                dialog.timeMode = r.timeMode;
                dialog.hour = r.start.hour;
                dialog.minute = r.start.minute;
                dialog.second = r.start.second;
            }
            const std::string file = SendFieldText(r.fileName, sizeof r.fileName);
            if (!m_actions.CheckDocumentExists(file, texts(kSendChangeCaption),
                                               missing(file, kSendSentMissing, kSendSentNoFile,
                                                       SendFieldText(r.name, sizeof r.name),
                                                       r.start)))
                return 0;
            document = file;
            break;
        }
        default:
            return 0;
        }
    }

    // The document: a fax document of this program, and its length.
    BYTE header[8]{};
    long long length = 0;
    {
        std::ifstream in(document, std::ios::binary);
        if (in)
            in.read(reinterpret_cast<char*>(header), sizeof header);
        std::error_code ec;
        // A file shorter than the 8 header bytes fails the read, so it is refused like one that
        // does not open.
        length = in ? (long long)std::filesystem::file_size(document, ec) : 0;
        if (!in || ec || !IsSendableDocumentHeader(header, sizeof header)) {
            box(kNotADocument, MB_OK_INFORMATION, true);
            return 0;
        }
    }

    // The device: asked for when there is one choice to confirm or none set.
    const int devices = m_device.GetInstalledFaxDeviceCount();
    const std::string current =
        SendFieldText(m_settings.szDeviceName, sizeof m_settings.szDeviceName);
    // With several devices and one already set, that one is used without asking. With none
    // installed but a name set, sending ends here.
    if (devices == 1 || current.empty()) {
        std::string chosen;
        if (m_device.SelectFaxDevice(nullptr, &chosen, current.c_str()) != 0 || chosen.empty() ||
            m_store.WriteSetting(kPcfaxKey, kDeviceNameSetting, 0, chosen.c_str()) != 0)
            return 0;
        std::strncpy(m_settings.szDeviceName, chosen.c_str(), sizeof m_settings.szDeviceName - 1);
    } else if (devices == 0) {
        return 0;
    }
    // Has to follow the device choice, because the memory is asked of the device named in the
    // settings.
    if (!CheckDeviceMemory(length))
        return 0;
    // The selected row has been read by now, so nothing below depends on the folder shown.
    if (m_hooks.showOutbox)
        m_hooks.showOutbox();

    // Zeroed, so the subject is empty if no text is written to it.
    char subject[513] = {};
    m_transfer.ReadDocumentText(document.c_str(), subject, sizeof subject);
    CFaxImage image;
    const int pages = image.GetPageCount(document.c_str());
    // Exactly kMaxSendPages pages are still accepted.
    if (pages > kMaxSendPages) {
        box(kTooManyPages, MB_OK_INFORMATION, true);
        return 0;
    }
    dialog.document = document;
    dialog.subject = subject;
    dialog.pages = pages;
    // Without a dialog hook nothing is sent, the same as when the user cancels.
    if (!m_hooks.runSendDialog || m_hooks.runSendDialog(dialog) != IDOK)
        return 0;
    UNSENDLOGRECORD job = dialog.Job();
    // Queued only once the outbox holds it: a job the database refused refers to nothing.
    return m_transfer.AddOutboxJob(&job) == 0 ? 1 : 0;
}

} // namespace orvia::faxapp
