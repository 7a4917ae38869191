// CDaoException: what a failed DAO call throws; the caller catches it, reads the engine's error
// number and text from its error information and deletes it.
#pragma once

#include <string>

struct CDaoErrorInfo {
    long m_lErrorCode{0};
    std::string m_strSource;
    std::string m_strDescription;
};

class CDaoException {
public:
    CDaoException(long errorCode, std::string description);
    CDaoException(const CDaoException&) = delete;
    CDaoException& operator=(const CDaoException&) = delete;
    ~CDaoException();

    // The class library's exceptions are thrown by pointer and freed by the catcher.
    void Delete() { delete this; }

    CDaoErrorInfo* m_pErrorInfo;
    int m_nAfxDaoError{0};
    long m_scode;
};

namespace orvia::db {

// Throws a new CDaoException carrying the Jet number and its text.
[[noreturn]] void throwDao(long jetError, const std::string& detail = {});

} // namespace orvia::db
