// The driver's per-user stores read from any bytes, as a user or another program can hand them
// over: kStore 0 a profile store (the ".PRO" exchange format) with every profile loaded and
// copied into a store of the user's, 1 the watermark store, 2 fontmap.DAT (as the UI reads it
// and applies it, and as the rendering driver reads it at print time), 3 UDPAPER.DAT with
// every paper looked up and a paper added and saved.
#include "driver/rendercore/device_fonts.h"
#include "driver/ui/panel/core/font_map.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/core/tests/fake_model.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/core/watermark_store.h"
#include "platform/testing/fuzz_input.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes the fuzzer's bytes to a file and lets the driver's own readers open it, so the paths from
// file to parsed records run as they do in use. The entry point picks one store by kStore, which
// is only declared here and must be defined by another source file of the program. Results are
// mostly ignored: a run is meant to end without a crash, not to reach a certain outcome. The
// folder is shared by all runs of the process, so files left by one input can be met by the next.
extern const int kStore;

using namespace orvia::panel;

namespace {

namespace fs = std::filesystem;

void writeInput(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    // Truncation matters because the file is reused: without it a short input would keep the tail
    // of a longer one.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

const SpecBinding& model() {
    // Built once and kept for the whole process, since the stores are handed the address of the
    // binding. The names are set so that an input naming this model can get past the model check
    // and into the profiles.
    static test::FakeModel fake = [] {
        test::FakeModel m;
        char name[32] = "MF4250", series[32] = "Series";
        m.set(11, 0, 1, test::Bytes().put(name, sizeof name));
        m.set(14, 0, 1, test::Bytes().put(series, sizeof series));
        return m;
    }();
    static const SpecBinding binding = fake.binding();
    return binding;
}

void profiles(const fs::path& folder) {
    CProfileStore exchange(&model(), (folder / "in.PRO").string());
    exchange.Reload();
    const PROFILEENTRY* list = nullptr;
    std::uint32_t count = 0;
    if (!exchange.GetProfileList(&list, &count)) {
        return;
    }
    // Copied out first, so the loop does not rely on the store's own list while the same store is
    // loading and copying.
    std::vector<PROFILEENTRY> entries(list, list + count);
    // Each input starts with no user store; otherwise a result would depend on the inputs before
    // it and could not be repeated alone.
    fs::remove(folder / "user.DAT");
    CProfileStore user(&model(), (folder / "user.DAT").string());
    for (PROFILEENTRY entry : entries) {
        DRVDEVMODEA settings{};
        settings.dm.dmSize = sizeof(DEVMODEA);
        settings.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        std::uint32_t revision = 0;
        exchange.LoadSettings(&settings, &entry, &revision);
        // A name from the file may fill all 64 bytes without a terminating zero, so its length is
        // bounded here.
        user.CopyProfileFrom(exchange, std::string(entry.name, strnlen(entry.name, 64)), nullptr,
                             false);
    }
    // Comes last because it may rewrite the input file, which the loop above should read as it was
    // delivered.
    exchange.ReviseAll();
}

void watermarks(const fs::path& folder) {
    std::vector<WATERMARKRECORD> records;
    // The check for an empty list is needed by the front() and back() calls below; with a single
    // record both give the same one.
    if (ReadWatermarkFile((folder / "in.PWM").string(), records) && !records.empty()) {
        WatermarkMasks masks;
        masks.border = true;
        FindStoredWatermark(records, records.back(), masks);
        IsSameWatermark(records.front(), records.back());
    }
}

void fontMap(const fs::path& folder, const std::uint8_t* data, std::size_t size) {
    FontMapFile file = ReadFontMapFile((folder / "in.DAT").string());
    FontTable table = {MakeFontRecord("Arial", ""), MakeFontRecord("Courier New", "Courier")};
    if (file.applicable) {
        ApplyFontMap(table, file.records);
    }
    NormalizeFontTable(table);
    // Normalising and collecting records also run for a file that is not applicable, with whatever
    // records the reader returned.
    FontMapRecordsToWrite(table, file.records, {MakeFontRecord("Courier", "Courier")}, "(none)");
    orvia::rendercore::parseFontMap(std::vector<BYTE>(data, data + size));
}

void userPapers(const fs::path& folder) {
    CUserPaper papers;
    papers.SetFolder(folder.string());
    if (!papers.Load()) {
        return;
    }
    for (std::size_t i = 0; i < papers.Count(); ++i) {
        const USERPAPERENTRY* entry = papers.At(i);
        std::uint16_t width = 0, length = 0;
        papers.GetSize(entry->paperId, &width, &length);
        papers.FindById(entry->paperId);
    }
    papers.FindByName(u"A4 wide");
    USERPAPERENTRY added{};
    std::strcpy(added.name, "added");
    added.widthMm10 = 2100;
    added.lengthMm10 = 2970;
    papers.Add(&added);
    papers.Save();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = orvia::testing::useFuzzSysroot();
    switch (kStore) {
    case 0:
        writeInput(folder / "in.PRO", data, size);
        profiles(folder);
        break;
    case 1:
        writeInput(folder / "in.PWM", data, size);
        watermarks(folder);
        break;
    case 2:
        writeInput(folder / "in.DAT", data, size);
        fontMap(folder, data, size);
        break;
    // Any value other than 0, 1 and 2 exercises the user papers.
    default:
        writeInput(folder / "UDPAPER.DAT", data, size);
        userPapers(folder);
        break;
    }
    return 0;
}
