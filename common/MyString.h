// CMyString: the common library's own text class, one pointer wide and without virtual
// operations, so that exported functions can return it by value. The characters (ANSI text,
// UTF-8 here) live in a block behind a CMyStringData header; copies share the block and a
// string copies it only before it changes the text.
#pragma once

#include "platform/base/types.h"

struct CMyStringData {
    int nRefs;        // strings sharing the block; -1 for the shared empty block
    int nDataLength;  // bytes of text without the terminating 0
    int nAllocLength; // capacity without the terminating 0
    char* data() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(CMyStringData) == 12);

class ORVIA_EXPORT CMyString {
public:
    CMyString();
    // A NULL pointer, or a value below 0x10000 (a resource id), gives the empty string.
    CMyString(const char* text);
    // Exactly count bytes, zero bytes included.
    CMyString(const char* text, int count);
    CMyString(const WCHAR* text);
    CMyString(const WCHAR* text, int count);
    CMyString(const CMyString& other);
    ~CMyString();

    const CMyString& operator=(const CMyString& other);
    const CMyString& operator=(const char* text);
    operator const char*() const { return m_pchData; }

    int GetLength() const { return GetData()->nDataLength; }
    int IsEmpty() const { return GetData()->nDataLength == 0; }
    char GetAt(int index) const { return m_pchData[index]; }
    CMyString Left(int count) const;
    CMyString Right(int count) const;
    CMyString SpanExcluding(const char* charSet) const;
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int ReverseFind(char ch) const;
    void MakeLower();
    void ReleaseBuffer(int newLength = -1);

protected:
    CMyStringData* GetData() const { return reinterpret_cast<CMyStringData*>(m_pchData) - 1; }
    void Init();
    void AllocBuffer(int count);
    static void FreeData(CMyStringData* data);
    void Release();
    static void Release(CMyStringData* data);
    void AllocCopy(CMyString& dest, int count, int from, int extra) const;
    void CopyBeforeWrite();
    void AllocBeforeWrite(int count);
    void AssignCopy(int count, const char* text);
    static int SafeStrlen(const char* text);

    char* m_pchData;
};
static_assert(sizeof(CMyString) == sizeof(void*));

// Converts NUL-terminated UTF-16 text to ANSI into dest (size bytes), its NUL included, and
// makes sure the last byte written is a NUL. Returns the bytes written, 0 on failure.
ORVIA_EXPORT int MyWideToAnsi(char* dest, const WCHAR* source, int size);
