// The two records that come from other processes: window-socket frames and published window
// lists. Both must take any bytes without harm and refuse what is malformed.
#include "platform/window/message_ids.h"
#include "platform/window/published.h"
#include "platform/window/remote_policy.h"
#include "platform/window/wire.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace orvia::window;

namespace {

// Feeds good and spoiled records to their readers and checks what comes back, then runs two
// refusal rules over tables of messages. The frame tests start from sendFrame, encode its result,
// and cut or alter the bytes before a FrameReader sees them. The list tests go through
// formatPublished and parsePublished, or hand parsePublished literal text. The policy tests need
// neither: they pass plain values to threadMessageRefused and windowMessageRefused and compare the
// verdicts.
wire::Frame sendFrame(std::size_t payload) {
    wire::Frame f;
    f.header.kind = static_cast<std::uint32_t>(wire::Kind::Send);
    f.header.dataKind = static_cast<std::uint32_t>(wire::DataKind::Inline);
    f.header.seq = 9;
    f.header.message = 0x401;
    f.payload.assign(payload, std::byte{0x5A});
    return f;
}

TEST(WireReader, ReassemblesFramesSplitAnywhere) {
    auto a = wire::encode(sendFrame(3));
    auto b = wire::encode(sendFrame(70000));
    // Both frames lie back to back in one stream, so the reader has to find where the first ends
    // from its header alone.
    std::vector<std::byte> stream(a);
    stream.insert(stream.end(), b.begin(), b.end());
    wire::FrameReader reader;
    std::vector<wire::Frame> frames;
    // 997 is not aligned to the frames, and 70000 payload bytes need at least 71 such pieces, so
    // the second frame has to be collected over many appends.
    for (std::size_t i = 0; i < stream.size(); i += 997) {
        // The last piece is usually shorter; without the minimum, subspan would reach past the end
        // of the stream.
        std::size_t n = std::min<std::size_t>(997, stream.size() - i);
        reader.append(std::span(stream).subspan(i, n));
        // One append may complete no frame or several, so the reader is drained until it has
        // nothing whole left.
        while (auto f = reader.next()) {
            frames.push_back(std::move(*f));
        }
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload.size(), 3u);
    EXPECT_EQ(frames[1].payload.size(), 70000u);
    EXPECT_EQ(frames[1].header.seq, 9u);
    // next() came back empty many times while the large frame was incomplete; waiting for more
    // bytes must not count as a failure.
    EXPECT_FALSE(reader.failed());
}

TEST(WireReader, RefusesMalformedHeaders) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*spoil)(wire::Header&);
    } cases[] = {
        {"magic", [](wire::Header& h) { h.magic = 0; }},
        {"kind", [](wire::Header& h) { h.kind = 9; }},
        {"data kind", [](wire::Header& h) { h.dataKind = 7; }},
        {"oversized", [](wire::Header& h) { h.payloadSize = wire::kMaxPayload + 1; }},
        {"posted data", [](wire::Header& h) { h.kind = 1; }},
        {"reply status",
         [](wire::Header& h) {
             h.kind = 3;
             h.dataKind = 0;
             h.flags = 77;
         }},
    };
    for (const auto& c : cases) {
        // Bytes and reader are made anew for each case, so that one spoiled header cannot
        // influence the next verdict.
        auto bytes = wire::encode(sendFrame(1));
        wire::Header h;
        // The header sits at the start of the encoded bytes. It is copied out and back because a
        // byte buffer holds no Header object that could be edited in place.
        std::memcpy(&h, bytes.data(), sizeof h);
        c.spoil(h);
        std::memcpy(bytes.data(), &h, sizeof h);
        wire::FrameReader reader;
        reader.append(bytes);
        EXPECT_FALSE(reader.next()) << c.what;
        // An empty next() alone could also mean an incomplete frame; failed() tells refusal from
        // waiting.
        EXPECT_TRUE(reader.failed()) << c.what;
    }
}

TEST(PublishedRecord, RoundTripsNamesWithSpecialCharacters) {
    PublishedProcess p;
    p.pid = 4242;
    p.inputIdle = true;
    // The upper half of a handle is the process id and the lower half the window's own number:
    // 4242 is 0x1092, which gives 0x109200001234.
    std::uint64_t hwnd = (std::uint64_t(4242) << 32) | 0x1234;
    // Tab and newline separate fields and lines in the record and the backslash starts an escape,
    // so these names come back whole only if all three are escaped.
    p.windows.push_back({hwnd, 77, 123456789, true, "Cls\\Name", "Tab\there\nnew line"});
    auto back = parsePublished(formatPublished(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pid, 4242);
    EXPECT_TRUE(back->inputIdle);
    ASSERT_EQ(back->windows.size(), 1u);
    EXPECT_EQ(back->windows[0].hwnd, hwnd);
    EXPECT_EQ(back->windows[0].className, "Cls\\Name");
    EXPECT_EQ(back->windows[0].title, "Tab\there\nnew line");
    EXPECT_TRUE(back->windows[0].props.empty());

    // Properties: names with a tab or backslash travel; names with a separator stay private.
    p.windows[0].props = {{"MARK", 1}, {"A\tB", 0xFFFFFFFFFFFFFFFFull}, {"X;Y", 3}, {"X=Y", 4}};
    back = parsePublished(formatPublished(p));
    ASSERT_TRUE(back);
    using Props = std::vector<std::pair<std::string, std::uint64_t>>;
    // Entries are written as NAME=value and joined by semicolons, so "X;Y" and "X=Y" are left out
    // while the other two survive. The second value has all 64 bits set, which a signed or
    // narrower number would lose.
    EXPECT_EQ(back->windows[0].props, (Props{{"MARK", 1}, {"A\tB", 0xFFFFFFFFFFFFFFFFull}}));
}

TEST(PublishedRecord, RefusesMalformedOrForeignEntries) {
    // Handles are hexadecimal and process ids decimal: a00001234 has 0xa, that is 10, in its upper
    // half and so belongs to process 10, while 1234 has 0 there.
    const char* bad[] = {
        "",
        "orvia-windows 1\tabc\t0\n",
        "orvia-windows 2\t10\t0\n",
        "orvia-windows 1\t10\t0\n1234\t1\t1\t1\tc\tt\n", // handle of another process
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\n",
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\\q\tt\n",
        "orvia-windows 1\t10\t3\n",
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\t\n",     // empty properties
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\tNAME\n", // no value
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\tN=zz\n", // not a number
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\tN=1;\n", // empty entry
        "orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\t=1\n",   // no name
    };
    for (const char* text : bad) {
        EXPECT_FALSE(parsePublished(text)) << text;
    }
    // The same window line as in most refused texts, intact, shows that those are refused for
    // their spoiled part. The properties are optional, and their values are hexadecimal, as in
    // Q=ff.
    EXPECT_TRUE(parsePublished("orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\n"));
    EXPECT_TRUE(parsePublished("orvia-windows 1\t10\t0\na00001234\t1\t1\t1\tc\tt\tP=1;Q=ff\n"));
}

} // namespace

// Thread messages from another process have no class to explain their parameters.
TEST(RemotePolicy, ThreadMessagesThatMayCarryAddressesAreRefused) {
    struct Case {
        const char* name;
        UINT msg;
        LPARAM lParam;
        bool declaredNumeric;
        bool refused;
    };
    // Message 0x0219 passes with a zero lParam and is refused with 0x1000, so the value counts as
    // well as the number. From WM_USER (0x400) up the thread's declaration decides: 0x500 is
    // refused even with no parameters, yet passes with 0x1000 once declared.
    const Case cases[] = {
        {"quit", WM_QUIT, 0, false, false},
        {"set text with an address", WM_SETTEXT, 0x1000, false, true},
        {"device change with a record", 0x0219, 0x1000, false, true},
        {"device change without one", 0x0219, 0, false, false},
        {"layer's invoke message", 0x03FE, 0, false, true},
        {"program's message, not accepted", WM_USER, 0x1000, false, true},
        {"program's message without parameters, not accepted", 0x500, 0, false, true},
        {"program's message the thread accepted", 0x500, 0x1000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // wParam stays 0 throughout, so a verdict can depend only on the message, lParam and the
        // declaration.
        EXPECT_EQ(threadMessageRefused(c.msg, 0, c.lParam, c.declaredNumeric), c.refused);
    }
}

// Window messages from another process: below WM_USER the system's meaning decides, above it
// the receiving window's declaration or the common control's own table.
TEST(RemotePolicy, ProgramMessagesPassOnlyWhereTheWindowDeclaredThem) {
    struct Case {
        const char* name;
        const char* cls;
        UINT msg;
        LPARAM lParam;
        bool accepted;
        bool refused;
    };
    // A declaration lets 0x8100 through with 0x1000 in lParam, but does not help WM_SETTEXT, which
    // lies below WM_USER. For the common controls the class name selects the rule: SysListView32
    // takes 0x1004 undeclared, but not 0x1005 with an address, nor WM_USER + 1.
    const Case cases[] = {
        {"close", "Program", WM_CLOSE, 0, false, false},
        {"status prompt by its text's address", "Program", 0x0362, 0x1000, false, true},
        {"status prompt by a text number", "Program", 0x0362, 0, false, false},
        {"measure item points at a record", "Program", 0x002C, 0x1000, false, true},
        {"window position changing points at a record", "Program", 0x0046, 0x1000, false, true},
        {"program's message, not declared", "Program", WM_USER + 0x131, 7, false, true},
        {"program's message without parameters, not declared", "Program", 0x8100, 0, false, true},
        {"registered message, not declared", "Program", 0xC123, 0, false, true},
        {"program's message the window declared", "Program", 0x8100, 0x1000, true, false},
        {"a declared system message is still judged by the system", "Program", WM_SETTEXT, 0x1000,
         true, true},
        {"list view item count", "SysListView32", 0x1004, 0, false, false},
        {"list view item record", "SysListView32", 0x1005, 0x1000, false, true},
        {"list view extended styles", "SysListView32", 0x1036, 0x30, false, false},
        {"list view column order into an array", "SysListView32", 0x103B, 0x1000, false, true},
        {"list view, another control's range", "SysListView32", WM_USER + 1, 0, false, true},
        {"progress position", "msctls_progress32", WM_USER + 2, 40, false, false},
        {"spin range into addresses", "msctls_updown32", 0x0470, 0x1000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowMessageRefused(c.cls, c.msg, 0, c.lParam, c.accepted), c.refused);
    }
}
