// The items of the communication-log list view: one per shown row of the sent log, the received
// log or the outbox, holding the row's values ready for display and comparing itself with
// another item of its kind for sorting by a column. The list view creates, fills, sorts and
// deletes them; the two references and the number it passes are kept for it unchanged.
#pragma once

#include <array>
#include <string>

#include "fax/engine/log_tables.h"
#include "platform/mfc/object.h"

namespace orvia::faxengine {

// A date-time value of an item, or a duration (its hours, minutes and seconds).
using LogDateTime = LOGDATETIME;

// Header string ids of the list view's columns, in column order, for each folder.
inline constexpr unsigned kSentColumns[] = {8101, 8100, 8104, 8106, 8103, 8105, 8107};
inline constexpr unsigned kReceivedColumns[] = {8108, 8100, 8106, 8110, 8111, 8107};
inline constexpr unsigned kOutboxColumns[] = {8101, 8100, 8104, 8106, 8105, 8119};

// -1, 0 or 1 by the user's collation: first ignoring case, then, when equal, with case.
int CompareLogText(const std::string& a, const std::string& b);

// A text's collation keys (ignoring case, with case), made at its first comparison: a sort
// compares each item many times.
class LogTextKey {
public:
    int Compare(const std::string& text, const LogTextKey& other,
                const std::string& otherText) const;

private:
    void make(const std::string& text) const;
    mutable bool m_made{false};
    mutable std::wstring m_folded, m_exact;
};

// What every item keeps for the list view.
struct LogItemOwner {
    void* first{nullptr};
    void* second{nullptr};
    int number{0};
};

} // namespace orvia::faxengine

class CSendLogData : public CObject {
public:
    static constexpr const char* kClassName = "CSendLogData";
    static CObject* CreateObject() { return new CSendLogData; }
    virtual const char* GetRuntimeClassName() const { return kClassName; }

    CSendLogData() = default;
    CSendLogData(const SENDLOGRECORD& record, orvia::faxengine::LogItemOwner owner = {});
    int Compare(const CSendLogData* other, int column) const;
    static void CopyToField(char* field, const std::string& text, int width);
    static void DateTimeToLog(const orvia::faxengine::LogDateTime& value, LOGDATETIME* target);

    orvia::faxengine::LogDateTime m_date{};
    std::string m_strName, m_strRecipientInfo, m_strNumber, m_strFile, m_strSubject;
    orvia::faxengine::LogDateTime m_duration{};
    std::string m_strPages, m_strResult;
    std::int32_t m_nUnsendKey{0};
    orvia::faxengine::LogItemOwner m_owner;

private:
    std::array<orvia::faxengine::LogTextKey, 3> m_keys; // name, number, subject
};

class CRecvLogData : public CObject {
public:
    static constexpr const char* kClassName = "CRecvLogData";
    static CObject* CreateObject() { return new CRecvLogData; }
    virtual const char* GetRuntimeClassName() const { return kClassName; }

    CRecvLogData() = default;
    CRecvLogData(const RECEIVELOGRECORD& record, std::int32_t condition,
                 orvia::faxengine::LogItemOwner owner = {});
    int Compare(const CRecvLogData* other, int column) const;
    static void CopyToField(char* field, const std::string& text, int width);
    static void DateTimeToLog(const orvia::faxengine::LogDateTime& value, LOGDATETIME* target);

    orvia::faxengine::LogDateTime m_date{};
    std::string m_strSender, m_strSubject, m_strFile;
    orvia::faxengine::LogDateTime m_duration{};
    std::string m_strPages, m_strResult;
    std::int32_t m_nCondition{0};
    orvia::faxengine::LogItemOwner m_owner;

private:
    std::array<orvia::faxengine::LogTextKey, 2> m_keys; // sender, subject
};

class CUnsendLogData : public CObject {
public:
    static constexpr const char* kClassName = "CUnsendLogData";
    static CObject* CreateObject() { return new CUnsendLogData; }
    virtual const char* GetRuntimeClassName() const { return kClassName; }

    CUnsendLogData() = default;
    CUnsendLogData(const UNSENDLOGRECORD& record, orvia::faxengine::LogItemOwner owner = {});
    int Compare(const CUnsendLogData* other, int column) const;
    static void CopyToField(char* field, const std::string& text, int width);
    static void DateTimeToLog(const orvia::faxengine::LogDateTime& value, LOGDATETIME* target);

    orvia::faxengine::LogDateTime m_date{}, m_start{}, m_end{};
    std::string m_strName, m_strNumber, m_strFile, m_strSubject;
    std::string m_strPages, m_strRetries, m_strStatus;
    orvia::faxengine::LogItemOwner m_owner;

private:
    std::array<orvia::faxengine::LogTextKey, 3> m_keys; // name, number, subject
};
