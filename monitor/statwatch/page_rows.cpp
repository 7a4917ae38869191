/*
 * Turns the latest status results into what the device and network pages list: first the groups
 * worth offering, then the label and value rows of one chosen group. Records are reached through
 * first and each, which treat a missing set or array as having no entries, so the row code needs
 * no checks of its own. Builder collects the rows in call order, which makes the order of the
 * statements the order on the page. Valid flags decide whether a row appears, so what a device did
 * not report leaves no blank line. Nothing is kept from one call to the next.
 */
#include "monitor/statwatch/page_rows.h"

#include <cstdio>
#include <cstring>

namespace orvia::monitor::statwatch {

namespace {

// Taking the field as an array reference lets the compiler supply its size, so the bound cannot
// drift from the structure. A plain pointer does not match; such texts go through textAt.
template <std::size_t N> std::string text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A text at a byte offset of an entry whose layout the pages read by offset.
std::string textAt(const void* entry, std::size_t offset, std::size_t size) {
    const char* p = static_cast<const char*>(entry) + offset;
    return std::string(p, strnlen(p, size));
}

// Returns a pointer into the set, so it is good only as long as the set lives. A negative array
// index turns into a huge unsigned one and is refused by the same comparison.
template <typename T> const T* first(const ResultSet* set, int array = 0) {
    if (!set || std::size_t(array) >= set->arrays.size() ||
        set->arrays[std::size_t(array)].valid() == 0) {
        return nullptr;
    }
    return &set->arrays[std::size_t(array)].at<T>(0);
}

// Visits the valid entries in stored order; a null set or an array number past the end simply
// means no calls.
template <typename T, typename F> void each(const ResultSet* set, int array, F f) {
    if (!set || std::size_t(array) >= set->arrays.size()) {
        return;
    }
    const EntryArray& a = set->arrays[std::size_t(array)];
    for (int i = 0; i < a.valid(); ++i) {
        f(a.at<T>(i));
    }
}

// Stricter than a null check: a set that arrived with all its arrays empty counts as having
// nothing to show.
bool hasEntries(const ConstSetPtr& set) {
    if (!set) {
        return false;
    }
    for (const EntryArray& a : set->arrays) {
        if (a.valid() > 0) {
            return true;
        }
    }
    return false;
}

// Row collector for one call. It holds the Texts by reference, so it must not outlive the caller's
// callback.
struct Builder {
    const Texts& texts;
    std::vector<Row> rows;
    void add(int id, std::string value) { rows.push_back({texts(id), std::move(value)}); }
    // For labels that come from the device's own data, and for the blank labels of continuation
    // rows.
    void add(std::string item, std::string value) {
        rows.push_back({std::move(item), std::move(value)});
    }
    // Three leading spaces set the row under the heading row added before it.
    void sub(int id, std::string value) { add("   " + texts(id), std::move(value)); }
};

// The ids do not follow the row order: 611 to 613 come before 601, and 600 sits between 604 and
// 605. Moving a block moves its row on the page.
void generalRows(Builder& b, const ResultSet* info) {
    each<STATAPI_VERSION>(info, info_array::kVersion, [&](const STATAPI_VERSION& v) {
        // The type name serves as the row's label, so a version without one is left out.
        if (v.type.valid == 1 && !text(v.typeName).empty()) {
            b.add(text(v.typeName), text(v.version));
        }
    });
    if (auto* s = first<STATAPI_TEXT>(info, info_array::kSerial); s && s->valid == 1) {
        b.add(611, text(s->text));
    }
    // The two flags are tested separately, so either row can appear without the other: second
    // guards the text, first guards the number.
    if (auto* p = first<STATAPI_TWOVALUES>(info, info_array::kPowerSave)) {
        if (p->second.valid == 1) {
            b.add(612, text(p->text));
        }
        if (p->first.valid == 1) {
            b.add(613, formatText("%u %s", unsigned(p->first.value), b.texts(808).c_str()));
        }
    }
    if (auto* m = first<STATAPI_VALUE>(info, info_array::kMemory); m && m->valid == 1) {
        // sizeText expects kilobytes: 262144 here is shown as 256 with message 801.
        b.add(601, sizeText(m->value, b.texts));
    }
    if (auto* h = first<STATAPI_VALUE>(info, info_array::kHdd); h && h->valid == 1) {
        b.add(602, sizeText(h->value, b.texts));
    }
    if (auto* a = first<STATAPI_TEXTVALUE>(info, info_array::kAdu); a && a->valid == 1) {
        b.add(603, text(a->text));
    }
    if (auto* m = first<STATAPI_MARKER>(info, info_array::kMarker)) {
        if (m->technology.valid == 1) {
            b.add(604, text(m->technologyText));
        }
        // A resolution makes sense only as a whole, so one missing axis or unit drops the row.
        if (m->xAddressability.valid == 1 && m->yAddressability.valid == 1 &&
            m->addressabilityUnit.valid == 1) {
            b.add(600, formatText("%d x %d %s", int(m->xAddressability.value),
                                  int(m->yAddressability.value),
                                  text(m->addressabilityUnitText).c_str()));
        }
        // colorKnown separates "not a colour device" from "not known"; in the second case no row
        // is added, rather than a wrong 804.
        if (m->colorKnown == 1) {
            b.add(605, b.texts(m->colorDevice ? 803 : 804));
        }
    }
    // The number and its text come from one record but carry separate flags, and the row needs
    // both.
    if (auto* s = first<STATAPI_TWOVALUES>(info, info_array::kSpeed);
        s && s->first.valid == 1 && s->second.valid == 1) {
        b.add(606, formatText("%d %s", int(s->first.value), text(s->text).c_str()));
    }
    if (auto* l = first<STATAPI_LANG>(info, info_array::kLang); l && l->convertedValid == 1) {
        b.add(607, text(l->converted));
    }
}

} // namespace

// Here the presence of a set is enough, even one without entries, unlike in networkGroups. The
// order of the add calls is the order of the returned list.
std::vector<DeviceGroup> deviceGroups(const StatusResults& r) {
    std::vector<DeviceGroup> out;
    const ConstSetPtr info = r.current(Kind::DeviceInfo);
    auto add = [&](DeviceGroup g, bool listed) {
        if (listed) {
            out.push_back(g);
        }
    };
    add(DeviceGroup::General, info != nullptr);
    add(DeviceGroup::Languages, r.current(Kind::Interpreters) != nullptr);
    const STATAPI_MARKER* marker = first<STATAPI_MARKER>(info.get(), info_array::kMarker);
    // The marker's own counts are enough to list the group, because deviceRows puts them ahead of
    // the rows from the counter set.
    add(DeviceGroup::Counters,
        r.current(Kind::Counters) != nullptr ||
            (marker && (marker->lifeCountValid || marker->powerOnCount.valid)));
    add(DeviceGroup::Consumables, r.current(Kind::Supplies) != nullptr);
    add(DeviceGroup::TonerCapacities, r.current(Kind::TonerCap) != nullptr);
    add(DeviceGroup::PrinterSettings, r.current(Kind::PrintSettings) != nullptr);
    add(DeviceGroup::ColorCalibration, r.current(Kind::ColorCalib) != nullptr);
    add(DeviceGroup::ImageArea, r.current(Kind::ImageArea) != nullptr);
    add(DeviceGroup::Finisher, r.current(Kind::Finisher) != nullptr);
    add(DeviceGroup::Scanner, r.current(Kind::Scanner) != nullptr);
    add(DeviceGroup::Fax, r.current(Kind::Fax) != nullptr);
    return out;
}

// A group whose data is missing gives an empty vector, not an error, so it may be called for a
// group that deviceGroups did not list.
std::vector<Row> deviceRows(DeviceGroup group, const StatusResults& r, const Texts& texts) {
    Builder b{texts, {}};
    switch (group) {
    case DeviceGroup::General:
        generalRows(b, r.current(Kind::DeviceInfo).get());
        break;
    case DeviceGroup::Languages:
        each<STATAPI_INTERPRETER>(
            r.current(Kind::Interpreters).get(), 0, [&](const STATAPI_INTERPRETER& e) {
                // The name takes bytes 13 to 268 and the version starts at 270. These offsets are
                // tied to the layout of STATAPI_INTERPRETER, and the compiler will not notice if
                // the structure changes.
                const std::string name = textAt(&e, 13, 256);
                const std::string version = textAt(&e, 270, 256);
                if (name.empty()) {
                    return;
                }
                // A name "X" with version "2" becomes "X (2)"; without a version the brackets are
                // left out too.
                b.add(608, version.empty() ? name : name + " (" + version + ")");
            });
        break;
    case DeviceGroup::Counters: {
        const ConstSetPtr info = r.current(Kind::DeviceInfo);
        if (auto* m = first<STATAPI_MARKER>(info.get(), info_array::kMarker)) {
            const std::string unit = text(m->counterUnitText);
            if (m->lifeCountValid == 1) {
                // Printed unsigned so that a count above 2147483647 does not show as negative.
                b.add(609, formatText("%u %s", unsigned(m->lifeCount), unit.c_str()));
            }
            if (m->powerOnCount.valid == 1) {
                b.add(610, formatText("%u %s", unsigned(m->powerOnCount.value), unit.c_str()));
            }
        }
        each<STATAPI_COUNTER>(r.current(Kind::Counters).get(), 0, [&](const STATAPI_COUNTER& c) {
            if (!text(c.typeText).empty()) {
                b.add(text(c.typeText),
                      formatText("%u %s", unsigned(c.level.value), text(c.unitText).c_str()));
            }
        });
        break;
    }
    case DeviceGroup::Consumables:
        each<STATAPI_SUPPLIES>(r.current(Kind::Supplies).get(), 0, [&](const STATAPI_SUPPLIES& s) {
            // A valid percentage is required even when the record brings its own remaining text,
            // which is then what gets shown.
            if (text(s.name).empty() || s.percent.valid != 1) {
                return;
            }
            std::string value = text(s.remainText);
            if (value.empty()) {
                // A valid flag does not promise a usable number, so values outside 0 to 100 show
                // message 999 instead of a percentage.
                value = s.percent.value < 0 || s.percent.value > 100
                            ? texts(999)
                            : formatText("%d %s", int(s.percent.value), texts(807).c_str());
            }
            b.add(text(s.name), value);
        });
        break;
    case DeviceGroup::TonerCapacities: {
        const ConstSetPtr caps = r.current(Kind::TonerCap);
        // Sorts by showIndex without copying: each pass looks for the next number, counting from
        // 1. Entries numbered 2, 1, 4 give the rows 1 and 2, then the search for 3 finds nothing
        // and ends the loop, so 4 is not shown. An entry with an empty name or capacity leaves the
        // same kind of gap.
        for (LONG order = 1;; ++order) {
            const STATAPI_TONERCAP* found = nullptr;
            each<STATAPI_TONERCAP>(caps.get(), 0, [&](const STATAPI_TONERCAP& c) {
                // Testing found first makes the earliest entry win when two share a showIndex.
                if (!found && c.showIndex == order && !text(c.name).empty() &&
                    !text(c.capacityText).empty()) {
                    found = &c;
                }
            });
            if (!found) {
                break;
            }
            b.add(text(found->name), text(found->capacityText));
        }
        break;
    }
    case DeviceGroup::PrinterSettings: {
        const ConstSetPtr p = r.current(Kind::PrintSettings);
        // Both helpers look only at the first entry of an array; a missing set, an empty array or
        // a flag other than 1 leaves the row out.
        auto textRow = [&](int id, int array) {
            if (auto* e = first<STATAPI_TEXTVALUE>(p.get(), array); e && e->valid == 1) {
                b.add(id, text(e->text));
            }
        };
        auto numberRow = [&](int id, int array) {
            if (auto* e = first<STATAPI_VALUE>(p.get(), array); e && e->valid == 1) {
                b.add(id, formatText("%d", int(e->value)));
            }
        };
        textRow(614, print_array::kWideA4);
        numberRow(615, print_array::kCopies);
        textRow(616, print_array::kOrientation);
        numberRow(617, print_array::kFormLines);
        textRow(618, print_array::kTonerSave);
        break;
    }
    case DeviceGroup::ColorCalibration:
        if (auto* c = first<STATAPI_COLORCALIB>(r.current(Kind::ColorCalib).get())) {
            for (int i = 0; i < 5; ++i) {
                if (c->values[i].valid == 1) {
                    // The five values map straight onto ids 619 to 623, so value 3 is labelled
                    // with 622.
                    b.add(619 + i, formatText("%d", int(c->values[i].mapped)));
                }
            }
        }
        break;
    case DeviceGroup::ImageArea:
        if (auto* a = first<STATAPI_IMAGEAREA>(r.current(Kind::ImageArea).get())) {
            // The last coverage first, then the average.
            for (int i : {4, 5, 6, 7, 0, 1, 2, 3}) {
                if (a->values[i].valid == 1) {
                    b.add(624 + i,
                          formatText("%d %s", int(a->values[i].value), texts(807).c_str()));
                }
            }
        }
        break;
    case DeviceGroup::Finisher:
        if (auto* f = first<STATAPI_FININFO>(r.current(Kind::Finisher).get())) {
            if (f->descriptionValid == 1) {
                b.add(632, text(f->description));
            }
            if (f->statusValid == 1) {
                b.add(633, text(f->statusText));
            }
            // The position here picks the label, staple 634 through stitch 638, so a reordering
            // would put the wrong name on a function.
            const STATAPI_FLAGNUM* functions[] = {&f->staple, &f->shift, &f->punch, &f->fold,
                                                  &f->stitch};
            for (int i = 0; i < 5; ++i) {
                if (functions[i]->valid == 1) {
                    b.add(634 + i, texts(functions[i]->value == 1 ? 809 : 810));
                }
            }
        }
        break;
    case DeviceGroup::Scanner: {
        const ConstSetPtr s = r.current(Kind::Scanner);
        each<STATAPI_SCNODH>(s.get(), scanner_array::kOdh, [&](const STATAPI_SCNODH& u) {
            if (u.type.valid != 1 || text(u.typeText).empty()) {
                return;
            }
            // The type row acts as the heading for the indented rows below it, which is why an
            // entry without a type text is skipped entirely.
            b.add(639, text(u.typeText));
            auto sub = [&](int id, const STATAPI_FLAGNUM& flag, const std::string& value) {
                if (flag.valid == 1 && !value.empty()) {
                    b.sub(id, value);
                }
            };
            sub(640, u.status, text(u.statusText));
            sub(641, u.level, text(u.levelText));
            // Tested out here because the formatted speed always holds at least the number, so the
            // emptiness check inside sub would never catch a missing unit.
            if (!text(u.speedUnitText).empty()) {
                sub(650, u.speed,
                    formatText("%d %s", int(u.speed.value), text(u.speedUnitText).c_str()));
            }
            // The size carries a plain flag and not a STATAPI_FLAGNUM, so it cannot go through the
            // helper and repeats both of its checks.
            if (u.sizeValid == 1 && !text(u.sizeText).empty()) {
                b.sub(642, text(u.sizeText));
            }
            sub(643, u.duplex, text(u.duplexText));
            sub(644, u.order, text(u.orderText));
        });
        // Sensors get no heading row: with several of them, the same labels repeat in entry order.
        each<STATAPI_SCNSENSOR>(s.get(), scanner_array::kSensor, [&](const STATAPI_SCNSENSOR& e) {
            if (e.lifeCount.valid == 1) {
                b.add(645, formatText("%u", unsigned(e.lifeCount.value)));
            }
            if (e.powerOnCount.valid == 1) {
                b.add(646, formatText("%u", unsigned(e.powerOnCount.value)));
            }
            if (e.resolutionX.valid == 1 && e.resolutionY.valid == 1 &&
                e.resolutionUnit.valid == 1) {
                b.add(647, formatText("%d x %d %s", int(e.resolutionX.value),
                                      int(e.resolutionY.value), text(e.unitText).c_str()));
            }
        });
        for (auto [array, id] :
             {std::pair{scanner_array::kColSp, 648}, std::pair{scanner_array::kImage, 649}}) {
            // Lists several values under one label: the first row carries the text of id, the
            // later ones a blank label.
            bool firstRow = true;
            // The init-capture turns the structured binding into a variable of the lambda's own,
            // since C++17 does not let a lambda capture the binding itself.
            each<STATAPI_TEXTVALUE>(s.get(), array, [&, id = id](const STATAPI_TEXTVALUE& e) {
                if (e.valid == 1 && !text(e.text).empty()) {
                    b.add(firstRow ? texts(id) : std::string(), text(e.text));
                    // Cleared only after a row was really added, so a skipped first entry does not
                    // use up the label.
                    firstRow = false;
                }
            });
        }
        break;
    }
    case DeviceGroup::Fax: {
        const ConstSetPtr f = r.current(Kind::Fax);
        each<STATAPI_FAXCHANNEL>(f.get(), fax_array::kChannel, [&](const STATAPI_FAXCHANNEL& c) {
            if (c.type.valid != 1 || text(c.typeText).empty()) {
                return;
            }
            b.add(651, text(c.typeText));
            if (c.receiveSpeed.valid == 1) {
                // speedText takes bits per second: 33600 is no multiple of 1000 and so reads
                // "33.60" with message 816.
                b.sub(656, speedText(c.receiveSpeed.value, texts));
            }
            if (c.sendSpeed.valid == 1) {
                b.sub(657, speedText(c.sendSpeed.value, texts));
            }
            if (c.numberValid == 1) {
                b.sub(658, text(c.number));
            }
        });
        // Ids and arrays are paired by hand: both resolution lists come before both size lists, so
        // the ids run 652, 654, 653, 655.
        for (auto [array, id] :
             {std::pair{fax_array::kRecvReso, 652}, std::pair{fax_array::kSendReso, 654},
              std::pair{fax_array::kRecvSize, 653}, std::pair{fax_array::kSendSize, 655}}) {
            bool firstRow = true;
            each<STATAPI_FAXBIT>(f.get(), array, [&, id = id](const STATAPI_FAXBIT& e) {
                if (e.valid == 1 && !text(e.text).empty()) {
                    b.add(firstRow ? texts(id) : std::string(), text(e.text));
                    firstRow = false;
                }
            });
        }
        for (auto [array, base] :
             {std::pair{fax_array::kRecvComp, 728}, std::pair{fax_array::kSendComp, 725}}) {
            // Indexed by kind, 1 to 3, with slot 0 unused. Being declared inside the loop, it
            // starts afresh for each direction.
            bool seen[4] = {};
            each<STATAPI_FAXCOMP>(f.get(), array, [&, base = base](const STATAPI_FAXCOMP& e) {
                const int kind = int(e.kind.value);
                // The range check must come before seen[kind] and the id sum, since kind is taken
                // from the device's record.
                if (kind < 1 || kind > 3 || e.valid != 1 || text(e.text).empty()) {
                    return;
                }
                // Receive kinds use 728 to 730 and send kinds 725 to 727: kind 2 when receiving
                // gives 728 + 2 - 1 = 729. Each kind is labelled once, even if entries of
                // different kinds alternate.
                b.add(seen[kind] ? std::string() : texts(base + kind - 1), text(e.text));
                seen[kind] = true;
            });
        }
        break;
    }
    }
    return b.rows;
}

std::vector<NetworkGroup> networkGroups(const StatusResults& r) {
    std::vector<NetworkGroup> out;
    // The order of the pairs is the order of the returned list. TcpIp depends on Kind::Tcp alone,
    // although its rows also draw on Kind::IPv6.
    for (auto [group, kind] : {std::pair{NetworkGroup::General, Kind::NetInfo},
                               std::pair{NetworkGroup::TcpIp, Kind::Tcp},
                               std::pair{NetworkGroup::NetWare, Kind::NetWare},
                               std::pair{NetworkGroup::NetBios, Kind::Smb},
                               std::pair{NetworkGroup::AppleTalk, Kind::AppleTalk},
                               std::pair{NetworkGroup::Rendezvous, Kind::Rendezvous}}) {
        if (hasEntries(r.current(kind))) {
            out.push_back(group);
        }
    }
    return out;
}

// Each case reads the first record of its set; only the IPv6 addresses are taken from every entry.
std::vector<Row> networkRows(NetworkGroup group, const StatusResults& r, const Texts& texts) {
    Builder b{texts, {}};
    auto flagged = [](const STATAPI_FLAGNUM& f) { return f.valid == 1; };
    switch (group) {
    case NetworkGroup::General:
        if (auto* n = first<STATAPI_NETINFO>(r.current(Kind::NetInfo).get())) {
            if (n->macValid == 1) {
                b.add(680, macText(n->mac));
            }
            if (n->uptimeValid == 1) {
                b.add(681, operatingTime(n->uptime, texts));
            }
            // Message ids in row order, with the counter each shows.
            const std::pair<int, int> counters[] = {
                {682, 0},  {683, 2},  {684, 4},  {685, 1},  {686, 3},  {687, 5},  {688, 6},
                {689, 7},  {690, 8},  {691, 9},  {692, 10}, {693, 11}, {694, 12}, {695, 13},
                {696, 14}, {697, 16}, {698, 15}, {699, 17}, {700, 18}};
            for (auto [id, index] : counters) {
                if (flagged(n->counters[index])) {
                    b.add(id, formatText("%u", unsigned(n->counters[index].value)));
                }
            }
        }
        break;
    case NetworkGroup::TcpIp: {
        if (auto* t = first<STATAPI_TCP>(r.current(Kind::Tcp).get())) {
            if (flagged(t->enable)) {
                b.add(701, text(t->enableText));
            }
            if (flagged(t->dhcp)) {
                b.add(705, text(t->dhcpText));
            }
            for (auto [id, address] : {std::pair{702, &t->ip}, std::pair{703, &t->subnet},
                                       std::pair{704, &t->gateway}}) {
                if (flagged(*address)) {
                    b.add(id, ipv4Text(reinterpret_cast<const BYTE*>(&address->value)));
                }
            }
        }
        const ConstSetPtr options = r.current(Kind::IPv6);
        if (auto* o = first<STATAPI_TCPOPT>(options.get(), ipv6_array::kTcpOpt)) {
            // These labels come from the device's captions and not from Texts, so a value without
            // a caption has no name to stand under and is dropped.
            auto labelled = [&](bool set, const std::string& label, const std::string& value) {
                if (set && !label.empty()) {
                    b.add(label, value);
                }
            };
            labelled(flagged(o->dnsEnable), text(o->dnsEnableCaption), text(o->dnsEnableText));
            labelled(o->hostValid == 1, text(o->hostCaption), text(o->host));
            labelled(o->domainValid == 1, text(o->domainCaption), text(o->domain));
            labelled(o->dns1Valid == 1, text(o->dns1Caption),
                     ipv4Text(reinterpret_cast<const BYTE*>(&o->dns1)));
            // In the pair a caption array decays to a pointer and loses its size, so the 256 given
            // to textAt below has to match the caption fields.
            for (auto [flag, caption] :
                 {std::pair{&o->dns2, o->dns2Caption}, std::pair{&o->wins1, o->wins1Caption},
                  std::pair{&o->wins2, o->wins2Caption}}) {
                labelled(flagged(*flag), textAt(caption, 0, 256),
                         ipv4Text(reinterpret_cast<const BYTE*>(&flag->value)));
            }
        }
        const std::string heading = texts(731);
        // An empty heading text switches the whole IPv6 block off. The first entry decides whether
        // the block appears and supplies the protocol and autoconfiguration rows.
        if (auto* v = first<STATAPI_TCPIPV6>(options.get(), ipv6_array::kIPv6);
            v && !heading.empty() &&
            (flagged(v->protocol) || flagged(v->autoConf) || v->addressValid == 1)) {
            b.add(heading, "");
            for (auto [value, label] :
                 {std::pair{text(v->enableText), text(v->enableCaption)},
                  std::pair{text(v->autoConfText), text(v->autoConfCaption)}}) {
                // No flags here: a row needs just a value and a caption that are both non-empty.
                if (!value.empty() && !label.empty()) {
                    b.add("   " + label, value);
                }
            }
            // Starts again at the first entry, because that record holds an address of its own
            // besides the settings shown above.
            each<STATAPI_TCPIPV6>(options.get(), ipv6_array::kIPv6, [&](const STATAPI_TCPIPV6& e) {
                std::array<BYTE, 16> address;
                std::memcpy(address.data(), e.address, 16);
                bool zero = true;
                for (BYTE x : address) {
                    zero = zero && x == 0;
                }
                if (e.addressValid == 1 && !text(e.addressCaption).empty() &&
                    (!zero || e.addressShow == 1)) {
                    b.add("   " + text(e.addressCaption), ipv6Text(address));
                }
            });
        }
        break;
    }
    case NetworkGroup::NetWare:
        if (auto* n = first<STATAPI_NETWARE>(r.current(Kind::NetWare).get())) {
            if (flagged(n->enable))
                b.add(706, text(n->enableText));
            if (flagged(n->frame))
                b.add(707, text(n->frameText));
            if (flagged(n->mode))
                b.add(708, text(n->modeText));
            if (flagged(n->bin))
                b.add(709, text(n->binText));
            if (n->nameValid == 1)
                b.add(710, text(n->name));
            if (n->treeValid == 1)
                b.add(711, text(n->tree));
            if (n->contextValid == 1)
                b.add(712, text(n->context));
            if (n->pollingValid == 1) {
                // Message 808 is the same unit text that the power save time in generalRows uses.
                b.add(713, formatText("%d %s", int(n->polling), texts(808).c_str()));
            }
        }
        break;
    case NetworkGroup::NetBios:
        if (auto* s = first<STATAPI_SMB>(r.current(Kind::Smb).get())) {
            if (flagged(s->netbios))
                b.add(714, text(s->netbiosText));
            if (flagged(s->overTcp))
                b.add(715, text(s->overTcpText));
            if (s->computerValid == 1)
                b.add(716, text(s->computer));
            if (s->workgroupValid == 1)
                b.add(717, text(s->workgroup));
            if (s->commentValid == 1)
                b.add(718, text(s->comment));
        }
        break;
    case NetworkGroup::AppleTalk:
        if (auto* a = first<STATAPI_APPLETALK>(r.current(Kind::AppleTalk).get())) {
            if (flagged(a->enable))
                b.add(719, text(a->enableText));
            if (a->nameValid == 1)
                b.add(720, text(a->name));
            if (a->zoneValid == 1)
                b.add(721, text(a->zone));
        }
        break;
    case NetworkGroup::Rendezvous:
        if (auto* z = first<STATAPI_RENDEZVOUS>(r.current(Kind::Rendezvous).get())) {
            if (flagged(z->enable))
                b.add(722, text(z->enableText));
            if (z->nameValid == 1)
                b.add(723, text(z->name));
            // autoIp is a bare number with a separate flag, so it is tested directly and not
            // through flagged; its bytes too are read first part first.
            if (z->autoIpValid == 1)
                b.add(724, ipv4Text(reinterpret_cast<const BYTE*>(&z->autoIp)));
        }
        break;
    }
    return b.rows;
}

} // namespace orvia::monitor::statwatch
