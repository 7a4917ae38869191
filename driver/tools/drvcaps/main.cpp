// drvcaps: asks a printer of the sysroot's driver for its device capabilities, as applications
// do, and prints each answer on one line: the index's name, its answer (a count for lists) and
// the list's entries.
#include "platform/base/text.h"
#include "platform/base/usage.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/winspool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE, LPCWSTR, WORD, void*, DEVMODEW*);

// How an index's answer is laid out. Value is the returned number alone; the others also fill a
// buffer, whose entry size entrySize gives and whose format printIndex picks.
enum class Shape { Value, Words, Dwords, Pairs, Names24, Names64, Text32 };

struct Index {
    WORD id;
    const char* name;
    Shape shape;
};

// The table's order is the order of the output, whatever order the names were given in. An index
// added here is known to the command line too, since names are checked against this table.
const Index kIndexes[] = {
    {DC_FIELDS, "DC_FIELDS", Shape::Value},
    {DC_PAPERS, "DC_PAPERS", Shape::Words},
    {DC_PAPERSIZE, "DC_PAPERSIZE", Shape::Pairs},
    {DC_MINEXTENT, "DC_MINEXTENT", Shape::Value},
    {DC_MAXEXTENT, "DC_MAXEXTENT", Shape::Value},
    {DC_BINS, "DC_BINS", Shape::Words},
    {DC_DUPLEX, "DC_DUPLEX", Shape::Value},
    {DC_SIZE, "DC_SIZE", Shape::Value},
    {DC_EXTRA, "DC_EXTRA", Shape::Value},
    {DC_VERSION, "DC_VERSION", Shape::Value},
    {DC_DRIVER, "DC_DRIVER", Shape::Value},
    {DC_BINNAMES, "DC_BINNAMES", Shape::Names24},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS", Shape::Pairs},
    {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES", Shape::Value},
    {DC_TRUETYPE, "DC_TRUETYPE", Shape::Value},
    {DC_PAPERNAMES, "DC_PAPERNAMES", Shape::Names64},
    {DC_ORIENTATION, "DC_ORIENTATION", Shape::Value},
    {DC_COPIES, "DC_COPIES", Shape::Value},
    {DC_BINADJUST, "DC_BINADJUST", Shape::Value},
    {DC_EMF_COMPLIANT, "DC_EMF_COMPLIANT", Shape::Value},
    {DC_DATATYPE_PRODUCED, "DC_DATATYPE_PRODUCED", Shape::Value},
    {DC_COLLATE, "DC_COLLATE", Shape::Value},
    {DC_MANUFACTURER, "DC_MANUFACTURER", Shape::Value},
    {DC_MODEL, "DC_MODEL", Shape::Value},
    {DC_PERSONALITY, "DC_PERSONALITY", Shape::Text32},
    {DC_PRINTRATE, "DC_PRINTRATE", Shape::Value},
    {DC_PRINTRATEUNIT, "DC_PRINTRATEUNIT", Shape::Value},
    {DC_PRINTERMEM, "DC_PRINTERMEM", Shape::Value},
    {DC_MEDIAREADY, "DC_MEDIAREADY", Shape::Names64},
    {DC_STAPLE, "DC_STAPLE", Shape::Value},
    {DC_PRINTRATEPPM, "DC_PRINTRATEPPM", Shape::Value},
    {DC_COLORDEVICE, "DC_COLORDEVICE", Shape::Value},
    {DC_NUP, "DC_NUP", Shape::Dwords},
    {DC_MEDIATYPENAMES, "DC_MEDIATYPENAMES", Shape::Names64},
    {DC_MEDIATYPES, "DC_MEDIATYPES", Shape::Dwords},
};

// A name that fills its whole field has no terminator, so the width ends the scan as well as a
// zero does.
std::string wideField(const char16_t* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n])
        ++n;
    return orvia::base::utf16ToUtf8(std::u16string_view(field, n));
}

// The bytes one entry of a list takes.
std::size_t entrySize(Shape s) {
    // Sizes are in bytes, and a text character takes two: 24 characters are 48 bytes, 64 are 128.
    // The 0 for Value tells printIndex that there is no list to fetch.
    switch (s) {
    case Shape::Words:
        return 2;
    case Shape::Dwords:
        return 4;
    case Shape::Pairs:
        return 8;
    case Shape::Names24:
        return 48;
    case Shape::Text32:
        return 64;
    case Shape::Names64:
        return 128;
    default:
        return 0;
    }
}

// Each answer comes through DeviceCapabilities, as an application asks it.
void printIndex(const std::u16string& device, const Index& index) {
    // Asked without a buffer first, which gives the value or, for a list, the number of entries to
    // make room for.
    const DWORD answer =
        DWORD(DeviceCapabilitiesW(device.c_str(), nullptr, index.id, nullptr, nullptr));
    // Printed as signed, so the failure answer 0xFFFFFFFF shows as -1.
    std::printf("%s %ld", index.name, long(LONG(answer)));
    const std::size_t entry = entrySize(index.shape);
    // The line ends here for plain values, failures and empty lists. Text32 goes on even when the
    // answer is 0, because its answer is not used as a count.
    if (entry == 0 || answer == 0xFFFFFFFF || (index.shape != Shape::Text32 && answer == 0)) {
        std::printf("\n");
        return;
    }
    const std::size_t count = index.shape == Shape::Text32 ? 1 : answer;
    // Three paper names, for example, need 3 * 128 + 2 = 386 bytes. The zero fill makes entries
    // the driver leaves untouched read as zeros or empty texts.
    std::vector<unsigned char> out(count * entry + 2, 0);
    const DWORD filled = DWORD(DeviceCapabilitiesW(device.c_str(), nullptr, index.id,
                                                   reinterpret_cast<LPWSTR>(out.data()), nullptr));
    // The second answer may differ from the first; taking the smaller keeps the loop within the
    // entries that were allocated.
    const std::size_t n = index.shape == Shape::Text32 ? 1 : std::min<std::size_t>(filled, count);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char* e = out.data() + i * entry;
        switch (index.shape) {
        case Shape::Words: {
            WORD v;
            // The buffer is plain bytes, so values are copied out rather than read through a cast
            // pointer.
            std::memcpy(&v, e, 2);
            std::printf(" %u", unsigned(v));
            break;
        }
        case Shape::Dwords: {
            DWORD v;
            std::memcpy(&v, e, 4);
            std::printf(" %lu", static_cast<unsigned long>(v));
            break;
        }
        case Shape::Pairs: {
            // Each pair is two 32-bit numbers in the order they are stored: 2100 and 2970 print as
            // 2100x2970.
            LONG v[2];
            std::memcpy(v, e, 8);
            std::printf(" %ldx%ld", long(v[0]), long(v[1]));
            break;
        }
        default: {
            // The three text shapes differ only in length, so half the entry size gives the
            // character count: 128 bytes hold 64 characters.
            std::vector<char16_t> text(entry / 2);
            std::memcpy(text.data(), e, entry);
            std::printf(" \"%s\"", wideField(text.data(), text.size()).c_str());
            break;
        }
        }
    }
    std::printf("\n");
}

constexpr const char* kUsage =
    "usage: drvcaps --printer NAME [DC_NAME ...]\n"
    "Asks the printer's driver for its device capabilities as applications do, every one or the\n"
    "ones named, and prints each answer on a line: its name, its answer and a list's entries.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // A negative status means that usage was not asked for and the program goes on; any other ends
    // it with that status.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage, {"--printer"}); status >= 0) {
        return status;
    }
    std::string printerName;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "--printer" as the last word has no value to take, so it falls through to the usage
        // text. If it is given twice, the later name counts.
        if (a == "--printer" && i + 1 < argc)
            printerName = argv[++i];
        else if (a.rfind("DC_", 0) == 0)
            wanted.push_back(a);
        else
            return usage();
    }
    if (printerName.empty())
        return usage();
    HANDLE printer = nullptr;
    // Opened only to tell an unknown printer apart from a driver that fails to load; the handle is
    // not needed afterwards.
    if (!OpenPrinter(printerName.c_str(), &printer, nullptr)) {
        std::fprintf(stderr, "drvcaps: no printer \"%s\"\n", printerName.c_str());
        return 1;
    }
    ClosePrinter(printer);
    // The module stays loaded while the answers are asked, as an application's printer DC keeps
    // it: each answer is the driver's own.
    orvia::spool::DriverConfigModule module(printerName);
    if (module.loadError()) {
        std::fprintf(stderr, "drvcaps: the driver of \"%s\" cannot be loaded (error %u)\n",
                     printerName.c_str(), unsigned(module.loadError()));
        return 1;
    }
    // The entry is only tested for presence. The questions themselves go through
    // DeviceCapabilitiesW in printIndex.
    if (!module.entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities")) {
        std::fprintf(stderr, "drvcaps: the driver of \"%s\" answers no capabilities\n",
                     printerName.c_str());
        return 1;
    }
    const std::u16string device = orvia::base::utf8ToUtf16(printerName);
    // Unknown names are reported before any answer is printed, and they do not stop the known
    // ones; they only turn the exit status into 2.
    int unknown = 0;
    for (const std::string& w : wanted) {
        bool found = false;
        for (const Index& index : kIndexes)
            if (w == index.name)
                found = true;
        if (!found) {
            std::fprintf(stderr, "drvcaps: unknown index %s\n", w.c_str());
            ++unknown;
        }
    }
    for (const Index& index : kIndexes) {
        // With no names given every index is asked. A name given twice still prints one line,
        // since the loop runs over the table.
        bool asked = wanted.empty();
        for (const std::string& w : wanted)
            asked = asked || w == index.name;
        if (asked)
            printIndex(device, index);
    }
    return unknown ? 2 : 0;
}
