// Fuzz target of the player's reading of a recorded job: the input is a job file, read by the
// driver-file reader from a work folder; an accepted job is grouped into collections and every
// place of every collection is laid out against a small paper table.
#include "driver/emfplay/job_reader.h"
#include "driver/emfplay/tests/job_writer.h"

#include "platform/mfc/msgbox.h"
#include "platform/testing/fuzz_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// A page-file record whose path starts with "@/" names a file of the job folder: the harness
// puts the folder in and mends the record's size, so inputs reach the layout.
std::vector<BYTE> withJobFolder(const std::uint8_t* data, std::size_t size,
                                const std::string& folder) {
    std::vector<BYTE> out(data, data + std::min<std::size_t>(size, 8));
    std::size_t at = 8;
    while (at + 8 <= size) {
        std::uint32_t type, n;
        std::memcpy(&type, data + at, 4);
        std::memcpy(&n, data + at + 4, 4);
        if (n < 8 || n > size - at) {
            break;
        }
        std::vector<BYTE> body(data + at + 8, data + at + n);
        if (type == EMFJOB_REC_PAGEFILE && body.size() >= 2 && body[0] == '@' && body[1] == '/') {
            body.erase(body.begin());
            body.insert(body.begin(), folder.begin(), folder.end());
        }
        const std::uint32_t newSize = std::uint32_t(body.size() + 8);
        const auto* head = reinterpret_cast<const BYTE*>(&type);
        out.insert(out.end(), head, head + 4);
        head = reinterpret_cast<const BYTE*>(&newSize);
        out.insert(out.end(), head, head + 4);
        out.insert(out.end(), body.begin(), body.end());
        at += n;
    }
    out.insert(out.end(), data + std::min(at, size), data + size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string work = [] {
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest&) { return IDOK; });
        const std::filesystem::path& folder = orvia::testing::fuzzInputFolder();
        if (folder.empty()) {
            std::abort();
        }
        return folder.string() + "/";
    }();
    emfplaytest::writeFile(orvia::emfplay::jobFilePath(work, 50001),
                           withJobFolder(data, size, orvia::emfplay::jobFolderPath(work, 50001)));
    auto reader = orvia::emfplay::makeDriverFileReader();
    reader->setQuery(emfplaytest::fakeModel);
    reader->setWorkFolder(work);
    if (reader->openJob(50001, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE) &&
        reader->buildCollections()) {
        for (auto& c : reader->collections().items) {
            if (!c->selectPage(c->nFirstPage + 1)) {
                continue;
            }
            (void)c->buildDevmode();
            for (int slot = 1; slot <= c->pagesPerSide() + 1; ++slot) {
                (void)c->place(slot);
            }
        }
    }
    return 0;
}
