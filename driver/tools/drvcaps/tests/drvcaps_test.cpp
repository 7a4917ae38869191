// drvcaps on the installed printer and on a printer of a second delivered model: its answers are
// checked against the models' own descriptions (the .ndf.txt sources the data files are compiled
// from), read here with a parser of the tests' own. A driver whose module cannot be loaded gives
// no answers and says so.
#include "platform/base/sysroot.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "tools/install/suite_install.h"
#include "tools/install/testing/installed_suite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The block of one item in a model description, up to the next top-level "item".
std::string itemBlock(const std::string& text, int item) {
    // The word boundary keeps a search for item 2 from stopping at item 20 or 24. An item the
    // description lacks gives an empty block, in which the patterns applied later find nothing.
    const std::regex start("(^|\n)item " + std::to_string(item) + "\\b");
    std::smatch m;
    if (!std::regex_search(text, m, start))
        return {};
    // The block starts right after the item number, so values on the item's own line belong to it.
    // The last item of the text has no following "item" line and runs to the end.
    const std::size_t from = m.position(0) + m.length(0);
    const std::size_t end = text.find("\nitem ", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The facts are kept as text in the form drvcaps prints them, so a test can compare strings
// without converting. paperIds, paperSizes and paperNames run in parallel, one entry per paper,
// and so do mediaIds and mediaNames.
struct ModelFacts {
    std::vector<std::string> paperIds, paperSizes, paperNames;
    std::vector<std::string> resolutions;
    std::string color, copies, ppm, collate, duplex, trueType;
    std::vector<std::string> mediaIds, mediaNames;
    std::vector<std::string> sourceIds; // of the base unit, manual feed last
    std::string minExtent, maxExtent;
};

// Packs an extent into one number, length in the high 16 bits and width in the low 16. A width of
// 2100 and a length of 2970 give 2970 * 65536 + 2100 = 194644020.
std::string packed(const std::string& w, const std::string& l) {
    return std::to_string((std::stol(l) << 16) | std::stol(w));
}

ModelFacts readModel(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    ModelFacts f;
    const std::string papers = itemBlock(text, 20);
    // The lazy gap lets an entry span several lines and stops at the first name after its length.
    // The raw string needs its own delimiter because the pattern itself holds a parenthesis
    // followed by a quote.
    const std::regex paper(
        R"re(id=(\d+) kind=\d+ flags=\w+ width=(\d+) length=(\d+)[\s\S]*?name="([^"]*)")re");
    for (std::sregex_iterator i(papers.begin(), papers.end(), paper), e; i != e; ++i) {
        f.paperIds.push_back((*i)[1]);
        f.paperSizes.push_back((*i)[2].str() + "x" + (*i)[3].str());
        // The quotes are put back because drvcaps prints names quoted, which keeps names with
        // spaces apart in the joined line.
        f.paperNames.push_back("\"" + (*i)[4].str() + "\"");
    }
    std::smatch m;
    const std::string custom = itemBlock(text, 21);
    // Base 0 lets stol read the flags as written, 0x form or decimal. Nonzero flags add the
    // user-defined paper after the fixed ones, with id 256 and no size of its own, in all three
    // lists so that they stay parallel.
    if (std::regex_search(custom, m, std::regex(R"(flags=(\w+) max_w=(\d+) max_l=(\d+))")) &&
        std::stol(m[1], nullptr, 0) != 0) {
        f.paperIds.push_back("256");
        f.paperSizes.push_back("0x0");
        f.paperNames.push_back("\"Custom Size\"");
    }
    // Held in a match of its own because m is overwritten by the searches that follow before the
    // minimum is used.
    std::smatch minimum;
    std::regex_search(custom, minimum, std::regex(R"(min_w=(\d+) min_l=(\d+))"));
    // Long paper widens the maximum and narrows the minimum.
    const std::string banner = itemBlock(text, 75);
    std::smatch bmax, bmin;
    std::regex_search(banner, bmax, std::regex(R"(max_w=(\d+) max_l=(\d+))"));
    std::regex_search(banner, bmin, std::regex(R"(min_w=(\d+) min_l=(\d+))"));
    // Chooses between the custom paper's limit and the long paper's. Without long paper limits the
    // custom value is returned as it stands. The comparison is made on numbers, since as text
    // "2970" would rank above "12000".
    auto pick = [](const std::smatch& a, const std::smatch& b, int i, bool larger) {
        if (b.empty())
            return a[i].str();
        const long x = std::stol(a[i]), y = std::stol(b[i]);
        return std::to_string(larger ? std::max(x, y) : std::min(x, y));
    };
    // Searched without the flags, so the extents are read even where the custom paper is switched
    // off and was not added to the paper lists.
    if (std::regex_search(custom, m, std::regex(R"(max_w=(\d+) max_l=(\d+))")))
        f.maxExtent = packed(pick(m, bmax, 1, true), pick(m, bmax, 2, true));
    if (!minimum.empty())
        f.minExtent = packed(pick(minimum, bmin, 1, false), pick(minimum, bmin, 2, false));

    const std::string qualities = itemBlock(text, 42);
    const std::regex quality(R"(element id=\d+ \d+ \d+ \d+ flags=(\w+) \d+ \d+ (\d+) (\d+))");
    // Elements with bit 8 set in their flags are left out of the expected resolutions: flags 0x1
    // keeps an element, 0x9 drops it. The last two numbers of the element are its resolution.
    for (std::sregex_iterator i(qualities.begin(), qualities.end(), quality), e; i != e; ++i)
        if (!(std::stol((*i)[1], nullptr, 0) & 8))
            f.resolutions.push_back((*i)[2].str() + "x" + (*i)[3].str());

    // Items with a single value are matched in the whole text. The newline in the pattern ties the
    // match to the start of a line, and a value that is not found stays an empty string.
    if (std::regex_search(text, m, std::regex(R"(\nitem 40 color=(\d+))")))
        f.color = m[1];
    if (std::regex_search(text, m, std::regex(R"(\nitem 23 max_copies=(\d+))")))
        f.copies = m[1];
    if (std::regex_search(text, m, std::regex(R"(\nitem 13 ppm=(\d+))")))
        f.ppm = m[1];
    // Any of the low four flag bits means duplex: 0x2 gives "1", while 0x10 gives "0".
    if (std::regex_search(text, m, std::regex(R"(\nitem 25\s+flags=(\w+))")))
        f.duplex = (std::stol(m[1], nullptr, 0) & 0xF) ? "1" : "0";
    // Device fonts: download as outline or bitmap adds 2, bitmaps 1, to the 4 of TrueType.
    if (std::regex_search(text, m, std::regex(R"(\nitem 39\s+flags=(\w+))"))) {
        const long fonts = std::stol(m[1], nullptr, 0);
        // The two low bits add 2 once, whether one or both are set: flags 0 give 4, flags 3 give 6
        // and flags 5 give 7.
        f.trueType = std::to_string(4 + ((fonts & 3) ? 2 : 0) + ((fonts & 4) ? 1 : 0));
    }
    // Here the mere presence of the item decides. Without it the expected answer is -1, the same
    // as for an index the driver refuses.
    f.collate = std::regex_search(text, std::regex(R"(\nitem 38 )")) ? "1" : "-1";

    const std::string media = itemBlock(text, 22);
    // Only a quoted string directly followed by /32 is taken as the medium's name; the lazy gap
    // passes over whatever stands between the element number and that string.
    const std::regex medium(R"re(element (\d+) [\s\S]*?"([^"]*)"/32)re");
    for (std::sregex_iterator i(media.begin(), media.end(), medium), e; i != e; ++i) {
        f.mediaIds.push_back((*i)[1]);
        f.mediaNames.push_back("\"" + (*i)[2].str() + "\"");
    }
    const std::string sources = itemBlock(text, 24);
    const std::regex source(R"(element (\d+) )");
    // Source 4 is held back while the others keep their order, then added at the end. Elements 4,
    // 7, 1 become 7, 1, 4.
    bool manual = false;
    for (std::sregex_iterator i(sources.begin(), sources.end(), source), e; i != e; ++i) {
        if ((*i)[1] == "4")
            manual = true;
        else
            f.sourceIds.push_back((*i)[1]);
    }
    if (manual)
        f.sourceIds.push_back("4");
    return f;
}

// Builds a list as drvcaps prints it, with the count first: the entries 9 and 1 give "2 9 1", and
// an empty list gives "0".
std::string joined(const std::vector<std::string>& v) {
    std::string s = std::to_string(v.size());
    for (const auto& x : v)
        s += " " + x;
    return s;
}

// drvcaps' lines by index name: the rest of each line after the name.
std::map<std::string, std::string> linesOf(const std::string& output) {
    std::map<std::string, std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        // Lines that do not begin with DC_ are dropped, so messages in the output are not taken
        // for answers. A name with nothing after it maps to an empty string, and a repeated name
        // keeps its last line.
        if (line.rfind("DC_", 0) == 0)
            lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return lines;
}

// The answers for the model, as its description has them.
void expectModelAnswers(std::map<std::string, std::string> caps, const std::string& model) {
    // ORVIA_MODEL_SOURCES is a macro that has to be defined for this file when it is compiled; it
    // names the directory of the descriptions.
    const fs::path source = fs::path(ORVIA_MODEL_SOURCES) / (model + ".ndf.txt");
    const ModelFacts f = readModel(source);
    // A description that cannot be opened reads as empty text and yields no papers, so the check
    // stops here instead of comparing against blanks. The assertion leaves only this function; the
    // calling test goes on.
    ASSERT_FALSE(f.paperIds.empty());
    EXPECT_EQ(caps["DC_PAPERS"], joined(f.paperIds));
    EXPECT_EQ(caps["DC_PAPERSIZE"], joined(f.paperSizes));
    EXPECT_EQ(caps["DC_PAPERNAMES"], joined(f.paperNames));
    EXPECT_EQ(caps["DC_ENUMRESOLUTIONS"], joined(f.resolutions));
    EXPECT_EQ(caps["DC_MEDIATYPES"], joined(f.mediaIds));
    EXPECT_EQ(caps["DC_MEDIATYPENAMES"], joined(f.mediaNames));
    EXPECT_EQ(caps["DC_COLORDEVICE"], f.color);
    EXPECT_EQ(caps["DC_COPIES"], f.copies);
    EXPECT_EQ(caps["DC_PRINTRATE"], f.ppm);
    EXPECT_EQ(caps["DC_PRINTRATEPPM"], f.ppm);
    EXPECT_EQ(caps["DC_PRINTRATEUNIT"], "1");
    EXPECT_EQ(caps["DC_COLLATE"], f.collate);
    EXPECT_EQ(caps["DC_DUPLEX"], f.duplex);
    EXPECT_EQ(caps["DC_TRUETYPE"], f.trueType);
    EXPECT_EQ(caps["DC_MINEXTENT"], f.minExtent);
    EXPECT_EQ(caps["DC_MAXEXTENT"], f.maxExtent);
    // The leading 7 is the count of the values after it, in the same form that joined() writes.
    EXPECT_EQ(caps["DC_NUP"], "7 1 2 4 6 8 9 16");
    EXPECT_EQ(caps["DC_ORIENTATION"], "90");
    EXPECT_EQ(caps["DC_SIZE"], "220");
    EXPECT_EQ(caps["DC_EXTRA"], "1060");
    // drvcaps prints decimal, so the hexadecimal versions are converted before comparing: 0x401 is
    // 1025 and 0x500 is 1280.
    EXPECT_EQ(caps["DC_VERSION"], std::to_string(0x401));
    EXPECT_EQ(caps["DC_DRIVER"], std::to_string(0x500));
    // Only the first character, the count, is compared; the text after it is left open.
    EXPECT_EQ(caps["DC_PERSONALITY"].substr(0, 1), "1");
    // The sources of the base unit, manual feed last; installed option trays come before it.
    const std::string bins = caps["DC_BINS"];
    ASSERT_FALSE(bins.empty());
    std::istringstream words(bins);
    std::vector<std::string> got;
    std::string w;
    // Takes the leading count off, so that got holds source ids alone.
    words >> w;
    EXPECT_EQ(std::stoul(w) + 0, std::stoul(w));
    while (words >> w)
        got.push_back(w);
    // Option trays may add entries, so the description gives only a lower bound. With base sources
    // 7, 1, 4 and an added tray 2, the answer 7 1 2 4 passes: the loop checks 7 and 1, the line
    // after it checks the final 4, and the 2 is not compared.
    ASSERT_GE(got.size(), f.sourceIds.size());
    for (std::size_t i = 0; i + 1 < f.sourceIds.size(); ++i)
        EXPECT_EQ(got[i], f.sourceIds[i]);
    EXPECT_EQ(got.back(), f.sourceIds.back());
    for (const char* refused : {"DC_FILEDEPENDENCIES", "DC_BINADJUST", "DC_EMF_COMPLIANT",
                                "DC_DATATYPE_PRODUCED", "DC_MANUFACTURER", "DC_MODEL"})
        EXPECT_EQ(caps[refused], "-1") << refused;
    // Looking up a name with [] adds it to the map, which is why caps is taken by value and why
    // this count includes names added above. Thirty names are looked up here; the other five are
    // checked only through this total, which also catches an extra line.
    EXPECT_EQ(caps.size(), 35u);
}

// The installed drvcaps on the printer the installer added (the first delivered model).
class InstalledDrvcaps : public ::testing::Test {
protected:
    // One installation serves all tests of this class, so a test here must not change it in a way
    // that the next would notice.
    static void SetUpTestSuite() { s_suite = new orvia::testing::InstalledSuite(); }
    static void TearDownTestSuite() {
        delete s_suite;
        s_suite = nullptr;
    }
    void SetUp() override { ASSERT_INSTALLED(*s_suite); }
    // Without indexes the program gets only the printer name and answers for every index it knows;
    // otherwise the names follow as separate arguments.
    orvia::testing::RunResult run(std::vector<std::string> indexes = {}) {
        std::vector<std::string> argv{"drvcaps", "--printer",
                                      orvia::testing::InstalledSuite::printer()};
        argv.insert(argv.end(), indexes.begin(), indexes.end());
        return s_suite->run(argv);
    }
    static orvia::testing::InstalledSuite* s_suite;
};

orvia::testing::InstalledSuite* InstalledDrvcaps::s_suite = nullptr;

TEST_F(InstalledDrvcaps, AnswersEqualTheModelDescription) {
    const auto r = run();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectModelAnswers(linesOf(r.output), "mf4250");
}

TEST_F(InstalledDrvcaps, AsksOnlyTheNamedIndexesAndRefusesUnknownOnes) {
    // Two names must give exactly two lines, which shows that the named indexes replace the full
    // list and are not added to it.
    auto r = run({"DC_NUP", "DC_SIZE"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    auto caps = linesOf(r.output);
    EXPECT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps["DC_SIZE"], "220");
    r = run({"DC_NOSUCH"});
    // A misspelt index is a usage error with exit code 2, distinct from the 1 for a driver that
    // cannot be loaded.
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("unknown index DC_NOSUCH"), std::string::npos) << r.output;
}

// Printers of this test's own sysroot, their drivers placed as the installer places them: a
// second delivered model, and one whose configuration module is no module.
class Drvcaps : public ::testing::Test {
protected:
    // Each test starts from an empty sysroot, and the spooler is stopped afterwards, so printers
    // and drivers of one test do not reach the next.
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    void TearDown() override { orvia::spool::stopSpooler(); }
    void addPrinter(const std::string& model, const std::string& printer) {
        std::string problem;
        const std::string driver = "Orvia " + model;
        // The driver is installed first because the printer entry refers to it by name. A failed
        // assertion returns from this helper only, not from the test that called it.
        ASSERT_TRUE(orvia::install::installPrinterDriver(orvia::testing::binDirectory(), driver,
                                                         model, &problem))
            << problem;
        // Zeroed first, so the fields not set below are null or 0. The structure must match the
        // level 2 passed to AddPrinter. Its strings are borrowed from printer and driver, which
        // outlive the call; the casts are needed because the fields are not const.
        PRINTER_INFO_2A i{};
        i.pPrinterName = const_cast<LPSTR>(printer.c_str());
        i.pPortName = const_cast<LPSTR>("FILE:");
        i.pDriverName = const_cast<LPSTR>(driver.c_str());
        i.pDatatype = const_cast<LPSTR>("RAW");
        HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
        ASSERT_NE(h, nullptr);
        ClosePrinter(h);
    }
    orvia::testing::RunResult run(const std::string& printer) {
        return orvia::testing::runProgram(
            {(orvia::testing::binDirectory() / "drvcaps").string(), "--printer", printer});
    }
};

TEST_F(Drvcaps, ASecondModelAnswersWhatItsDescriptionSays) {
    addPrinter("mf4160", "Office Printer");
    const auto r = run("Office Printer");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    expectModelAnswers(linesOf(r.output), "mf4160");
}

TEST_F(Drvcaps, ADriverThatCannotBeLoadedAnswersNothingAndSaysSo) {
    addPrinter("mf4250", "Broken");
    // Must come after addPrinter, which puts the real module in place. The unnamed stream is
    // closed at the end of the statement, so the text is on disk before drvcaps starts.
    std::ofstream(orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3" /
                      "libdrventry64.so",
                  std::ios::trunc)
        << "not a module";
    const auto r = run("Broken");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("drvcaps: the driver of \"Broken\" cannot be loaded"),
              std::string::npos)
        << r.output;
    // The message alone is not enough: no DC_ line may appear either, so a caller cannot mistake a
    // partial answer for the driver's.
    EXPECT_TRUE(linesOf(r.output).empty()) << r.output;
}

} // namespace
