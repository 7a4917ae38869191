// How a log record's value becomes the text a column takes, and how a column's value comes back
// into the record. Every value passes through text, as the table manager's users expect.
#pragma once

#include <string>

#include "fax/engine/log_types.h"
#include "platform/base/types.h"
#include "platform/db/field_info.h"
#include "platform/db/ole_variant.h"

namespace orvia::faxengine {

// The DAO column a descriptor makes: type and declared size.
CDaoFieldInfo MakeColumn(const LOGFIELDINFO& d);

// The record's value at the descriptor as text for the column's type.
std::string FormatFieldValue(const CDaoFieldInfo& column, const LOGFIELDINFO& d,
                             const BYTE* record);

// A column value as text: "NULL", "%hd", "%d", "%f", "%Y/%m/%d %H:%M:%S" or the string.
std::string VariantToText(const COleVariant& v);

// Stores the value at the descriptor's place in a zero-filled record; a null value leaves the
// place zero. Never writes beyond the descriptor's size.
void StoreFieldValue(const CDaoFieldInfo& column, const LOGFIELDINFO& d, const COleVariant& v,
                     BYTE* record);

} // namespace orvia::faxengine
