// Where an LPD job's data file goes, as the manager instructed: nowhere (counted only), into a
// file, or block by block into the scan-data ring that the TWAIN source reads while the scan
// is still arriving. A sink belongs to its connection; releasing it (the destructor) frees
// what it holds without writing a partial block, which only Close does.
#pragma once

#include "platform/base/types.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace orvia::push {

// Status flags.
inline constexpr DWORD SINK_NO_LOCK = 1;    // mutex not opened, or no memory for the buffer
inline constexpr DWORD SINK_NOT_OPENED = 2; // file, mapping or view not opened
inline constexpr DWORD SINK_WRITE_FAILED = 4;
inline constexpr DWORD SINK_OVERRUN = 8; // more bytes than the expected size

class CDataStream {
public:
    virtual ~CDataStream() = default;
    CDataStream() = default;
    CDataStream(const CDataStream&) = delete;
    CDataStream& operator=(const CDataStream&) = delete;

    virtual int Initialize(const std::string& name);
    virtual void Close() {}
    void SetSize(std::uint64_t size) { m_expected = size; }
    std::uint64_t GetSize() const { return m_expected; }
    DWORD GetStatus() const { return m_status; }
    std::uint64_t GetWritten() const { return m_written; }
    // 0, or -1 when the sink refuses the bytes.
    virtual int Write(const BYTE* bytes, std::size_t n);

protected:
    std::string m_name;
    DWORD m_status{0};
    std::uint64_t m_expected{0};
    std::uint64_t m_written{0};
};

// Writes into a file inside `folder` only (the manager's receive folder): a name that leads
// elsewhere, or a link, is not opened. The file is created when missing and cut to what this
// job writes, so no bytes of an earlier file stay behind.
class CFileDataStream : public CDataStream {
public:
    explicit CFileDataStream(std::string folder) : m_folder(std::move(folder)) {}
    ~CFileDataStream() override;
    int Initialize(const std::string& name) override;
    void Close() override;
    int Write(const BYTE* bytes, std::size_t n) override;

private:
    std::string m_folder;
    int m_fd{-1};
};

// Writes into the scan-data ring: the name is the mapping's name and, after a ';', the name of
// the mutex held around each block. The ring's header is checked against the mapping's size
// before and during the transfer, so a damaged header cannot send a write outside it.
class CMemmapDataStream : public CDataStream {
public:
    ~CMemmapDataStream() override;
    int Initialize(const std::string& name) override;
    void Close() override;
    int Write(const BYTE* bytes, std::size_t n) override;
    // One block of at most block size - 16 bytes at the write index; waits (10 ms polls) for a
    // free block until the header's write time-out. 0, or -1.
    int WriteDataToMemMapFile(const BYTE* block, DWORD n);
    // A flag that ends the wait for a free block early (the connection's abort or stop).
    void setCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }

private:
    bool headerSound() const;

    std::string m_mappingName;
    std::string m_mutexName;
    HANDLE m_mapping{nullptr};
    BYTE* m_view{nullptr};
    std::size_t m_viewSize{0};
    BYTE* m_buffer{nullptr};
    DWORD m_blockSize{0};
    DWORD m_buffered{0};
    HANDLE m_mutex{nullptr};
    const std::atomic<bool>* m_cancel{nullptr};
};

} // namespace orvia::push
