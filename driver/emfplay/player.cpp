// The player's job: reading, layout, the new job on the printer (with print-to-file through
// the output-file list the rendering driver keeps), printing and ending or aborting it.
#include "driver/emfplay/player.h"

#include "driver/emfplay/messages.h"
#include "driver/include/emfjob.h"
#include "driver/rendercore/outfile_list.h"

#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/gdi/gdi.h"

#include <cstdio>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace orvia::emfplay {

namespace {

// Replays one recorded job: playJob calls Init, Open and Run in that order, and the destructor's
// Cleanup undoes whatever did not end. The reader chosen in Init serves every later step, so Open
// and Run need a successful Init first. m_newJobId and m_outputSlot mark what is still pending;
// EndJob resets both, which is why a finished job keeps its output file and list entries while a
// failed one loses them.
constexpr const char* kSection = EMFJOB_OUTFILE_SECTION;

std::string hex8(unsigned long v) {
    char s[16];
    // Pads to eight upper-case digits: slot 3 gives 00000003, so its keys are JobID_00000003,
    // Dest_00000003 and Source_00000003.
    std::snprintf(s, sizeof s, "%08lX", v);
    return s;
}

} // namespace

bool CWktPrint::Init(HMODULE devmodeModule, const void* dataFile, const JobRequest& job,
                     std::unique_ptr<JobReader> reader) {
    Cleanup();
    m_reader = reader ? std::move(reader) : makeReader(job.flags);
    if (!m_reader) {
        return false;
    }
    if (devmodeModule && dataFile) {
        m_reader->setModules(devmodeModule, dataFile);
    }
    m_reader->loadPrinterInfo();
    m_job = job;
    return true;
}

bool CWktPrint::Open() {
    m_reader->setWorkFolder(m_job.workFolder);
    if (!m_reader->openJob(m_job.jobId, m_job.flags)) {
        return false;
    }
    m_reader->setWorkFolder(m_job.workFolder);
    if (!m_reader->selectPage(1)) {
        return false;
    }
    if (!m_reader->buildCollections()) {
        ShowPlayerMessage(nullptr, kMsgNoMemory);
        return false;
    }
    return true;
}

bool CWktPrint::assignOutputFile(std::string& path, int& slotOut) {
    const std::string list = base::toNativePath(m_reader->spoolFolder() + EMFJOB_OUTFILE_LIST);
    const std::string recorded = hex8(m_job.jobId);
    // Held until return, so that finding a free slot and writing its Source_ entry is one step for
    // everyone who takes this lock.
    rendercore::OutFileListLock lock(list);
    const rendercore::OutFileSlots slots(list);
    // Every slot is looked at: a slot another job freed before this job's must not hide it.
    for (int i = 0; i < EMFJOB_OUTFILE_SLOTS; ++i) {
        const std::string slot = hex8(unsigned(i));
        // A slot fits when it carries this job's id, has a destination and has no source yet; job
        // 26 is looked up as 0000001A, in either letter case.
        if (strcasecmp(slots.get("JobID_" + slot).c_str(), recorded.c_str()) != 0 ||
            slots.get("Dest_" + slot).empty() || !slots.get("Source_" + slot).empty()) {
            continue;
        }
        // The replay's file: a new file under a name of its own, never one another job uses.
        for (unsigned k = 0; k < 10000; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "~tmp%04X.tmp", k);
            const std::string candidate = m_reader->spoolFolder() + name;
            // O_EXCL makes the creation itself the test for a free name: an existing file fails
            // the open and the next number is tried. The empty file then holds the name until the
            // job writes to it.
            int fd = ::open(base::toNativePath(candidate).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                continue;
            }
            ::close(fd);
            WritePrivateProfileString(kSection, ("Source_" + slot).c_str(), candidate.c_str(),
                                      list.c_str());
            path = candidate;
            slotOut = i;
            return true;
        }
        return false;
    }
    return false;
}

bool CWktPrint::StartJob() {
    m_hdc = m_reader->createPrinterDC();
    if (!m_hdc) {
        ShowPlayerMessage(nullptr, kMsgPrintFailed);
        return false;
    }
    DOCINFO di{sizeof(DOCINFO), m_reader->documentName().c_str(), nullptr, nullptr, 0};
    std::string output;
    int slot = -1;
    if (m_job.flags & kJobFlagPrintToFile) {
        if (assignOutputFile(output, slot)) {
            di.lpszOutput = output.c_str();
            // Recorded before StartDoc, so that a StartDoc that fails still lets Cleanup remove
            // the file and the slot's entries.
            m_outputFile = output;
            m_outputSlot = slot;
        }
    }
    const int id = StartDoc(m_hdc, &di);
    if (id <= 0) {
        ShowPlayerMessage(nullptr, kMsgPrintFailed);
        return false;
    }
    m_newJobId = id;
    if (slot >= 0) {
        const std::string list = base::toNativePath(m_reader->spoolFolder() + EMFJOB_OUTFILE_LIST);
        rendercore::OutFileListLock lock(list);
        // The slot now belongs to the new job: its JobID_ entry changes from the recorded id to
        // the one StartDoc gave. The lock is taken anew because assignOutputFile let go of its own
        // on return.
        WritePrivateProfileString(kSection, ("JobID_" + hex8(unsigned(slot))).c_str(),
                                  hex8(unsigned(id)).c_str(), list.c_str());
    }
    m_reader->setJobUser(m_newJobId);
    SetGraphicsMode(m_hdc, GM_ADVANCED);
    return true;
}

int CWktPrint::EndJob() {
    if (EndDoc(m_hdc) <= 0) {
        ShowPlayerMessage(nullptr, kMsgPrintFailed);
        return 0;
    }
    m_newJobId = -1;
    m_outputFile.clear();
    m_outputSlot = -1;
    return 1;
}

void CWktPrint::releaseOutputFile() {
    if (m_outputSlot < 0 || !m_reader) {
        return;
    }
    const std::string list = base::toNativePath(m_reader->spoolFolder() + EMFJOB_OUTFILE_LIST);
    rendercore::OutFileListLock lock(list);
    for (const char* key : {"Source_", "Dest_", "JobID_"}) {
        // A null value deletes the key.
        WritePrivateProfileString(kSection, (key + hex8(unsigned(m_outputSlot))).c_str(), nullptr,
                                  list.c_str());
    }
    ::unlink(base::toNativePath(m_outputFile).c_str());
    m_outputFile.clear();
    m_outputSlot = -1;
}

int CWktPrint::Run() {
    const bool overlaysOnly = m_reader->collections().allMakeOverlay();
    // When all collections only write overlays, no printer job is started and m_hdc stays null.
    if (!overlaysOnly && !StartJob()) {
        return 0;
    }
    HDC hdc = m_hdc;
    const bool ok = m_reader->printCollections(hdc);
    // Without this, Cleanup would abort and delete a handle that resetDevice has already deleted.
    m_hdc = hdc; // a collection that lost its DC leaves none
    if (overlaysOnly || !ok) {
        return ok ? 1 : 0;
    }
    return EndJob();
}

// May run more than once, as Init calls it too. The order matters: the job is aborted while its DC
// exists, and the output file goes before the reader, whose spool folder releaseOutputFile needs.
void CWktPrint::Cleanup() {
    if (m_newJobId != -1 && m_hdc) {
        AbortDoc(m_hdc);
    }
    releaseOutputFile();
    m_newJobId = -1;
    if (m_hdc) {
        DeleteDC(m_hdc);
        m_hdc = nullptr;
    }
    m_reader.reset();
}

int playJob(HMODULE devmodeModule, const void* dataFile, const JobRequest& job,
            std::unique_ptr<JobReader> reader) {
    CWktPrint player;
    if (!player.Init(devmodeModule, dataFile, job, std::move(reader))) {
        return 0;
    }
    if (!player.Open()) {
        return 0;
    }
    return player.Run();
}

} // namespace orvia::emfplay
