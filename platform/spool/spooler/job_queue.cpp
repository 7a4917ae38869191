// The spooler's jobs (see job_queue.h).
//
// A job's record (<id>.job) holds its state: "spooling" while its client writes, "queued"
// once the document is complete, "sending" from the moment its bytes go to the port. A
// spooler that starts finds the records of the one before: a document that was still being
// spooled is discarded, a queued job is taken up, and a job that was being sent is reported
// as interrupted and sent again from its start. Every job that leaves goes to the job log.
#include "platform/spool/spooler/job_queue.h"

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"
#include "platform/base/timing.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/job_log.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::spool {

namespace fs = std::filesystem;

namespace {

constexpr size_t kChunk = 16 * 1024;
constexpr unsigned long long kProgressStep = 256 * 1024;
constexpr auto kPortRetry = std::chrono::seconds(3);
// How long EndDocPrinter waits for a job printed to a file; the client waits 60 s for answers.
constexpr auto kOutputWait = std::chrono::seconds(40);

enum class State { Spooling, Queued, Sending };

const char* stateName(State s) {
    switch (s) {
    case State::Spooling:
        return "spooling";
    case State::Queued:
        return "queued";
    case State::Sending:
        return "sending";
    }
    return "spooling";
}

} // namespace

struct JobQueue::Job {
    DWORD id{0};
    int owner{-1};
    std::string printer, document, outputFile, user;
    // The settings the job was started with (kept while the spooler runs; a job taken up from
    // an earlier spooler is asked about with the printer's own).
    std::string devmode;
    State state{State::Spooling};
    DWORD status{JOB_STATUS_SPOOLING};
    unsigned long long size{0};
    unsigned long long sent{0};
    unsigned long long recorded{0}; // `sent` when the record was last written
    DWORD pages{0};
    DWORD pagesPrinted{0};
    SYSTEMTIME submitted{};
    time_t submittedAt{0};
    bool paused{false};
    bool deleting{false};     // the spooler is cutting the job off
    bool holdDeleting{false}; // set by SetJob level 1: stays listed as deleting until deleted
    bool restart{false};
    bool portRetry{false};     // a port that would not open was reported once
    bool aborting{false};      // the port is being told the document is incomplete
    bool createdOutput{false}; // the spooler made the (empty) output file at the job's start
    dev_t outputDev{0};
    ino_t outputIno{0};
    int fd{-1};
    fs::path data, record;
};

struct JobQueue::Worker {
    std::string printer;
    std::thread thread;
    std::shared_ptr<PortSession> session;
};

namespace {

// The output file a job names exists from the job's start: the driver's first page looks for it
// to learn that the job prints to a disk file. A file already there is left as it is until the
// document's bytes replace it; one that cannot be made yet (a folder not there) does not stop
// the job, whose port then fails and holds it as before.
void makeOutputFile(const std::string& name, bool& created, dev_t& dev, ino_t& ino) {
    const std::string path = base::toNativePath(name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    fstat(fd, &st);
    close(fd);
    created = true;
    dev = st.st_dev;
    ino = st.st_ino;
}

} // namespace

JobQueue::JobQueue() : m_folder(base::spoolDirectory() / "jobs") {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    setJobDirectory({[this](DWORD id) -> std::optional<PortJob> {
                         std::lock_guard guard(m_lock);
                         Job* j = find(id);
                         if (!j) {
                             return std::nullopt;
                         }
                         return PortJob{j->id,         j->printer, j->document,
                                        j->outputFile, j->user,    j->size};
                     },
                     [this](DWORD id) {
                         std::lock_guard guard(m_lock);
                         Job* j = find(id);
                         return !j || j->aborting;
                     }});
}

JobQueue::~JobQueue() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (auto& [name, w] : m_workers) {
        if (w->thread.joinable()) {
            w->thread.join();
        }
    }
    m_workers.clear();
    setJobDirectory({});
    for (auto& [id, j] : m_jobs) {
        if (j->fd >= 0) {
            close(j->fd);
        }
    }
}

JobQueue::Job* JobQueue::find(DWORD id) {
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : it->second.get();
}

void JobQueue::writeRecord(const Job& j) {
    std::ostringstream out;
    out << "id=" << j.id << "\nprinter=" << j.printer << "\ndocument=" << j.document
        << "\noutput=" << j.outputFile << "\nuser=" << j.user << "\nstate=" << stateName(j.state)
        << "\nsize=" << j.size << "\nsent=" << j.sent << "\nsubmitted=" << j.submittedAt << "\n";
    if (j.createdOutput) {
        out << "created=" << j.outputDev << ":" << j.outputIno << "\n";
    }
    std::string text = out.str();
    fs::path temp = j.record;
    temp += ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (ok) {
        rename(temp.c_str(), j.record.c_str());
    } else {
        unlink(temp.c_str());
    }
}

void JobQueue::removeFiles(const Job& j) {
    unlink(j.data.c_str());
    unlink(j.record.c_str());
}

// A job that leaves without printing takes the empty output file it made with it; a file that
// was there before, or that something else has written since, stays.
void JobQueue::removeMadeOutput(const Job& j) {
    if (!j.createdOutput) {
        return;
    }
    const std::string path = base::toNativePath(j.outputFile);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        st.st_dev == j.outputDev && st.st_ino == j.outputIno) {
        unlink(path.c_str());
    }
}

void JobQueue::finish(std::unique_lock<std::mutex>&, Job& j, const char* outcome,
                      const std::string& detail) {
    if (j.fd >= 0) {
        close(j.fd);
        j.fd = -1;
    }
    // Files first: a logged outcome means the job is gone, and a spooler ended between the two
    // never sends a logged job again.
    removeFiles(j);
    if (std::strcmp(outcome, "printed") != 0) {
        removeMadeOutput(j);
    }
    appendJobLog({j.id, j.printer, j.document, outcome, j.sent, j.size, detail});
    m_jobs.erase(j.id);
    m_changed.notify_all();
}

void JobQueue::recover() {
    std::unique_lock lock(m_lock);
    std::error_code ec;
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        const fs::path& p = entry.path();
        DWORD id = DWORD(std::strtoul(p.stem().c_str(), nullptr, 10));
        m_nextId = std::max(m_nextId, id + 1);
        if (p.extension() == ".job") {
            records.push_back(p);
        } else if (p.extension() == ".spl") {
            fs::path record = p;
            record.replace_extension(".job");
            if (!fs::exists(record, ec)) {
                unlink(p.c_str()); // data without a record: nobody can ever print it
            }
        } else {
            unlink(p.c_str()); // half-written records
        }
    }
    std::sort(records.begin(), records.end());
    for (const auto& path : records) {
        std::ifstream in(path);
        std::map<std::string, std::string> v;
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) {
                v[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        auto j = std::make_unique<Job>();
        j->id = DWORD(std::strtoul(v["id"].c_str(), nullptr, 10));
        j->printer = v["printer"];
        j->document = v["document"];
        j->outputFile = v["output"];
        j->user = v["user"];
        j->size = std::strtoull(v["size"].c_str(), nullptr, 10);
        j->sent = std::strtoull(v["sent"].c_str(), nullptr, 10);
        j->submittedAt = time_t(std::strtoll(v["submitted"].c_str(), nullptr, 10));
        if (const std::string& made = v["created"]; !made.empty()) {
            char* rest = nullptr;
            j->outputDev = dev_t(std::strtoull(made.c_str(), &rest, 10));
            j->outputIno = ino_t(rest && *rest == ':' ? std::strtoull(rest + 1, nullptr, 10) : 0);
            j->createdOutput = j->outputIno != 0;
        }
        j->record = path;
        j->data = path;
        j->data.replace_extension(".spl");
        GetLocalTime(&j->submitted);
        std::string state = v["state"];
        std::error_code sizeError;
        bool dataWhole = fs::file_size(j->data, sizeError) == j->size && !sizeError;
        if (j->id == 0 || state == "spooling" || !dataWhole || !validPrinterName(j->printer)) {
            appendJobLog({j->id, j->printer, j->document, "discarded", 0, j->size,
                          "the spooler ended before the document was complete"});
            removeFiles(*j);
            removeMadeOutput(*j);
            continue;
        }
        if (state == "sending") {
            appendJobLog({j->id, j->printer, j->document, "interrupted", j->sent, j->size,
                          "the spooler ended while the job was being sent; sent again from "
                          "its start"});
            j->status = JOB_STATUS_RESTART;
        } else {
            j->status = 0;
        }
        j->state = State::Queued;
        j->sent = 0;
        j->recorded = 0;
        writeRecord(*j);
        std::string printer = j->printer;
        m_jobs[j->id] = std::move(j);
        lock.unlock();
        wake(printer);
        lock.lock();
    }
}

std::optional<DWORD> JobQueue::startDoc(int owner, const std::string& printer,
                                        const std::string& doc, const std::string& outputFile,
                                        const std::string& user, const std::string& devmode) {
    auto p = loadPrinter(printer);
    if (!p) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return std::nullopt;
    }
    auto monitor = portMonitorOf(p->port);
    if (!monitor) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return std::nullopt;
    }
    if (*monitor == kLocalPortMonitor && outputFile.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER); // FILE: needs the file to print to
        return std::nullopt;
    }
    auto j = std::make_unique<Job>();
    if (!outputFile.empty()) {
        makeOutputFile(outputFile, j->createdOutput, j->outputDev, j->outputIno);
    }
    j->outputFile = outputFile;
    j->devmode = devmode;
    std::lock_guard guard(m_lock);
    for (;; ++m_nextId) {
        j->id = m_nextId;
        j->data = m_folder / (std::to_string(j->id) + ".spl");
        // The spooler alone names its files: a new id, a file created exclusively.
        j->fd = open(j->data.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (j->fd >= 0) {
            break;
        }
        if (errno != EEXIST) {
            SetLastError(base::errorFromErrno(errno));
            removeMadeOutput(*j);
            return std::nullopt;
        }
    }
    ++m_nextId;
    j->record = m_folder / (std::to_string(j->id) + ".job");
    j->owner = owner;
    j->printer = p->name;
    j->document = doc;
    j->user = user;
    j->submittedAt = time(nullptr);
    GetLocalTime(&j->submitted);
    writeRecord(*j);
    DWORD id = j->id;
    m_jobs[id] = std::move(j);
    return id;
}

bool JobQueue::write(int owner, DWORD id, const std::string& data) {
    std::lock_guard guard(m_lock);
    Job* j = find(id);
    if (!j || j->owner != owner) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return false;
    }
    if (j->state != State::Spooling || j->fd < 0) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(j->fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            SetLastError(base::errorFromErrno(errno));
            return false;
        }
        done += size_t(n);
    }
    j->size += data.size();
    return true;
}

bool JobQueue::page(int owner, DWORD id, bool start) {
    std::lock_guard guard(m_lock);
    Job* j = find(id);
    if (!j || j->owner != owner || j->state != State::Spooling) {
        SetLastError(j ? ERROR_SPL_NO_STARTDOC : ERROR_PRINT_CANCELLED);
        return false;
    }
    if (!start) {
        ++j->pages;
    }
    return true;
}

bool JobQueue::endDoc(int owner, DWORD id) {
    std::string printer;
    bool toFile = false;
    {
        std::lock_guard guard(m_lock);
        Job* j = find(id);
        if (!j || j->owner != owner || j->state != State::Spooling) {
            SetLastError(j ? ERROR_SPL_NO_STARTDOC : ERROR_PRINT_CANCELLED);
            return false;
        }
        if (fsync(j->fd) != 0 || close(j->fd) != 0) {
            j->fd = -1;
            std::unique_lock lock(m_lock, std::adopt_lock);
            finish(lock, *j, "discarded", "the spool file could not be written");
            lock.release();
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        j->fd = -1;
        j->owner = -1;
        j->state = State::Queued;
        j->status &= ~JOB_STATUS_SPOOLING;
        writeRecord(*j);
        printer = j->printer;
        toFile = !j->outputFile.empty();
    }
    wake(printer);
    if (toFile) {
        waitOutput(id);
    }
    return true;
}

// A job printed to a file is in its file when its document ends: the end of a recorded job's
// replay moves that file on at once. A held job, a port that would not open, a paused printer or
// the time-out end the wait.
void JobQueue::waitOutput(DWORD id) {
    std::string printer;
    {
        std::lock_guard guard(m_lock);
        if (Job* j = find(id)) {
            printer = j->printer;
        }
    }
    auto p = loadPrinter(printer);
    if (!p || (p->status & PRINTER_STATUS_PAUSED)) {
        return;
    }
    std::unique_lock lock(m_lock);
    const auto until = std::chrono::steady_clock::now() + kOutputWait;
    while (!m_stopping && std::chrono::steady_clock::now() < until) {
        Job* j = find(id);
        if (!j || j->paused || j->holdDeleting || j->portRetry || (j->status & JOB_STATUS_ERROR)) {
            return;
        }
        // The worker does not announce every change of a job: look again now and then.
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
}

bool JobQueue::abortDoc(int owner, DWORD id, const char* outcome) {
    std::unique_lock lock(m_lock);
    Job* j = find(id);
    if (!j || j->owner != owner || j->state != State::Spooling) {
        SetLastError(j ? ERROR_SPL_NO_STARTDOC : ERROR_PRINT_CANCELLED);
        return false;
    }
    finish(lock, *j, outcome, "the client ended the document before it was complete");
    return true;
}

void JobQueue::dropOwner(int owner) {
    std::unique_lock lock(m_lock);
    std::vector<Job*> left;
    for (auto& [id, j] : m_jobs) {
        if (j->owner == owner && j->state == State::Spooling) {
            left.push_back(j.get());
        }
    }
    for (Job* j : left) {
        finish(lock, *j, "abandoned", "the client went away before the document was complete");
    }
}

std::vector<wire::JobWire> JobQueue::jobs(const std::string& printer) {
    std::lock_guard guard(m_lock);
    std::vector<wire::JobWire> out;
    DWORD position = 0;
    for (auto& [id, j] : m_jobs) {
        if (strcasecmp(j->printer.c_str(), printer.c_str()) != 0) {
            continue;
        }
        wire::JobWire w;
        w.id = j->id;
        w.status = j->status;
        w.position = ++position;
        w.pages = j->pages;
        w.pagesPrinted = j->pagesPrinted;
        w.size = DWORD(std::min<unsigned long long>(j->size, 0xFFFFFFFF));
        w.sent = DWORD(std::min<unsigned long long>(j->sent, 0xFFFFFFFF));
        w.submitted = j->submitted;
        w.printer = j->printer;
        w.user = j->user;
        w.document = j->document;
        w.datatype = "RAW";
        w.machine = "\\\\localhost";
        out.push_back(std::move(w));
    }
    return out;
}

bool JobQueue::setJob(const std::string& printer, DWORD id, DWORD command, DWORD status) {
    std::unique_lock lock(m_lock);
    std::vector<Job*> targets;
    if (id == 0) {
        for (auto& [jid, j] : m_jobs) {
            if (strcasecmp(j->printer.c_str(), printer.c_str()) == 0) {
                targets.push_back(j.get());
            }
        }
        if (command == 0) {
            lock.unlock();
            wake(printer); // the printer was resumed
            return true;
        }
    } else {
        Job* j = find(id);
        if (!j || strcasecmp(j->printer.c_str(), printer.c_str()) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        targets.push_back(j);
    }
    if (status & 0x80000000) {
        if (status & JOB_STATUS_DELETING) {
            for (Job* j : targets) {
                j->holdDeleting = true;
                j->status |= JOB_STATUS_DELETING;
                if (j->state == State::Sending) {
                    j->deleting = true;
                }
            }
        }
        if (command == 0) {
            m_changed.notify_all();
            return true;
        }
    }
    for (Job* j : targets) {
        switch (command) {
        case JOB_CONTROL_PAUSE:
            j->paused = true;
            j->status |= JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_RESUME:
            j->paused = false;
            j->status &= ~(JOB_STATUS_PAUSED | JOB_STATUS_ERROR);
            break;
        case JOB_CONTROL_RESTART:
            if (j->state == State::Sending) {
                j->restart = true;
                j->deleting = true;
            }
            break;
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE:
            j->holdDeleting = false;
            if (j->state == State::Sending) {
                j->deleting = true;
                j->status |= JOB_STATUS_DELETING;
            } else if (j->state == State::Queued) {
                finish(lock, *j, "deleted", "deleted before it was sent");
            } else {
                // Still being spooled: its client's next call fails as cancelled.
                finish(lock, *j, "deleted", "deleted while it was being spooled");
            }
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    m_changed.notify_all();
    return true;
}

DWORD JobQueue::printerStatus(const std::string& printer) {
    std::shared_ptr<PortSession> s;
    auto find = [&] {
        for (auto& [name, w] : m_workers) {
            if (strcasecmp(name.c_str(), printer.c_str()) == 0) {
                return w.get();
            }
        }
        return static_cast<Worker*>(nullptr);
    };
    auto p = loadPrinter(printer);
    {
        std::lock_guard guard(m_lock);
        if (Worker* w = find()) {
            s = w->session;
        }
        // The monitor watches the port, whichever of its printers opened it.
        for (auto& [name, w] : m_workers) {
            if (!s && p && w->session &&
                strcasecmp(w->session->port().c_str(), p->port.c_str()) == 0) {
                s = w->session;
            }
        }
    }
    if (!s && p) {
        // A printer that printed nothing yet: its language monitor hears the question on the
        // printer's port, which is opened for it as a job would open it.
        auto driver = loadDriver(p->driver);
        std::string monitor = driver ? driver->monitorName : std::string();
        if (!monitor.empty()) {
            wake(p->name);
            std::lock_guard guard(m_lock);
            if (Worker* w = find(); w && !m_stopping) {
                s = w->session ? w->session : (session(w, p->port, monitor), w->session);
            }
        }
    }
    if (s) {
        s->refreshStatus();
    }
    p = loadPrinter(printer);
    return p ? p->status : 0;
}

bool JobQueue::idle() {
    std::lock_guard guard(m_lock);
    return m_jobs.empty();
}

void JobQueue::drain(int ms) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        for (auto& [id, j] : m_jobs) {
            if (j->state != State::Spooling && !j->paused && !j->holdDeleting &&
                !(j->status & JOB_STATUS_ERROR)) {
                return false;
            }
        }
        return true;
    });
}

void JobQueue::wake(const std::string& printer) {
    std::lock_guard guard(m_lock);
    if (m_stopping) {
        return;
    }
    std::string key = printer;
    for (char& c : key) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    auto& w = m_workers[key];
    if (!w) {
        w = std::make_unique<Worker>();
        w->printer = printer;
        w->thread = std::thread([this, raw = w.get()] { run(raw); });
    }
    m_changed.notify_all();
}

PortSession& JobQueue::session(Worker* w, const std::string& port, const std::string& monitor) {
    if (!w->session || strcasecmp(w->session->port().c_str(), port.c_str()) != 0 ||
        w->session->languageMonitor() != monitor) {
        // A language monitor takes each port once: another printer's session on the same port
        // lets it go (a job under way keeps it open until its end, then this one opens it).
        for (auto& [name, other] : m_workers) {
            if (other.get() != w && other->session &&
                strcasecmp(other->session->port().c_str(), port.c_str()) == 0) {
                other->session.reset();
            }
        }
        w->session = std::make_shared<PortSession>(w->printer, port, monitor);
    }
    return *w->session;
}

void JobQueue::run(Worker* w) {
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        Job* next = nullptr;
        bool printerPaused = false;
        {
            auto p = loadPrinter(w->printer);
            printerPaused = p && (p->status & PRINTER_STATUS_PAUSED);
        }
        for (auto& [id, j] : m_jobs) {
            if (strcasecmp(j->printer.c_str(), w->printer.c_str()) == 0 &&
                j->state == State::Queued && !j->paused && !j->holdDeleting &&
                !(j->status & JOB_STATUS_ERROR)) {
                next = j.get();
                break;
            }
        }
        if (!next || printerPaused) {
            m_changed.wait_for(lock, std::chrono::seconds(2));
            continue;
        }
        if (!sendJob(w, *next, lock)) {
            m_changed.wait_for(lock, kPortRetry);
        }
    }
}

// Sends one job; false when the port could not take it (the job waits for another try).
bool JobQueue::sendJob(Worker* w, Job& j, std::unique_lock<std::mutex>& lock) {
    DWORD id = j.id;
    auto printer = loadPrinter(j.printer);
    if (!printer) {
        finish(lock, j, "failed", "the printer no longer exists");
        return true;
    }
    if (printer->attributes & PRINTER_ATTRIBUTE_ENABLE_DEVQ) {
        // The driver says whether the job's devmode can print on the printer as it is set up;
        // a job it refuses is held (paused) with its message until it is resumed or deleted.
        const std::string name = j.printer, devmode = j.devmode;
        lock.unlock();
        std::optional<std::string> refusal = queryJobPrint(name, nullptr, devmode);
        lock.lock();
        Job* job = find(id);
        if (!job) {
            return true;
        }
        if (refusal) {
            job->paused = true;
            job->status |= JOB_STATUS_PAUSED | JOB_STATUS_BLOCKED_DEVQ;
            appendJobLog({id, job->printer, job->document, "held", 0, job->size,
                          "the driver holds the job: " + *refusal});
            writeRecord(*job);
            return true;
        }
        job->status &= ~JOB_STATUS_BLOCKED_DEVQ;
    }
    auto driver = loadDriver(printer->driver);
    std::string monitor = driver ? driver->monitorName : std::string();
    // A job that names its own output file goes to that file whatever the printer's port; the
    // FILE: port's own jobs keep the printer's way (its language monitor) to the file.
    std::unique_ptr<Port> direct;
    std::shared_ptr<PortSession> s;
    auto portMonitor = portMonitorOf(printer->port);
    if (!j.outputFile.empty() && (!portMonitor || *portMonitor != kLocalPortMonitor)) {
        direct = makeFilePort();
    } else {
        session(w, printer->port, monitor);
        s = w->session;
    }
    const auto portWrite = [&](const BYTE* data, DWORD size, DWORD* written) {
        return direct ? direct->write(data, size, written) : s->write(data, size, written);
    };
    const auto portEnd = [&](bool cutOff) {
        if (!direct) {
            return s->endDoc(); // the session asks whether the job is being cut off
        }
        if (cutOff) {
            direct->abortDoc();
            return true;
        }
        return direct->endDoc();
    };
    PortJob portJob{j.id, j.printer, j.document, j.outputFile, j.user, j.size};
    j.state = State::Sending;
    j.status = (j.status & ~(JOB_STATUS_ERROR | JOB_STATUS_RESTART)) | JOB_STATUS_PRINTING;
    j.sent = 0;
    j.recorded = 0;
    writeRecord(j);

    lock.unlock();
    bool started = direct ? direct->startDoc(portJob) : s->startDoc(portJob);
    DWORD startError = GetLastError();
    lock.lock();
    Job* job = find(id);
    if (!started) {
        if (job && job->deleting && !job->holdDeleting) {
            finish(lock, *job, "deleted", "deleted while the port could not be opened");
        } else if (job) {
            // Nothing went out: the job waits and is tried again.
            job->state = State::Queued;
            job->deleting = false;
            job->status &= ~JOB_STATUS_PRINTING;
            writeRecord(*job);
            if (!job->portRetry) {
                job->portRetry = true;
                appendJobLog({id, job->printer, job->document, "retry", 0, job->size,
                              "the port could not be opened (error " + std::to_string(startError) +
                                  "); tried again"});
            }
        }
        return false;
    }

    int fd = job ? open(job->data.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    std::string buffer(kChunk, '\0');
    bool failed = !job || fd < 0;
    DWORD failError = ERROR_SUCCESS;
    while (!failed) {
        job = find(id);
        if (!job || job->deleting || m_stopping) {
            break;
        }
        if (job->paused) {
            m_changed.wait(lock);
            continue;
        }
        if (job->sent >= job->size) {
            break;
        }
        size_t want = size_t(std::min<unsigned long long>(kChunk, job->size - job->sent));
        ssize_t n = pread(fd, buffer.data(), want, off_t(job->sent));
        if (n <= 0) {
            failed = true;
            failError = ERROR_READ_FAULT;
            break;
        }
        lock.unlock();
        DWORD written = 0;
        bool ok = portWrite(reinterpret_cast<const BYTE*>(buffer.data()), DWORD(n), &written);
        DWORD error = GetLastError();
        lock.lock();
        job = find(id);
        if (!job) {
            break;
        }
        job->sent += written;
        if (!ok) {
            failed = true;
            failError = error;
            break;
        }
        if (job->sent - job->recorded >= kProgressStep) {
            job->recorded = job->sent;
            writeRecord(*job);
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    job = find(id);
    if (!job) {
        return true;
    }
    if (m_stopping && !job->deleting && !failed && job->sent < job->size) {
        // The spooler is ending: the port is told the document is incomplete and the record
        // stays "sending", so the next spooler reports it and sends it again.
        job->aborting = true;
        lock.unlock();
        portEnd(true);
        lock.lock();
        return true;
    }
    bool cutOff = job->deleting || failed;
    job->aborting = cutOff;
    lock.unlock();
    bool ended = portEnd(cutOff);
    DWORD endError = GetLastError();
    lock.lock();
    job = find(id);
    if (!job) {
        return true;
    }
    job->aborting = false;
    if (job->restart) {
        appendJobLog({id, job->printer, job->document, "restarted", job->sent, job->size,
                      "restarted on request; sent again from its start"});
        job->restart = false;
        job->deleting = false;
        job->state = State::Queued;
        job->status = JOB_STATUS_RESTART;
        job->sent = 0;
        writeRecord(*job);
        return true;
    }
    if (job->deleting) {
        if (job->holdDeleting) {
            // Cut off and kept, listed as deleting, until it is deleted.
            job->deleting = false;
            job->state = State::Queued;
            job->status = JOB_STATUS_DELETING;
            appendJobLog({id, job->printer, job->document, "stopped", job->sent, job->size,
                          "set to deleting while it was being sent; the port was told the "
                          "document is incomplete"});
            writeRecord(*job);
            return true;
        }
        finish(lock, *job, "deleted",
               "deleted while it was being sent; the port was told the document is incomplete");
        return true;
    }
    if (failed || !ended) {
        // What reached the device is reported; the job stays, paused with an error, until
        // the user resumes (it is sent again from its start) or deletes it.
        DWORD e = failed ? failError : endError;
        appendJobLog({id, job->printer, job->document, "failed", job->sent, job->size,
                      "the port failed (error " + std::to_string(e) +
                          "); the job is held until it is resumed or deleted"});
        job->state = State::Queued;
        job->paused = true;
        job->status = JOB_STATUS_ERROR | JOB_STATUS_PAUSED;
        job->sent = 0;
        writeRecord(*job);
        return true;
    }
    job->pagesPrinted = job->pages;
    job->status = JOB_STATUS_PRINTED;
    finish(lock, *job, "printed", "");
    return true;
}

} // namespace orvia::spool
