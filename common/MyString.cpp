// CMyString: reference-counted, copy-before-write character blocks. Searches step through the
// text by whole UTF-8 characters, so a continuation byte never matches on its own.
#include "common/MyString.h"

#include "common/Utf8Step.h"
#include "platform/base/text.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>

using orvia::common::utf8CharLength;

namespace {

// The shared empty block of this module: never freed, never changed.
struct EmptyBlock {
    // The count of -1 marks the block as not counted: Release leaves it alone, and copying or
    // assigning from it does not touch the count.
    CMyStringData header{-1, 0, 0};
    char text[1] = {0};
} g_emptyBlock;

char* emptyText() {
    return g_emptyBlock.text;
}

// The first place in the NUL-terminated segment at text where find starts on a character
// boundary, or nullptr.
char* findAtBoundary(char* text, const char* find, size_t findLength) {
    // The walk ends at the first NUL, so text with embedded zeros has to be searched one segment
    // at a time, as Replace does.
    for (char* p = text; *p != 0; p += utf8CharLength(p)) {
        if (std::strncmp(p, find, findLength) == 0) {
            return p;
        }
    }
    return nullptr;
}

// True when the character of the given bytes is one of the characters of set.
bool setHasCharacter(const char* set, const char* ch, size_t length) {
    for (const char* p = set; *p != 0; p += utf8CharLength(p)) {
        if (utf8CharLength(p) == length && std::memcmp(p, ch, length) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// GetData finds the header by stepping back one CMyStringData from the text, so no padding may
// come between the two.
static_assert(offsetof(EmptyBlock, text) == sizeof(CMyStringData));

CMyString::CMyString() {
    Init();
}

CMyString::CMyString(const char* text) {
    Init();
    if (reinterpret_cast<std::uintptr_t>(text) < 0x10000) {
        return;
    }
    int length = SafeStrlen(text);
    // An empty text stays on the shared block and allocates nothing.
    if (length != 0) {
        AllocBuffer(length);
        std::memcpy(m_pchData, text, size_t(length));
    }
}

CMyString::CMyString(const char* text, int count) {
    Init();
    if (count > 0) {
        AllocBuffer(count);
        std::memcpy(m_pchData, text, size_t(count));
    }
}

// ANSI text is UTF-8: a UTF-16 unit needs up to three bytes.
CMyString::CMyString(const WCHAR* text) {
    Init();
    if (text == nullptr || *text == 0) {
        return;
    }
    int units = 0;
    while (text[units] != 0) {
        ++units;
    }
    AllocBuffer(units * 3);
    // Makes the text empty beforehand, so that a conversion that writes nothing is caught by the
    // test for an empty result.
    m_pchData[0] = 0;
    if (MyWideToAnsi(m_pchData, text, units * 3 + 1) == 0 || m_pchData[0] == 0) {
        Release();
        return;
    }
    // The block was sized for the worst case; this sets the true length. Four ASCII units reserve
    // 12 bytes and end with length 4, while the capacity stays 12.
    ReleaseBuffer();
}

CMyString::CMyString(const WCHAR* text, int count) {
    Init();
    if (count <= 0) {
        return;
    }
    AllocBuffer(count * 3);
    int written =
        WideCharToMultiByte(CP_ACP, 0, text, count, m_pchData, count * 3, nullptr, nullptr);
    if (written <= 0) {
        Release();
        return;
    }
    // With an explicit count the converter adds no NUL, so the length is passed on instead of
    // being measured, which also keeps embedded zeros.
    ReleaseBuffer(written);
}

CMyString::CMyString(const CMyString& other) {
    // A counted block is shared by raising its count; the empty block is only pointed at.
    if (other.GetData()->nRefs >= 0) {
        m_pchData = other.m_pchData;
        std::atomic_ref<int>(GetData()->nRefs).fetch_add(1);
    } else {
        Init();
    }
}

CMyString::~CMyString() {
    Release(GetData());
}

void CMyString::Init() {
    m_pchData = emptyText();
}

// Replaces m_pchData without releasing the block it pointed to, so the caller must have released
// it or kept its header. The length is set to count at once, although the text bytes are still
// uninitialised.
void CMyString::AllocBuffer(int count) {
    if (count == 0) {
        Init();
        return;
    }
    // Exactly header + count + 1 bytes; a failure throws the platform's std::bad_alloc.
    auto* data = static_cast<CMyStringData*>(::operator new(sizeof(CMyStringData) + count + 1));
    data->nRefs = 1;
    data->nDataLength = count;
    data->nAllocLength = count;
    data->data()[count] = 0;
    m_pchData = data->data();
}

void CMyString::FreeData(CMyStringData* data) {
    ::operator delete(data);
}

void CMyString::Release(CMyStringData* data) {
    if (data->nRefs < 0) {
        return;
    }
    // fetch_sub returns the count before the subtraction, so the extra - 1 gives the owners left:
    // the last owner sees 1 - 1 = 0 and frees the block.
    if (std::atomic_ref<int>(data->nRefs).fetch_sub(1) - 1 <= 0) {
        FreeData(data);
    }
}

void CMyString::Release() {
    Release(GetData());
    Init();
}

// Fills dest with count bytes starting at from, and leaves extra further bytes uninitialised but
// counted in the length. The old block of dest is not released, so dest must still be on the empty
// block.
void CMyString::AllocCopy(CMyString& dest, int count, int from, int extra) const {
    int total = count + extra;
    if (total == 0) {
        dest.Init();
        return;
    }
    dest.AllocBuffer(total);
    std::memcpy(dest.m_pchData, m_pchData + from, size_t(count));
}

void CMyString::CopyBeforeWrite() {
    CMyStringData* data = GetData();
    // A single owner writes in place, and the empty block with its -1 also passes through
    // unchanged, so writers must not store into an empty string after this call.
    if (data->nRefs > 1) {
        // Copy first, then let go: the shared block is never read after its last owner
        // freed it.
        AllocBuffer(data->nDataLength);
        std::memcpy(m_pchData, data->data(), size_t(data->nDataLength) + 1);
        Release(data);
    }
}

void CMyString::AllocBeforeWrite(int count) {
    // The old text is not carried over, so this suits only callers that overwrite everything. The
    // empty block has capacity 0, so a positive count moves the string to a block of its own.
    if (GetData()->nRefs > 1 || count > GetData()->nAllocLength) {
        Release();
        AllocBuffer(count);
    }
}

void CMyString::AssignCopy(int count, const char* text) {
    if (count == 0) {
        Release(); // an empty text is the shared empty block
        return;
    }
    AllocBeforeWrite(count);
    std::memcpy(m_pchData, text, size_t(count));
    GetData()->nDataLength = count;
    m_pchData[count] = 0;
}

int CMyString::SafeStrlen(const char* text) {
    return text == nullptr ? 0 : int(std::strlen(text));
}

const CMyString& CMyString::operator=(const CMyString& other) {
    // Equal pointers mean the same block or two empty strings; returning here also keeps
    // self-assignment from releasing the text it is about to share.
    if (m_pchData == other.m_pchData) {
        return *this;
    }
    if (other.GetData()->nRefs < 0) {
        AssignCopy(other.GetData()->nDataLength, other.m_pchData);
    } else {
        Release();
        m_pchData = other.m_pchData;
        std::atomic_ref<int>(GetData()->nRefs).fetch_add(1);
    }
    return *this;
}

const CMyString& CMyString::operator=(const char* text) {
    AssignCopy(SafeStrlen(text), text);
    return *this;
}

CMyString CMyString::Left(int count) const {
    if (count < 0) {
        count = 0;
    }
    // The whole text is wanted, so the result shares the block instead of copying it. Counts are
    // in bytes, not characters.
    if (count >= GetData()->nDataLength) {
        return *this;
    }
    CMyString dest;
    AllocCopy(dest, count, 0, 0);
    return dest;
}

CMyString CMyString::Right(int count) const {
    if (count < 0) {
        count = 0;
    }
    int length = GetData()->nDataLength;
    if (count >= length) {
        return *this;
    }
    CMyString dest;
    // The start is measured from the end: the last 2 bytes of a 6-byte text begin at offset 4.
    AllocCopy(dest, count, length - count, 0);
    return dest;
}

CMyString CMyString::SpanExcluding(const char* charSet) const {
    const char* p = m_pchData;
    while (*p != 0) {
        size_t length = utf8CharLength(p);
        if (setHasCharacter(charSet, p, length)) {
            break;
        }
        p += length;
    }
    // p stands on the first character found in charSet or on the NUL, so "ab;c" with ";" gives
    // Left(2), "ab".
    return Left(int(p - m_pchData));
}

// Only whole characters equal to oldChar change: a byte inside a multibyte character never
// matches, so no character is ever cut.
int CMyString::Replace(char oldChar, char newChar) {
    if (oldChar == newChar) {
        return 0;
    }
    CopyBeforeWrite();
    int count = 0;
    int length = GetData()->nDataLength;
    for (int i = 0; i < length;) {
        size_t step = utf8CharLength(m_pchData + i, size_t(length - i));
        if (step == 1 && m_pchData[i] == oldChar) {
            m_pchData[i] = newChar;
            ++count;
        }
        i += int(step);
    }
    return count;
}

int CMyString::Replace(const char* oldText, const char* newText) {
    int oldLength = SafeStrlen(oldText);
    if (oldLength == 0) {
        return 0;
    }
    int newLength = SafeStrlen(newText);
    if (newText == nullptr) {
        newText = "";
    }

    // Count in every zero-separated segment; matches never overlap.
    int count = 0;
    // This first pass only reads, so a text without a match keeps sharing its block. An empty
    // string never enters the loop and returns before anything could write to the shared empty
    // block.
    int length = GetData()->nDataLength;
    for (char* start = m_pchData; start < m_pchData + length;) {
        char* target;
        while ((target = findAtBoundary(start, oldText, size_t(oldLength))) != nullptr) {
            ++count;
            start = target + oldLength;
        }
        start += std::strlen(start) + 1;
    }
    if (count == 0) {
        return 0;
    }

    CopyBeforeWrite();
    // Replacing "," by ", " in "a,b,c" gives 5 + (2 - 1) * 2 = 7. A shorter result stays in the
    // present block.
    int grownLength = length + (newLength - oldLength) * count;
    if (GetData()->nAllocLength < grownLength) {
        CMyStringData* old = GetData();
        AllocBuffer(grownLength);
        std::memcpy(m_pchData, old->data(), size_t(old->nDataLength) + 1);
        // AllocBuffer has set the length to the grown size; until the replacing is done the block
        // holds only the old text.
        GetData()->nDataLength = old->nDataLength;
        Release(old);
    }

    // Replace in the same order; the inserted text is never searched again, and the end
    // moves with every replacement.
    int currentLength = length;
    for (char* start = m_pchData; start < m_pchData + currentLength;) {
        char* target;
        while ((target = findAtBoundary(start, oldText, size_t(oldLength))) != nullptr) {
            // The bytes behind the match. In "a,b,c" the first comma is at 1, so 5 - 2 = 3 bytes
            // move to offset 3, the search goes on from there, and the text is now 6 long. memmove
            // is needed because the two ranges can overlap.
            int balance = currentLength - int(target - m_pchData + oldLength);
            std::memmove(target + newLength, target + oldLength, size_t(balance));
            std::memcpy(target, newText, size_t(newLength));
            start = target + newLength;
            start[balance] = 0;
            currentLength += newLength - oldLength;
        }
        // No match is left in this segment; step over its NUL to the next one.
        start += std::strlen(start) + 1;
    }
    GetData()->nDataLength = grownLength;
    return count;
}

int CMyString::ReverseFind(char ch) const {
    // Walks forward by whole characters and keeps the latest match, so '/' in "a/b/c" gives byte
    // offset 3. Without a match the result is -1.
    int found = -1;
    int length = GetData()->nDataLength;
    for (int i = 0; i < length;) {
        size_t step = utf8CharLength(m_pchData + i, size_t(length - i));
        if (step == 1 && m_pchData[i] == ch) {
            found = i;
        }
        i += int(step);
    }
    return found;
}

void CMyString::MakeLower() {
    CopyBeforeWrite();
    int length = GetData()->nDataLength;
    for (int i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(m_pchData[i]);
        // Bytes from 0x80 up belong to multibyte characters and stay as they are; the length never
        // changes.
        if (c < 0x80) {
            m_pchData[i] = char(std::tolower(c));
        }
    }
}

// Sets the length after the buffer was written directly. The default -1 measures up to the first
// NUL; a given length must not exceed the capacity, because the NUL is stored at that index.
void CMyString::ReleaseBuffer(int newLength) {
    CopyBeforeWrite();
    if (newLength == -1) {
        newLength = int(std::strlen(m_pchData));
    }
    if (GetData()->nRefs < 0) {
        return; // the shared empty block stays as it is
    }
    GetData()->nDataLength = newLength;
    m_pchData[newLength] = 0;
}

int MyWideToAnsi(char* dest, const WCHAR* source, int size) {
    // With size 0 WideCharToMultiByte reports the size needed and writes nothing; that number
    // would then be used below as an index into dest.
    if (dest != nullptr && size == 0) {
        return 0;
    }
    int written = WideCharToMultiByte(CP_ACP, 0, source, -1, dest, size, nullptr, nullptr);
    if (written > 0) {
        dest[written - 1] = 0;
    }
    return written;
}
