// Lays a document out again in the send form. Every offset taken from the document is checked
// against it; anything the layout cannot follow gives nothing, and the caller keeps the
// document as it is.
#include "fax/engine/send_form.h"

#include <cstring>
#include <new>
#include <set>

#include "fax/engine/fax_document.h"
#include "imaging/pictlib/tiff_bytes.h"

namespace orvia::faxengine {
namespace {

constexpr int kMaxSendFormEntries = 74;
constexpr std::size_t kMaxSendFormPages = 10000;
constexpr std::uint16_t kFormTagNewSubfileType = 254, kFormTagStripOffsets = 273,
                        kFormTagStripByteCounts = 279;

using pictlib::tiff::fieldTypeSize;
using pictlib::tiff::le16;
using pictlib::tiff::le32;
using pictlib::tiff::storeLe16;
using pictlib::tiff::storeLe32;

// Fields that hold offsets this layout would not move along.
bool formUnfollowable(std::uint16_t tag) {
    switch (tag) {
    case 288:   // FreeOffsets
    case 324:   // TileOffsets
    case 330:   // SubIFDs
    case 513:   // JPEGInterchangeFormat
    case 34665: // Exif directory
    case 34853: // GPS directory
        return true;
    default:
        return false;
    }
}

struct FormEntry {
    std::uint16_t tag, type;
    std::uint32_t count;
    BYTE value[4];
    std::size_t bytes; // count * type size
};

// Where the values of a strip list lie after the layout: in the entry or in the output.
struct FormListPlace {
    std::size_t at{0};
    std::uint16_t type{0};
    std::uint32_t count{0};
};

class FormLayout {
public:
    FormLayout(const BYTE* doc, std::size_t length) : m_doc(doc), m_length(length) {}

    std::optional<std::vector<BYTE>> run() {
        if (m_length < kMinimumBlock || m_doc[0] != 'I' || m_doc[1] != 'I' || le16(m_doc + 2) != 42)
            return std::nullopt;
        m_out.assign(m_doc, m_doc + kMinimumBlock);
        m_out.resize(kSendFormFirstDirectory, 0);
        std::size_t link = 4; // where the next directory's offset goes
        std::set<std::uint32_t> seen;
        for (std::uint32_t at = le32(m_doc + 4); at != 0;) {
            if (!seen.insert(at).second || seen.size() > kMaxSendFormPages)
                return std::nullopt; // a chain that loops or never ends
            auto next = page(at, link);
            if (!next)
                return std::nullopt;
            at = *next;
        }
        if (seen.empty())
            return std::nullopt;
        return std::move(m_out);
    }

private:
    bool inside(std::uint64_t offset, std::uint64_t bytes) const {
        return offset <= m_length && bytes <= m_length - offset;
    }
    void align() {
        if (m_out.size() % 2)
            m_out.push_back(0);
    }
    // Laid out, a document is as long as before but for the room in front of the first
    // directory and a byte of alignment per value: pages that share their data would grow it.
    bool room(std::size_t n) const {
        return m_out.size() + n <= m_length + kSendFormFirstDirectory + 2 * m_values;
    }
    std::size_t append(const BYTE* p, std::size_t n) {
        ++m_values;
        align();
        const std::size_t at = m_out.size();
        m_out.insert(m_out.end(), p, p + n);
        return at;
    }
    // The i-th value of a SHORT or LONG list in the output.
    std::uint32_t listValue(const FormListPlace& l, std::uint32_t i) const {
        return l.type == 3 ? le16(m_out.data() + l.at + 2 * i)
                           : le32(m_out.data() + l.at + 4 * std::size_t(i));
    }

    // Lays out the page whose directory is at `at`, linked from `link`; the next directory's
    // offset in the document.
    std::optional<std::uint32_t> page(std::uint32_t at, std::size_t& link) {
        if (at < 8 || !inside(at, 2))
            return std::nullopt;
        const int n = le16(m_doc + at);
        if (n == 0 || n > kMaxSendFormEntries || !inside(at, 2 + 12ull * std::uint32_t(n) + 4))
            return std::nullopt;
        std::vector<FormEntry> entries;
        for (int i = 0; i < n; ++i) {
            const BYTE* e = m_doc + at + 2 + 12 * i;
            FormEntry entry{le16(e), le16(e + 2), le32(e + 4), {e[8], e[9], e[10], e[11]}, 0};
            const std::size_t size = fieldTypeSize(entry.type);
            if (size == 0 || formUnfollowable(entry.tag))
                return std::nullopt;
            entry.bytes = size * entry.count;
            if (entry.bytes > m_length)
                return std::nullopt;
            // A NewSubfileType of 0 says what a page without it says: the fax printer
            // writes none.
            if (entry.tag == kFormTagNewSubfileType && entry.count == 1 && le32(entry.value) == 0)
                continue;
            entries.push_back(entry);
        }
        const std::uint32_t next = le32(m_doc + at + 2 + 12 * std::size_t(n));

        ++m_values;
        align();
        const std::size_t directory = m_out.size();
        if (!room(2 + 12 * entries.size() + 4 + 1))
            return std::nullopt;
        storeLe32(m_out, link, std::uint32_t(directory));
        m_out.resize(directory + 2 + 12 * entries.size() + 4, 0);
        storeLe16(m_out, directory, std::uint16_t(entries.size()));
        link = directory + 2 + 12 * entries.size();
        FormListPlace offsets, counts;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const FormEntry& e = entries[i];
            const std::size_t field = directory + 2 + 12 * i;
            storeLe16(m_out, field, e.tag);
            storeLe16(m_out, field + 2, e.type);
            storeLe32(m_out, field + 4, e.count);
            std::size_t valueAt = field + 8;
            if (e.bytes <= 4) {
                std::memcpy(m_out.data() + valueAt, e.value, 4);
            } else {
                const std::uint32_t from = le32(e.value);
                if (!inside(from, e.bytes))
                    return std::nullopt;
                if (from >= kPrivateAreaOffset && from + e.bytes <= kMinimumBlock) {
                    // In the private area, which keeps its place.
                    valueAt = from;
                    storeLe32(m_out, field + 8, from);
                } else {
                    if (!room(e.bytes + 1))
                        return std::nullopt;
                    valueAt = append(m_doc + from, e.bytes);
                    storeLe32(m_out, field + 8, std::uint32_t(valueAt));
                }
            }
            if (e.tag == kFormTagStripOffsets || e.tag == kFormTagStripByteCounts) {
                if ((e.type != 3 && e.type != 4) || valueAt < kSendFormFirstDirectory)
                    return std::nullopt; // a strip list in the private area is no list
                (e.tag == kFormTagStripOffsets ? offsets : counts) = {valueAt, e.type, e.count};
            }
        }
        if (offsets.count != 0 && !strips(offsets, counts))
            return std::nullopt;
        return next;
    }

    // Each strip appended behind the page's values, and its list pointed at the copies.
    bool strips(const FormListPlace& offsets, const FormListPlace& counts) {
        if (counts.count != offsets.count || offsets.type != 4)
            return false;
        for (std::uint32_t i = 0; i < offsets.count; ++i) {
            const std::uint32_t from = listValue(offsets, i), bytes = listValue(counts, i);
            if (!inside(from, bytes) || !room(std::size_t(bytes) + 1))
                return false;
            const std::size_t to = bytes ? append(m_doc + from, bytes) : m_out.size();
            if (to > 0xFFFFFFFFu)
                return false;
            storeLe32(m_out, offsets.at + 4 * std::size_t(i), std::uint32_t(to));
        }
        return true;
    }

    const BYTE* m_doc;
    std::size_t m_length;
    std::size_t m_values{0};
    std::vector<BYTE> m_out;
};

} // namespace

bool IsInSendForm(const BYTE* document, std::size_t length) {
    return document && length >= 8 && document[0] == 'I' && document[1] == 'I' &&
           le16(document + 2) == 42 && le32(document + 4) == kSendFormFirstDirectory;
}

std::optional<std::vector<BYTE>> LayOutInSendForm(const BYTE* document, std::size_t length) {
    if (!document)
        return std::nullopt;
    try {
        return FormLayout(document, length).run();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace orvia::faxengine
