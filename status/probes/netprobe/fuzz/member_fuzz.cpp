// The status modules' decoders over any bytes: tagged records (separate or inline directory)
// into log and current-job entries, local status blocks under any item positions, and answer
// rows of any class and length read as the members read them. The first byte picks the decoder.
#include "status/probes/local/status_block.h"
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/tagged_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace np = orvia::netprobe;
namespace lp = orvia::localprobe;
namespace st = orvia::status;

// Feeds arbitrary bytes to the status decoders and aborts when a result breaks its bounds. The
// first input byte modulo four selects records with a leading directory, records without one,
// status blocks or answer rows, and the rest goes to the chosen helper. Where a helper needs a
// shape, such as lengths or positions, it takes it from the leading bytes and clamps it to what is
// left. No state passes from one input to the next.
void records(const BYTE* data, std::size_t size, bool separate) {
    std::size_t dirLength = 0;
    const BYTE* directory = nullptr;
    if (separate && size >= 2) {
        // The length is big-endian and clamped to the bytes after it, which keeps the subtraction
        // below from wrapping. An input of 00 05 and two more bytes gives a directory of 2 and an
        // empty record.
        dirLength = std::min<std::size_t>(std::size_t(data[0]) << 8 | data[1], size - 2);
        directory = data + 2;
        data += 2 + dirLength;
        size -= 2 + dirLength;
    }
    const auto fields = np::ParseJobBlock(directory, dirLength, data, size);
    // Both entries start zeroed, so a nonzero last text byte or a length above 32 found below can
    // only come from the mapping.
    STATAPI_LOGINFO log{};
    np::MapJobLogFields(fields, 7, log);
    STATAPI_CURRENTJOB job{};
    np::MapCurrentJobFields(fields, 7, job);
    if (log.tag112[sizeof log.tag112 - 1] != 0 || job.tag114[sizeof job.tag114 - 1] != 0 ||
        log.data122.value > 32 || log.data123.value > 32) {
        std::abort(); // a text without its terminator, or a length past its bytes
    }
}

void statusBlock(const BYTE* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    const std::size_t count = data[0] % 9;
    const std::size_t blockAt = data[1];
    data += 2;
    size -= 2;
    std::vector<lp::ByteItem> items;
    // An item costs seven bytes and the loop ends early when they run out: a count of 8 with 20
    // bytes left gives two items and leaves six bytes as text.
    for (std::size_t i = 0; i < count && size >= 7; ++i, data += 7, size -= 7) {
        lp::ByteItem item{"fuzz", static_cast<unsigned char>(data[0] % 10)};
        item.found = true;
        // The narrowing to 16 signed bits lets negative positions through: FF FE becomes -2. The
        // length below works the same way.
        item.index = static_cast<std::int16_t>(data[1] << 8 | data[2]);
        item.length = static_cast<std::int16_t>(data[3] << 8 | data[4]);
        item.sbit = static_cast<signed char>(data[5]);
        item.ebit = static_cast<signed char>(data[6]);
        items.push_back(item);
    }
    lp::StatusText text;
    text.bytes.assign(data, data + size);
    // Clamped only now, because the items have already taken their share of size.
    text.block = std::min(blockAt, size);
    for (lp::Variant v : {lp::Variant::Local, lp::Variant::Local2}) {
        for (lp::ByteItem& item : items) {
            // Slot sizes depend on the variant, so they are set anew for each pass, which also
            // clears text left by the pass before.
            item.slot.assign(lp::limitsOf(v).slot, 0);
        }
        if (lp::decodeItems(text, items, v) == 0) {
            for (const lp::ByteItem& item : items) {
                (void)item.number();
                (void)std::strlen(item.text()); // every slot stays terminated
            }
        }
    }
}

// Answer rows built from the bytes: class, OID length, value length, then the bytes.
void answers(const BYTE* data, std::size_t size) {
    static const st::STATUS_ITEM items[] = {{"def", "A", "", st::kClassInteger},
                                            {"def", "B", "", st::kClassOctets},
                                            {"def", "C", "", st::kClassCounter},
                                            {"def", "D", "", st::kClassAny},
                                            {"def", "E", "", st::kClassIpAddress}};
    const st::STATUS_ITEM_GROUP group{"oid", 5, items};
    np::ITEM_VALUE* head = nullptr;
    np::ITEM_VALUE** tail = &head;
    for (int i = 0; i < 5; ++i) {
        auto* node = static_cast<np::ITEM_VALUE*>(std::calloc(1, sizeof(np::ITEM_VALUE)));
        *tail = node;
        tail = &node->next;
        // When the bytes run out the node stays linked as calloc left it, so the lookups also meet
        // rows with null pointers and zero lengths.
        if (size < 3) {
            continue;
        }
        // The class is drawn without regard to the item in the same position, so rows of an
        // unexpected class occur too.
        node->valueClass = data[0] % 6;
        // Each length is cut to what the one before it left. With 10 bytes remaining, wishes of 31
        // and 200 become an OID of 7 and a value of 0.
        const std::size_t oidLength = std::min<std::size_t>(data[1] % 32, size - 3);
        const std::size_t valueLength = std::min<std::size_t>(data[2], size - 3 - oidLength);
        // The extra byte stays zero and ends the OID as a C string; the value gets one as well.
        node->oid = static_cast<char*>(std::calloc(oidLength + 1, 1));
        std::memcpy(node->oid, data + 3, oidLength);
        node->oidLength = static_cast<int>(oidLength);
        node->value = static_cast<unsigned char*>(std::calloc(valueLength + 1, 1));
        std::memcpy(node->value, data + 3 + oidLength, valueLength);
        node->valueLength = static_cast<int>(valueLength);
        data += 3 + oidLength + valueLength;
        size -= 3 + oidLength + valueLength;
    }
    const np::Answers a(head, group);
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        LONG number = 0;
        STATAPI_FLAGNUM field{};
        // Eight bytes are fewer than many of the values, which can reach 255 bytes, so cutting
        // long text short is exercised.
        char text[8] = {};
        BYTE valid = 0;
        a.number(name, number);
        a.number(name, field);
        a.text(name, text, &valid);
        (void)a.row(name);
        if (text[sizeof text - 1] != 0) {
            std::abort();
        }
        if (const np::ITEM_VALUE* v = a.node(name)) {
            (void)np::BigEndianToLeft(v->value, v->valueLength);
            (void)np::DecodeNumber(v->value, v->valueLength);
        }
    }
    // Released only after the last lookup, since the answers object was built on this list.
    np::FreeItemValues(head);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    switch (data[0] % 4) {
    case 0:
        records(data + 1, size - 1, true);
        break;
    case 1:
        records(data + 1, size - 1, false);
        break;
    case 2:
        statusBlock(data + 1, size - 1);
        break;
    default:
        answers(data + 1, size - 1);
        break;
    }
    return 0;
}
