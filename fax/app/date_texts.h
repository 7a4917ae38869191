// Dates and times of the communication log written in the user's locale: the log list's form,
// the search dialog's input form and a compact form for printed columns.
#pragma once

#include "fax/app/app_texts.h"
#include "platform/db/ole_date.h"

#include <cstdint>
#include <string>

namespace orvia::faxapp {

// The user's locale pictures in the letters of the system's date and time pictures
// (d dd ddd dddd M MM MMM MMMM y yy yyyy; h hh H HH m mm s ss t tt; '...' literal).
struct LocalePictures {
    std::string shortDate{"M/d/yyyy"};
    std::string time{"h:mm:ss tt"};
};

// Place (0, 1 or 2) of each field in the short-date order; -1 for a field the picture lacks.
struct DATEORDER {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
};
static_assert(sizeof(DATEORDER) == 12);

// A date or time written with a picture; empty when the date is invalid.
std::string FormatWithPicture(const COleDateTime& date, const std::string& picture);
// The time picture without its seconds and the separator before them.
std::string TimePictureWithoutSeconds(const std::string& picture);

std::string FormatDateTime(const LocalePictures& locale, const COleDateTime& date);
std::string FormatDateForInput(const LocalePictures& locale, const COleDateTime& date,
                               DATEORDER* order, std::string* pattern);
std::string FormatCompactDateTime(const TextLoader& texts, const LocalePictures& locale,
                                  const COleDateTime& date);

} // namespace orvia::faxapp
