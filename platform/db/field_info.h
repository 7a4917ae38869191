// Column and index descriptions as DAO hands them over, with the DAO type numbers.
#pragma once

#include <string>
#include <vector>

inline constexpr short dbInteger = 3;
inline constexpr short dbLong = 4;
inline constexpr short dbSingle = 6;
inline constexpr short dbDouble = 7;
inline constexpr short dbDate = 8;
inline constexpr short dbText = 10;
inline constexpr short dbMemo = 12;

inline constexpr long dbAutoIncrField = 16;
inline constexpr long dbUpdatableField = 32;

// Relation attributes.
inline constexpr long dbRelationDontEnforce = 2;
inline constexpr long dbRelationDeleteCascade = 4096;

inline constexpr int dbOpenTable = 1;
inline constexpr int dbOpenDynaset = 2;
// Read once from the first row to the last, each row as the query finds it.
inline constexpr int dbOpenForwardOnly = 8;

struct CDaoFieldInfo {
    std::string m_strName;
    short m_nType{dbText};
    long m_lSize{0};
    long m_lAttributes{dbUpdatableField};
    short m_nOrdinalPosition{0};
    bool m_bRequired{false};
    bool m_bAllowZeroLength{true};
    long m_lCollatingOrder{0};
    std::string m_strForeignName;
    std::string m_strSourceField;
    std::string m_strSourceTable;
    std::string m_strValidationRule;
    std::string m_strValidationText;
    std::string m_strDefaultValue;
};

struct CDaoIndexFieldInfo {
    std::string m_strName;
    bool m_bDescending{false};
};

struct CDaoIndexInfo {
    std::string m_strName;
    std::vector<CDaoIndexFieldInfo> m_fields;
    bool m_bPrimary{false};
    bool m_bUnique{false};
    bool m_bClustered{false};
    bool m_bIgnoreNulls{false};
    bool m_bRequired{false};
    bool m_bForeign{false};
};
