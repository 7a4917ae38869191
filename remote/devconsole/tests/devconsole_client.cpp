// The remote control's device item link as a program, for the tests that run it against the
// real device link (loading unitlink attaches to linkhost, starting it when needed). It talks
// to the printer named on its command line. Commands from stdin, one a line:
//
//     read KIND                 ReadDeviceData -> "result <0|1> <last result>"
//     dump                      the tables: "sys K B M D J C", "key <i> <name>|<number>|
//                               <members>|<manual>", "dir <i> <name>|<number>", "journal <i>
//                               <fields>", "caller <i> <fields>", "setup <number text>
//                               <label>|<type>|<value>|<text>|<read-only>", then "end"
//     key I NAME|NUMBER         changes one-touch key I      -> "ok"
//     members I CODE...         changes broadcast list I     -> "ok"
//     manual J NUMBER           changes manual number J      -> "ok"
//     dir I NAME|NUMBER         changes directory entry I    -> "ok"
//     setup N VALUE             changes setup item N: a choice's option index, a number, a
//                               text, a date "YYYY.MM.DD hh:mm"      -> "ok" or "no item"
//     write KIND                WriteDeviceData -> "result <0|1> <last result> <failed item>"
//     save KIND PATH            SaveListAs into PATH (answering "replace")  -> "result <0|1>"
//     quit
// It prints "ready" once it is attached.
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_link.h"

#include <iostream>
#include <sstream>
#include <string>

using namespace orvia::devconsole;

namespace {

void say(const std::string& line) {
    std::cout << line << std::endl;
}

std::pair<std::string, std::string> nameAndNumber(const std::string& text) {
    size_t bar = text.find('|');
    if (bar == std::string::npos)
        return {text, ""};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

std::string rest(std::istringstream& in) {
    std::string text;
    std::getline(in >> std::ws, text);
    return text;
}

void dump(CDeviceData& data) {
    say("sys " + std::to_string(data.GetOneTouchCount()) + " " +
        std::to_string(data.GetBroadcastCount()) + " " + std::to_string(data.GetMemberCount()) +
        " " + std::to_string(data.GetDirectoryCount()) + " " +
        std::to_string(data.GetJournalCount()) + " " + std::to_string(data.GetCallerIdCount()));
    auto& keys = data.GetOneTouchKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string members, manual;
        for (size_t m = 0; m < keys[i].members.size(); ++m)
            members += (m ? " " : "") + std::to_string(keys[i].members[m]);
        for (size_t m = 0; m < keys[i].manual.size(); ++m)
            manual += (m ? "," : "") + keys[i].manual[m];
        say("key " + std::to_string(i) + " " + keys[i].name + "|" + keys[i].number + "|" + members +
            "|" + manual);
    }
    auto& dir = data.GetDirectory();
    for (size_t i = 0; i < dir.size(); ++i)
        say("dir " + std::to_string(i) + " " + dir[i].name + "|" + dir[i].number);
    auto& journal = data.GetJournal();
    for (size_t i = 0; i < journal.size(); ++i) {
        const auto& e = journal[i];
        if (e.start != 0)
            say("journal " + std::to_string(i) + " " + e.other + "|" +
                FormatShortDateTime(e.start) + "|" + e.usage + "|" + e.mode + "|" + e.pages + "|" +
                e.result + "|" + e.code);
    }
    auto& callers = data.GetCallerIds();
    for (size_t i = 0; i < callers.size(); ++i) {
        const auto& e = callers[i];
        if (e.date != 0)
            say("caller " + std::to_string(i) + " " + e.name + "|" + e.number + "|" +
                FormatShortDateTime(e.date) + "|" + e.answer + "|" + e.status);
    }
    for (int g = 0; g < data.GetGroupCount(); ++g)
        for (const SETUPITEM& item : *data.GetGroupItems(g)) {
            std::string text = item.type == 2 ? FormatShortDateTime(item.time) : item.text;
            say("setup " + item.numberText + " " + item.label + "|" + std::to_string(item.type) +
                "|" + std::to_string(item.value) + "|" + text + "|" +
                std::to_string(item.readOnly));
        }
    say("end");
}

} // namespace

int main(int argc, char** argv) {
    const std::string printer = argc > 1 ? argv[1] : "";
    LinkHost host;
    host.deviceName = [&] { return printer; };
    host.headerError = [](const char* text) { say(std::string("message ") + text); };
    CDeviceData data;
    CDeviceLink link(&host, UnitlinkApi(), &data);
    bool allocated = false;
    say("ready");
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string verb;
        int index = 0;
        in >> verb;
        if (verb == "quit")
            break;
        if (verb == "read") {
            in >> index;
            // The application sizes the tables once, after the first device information.
            if (!allocated && link.ReadDeviceData(6))
                allocated = data.AllocateData(TRUE);
            BOOL ok = allocated && link.ReadDeviceData(index);
            say("result " + std::to_string(ok ? 1 : 0) + " " +
                std::to_string(link.GetLastResult()));
        } else if (verb == "dump") {
            dump(data);
        } else if (verb == "key" || verb == "dir") {
            in >> index;
            auto [name, number] = nameAndNumber(rest(in));
            if (verb == "key" && data.GetOneTouchKey(index)) {
                *data.GetOneTouchKey(index) = {name, number, data.GetOneTouchKey(index)->members,
                                               data.GetOneTouchKey(index)->manual, 1};
            } else if (verb == "dir" && data.GetDirectoryEntry(index)) {
                *data.GetDirectoryEntry(index) = {name, number, 1};
            }
            say("ok");
        } else if (verb == "members") {
            in >> index;
            if (ONETOUCHKEY* key = data.GetOneTouchKey(index)) {
                for (auto& code : key->members) {
                    int v = 0;
                    in >> v;
                    code = std::int16_t(v);
                }
                key->changed = 1;
            }
            say("ok");
        } else if (verb == "manual") {
            in >> index;
            data.SetManualNumber(index, rest(in));
            if (ONETOUCHKEY* key = data.GetOneTouchKey(data.GetBroadcastCount() - 1))
                key->changed = 1;
            say("ok");
        } else if (verb == "setup") {
            in >> index;
            SETUPITEM* item = data.FindSetupItem(0xD000 + 4 * index);
            std::string value = rest(in);
            if (!item) {
                say("no item");
                continue;
            }
            if (item->type == 0 || item->type == 4)
                item->value = std::int16_t(std::stoi(value));
            else if (item->type == 2)
                ParseDateTime(value, item->time, 0);
            else
                item->text = value;
            item->changed = 1;
            say("ok");
        } else if (verb == "write") {
            in >> index;
            BOOL ok = link.WriteDeviceData(index);
            say("result " + std::to_string(ok ? 1 : 0) + " " +
                std::to_string(link.GetLastResult()) + " " + std::to_string(link.GetFailedItem()));
        } else if (verb == "save") {
            in >> index;
            std::string path = rest(in);
            ListFileHost files;
            files.saveDialog = [&](const std::string&) { return path; };
            files.askAppend = [] { return false; };
            files.iniValue = [](const char*, const char* key) { return std::string(key) + ",80"; };
            say("result " + std::to_string(data.SaveListAs(index, files) ? 1 : 0));
        } else {
            say("error " + verb);
        }
    }
    return 0;
}
