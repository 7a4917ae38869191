// COleDateTime: a date and time as days since 30 December 1899 (negative before it, the
// fraction always counting forward from midnight), years 100 to 9999, to the second.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    explicit COleDateTime(double days) : m_dt(days) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second) {
        SetDateTime(year, month, day, hour, minute, second);
    }

    // 0 on success; an impossible date leaves the value invalid and gives 1.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);

    int GetYear() const { return parts().year; }
    int GetMonth() const { return parts().month; }
    int GetDay() const { return parts().day; }
    int GetHour() const { return parts().hour; }
    int GetMinute() const { return parts().minute; }
    int GetSecond() const { return parts().second; }

    // strftime-like: %Y %m %d %H %M %S and %%.
    std::string Format(std::string_view format) const;

    // "YYYY/MM/DD HH:MM:SS", "YYYY-MM-DD[ HH:MM[:SS]]" or a time of day alone "HH:MM[:SS]"
    // (on 30 December 1899); nothing for any other text.
    static std::optional<COleDateTime> parse(std::string_view text);

    bool operator==(const COleDateTime& o) const {
        return m_dt == o.m_dt && m_status == o.m_status;
    }

    double m_dt{0.0};
    DateTimeStatus m_status{valid};

private:
    struct Parts {
        int year, month, day, hour, minute, second;
    };
    Parts parts() const;
};
