/*
 * Supplies a module's strings and dialog templates in the language of two profile files that lie
 * beside it, one with texts and one with dialog layouts. BuildCache merges both files with the
 * module's own resources into a binary cache, stamped with the versions and file times that
 * IsCacheCurrent later compares. The load methods look in that cache first and fall back to the
 * module's resource when an item is absent or unusable. The constructor derives all three paths
 * from the module's path, and without a module they stay empty, which turns the cache off.
 */
#include "driver/ui/panel/pages/localize.h"

#include "platform/base/files.h"
#include "platform/base/profile.h"
#include "platform/base/system.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orvia::panel {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFormatVersion = 1;
// Bounds the ids that go into the cache and also the entry count accepted from a cache's header.
constexpr std::uint32_t kMaxId = 32767;
constexpr std::size_t kWriteBuffer = 61440;

// The count is in the file clock's own ticks, so it is good only for comparison with another
// result of this function. A failure gives 0 and clears `ok`.
std::uint64_t lastWrite(const std::string& path, bool& ok) {
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    ok = !ec;
    return ok ? std::uint64_t(t.time_since_epoch().count()) : 0;
}

bool readable(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return bool(f);
}

// One lookup in the cache: the header, one index and one item, each checked against the file's
// size. A cache that fails a check answers nothing (the module does).
bool readCacheItem(const std::string& path, bool dialog, UINT id, std::vector<char>& item) {
    item.clear();
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    const std::uint64_t size = std::uint64_t(f.tellg());
    f.seekg(0);
    RCBHEADER h{};
    if (!f.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, "LCBN", 4) != 0)
        return false;
    const std::uint32_t count = dialog ? h.dialogCount : h.stringCount;
    const std::uint64_t index = dialog ? h.dialogIndex : h.stringIndex;
    const std::uint64_t data = dialog ? h.dialogData : h.stringData;
    // Compares by subtraction so that a huge offset or length cannot wrap around: with size 100,
    // offset 90 and length 20, 20 exceeds the 10 bytes left and the range is refused.
    auto inside = [&](std::uint64_t at, std::uint64_t n) { return at <= size && n <= size - at; };
    // The count is checked before the vector is sized from it. An index entry takes 12 bytes in
    // the file, so RCBINDEXENTRY must have exactly that size.
    if (count == 0 || count > kMaxId || !inside(index, std::uint64_t(count) * 12))
        return false;
    std::vector<RCBINDEXENTRY> entries(count);
    f.seekg(std::streamoff(index));
    if (!f.read(reinterpret_cast<char*>(entries.data()), std::streamsize(count * 12)))
        return false;
    for (const auto& e : entries) {
        if (e.id != id)
            continue;
        // Size 0 marks an item that BuildCache listed but could not store; the caller then turns
        // to the module.
        if (e.size == 0 || !inside(data + e.offset, e.size))
            return false;
        item.resize(e.size);
        f.seekg(std::streamoff(data + e.offset));
        return bool(f.read(item.data(), std::streamsize(e.size)));
    }
    return false;
}

// Checks each lead byte, that its whole sequence fits in the text, and that the following bytes
// are continuation bytes. A three-byte sequence with only two bytes left is refused.
bool wellFormed(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const int n = base::utf8SequenceLength(static_cast<unsigned char>(text[i]));
        if (n == 0 || text.size() - i < std::size_t(n))
            return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += std::size_t(n);
    }
    return true;
}

// At most `units` UTF-16 units of the text.
std::string cutToUnits(const std::string& text, std::size_t units) {
    std::u16string t = base::utf8ToUtf16(text);
    if (t.size() <= units)
        return text;
    t.resize(units);
    return base::utf16ToUtf8(t);
}

std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> list;
    std::size_t from = 0;
    for (;;) {
        const auto comma = value.find(',', from);
        // Without a further comma the length runs past the end and substr takes the rest. The list
        // therefore has at least one element, an empty one for an empty value, and "1,,3" keeps
        // its empty middle element.
        list.push_back(value.substr(from, comma - from));
        if (comma == std::string::npos)
            return list;
        from = comma + 1;
    }
}

// Elements `from` onward joined again with the commas they were split at.
std::string joinFrom(const std::vector<std::string>& list, std::size_t from) {
    // Lets a title contain commas: "10,20,30,40,Yes, all" joined from element 4 gives "Yes, all"
    // again.
    std::string out;
    for (std::size_t i = from; i < list.size(); ++i)
        out += (i > from ? "," : "") + list[i];
    return out;
}

// Decimal with leading blanks and a sign; no number is 0; kept to a template's 16 bits.
short templateNumber(const std::string& text) {
    // Going through 16 unsigned bits keeps the low word, so "-5" stays -5 and "65535" becomes -1.
    return short(std::uint16_t(std::strtol(text.c_str(), nullptr, 10)));
}

std::size_t utf16Bytes(const std::string& text) {
    // Counts the terminator too, so "OK" takes 6 bytes.
    return (base::utf8ToUtf16(text).size() + 1) * 2;
}

} // namespace

// Strips one pair of enclosing quotes, then replaces the known escapes. An unknown escape keeps
// its backslash and the next character follows on the next turn; a backslash at the very end is
// kept as well.
std::string UnescapeLanguageValue(std::string v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 >= v.size()) {
            out.push_back(v[i]);
            continue;
        }
        const char n = v[i + 1];
        // The two strings run in parallel: the character at a position in `from` is replaced by
        // the one at the same position in `to`, so they must be extended together.
        const char* from = "\"'?\\nrt";
        const char* to = "\"'?\\\n\r\t";
        // strchr also finds the terminator, so a zero character is excluded by the test of `n`.
        if (const char* p = std::strchr(from, n); p && n) {
            out.push_back(to[p - from]);
            ++i;
        } else {
            out.push_back('\\');
        }
    }
    return out;
}

CLocalize::CLocalize(HINSTANCE module) : m_module(module) {
    char path[MAX_PATH] = {};
    if (module && GetModuleFileName(module, path, sizeof path)) {
        fs::path p(path);
        m_textPath = fs::path(p).replace_extension(".RCT").string();
        m_cachePath = fs::path(p).replace_extension(".RCB").string();
        m_layoutPath = m_textPath;
        // The layout file differs from the text file only in its last letter: panel.dll gives
        // panel.RCT for texts, panel.RCP for layouts and panel.RCB for the cache.
        m_layoutPath.back() = 'P';
    }
}

// The "String" section comes from the text file alone. Any other section takes its keys and
// numbers from the layout file and joins to each the text stored under the same section and key in
// the text file. Malformed UTF-8 makes it return false.
bool CLocalize::readSection(const std::string& section, Section& map) const {
    map.clear();
    const bool strings = section == "String";
    const std::string& file = strings ? m_textPath : m_layoutPath;
    std::vector<char> buf(4096);
    for (;;) {
        const DWORD n =
            GetPrivateProfileSection(section.c_str(), buf.data(), DWORD(buf.size()), file.c_str());
        // A section cut short is reported as the buffer size less 2, so 4094 of 4096 fails this
        // test and the read is repeated with a larger buffer.
        if (n + 5 <= buf.size())
            break;
        buf.resize(buf.size() + 4096);
    }
    // The section arrives as strings ending in a zero each, with an empty string after the last.
    for (const char* line = buf.data(); *line; line += std::strlen(line) + 1) {
        const std::string l(line);
        if (!wellFormed(l))
            return false;
        const auto eq = l.find('=');
        if (eq == std::string::npos)
            continue; // a line without a key is not an entry
        const std::string key = l.substr(0, eq);
        std::string value = l.substr(eq + 1);
        if (!strings) {
            // The layout's numbers, then the text file's text for the same key.
            std::vector<char> text(260);
            for (;;) {
                const DWORD n =
                    GetPrivateProfileString(section.c_str(), key.c_str(), "", text.data(),
                                            DWORD(text.size()), m_textPath.c_str());
                // A value cut short is reported as the buffer size less 1: 259 of 260 repeats the
                // read, 258 is complete.
                if (n + 2 <= text.size())
                    break;
                text.resize(text.size() + 260);
            }
            if (!wellFormed(text.data()))
                return false;
            // Numbers "10,20,30,40" and text "Cancel" become "10,20,30,40,Cancel", which is why
            // LocalizeTemplate looks for text from element 4 onward. A missing text leaves that
            // element empty, and the module's own text then stays.
            value = cutToUnits(value + "," + text.data(), 260);
        }
        // A key that occurs twice keeps the later value.
        map[key] = UnescapeLanguageValue(value);
    }
    return true;
}

// Applies a dialog's section to the module's template and writes the result as a binary image of
// at most `space` bytes. If the section cannot be read, the module's template is passed on
// unchanged. On false `out` is empty.
bool CLocalize::LocalizeTemplate(const DialogTemplate& dialog, UINT id, std::size_t space,
                                 std::vector<std::uint8_t>& out) const {
    out.clear();
    std::vector<std::uint8_t> resource = mfc::writeDialogImage(mfc::imageOf(dialog));
    Section map;
    if (!readSection("Dlg" + std::to_string(id), map)) {
        if (resource.size() >= space)
            return false;
        out = std::move(resource);
        return true;
    }
    // A rough size taken before any parsing. It counts whole values, numbers included:
    // "10,20,30,40,OK" adds 30 bytes although only "OK" becomes text. Values that start with a
    // semicolon are not counted.
    std::size_t growth = resource.size();
    for (const auto& [key, value] : map) {
        const auto first = value.find_first_not_of(" \t");
        if (first == std::string::npos || value[first] != ';')
            growth += utf16Bytes(value);
    }
    if (growth > space)
        return false;
    auto image = mfc::parseDialogImage(resource);
    if (!image)
        return false;
    // A missing key gives an empty list, so the size tests below leave the module's values in
    // place.
    auto listOf = [&](const std::string& key) {
        auto it = map.find(key);
        return it == map.end() ? std::vector<std::string>{} : splitList(it->second);
    };
    // Moving a dialog is left to its owner: x and y of the dialog are never applied.
    const auto info = listOf("DialogInfo");
    if (info.size() > 3) {
        image->cx = templateNumber(info[2]);
        image->cy = templateNumber(info[3]);
    }
    if (info.size() > 4)
        if (const std::string caption = joinFrom(info, 4); !caption.empty())
            image->caption = base::utf8ToUtf16(UnescapeLanguageValue(caption));
    // A dialog template holds a point size and face name only when this style bit is set.
    if (image->style & DS_SETFONT) {
        const auto font = listOf("DialogFont");
        if (!font.empty())
            image->pointSize = WORD(templateNumber(font[0]));
        if (font.size() > 1 && !font[1].empty())
            image->face = base::utf8ToUtf16(UnescapeLanguageValue(font[1]));
    }
    for (auto& item : image->items) {
        // A classic template has 16-bit control ids and an extended one 32-bit ids, so the key is
        // formed from the width that counts. Controls sharing an id all take the same entry.
        const auto list = listOf(std::to_string(image->extended ? item.id : item.id & 0xFFFF));
        if (list.size() > 3) {
            item.x = templateNumber(list[0]);
            item.y = templateNumber(list[1]);
            item.cx = templateNumber(list[2]);
            item.cy = templateNumber(list[3]);
        }
        // An ordinal title is the number of a resource rather than text, so it is left alone.
        if (!item.title.isOrdinal && list.size() > 4)
            if (const std::string title = joinFrom(list, 4); !title.empty())
                item.title.text = base::utf8ToUtf16(UnescapeLanguageValue(title));
    }
    out = mfc::writeDialogImage(*image);
    // The estimate above was only approximate; this tests the bytes really written.
    if (out.size() > space) {
        out.clear();
        return false;
    }
    return true;
}

// True means that no rebuild is needed, which includes the cases where none is possible.
bool CLocalize::IsCacheCurrent() const {
    if (!m_module || m_cachePath.empty())
        return true;
    bool candidate = false;
    std::ifstream f(m_cachePath, std::ios::binary);
    RCBHEADER h{};
    // BuildCache leaves both product version words at zero, so a header with anything else there
    // does not qualify.
    if (f && f.read(reinterpret_cast<char*>(&h), sizeof h) && std::memcmp(h.magic, "LCBN", 4) == 0)
        candidate =
            h.textVersion == GetPrivateProfileInt("Main", "Version", 0, m_textPath.c_str()) &&
            h.productVersionMS == 0 && h.productVersionLS == 0;
    char module[MAX_PATH] = {};
    GetModuleFileName(m_module, module, sizeof module);
    if (!readable(m_textPath) || !readable(m_layoutPath) || !readable(module))
        return true; // nothing to build from: an existing cache stays in use
    bool ok = false;
    // Times are compared for equality, not for being newer, so putting back an older file also
    // calls for a rebuild.
    return candidate && lastWrite(m_textPath, ok) == h.textTime &&
           lastWrite(m_layoutPath, ok) == h.layoutTime && lastWrite(module, ok) == h.moduleTime;
}

// Writes the header, the dialog index, the string index, the dialog data and the string data in
// that order. The offsets in the header are computed from the same order, so the two must change
// together.
bool CLocalize::BuildCache() {
    if (!m_module || m_cachePath.empty())
        return false;
    const ResourceBundle* bundle = mfc::bundleOf(m_module);
    std::vector<std::uint32_t> dialogs, strings;
    if (bundle) {
        for (const auto& d : bundle->dialogs)
            if (d.id >= 1 && d.id <= kMaxId)
                dialogs.push_back(d.id);
        for (const auto& s : bundle->strings)
            if (s.id >= 1 && s.id <= kMaxId && s.text && *s.text)
                strings.push_back(s.id);
    }
    // Sorted and made unique so that an id has one index entry; readCacheItem stops at the first
    // match.
    std::sort(dialogs.begin(), dialogs.end());
    dialogs.erase(std::unique(dialogs.begin(), dialogs.end()), dialogs.end());
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());

    RCBHEADER h{};
    h.formatVersion = kFormatVersion;
    h.textVersion = GetPrivateProfileInt("Main", "Version", 0, m_textPath.c_str());
    const UINT language = GetPrivateProfileInt("Main", "LanguageID", 0, m_textPath.c_str());
    const UINT sub = GetPrivateProfileInt("Main", "SubLanguageID", 0, m_textPath.c_str());
    // Packs the pair as a Windows language identifier: language 9 with sublanguage 1 gives 1024 +
    // 9 = 1033. If the sublanguage is 0, the language value is kept as it stands.
    m_languageId = language && sub ? (sub << 10) | (language & 0xFFFF) : language;
    h.languageId = m_languageId;
    char module[MAX_PATH] = {};
    GetModuleFileName(m_module, module, sizeof module);
    bool ok = false;
    // The times are taken before the sections are read, so a file changed during the build leaves
    // a cache that no longer matches and is rebuilt.
    h.moduleTime = lastWrite(module, ok);
    h.textTime = lastWrite(m_textPath, ok);
    h.layoutTime = lastWrite(m_layoutPath, ok);
    // The header takes 72 bytes. With 3 dialogs and 5 strings the string index starts at 72 + 36 =
    // 108 and the dialog data at 108 + 60 = 168.
    h.dialogIndex = 72;
    h.dialogCount = std::uint32_t(dialogs.size());
    h.stringIndex = 72 + 12 * h.dialogCount;
    h.stringCount = std::uint32_t(strings.size());
    h.dialogData = h.stringIndex + 12 * h.stringCount;

    std::vector<RCBINDEXENTRY> dialogIndex, stringIndex;
    // Items go to the file through one write buffer; one larger than the whole buffer is left
    // to the module.
    std::vector<std::uint8_t> dialogData;
    for (auto id : dialogs) {
        // The entry is added even when localizing fails, with size 0, because the offsets already
        // count on one entry for each id.
        RCBINDEXENTRY e{id, 0, 0};
        std::vector<std::uint8_t> item;
        const DialogTemplate* t = mfc::findDialog(m_module, id);
        if (t && LocalizeTemplate(*t, id, kWriteBuffer, item)) {
            e.offset = std::uint32_t(dialogData.size());
            e.size = std::uint32_t(item.size());
            dialogData.insert(dialogData.end(), item.begin(), item.end());
        }
        dialogIndex.push_back(e);
    }
    // Known only now, once all dialog images have been collected.
    h.stringData = h.dialogData + std::uint32_t(dialogData.size());
    Section texts;
    readSection("String", texts);
    std::string data;
    for (auto id : strings) {
        RCBINDEXENTRY e{id, 0, 0};
        auto it = texts.find(std::to_string(id));
        if (it != texts.end() && it->second.size() + 1 <= kWriteBuffer) {
            e.offset = std::uint32_t(data.size());
            // The stored size includes the terminator.
            e.size = std::uint32_t(it->second.size() + 1);
            data += it->second;
            data.push_back('\0');
        }
        stringIndex.push_back(e);
    }
    // Written to a new file of its own and renamed over the cache: a reader never sees half a
    // cache.
    char temp[MAX_PATH] = {};
    // Created in the cache's own folder so that the rename stays within one volume. The call
    // already creates the file, which is why the failure paths below remove it.
    if (!GetTempFileName(fs::path(m_cachePath).parent_path().c_str(), "rcb", 0, temp))
        return false;
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        std::memcpy(h.magic, "LCBN", 4);
        f.write(reinterpret_cast<const char*>(&h), sizeof h);
        f.write(reinterpret_cast<const char*>(dialogIndex.data()),
                std::streamsize(dialogIndex.size() * 12));
        f.write(reinterpret_cast<const char*>(stringIndex.data()),
                std::streamsize(stringIndex.size() * 12));
        f.write(reinterpret_cast<const char*>(dialogData.data()),
                std::streamsize(dialogData.size()));
        f.write(data.data(), std::streamsize(data.size()));
        // A write that failed earlier leaves the stream in a failed state, so this one test covers
        // them all.
        if (!f.flush()) {
            std::remove(temp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, m_cachePath, ec);
    if (ec) {
        std::remove(temp);
        return false;
    }
    return true;
}

// Returns the length in UTF-8 bytes, not characters, and 0 when neither source has a text. An
// empty cached text also falls back to the module.
int CLocalize::LoadString(UINT id, std::string& text) const {
    text.clear();
    std::vector<char> item;
    if (!m_cachePath.empty() && readCacheItem(m_cachePath, false, id, item))
        text.assign(item.data(), strnlen(item.data(), item.size()));
    if (text.empty())
        if (const char* s = mfc::findString(m_module, id))
            text = s;
    return int(text.size());
}

void CLocalize::LoadStringBuffer(UINT id, char* buffer, int capacity) const {
    if (!buffer || capacity <= 0)
        return;
    std::string t;
    LoadString(id, t);
    // One byte is held back for the terminator, so a capacity of 1 yields an empty string.
    const std::size_t n = base::truncatedUtf8Length(t, std::size_t(capacity - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
}

// A template from the cache belongs to `m_loaded`, so the returned pointer is good only until the
// next call, which resets it.
const DialogTemplate* CLocalize::LoadDialogTemplate(UINT id) {
    m_loaded.reset();
    std::vector<char> item;
    if (!m_cachePath.empty() && readCacheItem(m_cachePath, true, id, item)) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(item.data());
        // An image that does not parse leaves `m_loaded` empty, and the module's template is
        // returned instead.
        if (auto image = mfc::parseDialogImage({p, item.size()}))
            m_loaded = mfc::templateFromImage(*image);
        if (m_loaded)
            return &m_loaded->get();
    }
    return mfc::findDialog(m_module, id);
}

} // namespace orvia::panel
