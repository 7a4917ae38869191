// The engine's texts by string id, from telesend's English string table. The window side loads
// the language resources; the engine's own names (tables, columns, file names) come from here.
#pragma once

namespace orvia::faxengine {

// The text of the id, or "" for an id the table does not hold.
const char* EngineString(unsigned id);

namespace ids {
inline constexpr unsigned kLanguageCode = 901;
inline constexpr unsigned kLocale = 1400;
inline constexpr unsigned kNoFileToSend = 3400;
inline constexpr unsigned kForwardCopy = 3402;
inline constexpr unsigned kHeaderGapSample = 3131;
inline constexpr unsigned kNoFileNamed = 3405;
inline constexpr unsigned kHeaderFontFace = 8043;
inline constexpr unsigned kDatabaseFile = 8048;
inline constexpr unsigned kSendLog = 8049;
inline constexpr unsigned kUnsendLog = 8050;
inline constexpr unsigned kReceiveLog = 8051;
inline constexpr unsigned kWorkSendLog = 8052;
inline constexpr unsigned kWorkUnsendLog = 8053;
inline constexpr unsigned kWorkReceiveLog = 8054;
inline constexpr unsigned kTooManyTables = 9903;
inline constexpr unsigned kReceivedDocument = 13001;
inline constexpr unsigned kGroupNumbered = 16020;
inline constexpr unsigned kGroupAll = 16021;
inline constexpr unsigned kSendCopy = 16031;
inline constexpr unsigned kDocumentTooLarge = 16600;
inline constexpr unsigned kNoDeviceChosen = 16524;
inline constexpr unsigned kPickerMissing = 16550;
} // namespace ids

} // namespace orvia::faxengine
