// Printing through the driver, checked from the outside: orvprint prints PBM pages on printers
// whose ports are FILE: ports; the job stream read back holds the PJL header and the page
// set-up, and the JBIG images jbigkit decodes put together the page that was printed (turned for
// landscape and mirrored where the model asks, as pamflip turns and mirrors it).
#include "driver/rendercore/tests/driver_fixture.h"

#include <algorithm>
#include <random>

using namespace rendertest;
using orvia::testing::PnmImage;

namespace {

// A page with text-like strokes, rules and a halftone patch.
PnmImage samplePage(int width, int height, unsigned seed) {
    PnmImage p;
    p.width = width;
    p.height = height;
    p.maxval = 1;
    p.samples.assign(std::size_t(width) * std::size_t(height), 0);
    std::mt19937 rng(seed);
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            p.samples[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
    };
    for (int line = 40; line + 30 < height; line += 60) {
        for (int x = 30; x < width - 30;) {
            int word = 20 + int(rng() % 120);
            for (int dx = 0; dx < word && x + dx < width - 30; ++dx)
                for (int dy = 0; dy < 24; ++dy)
                    if (rng() % 3 == 0)
                        set(x + dx, line + dy);
            x += word + 25;
        }
    }
    for (int x = 0; x < width; ++x) {
        set(x, 5);
        set(x, height - 6);
    }
    for (int y = height / 3; y < height / 3 + 200 && y < height; ++y)
        for (int x = width / 2; x < width / 2 + 300 && x < width; ++x)
            if (((x / 3) + (y / 3)) % 2 == 0)
                set(x, y);
    return p;
}

// The picture pasted at the top left of a white page of the given size.
PnmImage onPage(const PnmImage& in, int width, int height) {
    PnmImage out;
    out.width = width;
    out.height = height;
    out.maxval = 1;
    out.samples.assign(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < std::min(height, in.height); ++y)
        for (int x = 0; x < std::min(width, in.width); ++x)
            out.samples[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                in.samples[std::size_t(y) * std::size_t(in.width) + std::size_t(x)];
    return out;
}

PnmImage pamflip(const PnmImage& in, const std::vector<std::string>& args, const fs::path& dir) {
    orvia::testing::writePnm(dir / "flip-in.pbm", in);
    std::vector<std::string> argv{"/bin/sh", "-c", "pamflip " + args.front() + " \"$0\" > \"$1\"",
                                  (dir / "flip-in.pbm").string(), (dir / "flip-out.pbm").string()};
    auto r = orvia::testing::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return orvia::testing::readPnm(dir / "flip-out.pbm");
}

int differingPixels(const PnmImage& a, const PnmImage& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        n += a.samples[i] != b.samples[i];
    return n;
}

class PrintThroughDriver : public DriverTest {
protected:
    // Runs orvprint; the job it produced (the FILE: port's file, or `capture`), read back.
    orvia::jobdump::JobStream print(const std::vector<std::string>& args, const std::string& doc,
                                    fs::path capture = {}) {
        fs::path out = capture.empty() ? m_dir / (doc + ".prn") : capture;
        std::vector<std::string> argv{(orvia::testing::binDirectory() / "orvprint").string(),
                                      "--document", doc};
        if (capture.empty()) {
            argv.push_back("--output");
            argv.push_back(out.string());
        }
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = orvia::testing::runProgram(argv, {}, 240s);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(waitJob(doc), "printed");
        m_job = readBytes(out);
        return orvia::jobdump::readJobStream(m_job);
    }

    std::vector<std::uint8_t> m_job;
};

struct PageCase {
    const char* name;
    const char* printer;
    bool landscape;
    bool mirrored;    // the model asks for mirrored output
    bool textEscapes; // the model's command form is the text escapes with stripes
};

TEST_F(PrintThroughDriver, PbmPagesComeBackFromTheJobStreamDotForDot) {
    const PageCase cases[] = {
        {"portrait", "Office", false, false, false},
        {"landscape", "Office", true, false, false},
        {"mirrored", "Mirror", false, true, true},
        {"mirrored-landscape", "Mirror", true, true, true},
    };
    // 300 dpi keeps the pages small; the stripes and images still split each page.
    PnmImage input = samplePage(1200, 1500, 7);
    orvia::testing::writePnm(m_dir / "input.pbm", input);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{
            "--printer", c.printer, "--pbm", (m_dir / "input.pbm").string(), "--resolution", "300"};
        if (c.landscape)
            args.push_back("--landscape");
        auto js = print(args, c.name);
        ASSERT_TRUE(js.error.empty()) << js.error;
        EXPECT_TRUE(js.startsWithExit);
        EXPECT_TRUE(js.endsWithExit);
        EXPECT_TRUE(js.enteredLanguage);
        EXPECT_EQ(js.pages, 1);
        EXPECT_FALSE(js.imageOpen);
        ASSERT_FALSE(js.pictures.empty());
        PnmImage decoded = stackPage(js, 1, m_dir);
        ASSERT_GT(decoded.width, 0);
        PnmImage expected;
        if (!c.landscape) {
            expected = onPage(input, decoded.width, decoded.height);
            if (c.mirrored)
                expected = pamflip(expected, {"-lr"}, m_dir);
        } else {
            // The landscape page (as wide as the sheet is tall) turned onto the sheet.
            expected = pamflip(onPage(input, decoded.height, decoded.width), {"-r90"}, m_dir);
            if (c.mirrored)
                expected = pamflip(expected, {"-tb"}, m_dir);
        }
        EXPECT_EQ(differingPixels(decoded, expected), 0);
        if (c.textEscapes) {
            // Every stripe is a whole image of at most 512 rows, each decoded on its own.
            for (const auto& pic : js.pictures)
                EXPECT_LE(pic.rows, 512u);
            EXPECT_TRUE(js.commands.empty());
        } else {
            // Each image stays within the codec's 1,022 lines.
            for (const auto& pic : js.pictures)
                EXPECT_LE(pic.rows, 1022u);
            EXPECT_GT(js.pictures.size(), 1u);
        }
    }
}

// A page is drawn in one band when it fits the largest band, else in several that are put
// together in the page bitmap; either way every page of a job comes back as it was printed, and
// no page keeps anything of the one before.
TEST_F(PrintThroughDriver, EveryPageOfAJobComesBackAsPrinted) {
    const PnmImage pages[] = {samplePage(1200, 1500, 11), samplePage(1100, 1400, 12)};
    {
        std::ofstream all(m_dir / "two.pbm", std::ios::binary);
        for (int i = 0; i < 2; ++i) {
            fs::path one = m_dir / ("page" + std::to_string(i) + ".pbm");
            orvia::testing::writePnm(one, pages[i]);
            const auto bytes = readBytes(one);
            all.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
    }
    const fs::path ini = driverFolder() / "DOVARIVU.INI";
    struct BandCase {
        const char* name;
        const char* maxBandSize; // null: the default, a page's worth and more
        bool landscape;
    };
    // 20,000 bytes are 64 rows of a 300 dpi sheet: the pictures cross many bands.
    const BandCase cases[] = {
        {"one-band", nullptr, false},
        {"one-band-landscape", nullptr, true},
        {"bands", "20000", false},
        {"bands-landscape", "20000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(ini, ec);
        if (c.maxBandSize) {
            std::ofstream(ini) << "[DEBUG]\nMaxBandSize=" << c.maxBandSize << "\n";
        }
        std::vector<std::string> args{
            "--printer", "Office", "--pbm", (m_dir / "two.pbm").string(), "--resolution", "300"};
        if (c.landscape)
            args.push_back("--landscape");
        auto js = print(args, c.name);
        fs::remove(ini, ec);
        ASSERT_TRUE(js.error.empty()) << js.error;
        ASSERT_EQ(js.pages, 2);
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE(page);
            PnmImage decoded = stackPage(js, page, m_dir);
            ASSERT_GT(decoded.width, 0);
            const PnmImage& input = pages[page - 1];
            PnmImage expected =
                c.landscape ? pamflip(onPage(input, decoded.height, decoded.width), {"-r90"}, m_dir)
                            : onPage(input, decoded.width, decoded.height);
            EXPECT_EQ(differingPixels(decoded, expected), 0);
        }
    }
}

TEST_F(PrintThroughDriver, UsbPortCarriesTheJobToTheSimulatedDevice) {
    fs::path capture = m_dir / "usb-capture.bin";
    orvia::testing::ChildProcess devsim("devsim", {"--usb", "drvsim", "--print-capture", capture});
    ASSERT_TRUE(devsim.waitFor("ready", 10s));
    addUsbPort("USB001", "drvsim");
    addPrinter("Desk", "USB001", "Orvia MF4250");
    PnmImage input = samplePage(800, 900, 9);
    orvia::testing::writePnm(m_dir / "usb.pbm", input);
    auto js = print({"--printer", "Desk", "--pbm", (m_dir / "usb.pbm").string(), "--resolution",
                     "300", "--copies", "2"},
                    "usb", capture);
    ASSERT_TRUE(js.error.empty()) << js.error;
    EXPECT_TRUE(js.startsWithExit);
    EXPECT_TRUE(js.endsWithExit);
    PnmImage decoded = stackPage(js, 1, m_dir);
    ASSERT_GT(decoded.width, 0);
    EXPECT_EQ(differingPixels(decoded, onPage(input, decoded.width, decoded.height)), 0);
    // The job set-up of the binary form: the device makes the two copies.
    bool copies = false;
    for (const auto& c : js.commands)
        copies |= c.opcode == 'O' && c.params == std::vector<std::uint8_t>{2, 0};
    EXPECT_TRUE(copies);
    devsim.writeLine("quit");
    devsim.waitExit(5s);
}

// What orvprint says when the job cannot reach paper, and its usage.
TEST_F(PrintThroughDriver, OrvprintSaysWhyNothingPrinted) {
    // A printer on a USB port whose device is not there: the port fails and the job is held.
    addUsbPort("USB007", "switched-off");
    addPrinter("Switched Off", "USB007", "Orvia MF4250");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{"--printer", "Nowhere", "--test-page"}, 1, "there is no printer \"Nowhere\""},
        {{"--printer", "Switched Off", "--test-page", "--document", "held"},
         1,
         "does not answer: job "},
        {{"--help"}, 0, "usage: orvprint"},
        {{"--printer", "Nowhere", "--frobnicate"}, 2, "usage: orvprint"},
        {{"--printer", "Office", "--test-page", "--pages-per-sheet", "3"}, 2, "usage: orvprint"},
        {{"--printer", "Office", "--test-page", "--pages-per-sheet", ""}, 2, "usage: orvprint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> argv{(orvia::testing::binDirectory() / "orvprint").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = orvia::testing::runProgram(argv, {}, 240s);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // The job stays queued for the device.
    EXPECT_EQ(waitJob("held"), "retry");
    deleteHeldJob("Switched Off", "held");
}

// A model whose job header holds formats of the wrong kind (a text conversion for the copies, a
// number conversion for the user name), the work folder names and the duplex variants' texts.
// orvprint prints on it in a process of its own: a mismatched line is left out, the rest of the
// header is written.
struct HeaderCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines; // every line of the keys below that the header must hold
};

TEST_F(PrintThroughDriver, HeaderLinesFromModelFormatsOfAnyKind) {
    std::ifstream in(fs::path(ORVIA_SOURCE_DIR) / "driver/models/mf4150.ndf.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("element 1 sized \"SET COPIES=%d\"", "element 1 sized \"SET COPIES=%s\"");
    replace("sized \"SET USERNAME=\\\"%s\\\"\"", "sized \"SET USERNAME=%d\"");
    replace(
        "    element id=600 ",
        "    element id=2 0 0 0 count list element 0 sized \"SET FOLDERS=\\\"%s|%s|%s\\\"\" end "
        "end end\n"
        "    element id=94 0 0 0 count list element 0 sized \"SET DUPLEX=%s\" end "
        "element 1 sized \"SET DUPLEX=%s BINDING=%s\" end end end\n"
        "    element id=600 ");
    replace("element id=2 0 0 0 0 \"Long Edge\"/32", "element id=2 0 0 4 0 \"ON%rLONGEDGE\"/32");
    replace("element id=3 0 0 0 0 \"Short Edge\"/32", "element id=3 0 0 4 0 \"SHORTEDGE\"/32");
    fs::path source = m_dir / "header.ndf.txt";
    std::ofstream(source) << text;
    auto compiled =
        orvia::testing::runProgram({(orvia::testing::binDirectory() / "ndfcompile").string(),
                                    source.string(), (driverFolder() / "header.ndf").string()});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Orvia header formats");
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = const_cast<LPSTR>("header.ndf");
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    addPrinter("Header", "FILE:", "Orvia header formats");

    PnmImage page = samplePage(300, 300, 3);
    orvia::testing::writePnm(m_dir / "small.pbm", page);
    const std::string folders = "SET FOLDERS=\"Arventa|MF4250|Work\"";
    const HeaderCase cases[] = {
        {"copies-as-text", {"--copies", "3", "--user-name", "ann"}, {folders}},
        {"long-edge", {"--duplex", "2"}, {folders, "SET DUPLEX=ON BINDING=LONGEDGE"}},
        {"short-edge", {"--duplex", "3"}, {folders, "SET DUPLEX=SHORTEDGE"}},
    };
    const std::vector<std::string> keys{"COPIES", "USERNAME", "FOLDERS", "DUPLEX"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{
            "--printer", "Header", "--pbm", (m_dir / "small.pbm").string(), "--resolution", "300"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto js = print(args, c.name);
        ASSERT_TRUE(js.error.empty()) << js.error;
        EXPECT_TRUE(js.enteredLanguage);
        EXPECT_EQ(js.pages, 1);
        std::vector<std::string> got;
        for (const auto& l : js.pjl) {
            std::string key = l.rfind("SET ", 0) == 0 ? l.substr(4, l.find('=') - 4) : "";
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                got.push_back(l);
        }
        EXPECT_EQ(got, c.lines);
        // The lines of the right kind are all there.
        EXPECT_NE(
            std::find(js.pjl.begin(), js.pjl.end(), "SET JOBNAME=\"" + std::string(c.name) + "\""),
            js.pjl.end());
    }
}

} // namespace
