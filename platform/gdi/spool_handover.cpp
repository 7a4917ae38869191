// The PDF of a printer without a rendering driver reaches the printer's port through the
// spooler, as any RAW job: a queue of a CUPS server then prints it, a device port gets the bytes.
#include "platform/base/errors.h"
#include "platform/gdi/print_job.h"
#include "platform/spool/winspool.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace orvia::gdi {

bool handToSpooler(const PrintJob& job) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(job.path.c_str(), "rb"), &std::fclose);
    HANDLE printer = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!file) {
        error = ERROR_FILE_NOT_FOUND;
    } else if (!OpenPrinter(job.device.c_str(), &printer, nullptr)) {
        error = GetLastError();
    } else {
        std::string name = job.docName.empty() ? "document" : job.docName;
        std::string type = "RAW";
        DOC_INFO_1A doc{name.data(), nullptr, type.data()};
        if (StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
            error = GetLastError();
        } else {
            char buffer[64 * 1024];
            size_t n;
            while (error == ERROR_SUCCESS &&
                   (n = std::fread(buffer, 1, sizeof buffer, file.get()))) {
                DWORD written = 0;
                if (!WritePrinter(printer, buffer, DWORD(n), &written) || written != n) {
                    error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
                }
            }
            if (error == ERROR_SUCCESS && std::ferror(file.get())) {
                error = ERROR_READ_FAULT;
            }
            if (error != ERROR_SUCCESS) {
                AbortPrinter(printer);
            } else if (!EndDocPrinter(printer)) {
                error = GetLastError();
            }
        }
        ClosePrinter(printer);
    }
    file.reset();
    std::error_code ec;
    std::filesystem::remove(job.path, ec);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    return true;
}

} // namespace orvia::gdi
