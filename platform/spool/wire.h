// Messages between the spooler's clients and the spooler process: one seqpacket message per
// request and per answer, a fixed head and length-prefixed fields. Decoding checks every
// length against the message.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvia::spool::wire {

enum class Op : DWORD {
    StartDoc = 1,  // fields: printer, document, output file, datatype -> job id in value
    Write,         // job, fields: data -> bytes taken in value
    StartPage,     // job
    EndPage,       // job
    EndDoc,        // job
    AbortDoc,      // job
    EnumJobs,      // fields: printer -> one field per job (see JobWire)
    SetJob,        // fields: printer; job; arg: command; value: status for level 1
    PrinterStatus, // fields: printer -> status in value (asks the language monitor first)
    Quit,          // ends the spooler once its jobs are sent (tests, and the service layer)
};

struct Message {
    DWORD op{0}; // a request's Op; in an answer 1 for success, 0 for failure
    DWORD job{0};
    DWORD arg{0};
    DWORD value{0}; // in an answer: the result value, or the Win32 error on failure
    std::vector<std::string> fields;
};

// Largest message either side sends; WritePrinter data travel in pieces below it.
inline constexpr size_t kMaxMessage = 128 * 1024;
inline constexpr size_t kMaxWriteChunk = 64 * 1024;

std::string encode(const Message& m);
std::optional<Message> decode(const char* data, size_t size);

// A job as EnumJobs carries it.
struct JobWire {
    DWORD id{0};
    DWORD status{0};
    DWORD position{0};
    DWORD pages{0};
    DWORD pagesPrinted{0};
    DWORD size{0};
    DWORD sent{0};
    DWORD priority{1};
    SYSTEMTIME submitted{};
    std::string printer, user, document, datatype, machine;
};
std::string encodeJob(const JobWire& job);
std::optional<JobWire> decodeJob(const std::string& data);

// The spooler's socket in the sysroot's run folder.
std::filesystem::path socketPath();

// Sends one message and reads one answer on a connected socket; nothing when the spooler
// went away or did not answer within `timeoutMs`.
bool sendMessage(int fd, const Message& m);
std::optional<Message> receiveMessage(int fd, int timeoutMs);

} // namespace orvia::spool::wire
