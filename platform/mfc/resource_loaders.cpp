// LoadMenu, LoadAccelerators, LoadBitmap, FindResource and LoadResource on a module's bundle.
#include "platform/gdi/gdi.h"
#include "platform/gdi/packed_dib.h"
#include "platform/mfc/accel.h"
#include "platform/mfc/resources.h"
#include "platform/window/menu.h"

#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// Turns records in a module's resource bundle into live objects or raw bytes. A call picks the
// bundle for the module handle, finds the record by number or name, and then either builds a menu,
// accelerator table or bitmap from it, or hands out the record's address as the resource handle.
// LoadResource and SizeofResource later accept that address only if it belongs to a data or bitmap
// record of the same module. Bitmaps take an extra step, in which the embedded BMP file is checked
// and repacked; LoadBitmap does this per call, while LoadResource and SizeofResource share a
// cached copy.
UINT numberOf(LPCSTR name) {
    return IS_INTRESOURCE(name) ? UINT(reinterpret_cast<std::uintptr_t>(name)) : 0;
}

// Linear search; the first record with the id wins. The pointer refers into the bundle's own
// table, so it can serve as a handle and be recognised by address later.
template <class Record> const Record* findIn(std::span<const Record> records, UINT id) {
    for (const auto& r : records) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

const ResourceBundle* bundleFor(HINSTANCE instance) {
    return orvia::mfc::bundleOf(instance ? instance : GetModuleHandle(nullptr));
}

// Fills a menu depth first: a pop-up is completed before it is attached to its parent. An item
// without text is a separator even if it has an id or sub-items, since that test comes first.
bool appendItems(HMENU menu, const std::vector<MenuItemResource>& items) {
    for (const auto& item : items) {
        if (item.text == nullptr) {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!item.items.empty()) {
            HMENU popup = CreatePopupMenu();
            if (!popup || !appendItems(popup, item.items) ||
                !AppendMenu(menu, MF_POPUP | item.flags, reinterpret_cast<UINT_PTR>(popup),
                            item.text)) {
                // At this point the pop-up is not attached to the parent menu, so destroying the
                // parent would not reach it.
                DestroyMenu(popup);
                return false;
            }
        } else if (!AppendMenu(menu, MF_STRING | item.flags, item.id, item.text)) {
            return false;
        }
    }
    return true;
}

// The packed DIB inside a BMP file's bytes, copied to aligned memory (the file's 14-byte header
// leaves it unaligned), when the file is whole; empty otherwise.
std::vector<std::uint32_t> packedDibOf(std::span<const unsigned char> file, std::size_t* bitsAt) {
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER header;
    // Both headers must fit before anything is copied out. They are read with memcpy because the
    // info header sits at an unaligned offset in the file.
    if (file.size() < sizeof fh + sizeof header || file[0] != 'B' || file[1] != 'M') {
        return {};
    }
    std::memcpy(&fh, file.data(), sizeof fh);
    std::memcpy(&header, file.data() + sizeof fh, sizeof header);
    // Accepts only uncompressed images, because the size computed below is rows times row bytes.
    // The test that bfOffBits lies inside the file also keeps the later subtraction from
    // file.size() from wrapping around.
    if (header.biSize < sizeof header || header.biSize > 124 || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biCompression != BI_RGB || fh.bfOffBits >= file.size()) {
        return {};
    }
    // A negative height marks a top-down image. It is widened before being negated, because the
    // magnitude of the most negative 32-bit value does not fit in 32 bits.
    std::uint64_t height = header.biHeight < 0 ? std::uint64_t(-std::int64_t(header.biHeight))
                                               : std::uint64_t(header.biHeight);
    std::uint64_t bits =
        orvia::gdi::DIBRowBytes(std::uint64_t(header.biWidth), header.biBitCount) * height;
    std::uint64_t table =
        header.biSize + std::uint64_t(orvia::gdi::DIBColorCount(&header)) * sizeof(RGBQUAD);
    // The colour table must end before the bits start, and the bits must end inside the file. A
    // file with extra bytes after the bits still passes.
    if (sizeof fh + table > fh.bfOffBits || bits > file.size() - fh.bfOffBits) {
        return {};
    }
    // Header and colour table, then the bits at a 4-byte boundary.
    std::size_t at = (table + 3) / 4 * 4;
    // Sized in 32-bit words, rounded up, which also provides the alignment. A 2 by 2 image of 24
    // bits with a 40-byte header and no colour table has 8-byte rows: at is 40, bits is 16, and
    // the result is 14 words, or 56 bytes.
    std::vector<std::uint32_t> dib((at + bits + 3) / 4);
    auto* out = reinterpret_cast<unsigned char*>(dib.data());
    std::memcpy(out, file.data() + sizeof fh, table);
    std::memcpy(out + at, file.data() + fh.bfOffBits, bits);
    *bitsAt = at;
    return dib;
}

} // namespace

namespace orvia::mfc {
// Returns a complete menu or null; a half-filled one is destroyed. The caller owns the result.
HMENU buildMenu(const MenuResource& resource) {
    HMENU menu = CreateMenu();
    if (menu && !appendItems(menu, resource.items)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}
} // namespace orvia::mfc

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    const ResourceBundle* bundle = bundleFor(instance);
    const MenuResource* menu = bundle ? findIn(bundle->menus, numberOf(name)) : nullptr;
    return menu ? orvia::mfc::buildMenu(*menu) : nullptr;
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
    const ResourceBundle* bundle = bundleFor(instance);
    const AcceleratorResource* table =
        bundle ? findIn(bundle->accelerators, numberOf(name)) : nullptr;
    return table ? CreateAcceleratorTable(table->entries.data(), int(table->entries.size()))
                 : nullptr;
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    const ResourceBundle* bundle = bundleFor(instance);
    const BitmapResource* bitmap = bundle ? findIn(bundle->bitmaps, numberOf(name)) : nullptr;
    std::size_t bitsAt = 0;
    std::vector<std::uint32_t> dib =
        bitmap ? packedDibOf(bitmap->bmpFile, &bitsAt) : std::vector<std::uint32_t>{};
    // An empty vector stands both for an id that was not found and for a BMP that packedDibOf
    // rejected.
    if (dib.empty()) {
        return nullptr;
    }
    auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    // CBM_INIT copies the pixels into the new bitmap, so the local buffer may go away when the
    // function returns.
    return CreateDIBitmap(nullptr, header, CBM_INIT,
                          reinterpret_cast<const unsigned char*>(dib.data()) + bitsAt,
                          reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
}

// The result is an address used as a handle. String and dialog lookups can also reach the
// program's registered tables; the remaining kinds come only from the bundle.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    UINT id = numberOf(name);
    UINT kind = numberOf(type);
    if (kind == numberOf(RT_STRING)) {
        // Strings come in blocks of 16: block n holds ids (n - 1) * 16 to n * 16 - 1.
        if (id == 0) {
            return nullptr;
        }
        if (const ResourceBundle* bundle = bundleFor(instance)) {
            for (const auto& s : bundle->strings) {
                // The same block rule turned round: string 100 gives 100 / 16 + 1 = 7, and block 7
                // holds 96 to 111.
                if (s.id / 16 + 1 == id) {
                    return &s;
                }
            }
            // The registered tables stand behind the program's own bundle only, so another
            // module's bundle ends the search here.
            if (!orvia::mfc::isProgramModule(instance)) {
                return nullptr;
            }
        }
        for (UINT i = (id - 1) * 16; i < id * 16; ++i) {
            if (const char* text = orvia::mfc::findString(instance, i)) {
                return text;
            }
        }
        return nullptr;
    }
    if (kind == numberOf(RT_DIALOG)) {
        return orvia::mfc::findDialog(instance, id);
    }
    const ResourceBundle* bundle = bundleFor(instance);
    if (bundle == nullptr) {
        return nullptr;
    }
    if (kind == numberOf(RT_MENU)) {
        return findIn(bundle->menus, id);
    }
    if (kind == numberOf(RT_ACCELERATOR)) {
        return findIn(bundle->accelerators, id);
    }
    if (kind == numberOf(RT_BITMAP)) {
        return findIn(bundle->bitmaps, id);
    }
    // Reached for other numeric types and for types given as text, for which kind is 0.
    for (const DataResource& d : bundle->data) {
        // If either side is a number, both must be the same non-zero number. The non-zero test
        // matters because numberOf gives 0 for every text type, so a null type would otherwise
        // match them all. Text is compared only when both sides are text.
        const bool sameType = IS_INTRESOURCE(type) || IS_INTRESOURCE(d.type)
                                  ? kind != 0 && kind == numberOf(d.type)
                                  : ::strcasecmp(type, d.type) == 0;
        // A numeric request skips records that have a name, so their id of 0 cannot match by
        // accident.
        const bool sameName = IS_INTRESOURCE(name)
                                  ? !d.name && d.id == id
                                  : name && d.name && ::strcasecmp(name, d.name) == 0;
        if (sameType && sameName) {
            return &d;
        }
    }
    return nullptr;
}

namespace {

// A converted bitmap and its length in bytes, padding to a whole 32-bit word included. An empty
// dib records a BMP that could not be converted.
struct LoadedDib {
    std::vector<std::uint32_t> dib;
    DWORD size{};
};

// The record of the module's bundle that `resource` points at, or null.
template <class Record>
const Record* recordOf(HINSTANCE instance, HRSRC resource,
                       std::span<const Record> ResourceBundle::*records) {
    const ResourceBundle* bundle = bundleFor(instance);
    if (bundle == nullptr || resource == nullptr) {
        return nullptr;
    }
    // The handle is compared by address and not dereferenced, so one from another module, or of
    // another kind, simply finds no match.
    for (const auto& r : bundle->*records) {
        if (&r == resource) {
            return &r;
        }
    }
    return nullptr;
}

// Resources are never freed: each bitmap is converted once.
const LoadedDib* loadedDib(HINSTANCE instance, HRSRC resource) {
    const BitmapResource* record = recordOf(instance, resource, &ResourceBundle::bitmaps);
    if (record == nullptr) {
        return nullptr;
    }
    static std::mutex lock;
    static auto* loaded = new std::map<const BitmapResource*, LoadedDib>;
    // Held through the conversion, so two threads asking for the same bitmap cannot both convert
    // it. The returned pointer stays valid after the unlock because map entries do not move and
    // none is erased.
    std::lock_guard g(lock);
    auto it = loaded->find(record);
    if (it == loaded->end()) {
        LoadedDib d;
        std::size_t bitsAt = 0;
        d.dib = packedDibOf(record->bmpFile, &bitsAt);
        d.size = DWORD(d.dib.size() * sizeof(std::uint32_t));
        // Failures are stored too, so a rejected BMP is not parsed again on the next request.
        it = loaded->emplace(record, std::move(d)).first;
    }
    return it->second.dib.empty() ? nullptr : &it->second;
}

} // namespace

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
    // Data records are tried first and their bytes are returned in place, without a copy. The
    // const_cast only fits the handle type; the bytes must not be written to.
    if (const DataResource* data = recordOf(instance, resource, &ResourceBundle::data)) {
        return const_cast<unsigned char*>(data->bytes.data());
    }
    const LoadedDib* d = loadedDib(instance, resource);
    return d ? const_cast<std::uint32_t*>(d->dib.data()) : nullptr;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
    if (const DataResource* data = recordOf(instance, resource, &ResourceBundle::data)) {
        return DWORD(data->bytes.size());
    }
    const LoadedDib* d = loadedDib(instance, resource);
    return d ? d->size : 0;
}
