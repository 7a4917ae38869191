#include "driver/ui/panel/pages/localize.h"

#include "platform/base/profile.h"
#include "platform/base/system.h"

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
constexpr std::uint32_t kMaxId = 32767;
constexpr std::size_t kWriteBuffer = 61440;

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

// The cache read whole and checked: header, both indexes and every item inside the file. A
// cache that fails any check is not used (the module answers).
struct Cache {
    RCBHEADER header{};
    std::vector<RCBINDEXENTRY> strings;
    std::vector<char> bytes;

    bool load(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        if (!f)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(f), {});
        if (bytes.size() < sizeof header)
            return false;
        std::memcpy(&header, bytes.data(), sizeof header);
        if (std::memcmp(header.magic, "LCBN", 4) != 0)
            return false;
        const std::uint64_t size = bytes.size();
        auto inside = [&](std::uint64_t at, std::uint64_t n) {
            return at <= size && n <= size - at;
        };
        if (header.stringCount > kMaxId ||
            !inside(header.stringIndex, std::uint64_t(header.stringCount) * 12) ||
            header.stringData > size)
            return false;
        strings.resize(header.stringCount);
        std::memcpy(strings.data(), bytes.data() + header.stringIndex, strings.size() * 12);
        for (const auto& e : strings)
            if (e.size && !inside(std::uint64_t(header.stringData) + e.offset, e.size))
                return false;
        return true;
    }
};

} // namespace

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
        const char* from = "\"'?\\nrt";
        const char* to = "\"'?\\\n\r\t";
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
        m_layoutPath.back() = 'P';
    }
}

bool CLocalize::readSection(const char* section, std::map<std::string, std::string>& map) const {
    map.clear();
    const std::string& file = std::strcmp(section, "String") == 0 ? m_textPath : m_layoutPath;
    std::vector<char> buf(4096);
    for (;;) {
        const DWORD n =
            GetPrivateProfileSection(section, buf.data(), DWORD(buf.size()), file.c_str());
        if (n + 5 <= buf.size())
            break;
        buf.resize(buf.size() + 4096);
    }
    for (const char* line = buf.data(); *line; line += std::strlen(line) + 1) {
        std::string l(line);
        const auto eq = l.find('=');
        if (eq == std::string::npos)
            continue; // a line without a key is not an entry
        map[l.substr(0, eq)] = UnescapeLanguageValue(l.substr(eq + 1));
    }
    return !map.empty();
}

bool CLocalize::IsCacheCurrent() const {
    if (!m_module || m_cachePath.empty())
        return true;
    Cache c;
    bool candidate = false;
    std::ifstream f(m_cachePath, std::ios::binary);
    RCBHEADER h{};
    if (f && f.read(reinterpret_cast<char*>(&h), sizeof h) && std::memcmp(h.magic, "LCBN", 4) == 0)
        candidate =
            h.textVersion == GetPrivateProfileInt("Main", "Version", 0, m_textPath.c_str()) &&
            h.productVersionMS == 0 && h.productVersionLS == 0;
    char module[MAX_PATH] = {};
    GetModuleFileName(m_module, module, sizeof module);
    if (!readable(m_textPath) || !readable(m_layoutPath) || !readable(module))
        return true; // nothing to build from: an existing cache stays in use
    bool ok = false;
    return candidate && lastWrite(m_textPath, ok) == h.textTime &&
           lastWrite(m_layoutPath, ok) == h.layoutTime && lastWrite(module, ok) == h.moduleTime;
}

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
    std::sort(dialogs.begin(), dialogs.end());
    dialogs.erase(std::unique(dialogs.begin(), dialogs.end()), dialogs.end());
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());

    RCBHEADER h{};
    h.formatVersion = kFormatVersion;
    h.textVersion = GetPrivateProfileInt("Main", "Version", 0, m_textPath.c_str());
    const UINT language = GetPrivateProfileInt("Main", "LanguageID", 0, m_textPath.c_str());
    const UINT sub = GetPrivateProfileInt("Main", "SubLanguageID", 0, m_textPath.c_str());
    m_languageId = language && sub ? (sub << 10) | (language & 0xFFFF) : language;
    h.languageId = m_languageId;
    char module[MAX_PATH] = {};
    GetModuleFileName(m_module, module, sizeof module);
    bool ok = false;
    h.moduleTime = lastWrite(module, ok);
    h.textTime = lastWrite(m_textPath, ok);
    h.layoutTime = lastWrite(m_layoutPath, ok);
    h.dialogIndex = 72;
    h.dialogCount = std::uint32_t(dialogs.size());
    h.stringIndex = 72 + 12 * h.dialogCount;
    h.stringCount = std::uint32_t(strings.size());
    h.dialogData = h.stringIndex + 12 * h.stringCount;
    h.stringData = h.dialogData; // no localised dialog data: the module serves every template

    std::vector<RCBINDEXENTRY> dialogIndex, stringIndex;
    for (auto id : dialogs)
        dialogIndex.push_back({id, 0, 0});
    std::map<std::string, std::string> texts;
    readSection("String", texts);
    std::string data;
    for (auto id : strings) {
        RCBINDEXENTRY e{id, 0, 0};
        auto it = texts.find(std::to_string(id));
        // Items larger than the write buffer are left to the module, as the buffer would drop them.
        if (it != texts.end() && it->second.size() + 1 <= kWriteBuffer) {
            e.offset = std::uint32_t(data.size());
            e.size = std::uint32_t(it->second.size() + 1);
            data += it->second;
            data.push_back('\0');
        }
        stringIndex.push_back(e);
    }
    // Written to a new file and renamed over the cache: a reader never sees half a cache.
    const std::string temp = m_cachePath + ".new";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        std::memcpy(h.magic, "LCBN", 4);
        f.write(reinterpret_cast<const char*>(&h), sizeof h);
        f.write(reinterpret_cast<const char*>(dialogIndex.data()),
                std::streamsize(dialogIndex.size() * 12));
        f.write(reinterpret_cast<const char*>(stringIndex.data()),
                std::streamsize(stringIndex.size() * 12));
        f.write(data.data(), std::streamsize(data.size()));
        if (!f.flush()) {
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, m_cachePath, ec);
    if (ec) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int CLocalize::LoadString(UINT id, std::string& text) const {
    text.clear();
    Cache c;
    if (!m_cachePath.empty() && c.load(m_cachePath)) {
        for (const auto& e : c.strings)
            if (e.id == id) {
                if (e.size) {
                    const char* p = c.bytes.data() + c.header.stringData + e.offset;
                    text.assign(p, strnlen(p, e.size));
                }
                break;
            }
    }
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
    const std::size_t n = std::min<std::size_t>(t.size(), std::size_t(capacity - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
}

const DialogTemplate* CLocalize::LoadDialogTemplate(UINT id) const {
    return mfc::findDialog(m_module, id);
}

} // namespace orvia::panel
