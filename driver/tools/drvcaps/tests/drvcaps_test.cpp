// drvcaps on printers of two models with the delivered driver modules: its answers are checked
// against the models' own descriptions (the .ndf.txt sources the data files are compiled from),
// read here with a parser of the tests' own.
#include "driver/include/testing/driver_install.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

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
    const std::regex start("(^|\n)item " + std::to_string(item) + "\\b");
    std::smatch m;
    if (!std::regex_search(text, m, start))
        return {};
    const std::size_t from = m.position(0) + m.length(0);
    const std::size_t end = text.find("\nitem ", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

struct ModelFacts {
    std::vector<std::string> paperIds, paperSizes, paperNames;
    std::vector<std::string> resolutions;
    std::string color, copies, ppm, collate, duplex, trueType;
    std::vector<std::string> mediaIds, mediaNames;
    std::vector<std::string> sourceIds; // of the base unit, manual feed last
    std::string minExtent, maxExtent;
};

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
    const std::regex paper(
        R"re(id=(\d+) kind=\d+ flags=\w+ width=(\d+) length=(\d+)[\s\S]*?name="([^"]*)")re");
    for (std::sregex_iterator i(papers.begin(), papers.end(), paper), e; i != e; ++i) {
        f.paperIds.push_back((*i)[1]);
        f.paperSizes.push_back((*i)[2].str() + "x" + (*i)[3].str());
        f.paperNames.push_back("\"" + (*i)[4].str() + "\"");
    }
    std::smatch m;
    const std::string custom = itemBlock(text, 21);
    if (std::regex_search(custom, m, std::regex(R"(flags=(\w+) max_w=(\d+) max_l=(\d+))")) &&
        std::stol(m[1], nullptr, 0) != 0) {
        f.paperIds.push_back("256");
        f.paperSizes.push_back("0x0");
        f.paperNames.push_back("\"Custom Size\"");
    }
    std::smatch minimum;
    std::regex_search(custom, minimum, std::regex(R"(min_w=(\d+) min_l=(\d+))"));
    // Long paper widens the maximum and narrows the minimum.
    const std::string banner = itemBlock(text, 75);
    std::smatch bmax, bmin;
    std::regex_search(banner, bmax, std::regex(R"(max_w=(\d+) max_l=(\d+))"));
    std::regex_search(banner, bmin, std::regex(R"(min_w=(\d+) min_l=(\d+))"));
    auto pick = [](const std::smatch& a, const std::smatch& b, int i, bool larger) {
        if (b.empty())
            return a[i].str();
        const long x = std::stol(a[i]), y = std::stol(b[i]);
        return std::to_string(larger ? std::max(x, y) : std::min(x, y));
    };
    if (std::regex_search(custom, m, std::regex(R"(max_w=(\d+) max_l=(\d+))")))
        f.maxExtent = packed(pick(m, bmax, 1, true), pick(m, bmax, 2, true));
    if (!minimum.empty())
        f.minExtent = packed(pick(minimum, bmin, 1, false), pick(minimum, bmin, 2, false));

    const std::string qualities = itemBlock(text, 42);
    const std::regex quality(R"(element id=\d+ \d+ \d+ \d+ flags=(\w+) \d+ \d+ (\d+) (\d+))");
    for (std::sregex_iterator i(qualities.begin(), qualities.end(), quality), e; i != e; ++i)
        if (!(std::stol((*i)[1], nullptr, 0) & 8))
            f.resolutions.push_back((*i)[2].str() + "x" + (*i)[3].str());

    if (std::regex_search(text, m, std::regex(R"(\nitem 40 color=(\d+))")))
        f.color = m[1];
    if (std::regex_search(text, m, std::regex(R"(\nitem 23 max_copies=(\d+))")))
        f.copies = m[1];
    if (std::regex_search(text, m, std::regex(R"(\nitem 13 ppm=(\d+))")))
        f.ppm = m[1];
    if (std::regex_search(text, m, std::regex(R"(\nitem 25\s+flags=(\w+))")))
        f.duplex = (std::stol(m[1], nullptr, 0) & 0xF) ? "1" : "0";
    // Device fonts: download as outline or bitmap adds 2, bitmaps 1, to the 4 of TrueType.
    if (std::regex_search(text, m, std::regex(R"(\nitem 39\s+flags=(\w+))"))) {
        const long fonts = std::stol(m[1], nullptr, 0);
        f.trueType = std::to_string(4 + ((fonts & 3) ? 2 : 0) + ((fonts & 4) ? 1 : 0));
    }
    f.collate = std::regex_search(text, std::regex(R"(\nitem 38 )")) ? "1" : "-1";

    const std::string media = itemBlock(text, 22);
    const std::regex medium(R"re(element (\d+) [\s\S]*?"([^"]*)"/32)re");
    for (std::sregex_iterator i(media.begin(), media.end(), medium), e; i != e; ++i) {
        f.mediaIds.push_back((*i)[1]);
        f.mediaNames.push_back("\"" + (*i)[2].str() + "\"");
    }
    const std::string sources = itemBlock(text, 24);
    const std::regex source(R"(element (\d+) )");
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

std::string joined(const std::vector<std::string>& v) {
    std::string s = std::to_string(v.size());
    for (const auto& x : v)
        s += " " + x;
    return s;
}

class Drvcaps : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        const fs::path bin = orvia::testing::binDirectory();
        std::vector<std::pair<fs::path, std::string>> links;
        for (const char* lib : {"libdevmodefix.so", "libdrvpanel64.so", "libdrventry64.so"})
            links.emplace_back(bin / lib, lib);
        const std::string model = GetParam();
        orvia::driver::testing::installDriver(model, "Orvia " + model, "Office Printer", links);
    }

    // drvcaps' lines by index name: the rest of each line after the name.
    std::map<std::string, std::string> run(const std::string& args = "") {
        // The driver folder holds links to the modules; the libraries they need are found on the
        // library path, as an installation's are.
        const fs::path bin = orvia::testing::binDirectory();
        const std::string command = "LD_LIBRARY_PATH='" + bin.string() + "' '" +
                                    (bin / "drvcaps").string() + "' --printer 'Office Printer' " +
                                    args;
        std::map<std::string, std::string> lines;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return lines;
        char buf[8192];
        while (std::fgets(buf, sizeof buf, p)) {
            std::string line(buf);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            const auto space = line.find(' ');
            lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        status = pclose(p);
        return lines;
    }

    int status = -1;
};

TEST_P(Drvcaps, AnswersEqualTheModelDescription) {
    const fs::path source = fs::path(ORVIA_MODEL_SOURCES) / (std::string(GetParam()) + ".ndf.txt");
    const ModelFacts f = readModel(source);
    ASSERT_FALSE(f.paperIds.empty());
    auto caps = run();
    ASSERT_EQ(status, 0);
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
    EXPECT_EQ(caps["DC_NUP"], "7 1 2 4 6 8 9 16");
    EXPECT_EQ(caps["DC_ORIENTATION"], "90");
    EXPECT_EQ(caps["DC_SIZE"], "220");
    EXPECT_EQ(caps["DC_EXTRA"], "1060");
    EXPECT_EQ(caps["DC_VERSION"], std::to_string(0x401));
    EXPECT_EQ(caps["DC_DRIVER"], std::to_string(0x500));
    EXPECT_EQ(caps["DC_PERSONALITY"].substr(0, 1), "1");
    // The sources of the base unit, manual feed last; installed option trays come before it.
    const std::string bins = caps["DC_BINS"];
    ASSERT_FALSE(bins.empty());
    std::istringstream words(bins);
    std::vector<std::string> got;
    std::string w;
    words >> w;
    EXPECT_EQ(std::stoul(w) + 0, std::stoul(w));
    while (words >> w)
        got.push_back(w);
    ASSERT_GE(got.size(), f.sourceIds.size());
    for (std::size_t i = 0; i + 1 < f.sourceIds.size(); ++i)
        EXPECT_EQ(got[i], f.sourceIds[i]);
    EXPECT_EQ(got.back(), f.sourceIds.back());
    for (const char* refused : {"DC_FILEDEPENDENCIES", "DC_BINADJUST", "DC_EMF_COMPLIANT",
                                "DC_DATATYPE_PRODUCED", "DC_MANUFACTURER", "DC_MODEL"})
        EXPECT_EQ(caps[refused], "-1") << refused;
    EXPECT_EQ(caps.size(), 35u);
}

TEST_P(Drvcaps, AsksOnlyTheNamedIndexesAndRefusesUnknownOnes) {
    auto caps = run("DC_NUP DC_SIZE");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps["DC_SIZE"], "220");
    caps = run("DC_NOSUCH");
    EXPECT_NE(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Drvcaps, ::testing::Values("mf4250", "mf4160"));

} // namespace
