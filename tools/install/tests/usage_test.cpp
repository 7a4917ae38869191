// Every program the installation lays down in the program folder answers --help with its usage
// and 0, and a long option it does not take with its usage and 2, without starting anything (a
// program that started would not end by itself). Every option its usage offers is taken: put
// before --help, the usage still comes with 0 (the parsers that read in order stop at an option
// they refuse), and put before an option nobody takes, the refusal is not about the offered one.
// A listing with nothing to list says so.
#include "platform/testing/child_process.h"
#include "platform/testing/leftovers.h"
#include "platform/testing/test_support.h"
#include "tools/install/testing/installed_suite.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using orvia::testing::RunResult;

constexpr const char* kUnknown = "--no-such-option";

// The programs of the program folder: its executable files that are no shared libraries.
std::vector<std::string> installedPrograms(const fs::path& folder) {
    std::vector<std::string> programs;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.find(".so") == std::string::npos &&
            (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none) {
            programs.push_back(name);
        }
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

// The synopsis of a usage text: its "usage:" lines and the indented lines that go on with each.
std::string synopsis(const std::string& usage) {
    std::istringstream in(usage);
    std::string kept;
    bool going = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("usage: ");
        if (at != std::string::npos) {
            going = true;
            kept += line.substr(at + 7) + "\n";
        } else if (going && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            kept += line + "\n";
        } else {
            going = false;
        }
    }
    return kept;
}

// The words of a synopsis, parted by spaces and the bars between alternatives; a placeholder in
// angle brackets stays one word with its spaces and bars.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    int angle = 0;
    for (char c : text) {
        angle += c == '<' ? 1 : c == '>' ? -1 : 0;
        if ((std::isspace(static_cast<unsigned char>(c)) || c == '|') && angle <= 0) {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        out.push_back(word);
    }
    return out;
}

// A value of the kind a placeholder asks for: the first of alternatives ("2|4|8", "<SNMP|USB>"),
// the first number of a range ("1-4"), a number for a count, port, size or resolution, a word
// given as it stands ("pattern", "0x84"), else any word.
std::string sampleOf(std::string placeholder) {
    if (placeholder.size() > 1 && placeholder.front() == '<' && placeholder.back() == '>') {
        placeholder = placeholder.substr(1, placeholder.size() - 2);
    }
    placeholder = std::regex_replace(placeholder, std::regex(R"(\[[^\]]*\]?)"), "");
    if (const std::size_t bar = placeholder.find('|'); bar != std::string::npos) {
        return placeholder.substr(0, bar);
    }
    std::smatch m;
    if (std::regex_match(placeholder, m, std::regex(R"((\d+)-\d+)"))) {
        return m[1];
    }
    if (placeholder.find(',') != std::string::npos) {
        return std::regex_replace(placeholder, std::regex("[A-Za-z]+"), "1");
    }
    static const std::vector<std::string> numbers = {"N",  "PORT", "DPI",  "BYTES",
                                                     "ID", "ROWS", "PAGE", "number"};
    if (std::find(numbers.begin(), numbers.end(), placeholder) != numbers.end()) {
        return "300"; // a resolution too
    }
    if (std::regex_match(placeholder, std::regex("[a-z0-9][a-z0-9 ]*|0x[0-9a-fA-F]+"))) {
        return placeholder;
    }
    return "x";
}

struct Offered {
    std::string option;               // with the value of a placeholder written into it
    std::optional<std::string> value; // the value of a placeholder that follows it
};

// The options a synopsis offers ("--name", "-drv", "-IP<address>", "/L:<language>"), each once.
std::vector<Offered> offeredOptions(const std::string& usage) {
    const std::vector<std::string> w = words(synopsis(usage));
    const std::regex option(R"(^[\[(]*([-/]{1,2}[A-Za-z0-9](?:<[^>]*>|[^\])<])*)([\])]*)$)");
    std::vector<Offered> offered;
    for (std::size_t i = 1; i < w.size(); ++i) { // w[0] is the program's name
        std::smatch m;
        if (!std::regex_match(w[i], m, option)) {
            continue;
        }
        Offered o;
        o.option = m[1];
        if (const std::size_t open = o.option.find('<'); open != std::string::npos) {
            o.option = o.option.substr(0, open) + sampleOf(o.option.substr(open));
        }
        // A value follows unless the option closes its group or the next word is another part.
        const bool closed = m[2].length() > 0;
        if (!closed && i + 1 < w.size() &&
            std::string("-/[(").find(w[i + 1][0]) == std::string::npos) {
            std::string next = w[i + 1];
            while (!next.empty() && std::string("])").find(next.back()) != std::string::npos) {
                next.pop_back();
            }
            o.value = sampleOf(next);
        }
        const bool seen = std::any_of(offered.begin(), offered.end(),
                                      [&](const Offered& x) { return x.option == o.option; });
        if (!seen) {
            offered.push_back(o);
        }
    }
    return offered;
}

TEST(UsageSynopsis, OffersEachOptionWithAValueOfItsKind) {
    struct Case {
        const char* usage;
        std::vector<std::pair<std::string, std::string>> expected; // option, value ("": none)
    };
    const Case cases[] = {
        {"usage: drvprefs [--device] PRINTER\nShows the printer's preferences.\n",
         {{"--device", ""}}},
        {"usage: orvprint --printer NAME (--pbm FILE | --test-page)\n"
         "  [--quality 1-4] [--pages-per-sheet 2|4|6]\n--device is no option here\n",
         {{"--printer", "x"},
          {"--pbm", "x"},
          {"--test-page", ""},
          {"--quality", "1"},
          {"--pages-per-sheet", "2"}}},
        {"usage: twscan [--frame L,T,R,B] [--count N] [--ui [--ui-script FILE]]\n",
         {{"--frame", "1,1,1,1"}, {"--count", "300"}, {"--ui", ""}, {"--ui-script", "x"}}},
        {"usage: statwatch [-WAKEUP] -MODEL<model> [-IF<SNMP|USB|LPT>]\n",
         {{"-WAKEUP", ""}, {"-MODELmodel", ""}, {"-IFSNMP", ""}}},
        {"usage: launcher [/L:<language>] [/M:<menu item>] [/O:<I|R|V|W><number>]\n",
         {{"/L:language", ""}, {"/M:menu item", ""}, {"/O:I", ""}}},
        {"usage: siteopen -drv <printer> | -IP <address>\n",
         {{"-drv", "printer"}, {"-IP", "address"}}},
        {"usage: devsim --usb NAME [--scan pattern[:N]|FILE[,FILE...]] [--udp PORT]\n",
         {{"--usb", "x"}, {"--scan", "pattern"}, {"--udp", "300"}}},
        {"usage: telesend [DOCUMENT | -1]\n  -1   the start at log-on\n", {{"-1", ""}}},
        {"usage: Viewer [-V|-C|-U] [FILE...]\n", {{"-V", ""}, {"-C", ""}, {"-U", ""}}},
        {"usage: sweeper [anything]\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        std::vector<std::pair<std::string, std::string>> got;
        for (const Offered& o : offeredOptions(c.usage)) {
            got.emplace_back(o.option, o.value.value_or(""));
        }
        EXPECT_EQ(got, c.expected);
    }
}

class InstalledUsage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_suite = new InstalledSuite(); }
    static void TearDownTestSuite() {
        // Programs that link the device manager's library (devconsole, orvia-demo, telesend)
        // start linkhost as they load, before their options are read: ended here.
        for (const std::string& left :
             orvia::testing::stopProgramsOfArea(std::getenv("ORVIA_TEST_TMP"), 3s)) {
            std::printf("left running: %s\n", left.c_str());
        }
        delete s_suite;
        s_suite = nullptr;
    }
    static InstalledSuite* s_suite;
};
InstalledSuite* InstalledUsage::s_suite = nullptr;

TEST_F(InstalledUsage, EveryProgramAnswersHelpAndTakesTheOptionsItOffers) {
    ASSERT_INSTALLED(*s_suite);
    const std::vector<std::string> programs = installedPrograms(s_suite->programFolder());
    ASSERT_GT(programs.size(), 30u);
    struct Asked {
        std::string program;
        std::vector<std::string> argv;
        RunResult answer;
    };
    // First every program's usage, then each offered option twice.
    std::vector<Asked> helps;
    for (const std::string& p : programs) {
        helps.push_back({p, {p, "--help"}, {}});
        helps.push_back({p, {p, kUnknown}, {}});
    }
    // The programs are asked a few at a time: those that link the device manager's library
    // wait seconds for it as they load, before they read their options.
    auto askAll = [](std::vector<Asked>& asked) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> askers;
        for (int t = 0; t < 6; ++t) {
            askers.emplace_back([&] {
                for (std::size_t i = next++; i < asked.size(); i = next++) {
                    asked[i].answer = s_suite->run(asked[i].argv, 120s);
                }
            });
        }
        for (std::thread& t : askers) {
            t.join();
        }
    };
    askAll(helps);
    std::vector<Asked> options;
    for (std::size_t i = 0; i < helps.size(); i += 2) {
        const std::string& program = helps[i].program;
        SCOPED_TRACE(program);
        const std::string usage = "usage: " + program;
        const RunResult& help = helps[i].answer;
        EXPECT_EQ(help.exitCode, 0) << help.output;
        // On standard output, after what a library may say on standard error.
        EXPECT_TRUE(help.output.rfind(usage, 0) == 0 ||
                    help.output.find("\n" + usage) != std::string::npos)
            << help.output;
        const RunResult& wrong = helps[i + 1].answer;
        EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
        EXPECT_NE(wrong.output.find(usage), std::string::npos) << wrong.output;
        for (const Offered& o : offeredOptions(help.output)) {
            std::vector<std::string> argv = {program, o.option};
            if (o.value) {
                argv.push_back(*o.value);
            }
            argv.push_back("--help");
            options.push_back({program, argv, {}});
            argv.back() = kUnknown;
            options.push_back({program, argv, {}});
        }
    }
    ASSERT_GT(options.size(), programs.size());
    askAll(options);
    for (std::size_t i = 0; i < options.size(); i += 2) {
        const Asked& help = options[i];
        const Asked& wrong = options[i + 1];
        const std::string option = help.argv[1];
        SCOPED_TRACE(help.program + " " + option);
        EXPECT_EQ(help.answer.exitCode, 0) << help.answer.output;
        EXPECT_NE(help.answer.output.find("usage: " + help.program), std::string::npos)
            << help.answer.output;
        EXPECT_EQ(wrong.answer.exitCode, 2) << wrong.answer.output;
        EXPECT_EQ(wrong.answer.output.find("unknown option " + option + "\n"), std::string::npos)
            << wrong.answer.output;
    }
}

TEST(Usage, AnEmptyListingSaysSo) {
    orvia::testing::useFreshSysroot();
    auto r = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "twscan").string(), "--list"}, {}, 120s);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("no scanner source is installed"), std::string::npos) << r.output;
}

} // namespace
