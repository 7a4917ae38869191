// One replay of a recorded job: the reader for it, its collections laid out, a new job on the
// same printer (or overlay files only), printed side by side and ended, or aborted on failure.
#pragma once

#include "driver/emfplay/job_reader.h"

#include <memory>
#include <string>

namespace orvia::emfplay {

// What the job block gives the player.
struct JobRequest {
    DWORD jobId{0};
    DWORD flags{0};
    std::string workFolder; // empty: the player finds it
};

class CWktPrint {
public:
    CWktPrint() = default;
    ~CWktPrint() { Cleanup(); }
    CWktPrint(const CWktPrint&) = delete;
    CWktPrint& operator=(const CWktPrint&) = delete;

    // A reader may be given (tests); else the one for the running system.
    bool Init(HMODULE devmodeModule, const void* dataFile, const JobRequest& job,
              std::unique_ptr<JobReader> reader = nullptr);
    bool Open();
    int Run();
    void Cleanup();

    JobReader* reader() { return m_reader.get(); }
    int newJobId() const { return m_newJobId; }

private:
    bool StartJob();
    int EndJob();
    // The output file of a print-to-file job: its slot in the list and the file made for it.
    bool assignOutputFile(std::string& path, int& slot);
    // A replay that did not end leaves neither its file nor its slot behind.
    void releaseOutputFile();

    std::unique_ptr<JobReader> m_reader;
    JobRequest m_job;
    HDC m_hdc{};
    int m_newJobId{-1};
    std::string m_outputFile;
    int m_outputSlot{-1};
};

// The whole call: 1 printed (or overlays written), 0 on any failure.
int playJob(HMODULE devmodeModule, const void* dataFile, const JobRequest& job,
            std::unique_ptr<JobReader> reader = nullptr);

} // namespace orvia::emfplay
