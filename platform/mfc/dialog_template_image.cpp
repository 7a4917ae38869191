// Binary dialog templates. Classic form: an 18-byte header {style, exStyle, count, x, y, cx, cy},
// then menu, class, caption and (DS_SETFONT) point size and face; controls of 18 bytes {style,
// exStyle, x, y, cx, cy, id}. Extended form: a 26-byte header {1, 0xFFFF, helpId, exStyle, style,
// count, x, y, cx, cy} with weight, italic and charset after the point size; controls of 24 bytes
// {helpId, exStyle, style, x, y, cx, cy, id}. Every control starts on a 4-byte boundary and ends
// with a 16-bit creation-data size and that many bytes. Little-endian throughout.
#include "platform/mfc/dialog_template_image.h"

#include "platform/base/text.h"

#include <cstring>

namespace orvia::mfc {

namespace {

// Converts dialog templates between packed bytes, an editable DialogImage and the layer's
// DialogTemplate. parseDialogImage pulls the fields in order through Reader, whose failure flag
// stays set, so the parser tests it once per control and at the end, not after each read.
// writeDialogImage emits the same order through Writer, so a layout change must be made in both.
// imageOf and templateFromImage go from and to DialogTemplate, sharing kAtoms for the class
// ordinals.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : m_bytes(b) {}

    bool ok() const { return m_ok; }
    std::size_t at() const { return m_at; }

    template <class T> T get() {
        T v{};
        // m_at never passes the size, so the subtraction cannot wrap. A failed read returns zero
        // and leaves the position alone.
        if (!m_ok || m_bytes.size() - m_at < sizeof(T)) {
            m_ok = false;
            return v;
        }
        // A field may lie at an address not aligned for T, so it is copied, not read through a
        // cast pointer.
        std::memcpy(&v, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return v;
    }
    std::u16string text() {
        std::u16string s;
        for (;;) {
            const char16_t c = get<char16_t>();
            // Without a terminator the loop ends at the first failed read, leaving a partial text
            // and the flag set.
            if (!m_ok || c == 0)
                return s;
            s.push_back(c);
        }
    }
    TemplateName name() {
        TemplateName n;
        // The first word decides the form: 0xFFFF announces an ordinal, 0 is an empty name, and
        // any other value is already the first character of the text.
        const WORD first = get<WORD>();
        if (first == 0xFFFF) {
            n.isOrdinal = true;
            n.ordinal = get<WORD>();
        } else if (first != 0) {
            n.text.push_back(char16_t(first));
            n.text += text();
        }
        return n;
    }
    std::vector<std::uint8_t> bytes(std::size_t n) {
        if (!m_ok || m_bytes.size() - m_at < n) {
            m_ok = false;
            return {};
        }
        std::vector<std::uint8_t> v(m_bytes.begin() + std::ptrdiff_t(m_at),
                                    m_bytes.begin() + std::ptrdiff_t(m_at + n));
        m_at += n;
        return v;
    }
    void align4() {
        // Rounds up from the start of the bytes: 18 becomes 20, and 20 stays. Padding cut off by
        // the end counts as a failure.
        const std::size_t to = (m_at + 3) & ~std::size_t(3);
        if (to > m_bytes.size())
            m_ok = false;
        else
            m_at = to;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

class Writer {
public:
    // The argument's type sets the field width, so constants need a cast: a bare 0xFFFF would
    // write an int, not a 16-bit word.
    template <class T> void put(T v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof(T));
    }
    void text(const std::u16string& s) {
        for (char16_t c : s)
            put(c);
        put(char16_t(0));
    }
    void name(const TemplateName& n) {
        if (n.isOrdinal) {
            put(WORD(0xFFFF));
            put(n.ordinal);
        } else {
            text(n.text);
        }
    }
    void align4() { out.resize((out.size() + 3) & ~std::size_t(3), 0); }

    std::vector<std::uint8_t> out;
};

struct ClassAtom {
    WORD atom;
    const char* name;
};
constexpr const char* kScrollBar = "ScrollBar";
// templateFromImage hands out these name pointers without copying, so they must outlive the
// templates made from them.
const ClassAtom kAtoms[] = {{0x80, WC_BUTTON},  {0x81, WC_EDIT},    {0x82, WC_STATIC},
                            {0x83, WC_LISTBOX}, {0x84, kScrollBar}, {0x85, WC_COMBOBOX}};

TemplateName nameOf(const char* text) {
    TemplateName n;
    // Null must be ruled out first, since it also passes as an integer resource and would become
    // ordinal 0. MAKEINTRESOURCE(101) becomes ordinal 101.
    if (text && IS_INTRESOURCE(text)) {
        n.isOrdinal = true;
        n.ordinal = WORD(reinterpret_cast<std::uintptr_t>(text));
    } else if (text) {
        n.text = base::utf8ToUtf16(text);
    }
    return n;
}

} // namespace

std::optional<DialogImage> parseDialogImage(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    DialogImage d;
    WORD count = 0;
    // In the classic form these two bytes are the high half of the style. Input under four bytes
    // takes the classic branch and fails at its first read.
    if (bytes.size() >= 4 && bytes[2] == 0xFF && bytes[3] == 0xFF) {
        d.extended = true;
        d.version = r.get<WORD>();
        r.get<WORD>();
        d.helpId = r.get<DWORD>();
        d.exStyle = r.get<DWORD>();
        d.style = r.get<DWORD>();
    } else {
        d.style = r.get<DWORD>();
        d.exStyle = r.get<DWORD>();
    }
    count = r.get<WORD>();
    d.x = r.get<short>();
    d.y = r.get<short>();
    d.cx = r.get<short>();
    d.cy = r.get<short>();
    d.menu = r.name();
    d.windowClass = r.name();
    d.caption = r.text();
    // Only the style bit tells whether font fields follow; misjudging it would shift every later
    // field.
    if (d.style & DS_SETFONT) {
        d.pointSize = r.get<WORD>();
        if (d.extended) {
            d.weight = r.get<WORD>();
            d.italic = r.get<BYTE>();
            d.charset = r.get<BYTE>();
        }
        d.face = r.text();
    }
    // The count comes from the input, so the flag stops the loop at the first short control
    // instead of appending up to 65535 empty ones.
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.align4();
        DialogItemImage item;
        if (d.extended) {
            item.helpId = r.get<DWORD>();
            item.exStyle = r.get<DWORD>();
            item.style = r.get<DWORD>();
        } else {
            item.style = r.get<DWORD>();
            item.exStyle = r.get<DWORD>();
        }
        item.x = r.get<short>();
        item.y = r.get<short>();
        item.cx = r.get<short>();
        item.cy = r.get<short>();
        // A classic id is widened without its sign, so 0xFFFF is held as 65535 until
        // templateFromImage restores -1.
        item.id = d.extended ? r.get<DWORD>() : r.get<WORD>();
        item.windowClass = r.name();
        item.title = r.name();
        item.creationData = r.bytes(r.get<WORD>());
        d.items.push_back(std::move(item));
    }
    if (!r.ok())
        return std::nullopt;
    return d;
}

std::vector<std::uint8_t> writeDialogImage(const DialogImage& d) {
    Writer w;
    const WORD count = WORD(d.items.size());
    if (d.extended) {
        w.put(d.version);
        w.put(WORD(0xFFFF));
        w.put(d.helpId);
        w.put(d.exStyle);
        w.put(d.style);
    } else {
        w.put(d.style);
        w.put(d.exStyle);
    }
    w.put(count);
    w.put(d.x);
    w.put(d.y);
    w.put(d.cx);
    w.put(d.cy);
    w.name(d.menu);
    w.name(d.windowClass);
    w.text(d.caption);
    // The style bit decides here too: a point size or face set without it is not written.
    if (d.style & DS_SETFONT) {
        w.put(d.pointSize);
        if (d.extended) {
            w.put(d.weight);
            w.put(d.italic);
            w.put(d.charset);
        }
        w.text(d.face);
    }
    for (WORD i = 0; i < count; ++i) {
        const DialogItemImage& item = d.items[i];
        w.align4();
        if (d.extended) {
            w.put(item.helpId);
            w.put(item.exStyle);
            w.put(item.style);
        } else {
            w.put(item.style);
            w.put(item.exStyle);
        }
        w.put(item.x);
        w.put(item.y);
        w.put(item.cx);
        w.put(item.cy);
        // The classic form keeps the low 16 bits, so -1, held as 0xFFFFFFFF, is written as 0xFFFF.
        if (d.extended)
            w.put(item.id);
        else
            w.put(WORD(item.id));
        w.name(item.windowClass);
        w.name(item.title);
        w.put(WORD(item.creationData.size()));
        w.out.insert(w.out.end(), item.creationData.begin(), item.creationData.end());
    }
    w.align4();
    // A member is not moved implicitly on return; without the move the buffer would be copied.
    return std::move(w.out);
}

DialogImage imageOf(const DialogTemplate& t, bool extended) {
    DialogImage d;
    d.extended = extended;
    d.style = t.style;
    d.exStyle = t.exStyle;
    d.x = t.x;
    d.y = t.y;
    d.cx = t.cx;
    d.cy = t.cy;
    if (t.caption)
        d.caption = base::utf8ToUtf16(t.caption);
    // Either field is enough to set the bit. A missing face is then written as an empty text,
    // which templateFromImage turns back into null.
    if (t.fontFace || t.pointSize) {
        d.style |= DS_SETFONT;
        d.pointSize = t.pointSize;
        d.weight = 400; // normal
        if (t.fontFace)
            d.face = base::utf8ToUtf16(t.fontFace);
    }
    for (const DialogItem& i : t.items) {
        DialogItemImage item;
        item.exStyle = i.exStyle;
        item.style = i.style | WS_CHILD | (i.hidden ? 0 : WS_VISIBLE);
        item.x = i.x;
        item.y = i.y;
        item.cx = i.cx;
        item.cy = i.cy;
        item.id = DWORD(i.id);
        item.windowClass = nameOf(i.className);
        // The match is exact, including case; a class outside the table keeps its name as text. An
        // integer class must not reach strcmp, which would read it as an address.
        for (const auto& a : kAtoms)
            if (i.className && !IS_INTRESOURCE(i.className) &&
                std::strcmp(i.className, a.name) == 0)
                item.windowClass = TemplateName{true, a.atom, {}};
        item.title = nameOf(i.text);
        d.items.push_back(std::move(item));
    }
    return d;
}

// The returned pointer lives as long as this object. Appending to a deque leaves its elements in
// place, whereas a growing vector would move short strings and invalidate earlier pointers.
const char* OwnedDialogTemplate::keep(const std::u16string& text) {
    return m_texts.emplace_back(base::utf16ToUtf8(text)).c_str();
}

// The menu, dialog class, help ids, weight, italic, charset and creation data are not carried
// over, so an image rebuilt from the result lacks them.
std::unique_ptr<OwnedDialogTemplate> templateFromImage(const DialogImage& d) {
    auto owned = std::make_unique<OwnedDialogTemplate>();
    DialogTemplate& t = owned->m_template;
    // The layer carries the font in the template's fields, not as a style bit.
    t.style = d.style & ~DS_SETFONT;
    t.exStyle = d.exStyle;
    t.x = d.x;
    t.y = d.y;
    t.cx = d.cx;
    t.cy = d.cy;
    t.caption = owned->keep(d.caption);
    if (d.style & DS_SETFONT) {
        t.pointSize = d.pointSize;
        t.fontFace = d.face.empty() ? nullptr : owned->keep(d.face);
    }
    for (const DialogItemImage& i : d.items) {
        DialogItem item{};
        // Sign extension from the form's own width gives -1 for both a classic 0xFFFF and an
        // extended 0xFFFFFFFF.
        item.id = d.extended ? int(std::int32_t(i.id)) : int(std::int16_t(i.id));
        if (i.windowClass.isOrdinal) {
            for (const auto& a : kAtoms)
                if (a.atom == i.windowClass.ordinal)
                    item.className = a.name;
            // Still null means the ordinal is not in kAtoms; one such control rejects the whole
            // template.
            if (!item.className)
                return nullptr;
        } else {
            item.className = owned->keep(i.windowClass.text);
        }
        // An ordinal title travels as an integer in the pointer, so users of the text must test
        // IS_INTRESOURCE before reading it as a string.
        item.text =
            i.title.isOrdinal ? MAKEINTRESOURCE(i.title.ordinal) : owned->keep(i.title.text);
        item.style = i.style;
        item.hidden = !(i.style & WS_VISIBLE);
        item.exStyle = i.exStyle;
        item.x = i.x;
        item.y = i.y;
        item.cx = i.cx;
        item.cy = i.cy;
        t.items.push_back(item);
    }
    return owned;
}

} // namespace orvia::mfc
