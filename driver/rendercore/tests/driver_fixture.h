// Test helpers: the suite's driver installed in a fresh sysroot (the driver folder holds the
// driver, its data file and the modules it loads from there), printers on FILE: ports, jobs
// read back, and JBIG images decoded by jbigkit's jbgtopbm.
#pragma once

#include "driver/tools/jobdump/job_reader.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/spool/job_log.h"
#include "platform/spool/names.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"
#include "tools/install/suite_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rendertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline fs::path driverFolder() {
    return orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
}

// The driver named `driver` with the model's data file; the modules are copies of the build's,
// as an installation's are.
inline void installDriver(const std::string& driver, const std::string& model) {
    std::string problem;
    ASSERT_TRUE(orvia::install::installPrinterDriver(orvia::testing::binDirectory(), driver, model,
                                                     &problem))
        << problem;
}

inline void addPrinter(const std::string& name, const std::string& port,
                       const std::string& driver) {
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>(name.c_str());
    i.pPortName = const_cast<LPSTR>(port.c_str());
    i.pDriverName = const_cast<LPSTR>(driver.c_str());
    i.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

// A USB port of the spooler leading to devsim's stand-in device `device`.
inline void addUsbPort(const char* name, const std::string& device) {
    PORT_INFO_1A port{const_cast<LPSTR>(name)};
    ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port),
                          const_cast<LPSTR>(orvia::spool::kUsbPortMonitor)));
    HKEY k = nullptr;
    const std::string key = orvia::spool::portKey(orvia::spool::kUsbPortMonitor, name);
    const std::string path = orvia::usb::simulatedDevicePath(device);
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, "Device Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.data()),
                  DWORD(path.size()));
    RegCloseKey(k);
}

// In one read: jobs and band dumps are megabytes, and the tests are built unoptimised.
inline std::vector<std::uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    std::vector<std::uint8_t> bytes(size > 0 ? std::size_t(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(in ? bytes.size() : std::size_t(in.gcount()));
    return bytes;
}

// Waits until the spooler has logged the document's outcome; the outcome or empty.
inline std::string waitJob(const std::string& document, std::chrono::milliseconds timeout = 60s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& e : orvia::spool::readJobLog()) {
            if (e.document == document) {
                return e.outcome;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

// Deletes the one job the printer holds, which must be the document's: a job held for a port
// that never takes it would keep the spooler's end waiting its while.
inline void deleteHeldJob(const std::string& printerName, const std::string& document) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter(const_cast<LPSTR>(printerName.c_str()), &printer, nullptr));
    DWORD needed = 0, count = 0;
    EnumJobs(printer, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> jobs(needed);
    ASSERT_TRUE(EnumJobs(printer, 0, 10, 1, jobs.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    const auto* job = reinterpret_cast<JOB_INFO_1A*>(jobs.data());
    EXPECT_STREQ(job->pDocument, document.c_str());
    EXPECT_TRUE(SetJob(printer, job->JobId, 0, nullptr, JOB_CONTROL_DELETE));
    ClosePrinter(printer);
}

// What jbgtopbm made of a picture: the image, or what the tool said when it refused it.
struct DecodedBie {
    std::optional<orvia::testing::PnmImage> image;
    std::string refusal;
};

// Pictures decoded by jbgtopbm, each `pictureN.bie` of `folder` to `pictureN.pbm`, N from
// `numbers`. One shell runs the tool for all of them: this process is large and sanitized, and
// forking it costs far more than decoding a picture.
inline std::vector<DecodedBie> decodeBies(const std::vector<const std::vector<std::uint8_t>*>& bies,
                                          const std::vector<int>& numbers, const fs::path& folder) {
    std::vector<std::string> argv{
        "/bin/sh", "-c",
        "for f; do /usr/bin/jbgtopbm \"$f.bie\" \"$f.pbm\" >\"$f.said\" 2>&1; "
        "echo $? >\"$f.status\"; done",
        "sh"};
    std::vector<fs::path> bases;
    for (std::size_t i = 0; i < bies.size(); ++i) {
        bases.push_back(folder / ("picture" + std::to_string(numbers[i])));
        fs::path in = bases.back();
        in += ".bie";
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bies[i]->data()), std::streamsize(bies[i]->size()));
        argv.push_back(bases.back().string());
    }
    std::vector<DecodedBie> decoded(bies.size());
    if (bies.empty()) {
        return decoded;
    }
    const auto run = orvia::testing::runProgram(
        argv, {}, std::chrono::seconds(60) * std::max<std::size_t>(1, bies.size()));
    auto text = [](fs::path p, const char* ending) {
        p += ending;
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    for (std::size_t i = 0; i < bies.size(); ++i) {
        if (text(bases[i], ".status") != "0\n") {
            decoded[i].refusal = text(bases[i], ".said") + run.output;
            continue;
        }
        fs::path out = bases[i];
        out += ".pbm";
        decoded[i].image = orvia::testing::readPnm(out);
    }
    return decoded;
}

// The page of each picture put together, one picture under the other: every picture of `page`.
inline orvia::testing::PnmImage stackPage(const orvia::jobdump::JobStream& js, int page,
                                          const fs::path& folder) {
    std::vector<const std::vector<std::uint8_t>*> coded;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < js.pictures.size(); ++i) {
        if (js.pictures[i].page == page && !js.pictures[i].raw) {
            coded.push_back(&js.pictures[i].data);
            numbers.push_back(int(i) + 1);
        }
    }
    std::vector<DecodedBie> decoded = decodeBies(coded, numbers, folder);
    orvia::testing::PnmImage all;
    all.maxval = 1;
    int n = 0;
    std::size_t next = 0;
    for (const auto& pic : js.pictures) {
        ++n;
        if (pic.page != page) {
            continue;
        }
        orvia::testing::PnmImage part;
        if (pic.raw) {
            part.maxval = 1;
            part.width = all.width; // uncompressed rows follow a coded stripe of the same width
            part.height = int(pic.rows);
            std::size_t stride = pic.rows ? pic.data.size() / pic.rows : 0;
            part.samples.assign(std::size_t(part.width) * pic.rows, 0);
            for (std::uint32_t y = 0; y < pic.rows; ++y) {
                const std::uint8_t* in = pic.data.data() + y * stride;
                std::uint8_t* out = part.samples.data() + y * std::size_t(part.width);
                for (int x = 0; x < part.width; ++x) {
                    out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
                }
            }
        } else {
            DecodedBie& d = decoded[next++];
            if (!d.image) {
                ADD_FAILURE() << "jbgtopbm: " << d.refusal;
                return {};
            }
            part = std::move(*d.image);
            EXPECT_EQ(part.height, int(pic.rows)) << "picture " << n << " states other rows";
        }
        if (all.width == 0) {
            all.width = part.width;
        }
        EXPECT_EQ(part.width, all.width);
        all.samples.insert(all.samples.end(), part.samples.begin(), part.samples.end());
        all.height += part.height;
    }
    return all;
}

// The suite's drivers in a fresh sysroot with two printers on FILE: ports: "Office" (MF 4250,
// the binary command form) and "Mirror" (MF 4150, mirrored output in the text escapes). Jobs
// are written to `m_dir` as "<document>.prn".
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        installDriver("Orvia MF4250", "mf4250");
        installDriver("Orvia MF4150", "mf4150");
        addPrinter("Office", "FILE:", "Orvia MF4250");
        addPrinter("Mirror", "FILE:", "Orvia MF4150");
        m_dir = orvia::testing::makeTempDirectory("printdrv");
    }
    void TearDown() override {
        orvia::spool::stopSpooler();
        // The driver folder holds copies of the modules, tens of megabytes in a test build:
        // they go with the case, not with the test program.
        std::error_code ec;
        fs::remove_all(driverFolder(), ec);
    }

    // The document's job read back once the spooler has printed it.
    orvia::jobdump::JobStream readJob(const std::string& doc) {
        EXPECT_EQ(waitJob(doc), "printed");
        return orvia::jobdump::readJobStream(readBytes(m_dir / (doc + ".prn")));
    }

    fs::path m_dir;
};

} // namespace rendertest
