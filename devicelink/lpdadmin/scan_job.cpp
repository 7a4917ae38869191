/*
 * Drives one scan delivery and reports its progress to a reader through the header of a shared
 * memory ring. A first control file ties the job to a key and sends the data into the ring; after
 * the data end the job waits for a follow-up control file with the same key, which gives the final
 * end code. If none comes in time, the periodic check ends the transfer with the code kept from
 * the data end.
 */
#include "devicelink/lpdadmin/scan_job.h"

#include "devicelink/include/push_records.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"

#include <cstring>
#include <string>

namespace orvia::lpdadmin {

using namespace devlink;

void TwainPushJob::openResources() {
    // When the ring does not exist the handle stays null, and writeHeader then does nothing.
    if (!m_ring) {
        m_ring = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kScanRingName);
    }
}

void TwainPushJob::closeResources() {
    if (m_ring) {
        CloseHandle(m_ring);
        m_ring = nullptr;
    }
}

void TwainPushJob::writeHeader(std::size_t offset, LONG value) {
    if (!m_ring) {
        return;
    }
    void* view = MapViewOfFile(m_ring, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        return;
    }
    // The offset must be that of a LONG field in the header; this test only makes sure the view
    // holds a whole header.
    if (kernel::mappedViewSize(view) >= sizeof(SCANRING_HEADER)) {
        reinterpret_cast<volatile LONG*>(static_cast<BYTE*>(view) + offset)[0] = value;
    }
    UnmapViewOfFile(view);
}

void TwainPushJob::endTransfer(LONG endCode) {
    // The end code before the state: a reader that sees state 2 sees the final code.
    writeHeader(offsetof(SCANRING_HEADER, endCode), endCode);
    writeHeader(offsetof(SCANRING_HEADER, transferState), SCANRING_FINISHED);
    m_state = JOB_FINISHED;
}

bool TwainPushJob::controlFileReceived(DWORD connection, const BYTE* bytes, std::size_t length) {
    if (m_state == JOB_FINISHED) {
        return false;
    }
    ControlFile file = lpdadmin::readControlFile(bytes, length);
    // The key is read from offset 20, so shorter routing data cannot be matched. Such a file is
    // refused on the job's own connection and left alone on another.
    if (file.routing.size() < 28) {
        if (connection != m_connection) {
            return false;
        }
        m_control = file;
        sendInstruction(LPDMODE_REFUSE);
        m_state = JOB_FINISHED;
        return true;
    }
    // The first file on the job's own connection sets the key; later files are recognised by it.
    if (connection == m_connection && m_state == JOB_NEW) {
        std::memcpy(m_key, file.routing.data() + 20, sizeof m_key);
        m_state = JOB_CLAIMED;
    }
    if (std::memcmp(file.routing.data() + 20, m_key, sizeof m_key) != 0) {
        return false;
    }
    // The follow-up may arrive on another connection, so the job moves to it before the watch is
    // armed.
    m_connection = connection;
    armWatch();
    m_control = std::move(file);
    const BYTE status = m_control.status();
    if (m_state == JOB_CLAIMED) {
        if (status == 0x80 || status == 0xB0) {
            std::string name = std::string(kScanRingName) + ";" + kScanBlockMutex;
            if (sendInstruction(LPDMODE_MAPPING, name) == 0) {
                // The header is written before the start event is set, so a reader woken by it
                // finds the transfer already running.
                writeHeader(offsetof(SCANRING_HEADER, transferState), SCANRING_RUNNING);
                writeHeader(offsetof(SCANRING_HEADER, endCode), -1);
                if (HANDLE start = OpenEvent(EVENT_ALL_ACCESS, FALSE, kScanStartEvent)) {
                    SetEvent(start);
                    CloseHandle(start);
                }
                m_state = JOB_AWAITING_DATA;
                return true;
            }
        }
        // Refused: pushserve closes the connection without a data end, so the job ends here.
        sendInstruction(LPDMODE_REFUSE);
        disarmWatch();
        m_state = JOB_FINISHED;
    } else if (m_state == JOB_AWAITING_FOLLOWUP) {
        LONG endCode;
        switch (status) {
        case 0x90:
            endCode = 1;
            break;
        case 0xA0:
        case 0xC0:
            endCode = 0;
            break;
        case 0xD0:
            endCode = 3;
            break;
        case 0xE0:
            endCode = 2;
            break;
        default:
            // Refused; the follow-up deadline stays armed, so the reader still gets the end.
            sendInstruction(LPDMODE_REFUSE);
            return true;
        }
        // Cleared so that periodicCheck cannot end the transfer a second time with the older code.
        m_followUpDeadline = 0;
        disarmWatch();
        sendInstruction(LPDMODE_NO_DATA);
        endTransfer(endCode);
    } else {
        sendInstruction(LPDMODE_REFUSE);
        disarmWatch();
        m_state = JOB_FINISHED;
    }
    return true;
}

bool TwainPushJob::dataEndReceived(DWORD connection, LONG code) {
    if (m_state == JOB_FINISHED || connection != m_connection) {
        return false;
    }
    disarmWatch();
    if (m_state == JOB_AWAITING_DATA) {
        m_dataEnd = code;
        if (code == DATAEND_SINK_ERROR) {
            endTransfer(2);
        } else if (code == DATAEND_ABORTED) {
            endTransfer(4);
        } else {
            // The code is only kept for now: a follow-up file with status 0x90 would publish 1 in
            // its place.
            m_state = JOB_AWAITING_FOLLOWUP;
            m_followUpDeadline = m_host.now() + kFollowUpWaitMs;
        }
    } else {
        m_state = JOB_FINISHED;
    }
    return true;
}

void TwainPushJob::periodicCheck() {
    connectionWatch();
    // A deadline of 0 means that no follow-up is awaited.
    if (m_followUpDeadline != 0 && m_host.now() >= m_followUpDeadline) {
        m_followUpDeadline = 0;
        endTransfer(m_dataEnd);
    }
}

} // namespace orvia::lpdadmin
