/*
 * Turns an engine error number into a heap-allocated exception. throwDao looks up the fixed text
 * for the number, adds the caller's detail and throws a pointer, so a handler must catch
 * CDaoException* and release it with Delete(). The number travels twice: plain in m_pErrorInfo and
 * combined with the OLE status bits in m_scode.
 */
#include "platform/db/dao_exception.h"

#include "platform/db/dao_errors.h"

// 3022 is 0xBCE, so a duplicate key leaves 0x800A0BCE in m_scode and 3022 in m_lErrorCode.
CDaoException::CDaoException(long errorCode, std::string description)
    : m_pErrorInfo(new CDaoErrorInfo{errorCode, "DAO", std::move(description)}),
      m_scode(errorCode | orvia::db::jet::kStatusBits) {}

// The exception owns its error information: a pointer or reference taken from m_pErrorInfo dangles
// after Delete().
CDaoException::~CDaoException() {
    delete m_pErrorInfo;
}

namespace orvia::db {
namespace {

// Numbers without a case, kHasRelatedRecords among them, get the default text; the exception still
// carries the number itself.
const char* jetText(long n) {
    switch (n) {
    case jet::kTableExists:
        return "Table already exists.";
    case jet::kTooManyTables:
        return "Can't open any more tables.";
    case jet::kUpdateWithoutEdit:
        return "Update or CancelUpdate without AddNew or Edit.";
    case jet::kNoCurrentRecord:
        return "No current record.";
    case jet::kDuplicateKey:
        return "Duplicate values in the index or primary key.";
    case jet::kFileNotFound:
        return "Couldn't find file.";
    case jet::kDiskFull:
        return "Not enough space on disk.";
    case jet::kCorrupt:
        return "Can't open database. The file may be corrupt.";
    case jet::kFileInUse:
        return "Couldn't open the file: it is in use or needs permission.";
    case jet::kSyntax:
        return "Syntax error in query expression.";
    case jet::kFieldTooSmall:
        return "The field is too small to accept the amount of data.";
    case jet::kRecordDeleted:
        return "Record is deleted.";
    case jet::kDatabaseExists:
        return "Database already exists.";
    case jet::kLocked:
        return "Couldn't update; currently locked.";
    case jet::kInvalidOperation:
        return "Invalid operation.";
    case jet::kItemNotFound:
        return "Item not found in this collection.";
    case jet::kUnrecognizedFormat:
        return "Unrecognized database format.";
    case jet::kObjectClosed:
        return "Object invalid or no longer set.";
    case jet::kConversion:
        return "Data type conversion error.";
    case jet::kCriteriaMismatch:
        return "Data type mismatch in criteria expression.";
    default:
        return "Reserved error.";
    }
}

} // namespace

// With 3024 and the detail "a.mdb" the text becomes "Couldn't find file. (a.mdb)"; an empty detail
// adds no parentheses.
void throwDao(long jetError, const std::string& detail) {
    std::string text = jetText(jetError);
    if (!detail.empty())
        text += " (" + detail + ")";
    throw new CDaoException(jetError, std::move(text));
}

} // namespace orvia::db
