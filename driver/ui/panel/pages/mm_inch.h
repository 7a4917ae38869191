// A length in millimetres, inches and printer dots, kept in step, and shown in an edit in the
// user's decimal form.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

class CEdit;

namespace orvia::panel {

class CMMInch {
public:
    CMMInch();
    virtual ~CMMInch() = default;

    static bool GetDecimalSeparator(std::u16string& separator);

    void SetMillimeters(double value, bool updateOthers);
    void SetInches(double value, bool updateOthers);
    void UpdateFromDots();
    // The stored length plus 0.00001, so that truncating or comparing it is safe.
    double GetValue(bool millimeters) const;
    std::u16string FormatMillimeters() const;
    std::u16string FormatInches() const;
    // Sets the edit's text to the formatted value when it differs; true when it was set.
    bool UpdateEdit(CEdit* edit, bool millimeters) const;
    // Reads the edit's number and stores it in that unit, updating the others.
    bool ReadEdit(CEdit* edit, bool millimeters);

    double millimeters = 0;
    double inches = 0;
    std::uint32_t dots = 0;
    std::int16_t resolution = 600;
    std::string millimeterFormat = "%.1f";
    std::string inchFormat = "%.2f";
    std::u16string separator;

private:
    int dpi() const { return resolution < 1 ? 600 : resolution; }
    std::u16string format(const std::string& fmt, double value) const;
};

} // namespace orvia::panel
