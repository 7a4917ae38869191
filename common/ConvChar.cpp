// CConvChar: ANSI text to and from the device's one-byte character code. Each whole UTF-8
// character becomes one device code and back; what the table or UTF-8 cannot carry becomes
// "?" and the result 0, and the rest of the text is still converted.
#include "common/ConvChar.h"

#include "common/Utf8Step.h"
#include "platform/base/text.h"

using orvia::common::utf8CharLength;

namespace {

constexpr unsigned char kUnknown = 0x3F; // "?"

struct LookAlike {
    unsigned short from, to;
};
// Cyrillic capitals that have a Latin look-alike.
constexpr LookAlike kLookAlikes[] = {
    {0x0401, 0x00A2}, {0x0410, 'A'}, {0x0412, 'B'}, {0x0415, 'E'}, {0x041A, 'K'}, {0x041C, 'M'},
    {0x041D, 'H'},    {0x041E, 'O'}, {0x0420, 'P'}, {0x0421, 'C'}, {0x0425, 'X'}, {0x042C, 'b'},
};

} // namespace

CConvChar::CConvChar(unsigned short* table) : m_pTable(table) {}

CConvChar::CConvChar() = default;

int CConvChar::SearchWKTCS(unsigned short character, unsigned char* code) {
    *code = 0;
    if (m_pTable == nullptr) {
        return 0;
    }
    for (int n = 0; n < 256; ++n) {
        if (m_pTable[n] == character) {
            *code = static_cast<unsigned char>(n);
            return 1;
        }
    }
    return 0;
}

unsigned short CConvChar::SearchWideChar(unsigned char code) {
    return m_pTable ? m_pTable[code] : 0;
}

unsigned short CConvChar::SpecialConv(unsigned short character) {
    for (const auto& l : kLookAlikes) {
        if (l.from == character) {
            return l.to;
        }
    }
    return character;
}

int CConvChar::MBCStoWKTCS(unsigned char* source, unsigned int length, unsigned char* destination) {
    if (source == nullptr || destination == nullptr) {
        return 0;
    }
    int result = 1;
    unsigned char* out = destination;
    const char* text = reinterpret_cast<const char*>(source);
    for (unsigned int i = 0; i < length;) {
        size_t step = utf8CharLength(text + i, length - i);
        WCHAR wide[2] = {};
        int units = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text + i, int(step), wide, 2);
        unsigned char code = 0;
        if (units == 1 && SearchWKTCS(static_cast<unsigned short>(wide[0]), &code)) {
            *out++ = code;
        } else {
            *out++ = kUnknown;
            result = 0;
        }
        i += unsigned(step);
    }
    *out = 0;
    return result;
}

int CConvChar::WKTCStoMBCS(unsigned char* source, unsigned int length, unsigned char* destination) {
    return WKTCStoMBCS(source, length, destination, 3 * std::size_t(length) + 1);
}

int CConvChar::WKTCStoMBCS(unsigned char* source, unsigned int length, unsigned char* destination,
                           std::size_t destinationSize) {
    if (source == nullptr || destination == nullptr || destinationSize == 0) {
        return 0;
    }
    int result = 1;
    char* out = reinterpret_cast<char*>(destination);
    // Room for the NUL is kept back at every step.
    char* const last = out + (destinationSize - 1);
    for (unsigned int i = 0; i < length; ++i) {
        if (source[i] == 0) {
            if (out == last) {
                result = 0;
                break;
            }
            *out++ = 0; // kept in place; the conversion goes on behind it
            continue;
        }
        WCHAR wide = SearchWideChar(source[i]);
        char bytes[3] = {};
        // An unpaired surrogate has no UTF-8 form: it fails rather than turn into U+FFFD.
        int written = WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, &wide, 1, bytes,
                                          int(sizeof bytes), nullptr, nullptr);
        if (written <= 0 || bytes[0] == 0) {
            written = 1;
            bytes[0] = char(kUnknown);
            result = 0;
        }
        if (last - out < written) {
            result = 0;
            break;
        }
        for (int b = 0; b < written; ++b) {
            *out++ = bytes[b];
        }
    }
    *out = 0;
    return result;
}
