// The LAN image interface: the device's description by SNMP, the scan commands through lanlink
// and the page's data out of the scan-data ring that the push server fills.
//
// A block copied out of the ring keeps the ring's layout: u32 data length, 12 reserved bytes,
// then the data.
#include "scan/scansource/net_if.h"

#include "devicelink/include/push_records.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/timing.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace orvia::scan {
namespace {

using namespace orvia::devlink;

// Drives a scan on a network device: UDP commands start, page and cancel the job, SNMP queries
// describe the scanner, and image bytes arrive through a shared-memory ring. StartScan sends the
// request, keeps the job id and has the image header read; Read then cuts the ring's blocks into
// lines, and EndScan drops what is left. m_ringMutex admits one reader at a time, while
// m_dataMutex is held for each move of readIndex. m_firstData, m_bytesExpected and
// m_cancelAccepted carry the page's state between these calls.
constexpr BYTE kCmdStandby = 0x10;
constexpr BYTE kCmdScanRequest = 0x41;
constexpr BYTE kCmdCancel = 0x51;
constexpr BYTE kCmdPageRequest = 0x62;
constexpr BYTE kAnswerCancelled = 0x53;

constexpr DWORD kFirstDataWaitMs = 60000;
constexpr DWORD kDataWaitMs = 60000;
constexpr DWORD kRingMutexWaitMs = 3000;
constexpr DWORD kBlockMutexWaitMs = 30000;
constexpr DWORD kNextPageWaitMs = 10000;
// The largest data length a block can state; GetScanData turns down a longer one, so Read can use
// the length for its copies.
constexpr DWORD kBlockData = kScanBlockSize - kScanBlockHeader;

// The scanner's table columns under the maker's enterprise arc.
constexpr const char* kSourceType = "1.3.6.1.4.1.3471.203.1.4.5.1.1.2";
constexpr const char* kMinXRes = "1.3.6.1.4.1.3471.203.1.4.5.1.1.7";
constexpr const char* kMinYRes = "1.3.6.1.4.1.3471.203.1.4.5.1.1.6";
constexpr const char* kMaxXRes = "1.3.6.1.4.1.3471.203.1.4.5.1.1.5";
constexpr const char* kMaxYRes = "1.3.6.1.4.1.3471.203.1.4.5.1.1.4";
constexpr const char* kPrescanXMono = "1.3.6.1.4.1.3471.203.1.4.5.1.1.9";
constexpr const char* kPrescanYMono = "1.3.6.1.4.1.3471.203.1.4.5.1.1.8";
constexpr const char* kPrescanXColor = "1.3.6.1.4.1.3471.203.1.4.5.1.1.15";
constexpr const char* kPrescanYColor = "1.3.6.1.4.1.3471.203.1.4.5.1.1.14";
constexpr const char* kOutputFormat = "1.3.6.1.4.1.3471.405.4.10.1.1.2";
constexpr const char* kMarginTop = "1.3.6.1.4.1.3471.203.1.4.5.1.1.10";
constexpr const char* kMarginBottom = "1.3.6.1.4.1.3471.203.1.4.5.1.1.11";
constexpr const char* kMarginLeft = "1.3.6.1.4.1.3471.203.1.4.5.1.1.12";
constexpr const char* kMarginRight = "1.3.6.1.4.1.3471.203.1.4.5.1.1.13";
constexpr const char* kPaperPresent = "1.3.6.1.4.1.3471.405.4.5.1.1.10";
constexpr const char* kProductDocInfo = "1.3.6.1.4.1.3471.203.1.4.13.1.1.2";

// An identifier inside the column: the column's own text followed by a further arc. (A bare
// text search would take column 1.1.1 for a row of column 1.1.10.)
bool inColumn(const char* oid, const char* column) {
    if (*oid == '.') {
        ++oid;
    }
    size_t n = std::strlen(column);
    return std::strncmp(oid, column, n) == 0 && oid[n] == '.';
}

// The ring's header as the writers keep it; anything else is not the ring this reader made.
bool headerSound(const SCANRING_HEADER& h) {
    // The indexes are checked as well as the sizes, because readIndex is turned into a block's
    // address inside the view.
    return h.headerSize == sizeof(SCANRING_HEADER) && h.blockSize == kScanBlockSize &&
           h.blockCount == kScanBlockCount && h.writeIndex >= 0 && h.writeIndex < kScanBlockCount &&
           h.readIndex >= 0 && h.readIndex < kScanBlockCount;
}

DEVCMD_RECORD commandRecord(BYTE command, const void* parameters, DWORD length) {
    DEVCMD_RECORD record{};
    record.code = command;
    record.application = MFPP_APP_SCAN;
    record.length = length;
    // The record only borrows the caller's buffer, which has to live until the send returns. The
    // cast is needed because the record's field is not const.
    record.data = static_cast<BYTE*>(const_cast<void*>(parameters));
    return record;
}

DWORD blockLength(const std::vector<BYTE>& block) {
    DWORD n = 0;
    std::memcpy(&n, block.data(), 4);
    return n;
}

} // namespace

// Opens what a scan needs and sets m_ready only in the last line, so that an early return does not
// mark a half-built object as usable. The address is cut to 15 characters, the longest dotted IPv4
// form.
CTwImgIFNW::CTwImgIFNW(ImageIFHost& host, std::string name, const std::string& address,
                       const std::string& installFolder)
    : CTwImgIFDevice(host, std::move(name)), m_address(address.substr(0, 15)) {
    m_deviceText = m_address;
    m_kindText = m_address;
    m_productId = 0;
    m_lanlink = LoadLibrary((installFolder + "lanlink.DLL").c_str());
    // A missing library does not stop the construction: the send and query functions test their
    // pointers before each use and report failure.
    if (m_lanlink != nullptr) {
        m_snmpGetNext = orvia::base::procAs<SnmpGetNextFn>(m_lanlink, "SnmpGetNext");
        m_snmpMemoryFree = orvia::base::procAs<SnmpMemoryFreeFn>(m_lanlink, "SnmpMemoryFree");
        m_udpCommandSend = orvia::base::procAs<UdpCommandSendFn>(m_lanlink, "UdpCommandSend");
        m_udpCommandSendResponse =
            orvia::base::procAs<UdpCommandSendResponseFn>(m_lanlink, "UdpCommandSendResponse");
    }
    // An existing object is tried first, because the process that fills the ring may have made it
    // already. The mapping below follows the same rule.
    m_dataMutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kScanBlockMutex);
    if (m_dataMutex == nullptr) {
        m_dataMutex = CreateMutex(nullptr, FALSE, kScanBlockMutex);
    }
    if (m_dataMutex == nullptr) {
        return;
    }
    m_mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kScanRingName);
    if (m_mapping == nullptr) {
        m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      kScanRingSize, kScanRingName);
    }
    if (m_mapping == nullptr) {
        return;
    }
    auto* view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // An existing mapping may be smaller than this ring, and the memset below would then write
    // past the view.
    if (view == nullptr || orvia::kernel::mappedViewSize(view) < kScanRingSize) {
        if (view != nullptr) {
            UnmapViewOfFile(view);
        }
        return;
    }
    // Old blocks and indexes are wiped before the geometry is written that headerSound compares
    // against.
    std::memset(view, 0, kScanRingSize);
    SCANRING_HEADER h{};
    h.headerSize = sizeof h;
    h.blockSize = kScanBlockSize;
    h.blockCount = kScanBlockCount;
    std::memcpy(view, &h, sizeof h);
    UnmapViewOfFile(view);
    m_ringMutex = CreateMutex(nullptr, FALSE, kScanReaderMutex);
    // Auto-reset and unsignalled at first, so one signal ends one wait in Read.
    m_receiveEvent = CreateEvent(nullptr, FALSE, FALSE, kScanStartEvent);
    m_ready = m_ringMutex != nullptr && m_receiveEvent != nullptr;
}

CTwImgIFNW::~CTwImgIFNW() {
    // The pipeline's workers read through this object: they end before it goes.
    CTwImgIFDevice::EndScan();
    // The function pointers lead into this library, so it goes only after the workers have ended.
    if (m_lanlink != nullptr) {
        FreeLibrary(m_lanlink);
    }
    for (HANDLE h : {m_mapping, m_ringMutex, m_dataMutex, m_receiveEvent}) {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
}

NETFUNC_TARGET CTwImgIFNW::Target() const {
    NETFUNC_TARGET target{};
    std::strncpy(target.host, m_address.c_str(), sizeof target.host - 1);
    return target;
}

bool CTwImgIFNW::Send(BYTE command, const void* parameters, DWORD length) {
    NETFUNC_TARGET target = Target();
    DEVCMD_RECORD record = commandRecord(command, parameters, length);
    return m_udpCommandSend != nullptr && m_udpCommandSend(&target, 0, &record) == 0;
}

// answer8 must have room for 8 bytes, the length announced in the answer record. The result is the
// answer's code; -1 stands for a missing function as well as for a failed exchange.
int CTwImgIFNW::SendWithAnswer(BYTE command, const void* parameters, DWORD length, BYTE* answer8) {
    NETFUNC_TARGET target = Target();
    DEVCMD_RECORD record = commandRecord(command, parameters, length);
    DEVCMD_RECORD answer{};
    answer.length = 8;
    answer.data = answer8;
    if (m_udpCommandSendResponse == nullptr ||
        m_udpCommandSendResponse(&target, &record, &answer) != 0) {
        return -1;
    }
    return answer.code;
}

BOOL CTwImgIFNW::IsOnLine(int) {
    // A full query serves as the test, so a success also refreshes m_devInfo.
    return GetDevInfo(nullptr);
}

// Walks one table column: each identifier returned becomes the next question, until the walk
// leaves the column, a query fails or max values are in. The result is the number of values
// written; entries beyond it keep what the caller put there.
int CTwImgIFNW::GetSnmpColumn(const char* column, DWORD* values, int max) {
    if (m_snmpGetNext == nullptr || m_snmpMemoryFree == nullptr) {
        return 0;
    }
    NETFUNC_TARGET target = Target();
    SNMPGETNEXT_REQUEST var{};
    std::strncpy(var.oid, column, sizeof var.oid - 1);
    int count = 0;
    while (count < max) {
        var.value = nullptr;
        var.valueLength = 0;
        std::memset(var.nextOid, 0, sizeof var.nextOid);
        int rc = m_snmpGetNext(&target, nullptr, &var);
        bool inside = rc == 0 && inColumn(var.nextOid, column);
        if (inside) {
            // Starting from zero widens a value of fewer than 4 bytes; a longer one is cut to its
            // first 4.
            DWORD v = 0;
            if (var.value != nullptr) {
                std::memcpy(&v, var.value, std::min<DWORD>(var.valueLength, 4));
            }
            values[count++] = v;
        }
        // Released after each query, a failed one included, and only once the value has been
        // copied out.
        m_snmpMemoryFree(&var);
        if (!inside) {
            break;
        }
        std::memcpy(var.oid, var.nextOid, sizeof var.oid);
        var.oid[sizeof var.oid - 1] = 0;
    }
    return count;
}

// A standby the standby thread sends and fails is its to judge after its retries.
BOOL CTwImgIFNW::SendScanStandby() {
    return Send(kCmdStandby, nullptr, 0) ? TRUE : FALSE;
}

// Collects the description in a local and stores it in m_devInfo only after the required queries
// have answered, so a failure leaves the former one in place. n, the number of source types found,
// is 1 or 2 and limits the later queries.
BOOL CTwImgIFNW::GetDevInfo(TWIF_DEVINFO* out) {
    SetErrStatus(0);
    if (!SendScanStandby()) {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        return FALSE;
    }
    auto fail = [&] {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        return FALSE;
    };
    TWIF_DEVINFO info{};
    DWORD types[2] = {}, minX[2] = {}, minY[2] = {}, maxX[2] = {}, maxY[2] = {};
    int n = GetSnmpColumn(kSourceType, types, 2);
    if (n == 0 || GetSnmpColumn(kMinXRes, minX, n) == 0 || GetSnmpColumn(kMinYRes, minY, n) == 0 ||
        GetSnmpColumn(kMaxXRes, maxX, n) == 0 || GetSnmpColumn(kMaxYRes, maxY, n) == 0) {
        return fail();
    }
    // The device states values 10000 times larger than those used here. Of two values the smaller
    // counts: 3000000 and 1500000 give 150. A column without an answer is no failure and yields
    // the fallback.
    auto prescan = [&](const char* column, DWORD fallback) {
        DWORD v[2] = {};
        int got = GetSnmpColumn(column, v, n);
        if (got == 0) {
            return fallback;
        }
        return (got == 2 ? std::min(v[0], v[1]) : v[0]) / 10000;
    };
    info.previewXMono = prescan(kPrescanXMono, 150);
    info.previewYMono = prescan(kPrescanYMono, 150);
    info.previewXColor = prescan(kPrescanXColor, 75);
    info.previewYColor = prescan(kPrescanYColor, 75);
    DWORD formats[3] = {};
    int nf = GetSnmpColumn(kOutputFormat, formats, 3);
    if (nf == 0) {
        return fail();
    }
    struct Margin {
        const char* column;
        DWORD* value;
        BYTE bit;
    } margins[] = {{kMarginTop, &info.marginTop, 2},
                   {kMarginBottom, &info.marginBottom, 8},
                   {kMarginLeft, &info.marginLeft, 1},
                   {kMarginRight, &info.marginRight, 4}};
    // A margin that is not reported does not fail the query. One above 4000 is taken as 0, and
    // only a nonzero margin gets its flag.
    for (const Margin& m : margins) {
        DWORD v[2] = {};
        if (GetSnmpColumn(m.column, v, 2) > 0) {
            *m.value = v[0] <= 4000 ? v[0] : 0;
            if (*m.value != 0) {
                info.marginFlags |= m.bit;
            }
        }
    }
    DWORD paper[2] = {};
    int np = GetSnmpColumn(kPaperPresent, paper, n);
    DWORD docInfo = 0;
    if (np == 0 || GetSnmpColumn(kProductDocInfo, &docInfo, 1) == 0) {
        return fail();
    }
    // Types 3 and 5 give the values 2 and 1, so a device with both ends at 3; other types add
    // nothing.
    for (int i = 0; i < n; ++i) {
        info.documentSources |= types[i] == 3 ? 2 : types[i] == 5 ? 1 : 0;
        minX[i] /= 10000;
        minY[i] /= 10000;
        maxX[i] /= 10000;
        maxY[i] /= 10000;
    }
    if (n == 2) {
        // Two sources yield two ranges: the widest one and the one both can do. With 75 to 600 and
        // 100 to 1200 these are 75 to 1200 and 100 to 600.
        info.minXRes = std::min(minX[0], minX[1]);
        info.minYRes = std::min(minY[0], minY[1]);
        info.maxXRes = std::max(maxX[0], maxX[1]);
        info.maxYRes = std::max(maxY[0], maxY[1]);
        info.commonMinXRes = std::max(minX[0], minX[1]);
        info.commonMinYRes = std::max(minY[0], minY[1]);
        info.commonMaxXRes = std::min(maxX[0], maxX[1]);
        info.commonMaxYRes = std::min(maxY[0], maxY[1]);
    } else {
        info.minXRes = info.commonMinXRes = minX[0];
        info.minYRes = info.commonMinYRes = minY[0];
        info.maxXRes = info.commonMaxXRes = maxX[0];
        info.maxYRes = info.commonMaxYRes = maxY[0];
    }
    for (int i = 0; i < nf; ++i) {
        // Each known format adds its own bit, so formats 1 and 61 together make 1 + 4 = 5.
        info.imageKinds |= formats[i] == 1 ? 1 : formats[i] == 22 ? 2 : formats[i] == 61 ? 4 : 0;
    }
    for (int i = 0; i < np; ++i) {
        if (paper[i] == 0) {
            info.paperPresent = 1; // the record's no-paper byte
        }
    }
    info.productDocInfo = docInfo;
    m_devInfo = info;
    if (out != nullptr) {
        *out = info;
    }
    return TRUE;
}

BOOL CTwImgIFNW::PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview) {
    BOOL ok = CTwImgIFDevice::PrepareScan(request, newJob, preview);
    // Each page waits anew for its first data, and a cancel of the page before must not count for
    // this one.
    m_firstData = false;
    m_cancelAccepted = false;
    return ok;
}

BOOL CTwImgIFNW::StartScan(BOOL preview) {
    if (!m_ready) {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        return FALSE;
    }
    bool exchanged = true;
    // The callback does the network part of the request: a standby, then the scan request. It
    // returns false only when the exchange itself failed; once an answer has come it returns true,
    // with the answer's code in status.
    BOOL accepted = RequestScan(preview, [&](const SCAN_REQUEST_PARAM& param, BYTE* status) {
        if (!SendScanStandby()) {
            exchanged = false;
            SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
            return false;
        }
        BYTE answer[8] = {};
        int rc = SendWithAnswer(kCmdScanRequest, &param, sizeof param, answer);
        if (rc < 0) {
            exchanged = false;
            SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
            return false;
        }
        *status = BYTE(rc);
        // The job id is taken from the answer only with this code. The page request below and the
        // cancel commands send it back to the device.
        if (rc == 0x43) {
            std::memcpy(&m_jobId, answer, sizeof m_jobId);
        }
        return true;
    });
    if (!accepted) {
        return FALSE;
    }
    if (!Send(kCmdPageRequest, &m_jobId, sizeof m_jobId)) {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
        return FALSE;
    }
    // Blocks left from an earlier page would otherwise be read as this page's header. While
    // m_headerRead is false, Read does not take its bytes off m_bytesExpected, which counts image
    // data.
    m_blocks.clear();
    m_blockOffset = 0;
    m_headerRead = false;
    if (!ReadScanImageHeader()) {
        // A header that came whole but is refused: the device is told to end the job, and
        // what it already pushed is dropped, so that it neither blocks the push server's
        // writer nor opens the next page.
        if (m_firstData && GetErrStatus() != IF_ERR_STS_DEVICE_COMM_ERR &&
            GetErrStatus() != IF_ERR_STS_ACCESS_ERR) {
            BYTE answer[8] = {};
            SendWithAnswer(kCmdCancel, &m_jobId, sizeof m_jobId, answer);
            m_blocks.clear();
            m_blockOffset = 0;
            DrainRing(true);
        }
        return FALSE;
    }
    m_headerRead = true;
    return CTwImgIFDevice::StartScan(preview);
}

void CTwImgIFNW::Fail(DWORD status, TW_UINT16 condition) {
    SetErrStatus(status);
    Host().SetConditionCode(condition);
}

bool CTwImgIFNW::Interrupted() {
    // Stopping counts only while the pipeline runs; the image header is read before it starts.
    return Host().IsCancelled() || (Stopping() && !ReaderFinished());
}

// Makes at least one block available in m_blocks or tells why there is none. It waits up to 60 s
// while the ring is empty, then takes all blocks that are ready, so the next calls return at once
// until Read has used them up.
CTwImgIFNW::GetResult CTwImgIFNW::GetScanData() {
    if (!m_blocks.empty()) {
        return kBlock;
    }
    if (IsPageEnded()) {
        return kPageDone;
    }
    if (WaitForSingleObject(m_ringMutex, kRingMutexWaitMs) != WAIT_OBJECT_0) {
        Fail(IF_ERR_STS_ACCESS_ERR, TWCC_BUMMER);
        return kFailure;
    }
    // Each exit from here on goes through this, since a mutex kept after the return would lock
    // other threads out.
    auto release = [&](GetResult r) {
        ReleaseMutex(m_ringMutex);
        return r;
    };
    auto* view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (view == nullptr) {
        Fail(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
        return release(kFailure);
    }
    auto* header = reinterpret_cast<volatile SCANRING_HEADER*>(view);
    // One copy of the header serves the tests of a round, so that they judge the same values while
    // the writer goes on.
    auto snapshot = [&] {
        SCANRING_HEADER h;
        std::memcpy(&h, const_cast<SCANRING_HEADER*>(header), sizeof h);
        return h;
    };
    ULONGLONG deadline = GetTickCount64() + kDataWaitMs;
    SCANRING_HEADER h = snapshot();
    // Equal indexes mean an empty ring. The finished state is looked at only then, so blocks
    // written before the end are still delivered.
    while (headerSound(h) && h.readIndex == h.writeIndex) {
        if (h.transferState == SCANRING_FINISHED) {
            UnmapViewOfFile(view);
            NotifyPageEnd();
            // Codes 2 and 4 turn the end into a failure; any other code is a normal end.
            if (h.endCode == 2) {
                Fail(IF_ERR_STS_DEVICE_CHECK_ERR, TWCC_BUMMER);
                return release(kFailure);
            }
            if (h.endCode == 4) {
                Fail(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
                return release(kFailure);
            }
            return release(kPageDone);
        }
        if (GetTickCount64() >= deadline || Interrupted()) {
            UnmapViewOfFile(view);
            Fail(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
            return release(kFailure);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h = snapshot();
    }
    while (headerSound(h) && h.readIndex != h.writeIndex) {
        std::vector<BYTE> block;
        // Allocated before the block mutex is taken, so that running out of memory cannot leave it
        // locked.
        try {
            block.resize(kScanBlockSize);
        } catch (const std::bad_alloc&) {
            UnmapViewOfFile(view);
            Fail(IF_ERR_STS_MEMORY_ERR, TWCC_LOWMEMORY);
            return release(kFailure);
        }
        DWORD rc = WaitForSingleObject(m_dataMutex, kBlockMutexWaitMs);
        // An abandoned mutex is owned by this thread all the same; its former holder ended without
        // releasing it.
        if (rc != WAIT_OBJECT_0 && rc != WAIT_ABANDONED) {
            UnmapViewOfFile(view);
            Fail(IF_ERR_STS_MEMORY_ERR, TWCC_LOWMEMORY);
            return release(kFailure);
        }
        int r = header->readIndex;
        bool sound = r >= 0 && r < kScanBlockCount;
        if (sound) {
            std::memcpy(block.data(), view + sizeof(SCANRING_HEADER) + size_t(r) * kScanBlockSize,
                        kScanBlockSize);
            // Moved only after the copy, as this gives the slot back to the writer. After the last
            // slot it returns to 0.
            header->readIndex = int16_t(r + 1 >= kScanBlockCount ? 0 : r + 1);
        }
        ReleaseMutex(m_dataMutex);
        if (!sound || blockLength(block) > kBlockData) {
            break;
        }
        m_blocks.push_back(std::move(block));
        h = snapshot();
    }
    UnmapViewOfFile(view);
    if (!headerSound(h) || m_blocks.empty()) {
        // Not the ring's geometry, or a block longer than a block.
        m_blocks.clear();
        Fail(IF_ERR_STS_DEVICE_COMM_ERR, TWCC_BUMMER);
        return release(kFailure);
    }
    return release(kBlock);
}

// Fills one line from blocks whose borders need not match the line's. With 100 bytes left in a
// block and 300 wanted, it takes 100 here and 200 from the next block. The result is 0 for a full
// line, 2 for a line completed with blank bytes at the page's end and -1 for a failure.
int CTwImgIFNW::Read(BYTE* buffer, DWORD length, DWORD* got) {
    *got = 0;
    if (!m_firstData) {
        // Waited in steps, so that the user's cancel ends the wait.
        ULONGLONG deadline = GetTickCount64() + kFirstDataWaitMs;
        for (;;) {
            if (WaitForSingleObject(m_receiveEvent, 100) == WAIT_OBJECT_0) {
                break;
            }
            if (GetTickCount64() >= deadline || Interrupted()) {
                SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
                return -1;
            }
        }
        m_firstData = true;
    }
    DWORD done = 0;
    while (done < length) {
        GetResult r = GetScanData();
        if (r == kPageDone) {
            ++m_readCounter;
            std::memset(buffer + done, BlankByte(), length - done);
            *got = length;
            return 2;
        }
        if (r != kBlock) {
            return -1;
        }
        const std::vector<BYTE>& block = m_blocks.front();
        DWORD available = blockLength(block) - DWORD(m_blockOffset);
        DWORD take = std::min(available, length - done);
        std::memcpy(buffer + done, block.data() + kScanBlockHeader + m_blockOffset, take);
        m_blockOffset += take;
        done += take;
        // A block is dropped once it is used up. One with no data passes here too: it gives 0
        // bytes, and the loop goes on.
        if (m_blockOffset >= blockLength(block)) {
            m_blocks.pop_front();
            m_blockOffset = 0;
        }
        if (m_headerRead) {
            // Capped because the count is unsigned and a block may hold more than the page still
            // needs.
            m_bytesExpected -= std::min<ULONGLONG>(m_bytesExpected, take);
            if (m_bytesExpected == 0 && !ConfirmPageEnd()) {
                return -1;
            }
        }
    }
    *got = length;
    return GetErrStatus() != 0 ? -1 : 0;
}

bool CTwImgIFNW::ConfirmPageEnd() {
    // The page's last bytes came: the job's end code tells whether the device finished the
    // page well, before its last line is delivered. Anything beyond the page is dropped.
    for (;;) {
        // GetScanData returns at once while m_blocks has an entry, so the list is emptied on each
        // round to make it look at the ring again.
        m_blocks.clear();
        m_blockOffset = 0;
        GetResult r = GetScanData();
        if (r == kPageDone) {
            return true;
        }
        if (r != kBlock) {
            return false;
        }
    }
}

// Lets the base class end the page, then clears the leftovers. The ring is drained only for a page
// that began and was not seen to end, and then only after an accepted cancel or when there was
// neither a user cancel nor an error.
BOOL CTwImgIFNW::EndScan() {
    bool pageSeen = IsPageEnded();
    BOOL ended = CTwImgIFDevice::EndScan();
    m_blocks.clear();
    m_blockOffset = 0;
    // A page the device agreed to cancel is drained as well: until its job ends, what is on its
    // way would otherwise block the push server's writer and open the next page.
    bool cancelled = m_cancelAccepted;
    m_cancelAccepted = false;
    if (m_ready && m_firstData && !pageSeen &&
        (cancelled || (!Host().IsCancelled() && GetErrStatus() == 0))) {
        DrainRing(cancelled);
    }
    m_firstData = false;
    return ended;
}

void CTwImgIFNW::DrainRing(bool cancelledJob) {
    // What the page still holds in the ring is dropped, so that the writer finishes the job
    // and the next page starts with its own data; 60 s without progress ends the wait.
    if (WaitForSingleObject(m_ringMutex, kRingMutexWaitMs) != WAIT_OBJECT_0) {
        return;
    }
    auto* view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ULONGLONG deadline = GetTickCount64() + kDataWaitMs;
    // For a cancelled job the host's cancel flag is set as a rule, so it must not end the
    // draining; for other jobs it does.
    while (view != nullptr && GetTickCount64() < deadline &&
           (cancelledJob || !Host().IsCancelled())) {
        auto* header = reinterpret_cast<volatile SCANRING_HEADER*>(view);
        SCANRING_HEADER h;
        std::memcpy(&h, const_cast<SCANRING_HEADER*>(header), sizeof h);
        if (!headerSound(h)) {
            break;
        }
        if (h.readIndex != h.writeIndex) {
            DWORD rc = WaitForSingleObject(m_dataMutex, kBlockMutexWaitMs);
            if (rc != WAIT_OBJECT_0 && rc != WAIT_ABANDONED) {
                break;
            }
            // Blocks are skipped by moving readIndex, without a copy. The index from the snapshot
            // still holds, because m_ringMutex keeps the other reading calls out.
            header->readIndex = int16_t(h.readIndex + 1 >= kScanBlockCount ? 0 : h.readIndex + 1);
            ReleaseMutex(m_dataMutex);
            deadline = GetTickCount64() + kDataWaitMs;
            continue;
        }
        if (h.transferState == SCANRING_FINISHED) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (view != nullptr) {
        UnmapViewOfFile(view);
    }
    ReleaseMutex(m_ringMutex);
}

// Without a job id there is nothing to cancel, and FALSE is returned at once. Otherwise the base
// class's abort runs whatever the device answers, and the result tells whether it agreed.
BOOL CTwImgIFNW::Abort() {
    Host().StopScanStandbyThread();
    SCAN_JOB_ID none{};
    if (std::memcmp(&m_jobId, &none, sizeof none) == 0) {
        return FALSE;
    }
    BYTE answer[8] = {};
    int rc = SendWithAnswer(kCmdCancel, &m_jobId, sizeof m_jobId, answer);
    BOOL result = FALSE;
    if (rc < 0) {
        SetErrStatus(IF_ERR_STS_DEVICE_COMM_ERR);
    } else if (rc != kAnswerCancelled) {
        SetErrStatus(IF_ERR_STS_DEVICE_ERR);
    } else {
        result = TRUE;
        m_cancelAccepted = true;
    }
    // The reader gets up to 100 * 10 ms, about 1 s, to meet the page's end by itself before the
    // abort.
    for (int i = 0; i < 100 && !IsPageEnded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CTwainImageIF::Abort();
    return result;
}

// Waits up to 10 s for the ring's finished state; only end code 1 then means that another page
// follows. FALSE is set first, so a lock that cannot be had reads as no next page, and so does a
// time-out.
BOOL CTwImgIFNW::IsNextPageExist() {
    CTwainImageIF::SetNextPageExist(FALSE);
    if (!m_ready || WaitForSingleObject(m_ringMutex, kRingMutexWaitMs) != WAIT_OBJECT_0) {
        return FALSE;
    }
    BOOL next = FALSE;
    ULONGLONG deadline = GetTickCount64() + kNextPageWaitMs;
    while (GetTickCount64() < deadline) {
        auto* view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (view == nullptr) {
            break;
        }
        SCANRING_HEADER h;
        std::memcpy(&h, view, sizeof h);
        UnmapViewOfFile(view);
        if (h.transferState == SCANRING_FINISHED) {
            next = h.endCode == 1 ? TRUE : FALSE;
            break;
        }
        Host().PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReleaseMutex(m_ringMutex);
    CTwainImageIF::SetNextPageExist(next);
    return next;
}

} // namespace orvia::scan
