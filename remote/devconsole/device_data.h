// CDeviceData: all devconsole knows of the device: the 128-byte SYS record with its counts
// and limits, the device's character list, the setup block and its groups, the one-touch keys
// with their broadcast lists, the directory, the journal and the caller-ID list. One instance
// serves the whole run; the device link's item routines fill it and the pages edit it.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace orvia::devconsole {

// A time that did not parse; 0 is a time never filled.
inline constexpr std::time_t kInvalidTime = -1;

// SYS record offsets (all numbers signed 16-bit).
namespace sys {
inline constexpr int kCodeType = 26, kGroupCount = 28, kGroupItems = 30, kOneTouch = 46,
                     kBroadcast = 48, kMembers = 52, kDirectory = 54, kNameLength = 56,
                     kNumberLength = 58, kJournal = 60, kCallerId = 62, kSetupSize = 66,
                     kJournalExtra = 68;
inline constexpr int kSize = 128;
} // namespace sys

// The string table's default file names of the saved lists.
inline constexpr unsigned kJournalNameText = 1062, kCallerIdNameText = 1094,
                          kCallDisplayNameText = 1127;

// What saving a list needs of the application: the language INI's values, the string table's
// texts, the Save dialog (the chosen path, empty when cancelled), the append question and the
// file-error message.
struct ListFileHost {
    std::function<std::string(const char* section, const char* key)> iniValue;
    std::function<std::string(unsigned id)> text;
    std::function<std::string(const std::string& defaultName)> saveDialog;
    std::function<bool()> askAppend;
    std::function<void(const std::string& text)> fileError;
    bool usesCallDisplay{false};
};

} // namespace orvia::devconsole

struct ONETOUCHKEY {
    std::string name; // PC text
    std::string number;
    std::vector<std::int16_t> members; // M codes, keys below B only
    std::vector<std::string> manual;   // M manual numbers, keys below B only
    int changed{0};
};

struct DIRECTORYENTRY {
    std::string name;
    std::string number;
    int changed{0};
};

struct JOURNALENTRY {
    std::string other;
    std::time_t start{0};
    std::string usage, mode, pages, result, code, extra;
};

struct CALLERIDENTRY {
    std::string name;
    std::string number;
    std::time_t date{0};
    std::string answer, status;
};

struct SETUPITEM {
    WORD number{0};
    std::string numberText;
    std::string label;
    WORD type{1}; // 0 choice, 1 text, 2 date and time, 3 address, 4 number
    std::int16_t value{0};
    std::vector<std::string> optionTexts;
    std::vector<WORD> optionCodes;
    std::string text;
    std::time_t time{0};
    std::vector<SETUPITEM> subItems;
    int changed{0};
    int readOnly{0};
};

struct SETUPGROUP {
    std::string name; // fewer than 64 characters
    std::vector<SETUPITEM> items;
};

class CDeviceData {
public:
    // Counts and fields of the SYS copy.
    int GetCodeType() const { return field(orvia::devconsole::sys::kCodeType); }
    int GetGroupCount();
    int GetGroupItemCount(int group);
    int GetOneTouchCount() const { return field(orvia::devconsole::sys::kOneTouch); }
    int GetBroadcastCount() const { return field(orvia::devconsole::sys::kBroadcast); }
    int GetMemberCount() const { return field(orvia::devconsole::sys::kMembers); }
    int GetDirectoryCount() const { return field(orvia::devconsole::sys::kDirectory); }
    int GetNameLength() const { return field(orvia::devconsole::sys::kNameLength); }
    int GetNumberLength() const { return field(orvia::devconsole::sys::kNumberLength); }
    int GetJournalCount() const { return field(orvia::devconsole::sys::kJournal); }
    int GetCallerIdCount() const { return field(orvia::devconsole::sys::kCallerId); }
    int GetSetupSize() const { return field(orvia::devconsole::sys::kSetupSize); }
    BOOL HasJournalExtra() const { return field(orvia::devconsole::sys::kJournalExtra) > 0; }
    std::string GetDeviceTitle() const;
    const std::string& GetCharList() const { return m_strCharList; }
    void SetCharList(const std::string& list) { m_strCharList = list; }

    // The tables.
    std::vector<ONETOUCHKEY>& GetOneTouchKeys() { return m_oneTouch; }
    ONETOUCHKEY* GetOneTouchKey(int i);
    BOOL SetOneTouchKey(int i, const std::string& name, const std::string& number);
    BOOL SetBroadcastMembers(int list, const BYTE* bytes, int length);
    BOOL SetManualNumber(int slot, const std::string& number);
    BOOL HasManualMembers() const;
    void ClearManualNumbers();
    std::vector<DIRECTORYENTRY>& GetDirectory() { return m_directory; }
    DIRECTORYENTRY* GetDirectoryEntry(int d);
    BOOL SetDirectoryEntry(int d, const std::string& name, const std::string& number);
    std::vector<BYTE>& GetSetupBlock() { return m_setupBlock; }
    SETUPGROUP* GetGroup(int g);
    std::vector<SETUPITEM>* GetGroupItems(int g);
    SETUPITEM* GetSetupItem(int g, int i);
    SETUPITEM* FindSetupItem(int number);
    BOOL SetGroupName(int g, const char* text, int length);
    std::vector<JOURNALENTRY>& GetJournal() { return m_journal; }
    std::vector<CALLERIDENTRY>& GetCallerIds() { return m_callerIds; }

    // The journal (kind 4) or the caller-ID list (kind 5) into a text or CSV file.
    BOOL SaveListAs(int kind, const orvia::devconsole::ListFileHost& host);
    using IniValue = std::function<std::string(const char* section, const char* key)>;
    void FormatJournalText(std::string& out, BOOL csv, const std::vector<JOURNALENTRY>& entries,
                           BOOL append, const IniValue& ini) const;
    void FormatCallerIdText(std::string& out, BOOL csv, const std::vector<CALLERIDENTRY>& entries,
                            BOOL append, const IniValue& ini) const;
    // CSV: a comma; text: blanks up to the column (at least one).
    static void PadColumn(std::string& line, BOOL csv, int column);

    // Refuses K > 22, B > 3, M > 20, D > 300 or more than 99 groups; else takes the record.
    BOOL ValidateSysRecord(const BYTE* record);
    // Sizes the tables from the SYS copy (all: the lists too, else the setup part only).
    BOOL AllocateData(BOOL all);
    // The setup part read again (the Setup page's Refresh) from the same device, or one of the
    // same character code; on failure no group is left.
    BOOL RefreshSetup(class CDeviceLink& link);
    const BYTE* GetSysRecord() const { return m_sys.data(); }

private:
    int field(int at) const { return std::int16_t(m_sys[size_t(at)] | m_sys[size_t(at) + 1] << 8); }
    void setField(int at, int value);

    std::string m_strCharList;
    std::vector<BYTE> m_setupBlock;
    std::vector<SETUPGROUP> m_groups;
    std::vector<ONETOUCHKEY> m_oneTouch;
    std::vector<DIRECTORYENTRY> m_directory;
    std::array<BYTE, orvia::devconsole::sys::kSize> m_sys{};
    std::vector<JOURNALENTRY> m_journal;
    std::vector<CALLERIDENTRY> m_callerIds;
};
