// CConvChar: conversion between ANSI text (UTF-8 here) and a device's one-byte character
// code, through the device's 256-entry table of UTF-16 characters (entry n is the character
// of code n). The caller owns the table and keeps it alive while the object is used.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

class ORVIA_EXPORT CConvChar {
public:
    explicit CConvChar(unsigned short* table);
    CConvChar();
    virtual ~CConvChar() = default;

    // ANSI text of length bytes to device codes, one code per whole character; the
    // destination holds length + 1 bytes and gets a NUL after the last code. Returns 1 when
    // every character converted, 0 when one became "?" or a pointer is NULL.
    int MBCStoWKTCS(unsigned char* source, unsigned int length, unsigned char* destination);
    // Device codes to ANSI text, each code to one whole character; a 0 code stays a 0 byte.
    // The destination holds 3 * length + 1 bytes (a character takes up to three bytes of
    // UTF-8) and gets a NUL after the last character. Returns 1 or 0 as above.
    int WKTCStoMBCS(unsigned char* source, unsigned int length, unsigned char* destination);
    // The same into a destination of destinationSize bytes: nothing is written past it. A
    // character that would not fit with the NUL behind it ends the text there, and the result
    // is 0.
    int WKTCStoMBCS(unsigned char* source, unsigned int length, unsigned char* destination,
                    std::size_t destinationSize);

protected:
    int SearchWKTCS(unsigned short character, unsigned char* code);
    unsigned short SearchWideChar(unsigned char code);
    unsigned short SpecialConv(unsigned short character);

private:
    unsigned short* m_pTable{nullptr};
};
