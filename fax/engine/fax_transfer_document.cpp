// CFaxTransfer's document files: the send block, the bit-order rewrite, received documents,
// unique names and the copy with a text. Every offset taken from a block is checked against
// the block: a damaged document is refused or left as it is, never written beyond.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/send_form.h"

namespace fs = std::filesystem;
using namespace orvia::faxengine;

namespace {

constexpr int kMaxEntries = 74;
constexpr std::size_t kMaxPages = 10000;
constexpr DWORD kTagDescription = 270, kTagFillOrder = 266, kTagStripOffsets = 273,
                kTagStripByteCounts = 279;

std::uint32_t rd32(const BYTE* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t rd16(const BYTE* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
void wr32(BYTE* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

// A directory whose entries and next-directory word lie inside the block; its entry count.
int directoryAt(const BYTE* block, DWORD length, std::uint32_t offset) {
    if (offset < 8 || std::uint64_t(offset) + 2 > length)
        return -1;
    int n = rd16(block + offset);
    if (std::uint64_t(offset) + 2 + 12ull * n + 4 > length)
        return -1;
    return n;
}

BYTE reversed(BYTE b) {
    b = BYTE((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = BYTE((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return BYTE((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The clock as a file time (100 ns units since 1601), low 32 bits.
std::uint32_t clockLow32() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t t =
        (std::uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + std::uint64_t(ts.tv_nsec) / 100;
    return std::uint32_t(t);
}

std::string areaText(const BYTE* block) {
    auto p = reinterpret_cast<const char*>(block + kPrivateAreaOffset);
    return std::string(p, strnlen(p, kPrivateAreaSize));
}

// Writes a document under a name no file has yet (a name taken in the meantime is not written
// over), on the disk before it returns: a crash after this leaves a whole document.
bool writeNewDocument(const std::string& path, const BYTE* bytes, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool synced = done == size && ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

CFaxTransfer::CFaxTransfer(std::string sendFolder, std::string receiveFolder)
    : m_strSendFolder(std::move(sendFolder)), m_strReceiveFolder(std::move(receiveFolder)) {}

BOOL CFaxTransfer::LoadDocumentFile(LPCSTR path, std::vector<BYTE>& block, DWORD& length) {
    block.clear();
    length = 0;
    std::ifstream in(path ? path : "", std::ios::binary | std::ios::ate);
    if (!in)
        return FALSE;
    std::streamoff size = in.tellg();
    if (size <= 0 || std::uint64_t(size) > 0xFFFFFFFFull)
        return FALSE;
    try {
        block.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(block.data()), size)) {
        block.clear();
        return FALSE;
    }
    length = DWORD(size);
    return TRUE;
}

BOOL CFaxTransfer::PrepareSendBlock(BYTE* block, char* dial, DWORD length, BOOL group) {
    if (!block || length < kMinimumBlock)
        return FALSE;
    std::uint32_t flags = 0;
    const std::string stored = areaText(block);
    if (stored == EngineString(ids::kSendCopy))
        flags |= kSendCopyMade;
    if (stored == EngineString(ids::kForwardCopy))
        flags |= kSendCopyMade | kSendForwarded;

    std::string digits;
    if (group) {
        flags |= kSendGroup;
    } else if (dial) {
        for (char* p = dial; *p; ++p)
            *p = char(std::toupper(static_cast<unsigned char>(*p)));
        for (int i = 0; i < 64 && dial[i] && digits.size() < 32; ++i) {
            if (std::strchr("1234567890*#P", dial[i]))
                digits += dial[i];
        }
    }
    std::memset(block + kPrivateAreaOffset, 0, kPrivateAreaSize);
    std::memcpy(block + kPrivateAreaOffset, digits.data(), digits.size());

    std::uint32_t first = rd32(block + 4);
    int entries = directoryAt(block, length, first);
    for (int i = 0; i < entries; ++i) {
        BYTE* e = block + first + 2 + 12 * i;
        if (rd16(e) == kTagDescription) {
            wr32(e + 4, std::uint32_t(digits.size()));
            break;
        }
    }
    if (flags != 0)
        wr32(block + 48, flags);
    MakeFillOrderLsbFirst(block, length);

    wr32(block + 40, 0);
    wr32(block + 44, 0xFFFFFFFFu);
    std::uint32_t sum = 0;
    for (DWORD i = 0; i < length; ++i)
        sum += block[i];
    wr32(block + 40, sum);
    wr32(block + 44, 0xFFFFFFFFu - sum);
    return TRUE;
}

void CFaxTransfer::MakeFillOrderLsbFirst(BYTE* block, DWORD length) {
    if (!block || length < 8)
        return;
    std::set<std::uint32_t> seen; // a directory chain that loops ends the rewrite
    std::uint32_t offset = rd32(block + 4);
    while (offset != 0 && seen.size() < kMaxPages && seen.insert(offset).second) {
        int n = directoryAt(block, length, offset);
        if (n < 0 || n > kMaxEntries)
            return;
        std::uint32_t stripOffset = 0, stripLength = 0;
        bool haveOffset = false;
        for (int i = 0; i < n; ++i) {
            BYTE* e = block + offset + 2 + 12 * i;
            std::uint16_t tag = rd16(e);
            std::uint32_t count = rd32(e + 4);
            if (tag == kTagFillOrder) {
                if (rd32(e + 8) == 2)
                    return;
                wr32(e + 8, 2);
            } else if (tag == kTagStripOffsets || tag == kTagStripByteCounts) {
                if (count != 1) // several strips: the values are no strip
                    return;
                if (tag == kTagStripOffsets) {
                    stripOffset = rd32(e + 8);
                    haveOffset = true;
                } else {
                    stripLength = rd32(e + 8);
                }
            }
        }
        if (!haveOffset || stripLength == 0 || std::uint64_t(stripOffset) + stripLength > length)
            return;
        for (std::uint32_t i = 0; i < stripLength; ++i)
            block[stripOffset + i] = reversed(block[stripOffset + i]);
        offset = rd32(block + offset + 2 + 12 * n);
    }
}

std::string CFaxTransfer::MakeUniqueDocName(const std::string& folder, const char* prefix) {
    std::uint32_t last = clockLow32();
    for (int tries = 0; tries < 30; ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%X.tif", prefix, unsigned(last));
        std::string path = (fs::path(folder) / name).string();
        std::error_code ec;
        if (!fs::exists(path, ec))
            return path;
        std::uint32_t now;
        while ((now = clockLow32()) == last) {
        }
        last = now;
    }
    if (onMessage)
        onMessage("Create File Name Error", "PCFAX");
    return {};
}

BOOL CFaxTransfer::SaveReceivedDocument(BYTE* block, DWORD length) {
    m_strReceivedPath.clear();
    if (!block || length < kMinimumBlock)
        return FALSE;
    std::memset(block + kPrivateAreaOffset, 0, kPrivateAreaSize);
    std::strncpy(reinterpret_cast<char*>(block + kPrivateAreaOffset),
                 EngineString(ids::kReceivedDocument), kPrivateAreaSize - 1);
    m_strReceivedPath = MakeUniqueDocName(m_strReceiveFolder, "rx");
    if (m_strReceivedPath.empty())
        return FALSE;
    // Kept in the form the send path takes, so that it can be forwarded; a document that
    // cannot be laid out again is kept as the device sent it.
    std::optional<std::vector<BYTE>> laidOut;
    if (!IsInSendForm(block, length))
        laidOut = LayOutInSendForm(block, length);
    const BYTE* bytes = laidOut ? laidOut->data() : block;
    const std::size_t size = laidOut ? laidOut->size() : length;
    return writeNewDocument(m_strReceivedPath, bytes, size) ? TRUE : FALSE;
}

BOOL CFaxTransfer::CopyDocumentWithText(LPCSTR source, LPCSTR target, LPCSTR text) {
    if (!source || !target || !text || std::strlen(text) >= kPrivateAreaSize)
        return FALSE; // the text and its NUL must stay inside the private area
    std::vector<BYTE> document;
    DWORD length = 0;
    if (!LoadDocumentFile(source, document, length) || length < kMinimumBlock)
        return FALSE;
    // A document kept before the send form was the rule is copied in that form.
    if (!IsInSendForm(document.data(), length)) {
        if (auto laidOut = LayOutInSendForm(document.data(), length))
            document = std::move(*laidOut);
    }
    std::memcpy(document.data() + kPrivateAreaOffset, text, std::strlen(text) + 1);
    return writeNewDocument(target, document.data(), document.size()) ? TRUE : FALSE;
}

void CFaxTransfer::ReadDocumentText(LPCSTR path, char* buffer, int bufferLength) {
    if (!buffer || bufferLength <= 0)
        return;
    std::memset(buffer, 0, size_t(bufferLength));
    if (!m_image.OpenDocument(path, 1)) {
        if (onFileError)
            onFileError(m_image.GetLastError());
        return;
    }
    int n = 0;
    const BYTE* text = m_image.GetDocument(n);
    if (text && n > 0 && n < bufferLength) {
        std::memcpy(buffer, text, size_t(n));
        buffer[n] = 0;
    }
}
