// Handle table of the graphics objects, and the objects that are plain records: pens, brushes,
// palettes, stock objects; GetObject, DeleteObject and SelectObject.
#include "platform/base/errors.h"
#include "platform/ddi/host.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/recorder.h"

#include <QFont>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace orvia::gdi {

namespace {

// Turns graphics handles into objects and back, and decides when an object dies. A handle is the
// object's address; two sets guarded by g_lock say which addresses are live, one for objects and
// one for device contexts. Creation calls end in addObject, and selection goes through hold and
// releaseSelection, which count the references DCs have. DeleteObject frees an unselected object
// through deleteNow or only marks it, and then the last releaseSelection frees it. g_lock is not
// recursive and covers only the sets, so code that holds it must not call objectOf, dcOf or
// another function that takes it.
std::mutex g_lock;
// Allocated once and not destroyed at exit, so static destructors that run late can still look
// handles up. Callers hold g_lock for as long as they use the reference.
std::unordered_set<GdiObject*>& objects() {
    static auto* s = new std::unordered_set<GdiObject*>;
    return *s;
}
// Kept apart from the objects, so a DC handle given to objectOf finds nothing, nor does a pen
// handle given to dcOf.
std::unordered_set<DeviceContext*>& dcs() {
    static auto* s = new std::unordered_set<DeviceContext*>;
    return *s;
}

// Builds a new object at every call; GetStockObject keeps the first one for an index. It runs
// under GetStockObject's own lock, so it must not call GetStockObject. An index it does not know
// gives null.
HGDIOBJ makeStock(int index) {
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: {
        // Indexed by the stock number itself, which works because WHITE_BRUSH to BLACK_BRUSH are 0
        // to 4: GRAY_BRUSH is 2 and gives RGB(128, 128, 128).
        static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192),
                                          RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
        auto b = std::make_unique<BrushObject>();
        b->brush = {BS_SOLID, colors[index], 0};
        return addObject(std::move(b));
    }
    case NULL_BRUSH: {
        auto b = std::make_unique<BrushObject>();
        b->brush = {BS_NULL, 0, 0};
        return addObject(std::move(b));
    }
    case DC_BRUSH: {
        auto b = std::make_unique<BrushObject>();
        b->brush = {BS_SOLID, 0xFFFFFF, 0};
        b->dcBrush = true;
        return addObject(std::move(b));
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN: {
        auto p = std::make_unique<PenObject>();
        // The four pens differ in one point each from a solid black one: NULL_PEN in style,
        // WHITE_PEN in colour, DC_PEN in its flag. The width stays 0 from the zeroed LOGPEN.
        p->pen.lopnStyle = index == NULL_PEN ? PS_NULL : PS_SOLID;
        p->pen.lopnColor = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
        p->dcPen = index == DC_PEN;
        return addObject(std::move(p));
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: {
        auto f = std::make_unique<FontObject>();
        f->logFont = stockLogFont(index);
        return addObject(std::move(f));
    }
    case DEFAULT_PALETTE: {
        auto p = std::make_unique<PaletteObject>();
        // The order matters: CreateHalftonePalette puts the first ten at the start of its palette
        // and the last ten at its end.
        static const BYTE system20[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {164, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : system20) {
            p->entries.push_back({c[0], c[1], c[2], 0});
        }
        return addObject(std::move(p));
    }
    default:
        return nullptr;
    }
}

} // namespace

// Takes ownership: after the release the table alone keeps the object, until deleteNow frees it.
// The handle must be the GdiObject address, since objectOf casts it straight back to that type.
HGDIOBJ addObject(std::unique_ptr<GdiObject> object) {
    std::lock_guard g(g_lock);
    GdiObject* p = object.release();
    objects().insert(p);
    return p;
}

// The address is only compared with the set and not followed, so a null, stale or foreign handle
// gives null instead of a read of bad memory.
GdiObject* objectOf(HGDIOBJ h) {
    std::lock_guard g(g_lock);
    auto* p = static_cast<GdiObject*>(h);
    return objects().count(p) ? p : nullptr;
}

// The DC belongs to the table until removeDc deletes it. No selection is counted here;
// initDcDefaults does that for the default objects.
HDC addDc(std::unique_ptr<DeviceContext> dc) {
    std::lock_guard g(g_lock);
    DeviceContext* p = dc.release();
    dcs().insert(p);
    return reinterpret_cast<HDC>(p);
}

DeviceContext* dcOf(HDC hdc) {
    std::lock_guard g(g_lock);
    auto* p = reinterpret_cast<DeviceContext*>(hdc);
    return dcs().count(p) ? p : nullptr;
}

// Frees an object that no DC holds; callers check the selection count and the stock flag first.
// The object stays whole and in the table while printer drivers and recorders hear of it, as they
// are handed its pointer.
static void deleteNow(GdiObject* o) {
    if (o->kind == Kind::Font) {
        orvia::ddi::notifyFontDeleted(o); // printer drivers let go of their fonts for it
    }
    // Recording DCs write the deletion of an object they recorded.
    std::vector<DeviceContext*> recording;
    {
        std::lock_guard g(g_lock);
        // Only the list is made under the lock. Recording comes after it is dropped, since a
        // recorder that looked up a handle would lock g_lock a second time.
        for (DeviceContext* dc : dcs()) {
            if (dc->recorder) {
                recording.push_back(dc);
            }
        }
    }
    for (DeviceContext* dc : recording) {
        dc->recorder->record(reinterpret_cast<HDC>(dc),
                             {.op = RecordedOp::DeleteObject, .object = o});
    }
    {
        // The address leaves the table before the memory goes, so no lookup can return a freed
        // object.
        std::lock_guard g(g_lock);
        objects().erase(o);
    }
    delete o;
}

// Gives back one count taken by hold, and finishes a deletion that was waiting for it. After this
// call the handle may name nothing.
void releaseSelection(HGDIOBJ h) {
    GdiObject* o = objectOf(h);
    if (!o) {
        return;
    }
    if (o->selections > 0) {
        --o->selections;
    }
    // A pen held by two DCs and then deleted has selections 2 and deletePending set: the first
    // release leaves 1, the second reaches 0 and frees it.
    if (o->selections == 0 && o->deletePending) {
        deleteNow(o);
    }
}

// Gives back what the DC holds, then deletes it. Handles are gathered first, the DC leaves the
// table next, and the counts drop last.
void removeDc(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return;
    }
    // Duplicates are meant: a pen that is in the current state and in two saved ones is released
    // three times. Whoever saves a state must therefore have counted its four handles.
    std::vector<HGDIOBJ> held{dc->st.pen, dc->st.brush, dc->st.font, dc->st.palette};
    for (auto& s : dc->saved) {
        held.insert(held.end(), {s.pen, s.brush, s.font, s.palette});
    }
    if (auto* b = objectAs<BitmapObject>(dc->bitmap, Kind::Bitmap)) {
        b->selectedIn = nullptr;
        held.push_back(dc->bitmap);
    }
    {
        // Done before the releases, so that a deletion they set off is not recorded into the DC
        // that is going away.
        std::lock_guard g(g_lock);
        dcs().erase(dc);
    }
    for (HGDIOBJ h : held) {
        releaseSelection(h);
    }
    delete dc;
}

// Stock objects are counted too, but DeleteObject does not mark them, so their count reaching 0
// frees nothing.
static void hold(HGDIOBJ h) {
    if (GdiObject* o = objectOf(h)) {
        ++o->selections;
    }
}

// For a new DC only: the four slots are overwritten without releasing what they held. The counts
// taken here are the ones removeDc gives back.
void initDcDefaults(DeviceContext& dc) {
    dc.st.pen = GetStockObject(BLACK_PEN);
    dc.st.brush = GetStockObject(WHITE_BRUSH);
    dc.st.font = GetStockObject(SYSTEM_FONT);
    dc.st.palette = GetStockObject(DEFAULT_PALETTE);
    for (HGDIOBJ h : {dc.st.pen, dc.st.brush, dc.st.font, dc.st.palette}) {
        hold(h);
    }
}

} // namespace orvia::gdi

using namespace orvia::gdi;

// One object per index for the whole process. The lock stays held while the object is made, so two
// threads asking at once get the same handle. It is taken before g_lock, and code holding g_lock
// must not call this. An unknown index gives null and is not remembered.
HGDIOBJ GetStockObject(int index) {
    static std::mutex lock;
    static auto* stock = new std::map<int, HGDIOBJ>;
    std::lock_guard g(lock);
    auto it = stock->find(index);
    if (it != stock->end()) {
        return it->second;
    }
    HGDIOBJ h = makeStock(index);
    if (h) {
        objectOf(h)->stock = true;
        (*stock)[index] = h;
    }
    return h;
}

// TRUE means the deletion was accepted, not that the object is gone: a stock object stays, and a
// selected one waits for its last release.
BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = objectOf(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) {
        return TRUE;
    }
    if (o->selections > 0) {
        o->deletePending = true; // goes when the DC lets it go
        return TRUE;
    }
    if (o->kind == Kind::Bitmap && static_cast<BitmapObject*>(o)->selectedIn) {
        o->deletePending = true;
        return TRUE;
    }
    deleteNow(o);
    return TRUE;
}

// DCs are tried first, because the same handle type carries both and objectOf does not know them.
// Kinds of DC other than memory answer OBJ_DC; an unknown handle gives 0.
DWORD GetObjectType(HGDIOBJ object) {
    if (DeviceContext* dc = dcOf(static_cast<HDC>(object))) {
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    GdiObject* o = objectOf(object);
    if (!o) {
        return 0;
    }
    switch (o->kind) {
    case Kind::Pen:
        return static_cast<PenObject*>(o)->extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Palette:
        return OBJ_PAL;
    case Kind::Region:
        return OBJ_REGION;
    }
    return 0;
}

// The size rule of GetObject: a null buffer asks for the size needed, a buffer too small gets 0
// and is left untouched, and a larger one is filled only up to the structure's size.
template <class T> static int copyOut(const T& value, int size, LPVOID buffer) {
    if (!buffer) {
        return int(sizeof(T));
    }
    if (size < int(sizeof(T))) {
        return 0;
    }
    std::memcpy(buffer, &value, sizeof(T));
    return int(sizeof(T));
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    GdiObject* o = objectOf(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind) {
    case Kind::Pen: {
        auto* p = static_cast<PenObject*>(o);
        if (!p->extended) {
            return copyOut(p->pen, size, buffer);
        }
        const std::size_t n = p->userStyle.size();
        // The structure declares one dash entry but the pen may have none or up to 16, so the size
        // counts from where the entries start: two entries add 8 bytes, none add nothing.
        const int need = int(offsetof(EXTLOGPEN, elpStyleEntry) + n * sizeof(DWORD));
        if (!buffer) {
            return need;
        }
        if (size < need) {
            return 0;
        }
        EXTLOGPEN head{p->extStyle,
                       DWORD(p->pen.lopnWidth.x),
                       p->extBrush.lbStyle,
                       p->extBrush.lbColor,
                       p->extBrush.lbHatch,
                       DWORD(n),
                       {0}};
        auto* out = static_cast<BYTE*>(buffer);
        // Stops before the entry array: copying the whole structure would run past a buffer of
        // exactly `need` bytes when the pen has no dashes.
        std::memcpy(out, &head, offsetof(EXTLOGPEN, elpStyleEntry));
        if (n) {
            std::memcpy(out + offsetof(EXTLOGPEN, elpStyleEntry), p->userStyle.data(),
                        n * sizeof(DWORD));
        }
        return need;
    }
    case Kind::Brush: {
        LOGBRUSH b = static_cast<BrushObject*>(o)->brush;
        return copyOut(b, size, buffer);
    }
    case Kind::Font:
        return copyOut(static_cast<FontObject*>(o)->logFont, size, buffer);
    case Kind::Palette: {
        // A palette answers with its number of entries as a WORD; the colours come from
        // GetPaletteEntries.
        WORD n = WORD(static_cast<PaletteObject*>(o)->entries.size());
        return copyOut(n, size, buffer);
    }
    case Kind::Bitmap: {
        auto* b = static_cast<BitmapObject*>(o);
        const Surface& s = b->surface;
        // Rows of an ordinary bitmap are reported in whole 16-bit words: 10 pixels of 24 bits are
        // 240 bits, (240 + 15) / 16 = 15 words, 30 bytes.
        BITMAP bm{0,
                  s.width(),
                  s.height(),
                  LONG(((s.width() * s.bpp + 15) / 16) * 2),
                  1,
                  WORD(s.bpp),
                  s.isDib() ? s.dibBits.get() : nullptr};
        if (s.isDib()) {
            // Rows of a DIB section end on 32 bits instead: the same 240 bits give (240 + 31) / 32
            // = 8 units, 32 bytes.
            bm.bmWidthBytes = LONG(((s.width() * s.bpp + 31) / 32) * 4);
        }
        return copyOut(bm, size, buffer);
    }
    case Kind::Region:
        return 0;
    }
    return 0;
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) {
        return nullptr;
    }
    auto p = std::make_unique<PenObject>();
    p->pen = *pen;
    // Only x carries a pen's width; y is cleared so that GetObject does not hand back whatever the
    // caller left there.
    p->pen.lopnWidth.y = 0;
    return static_cast<HPEN>(addObject(std::move(p)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN pen{UINT(style), {width, 0}, color};
    return CreatePenIndirect(&pen);
}

// Checks every argument before anything is made, so a refused call leaves no object behind. The
// pen keeps the full description for GetObject and also fills the plain LOGPEN fields.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styleEntries) {
    const DWORD kind = style & PS_TYPE_MASK;
    const DWORD line = style & PS_STYLE_MASK;
    const DWORD cap = style & PS_ENDCAP_MASK;
    const DWORD join = style & PS_JOIN_MASK;
    const DWORD known = PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK;
    // Bits outside the four masks are refused, as are values inside a mask that name no style. The
    // width limit keeps the later conversion to LONG from turning negative.
    bool ok = brush && (style & ~known) == 0 && (kind == PS_COSMETIC || kind == PS_GEOMETRIC) &&
              line <= DWORD(PS_ALTERNATE) && cap <= PS_ENDCAP_FLAT && join <= PS_JOIN_MITER &&
              width <= 0x7FFFFFF;
    if (ok && kind == PS_COSMETIC) {
        // A cosmetic pen is one pixel of one colour.
        ok = width == 1 && brush->lbStyle == BS_SOLID;
    } else if (ok) {
        // PS_ALTERNATE is left to cosmetic pens. Pattern brushes are refused, so a geometric pen
        // is solid, empty or hatched.
        ok = line != DWORD(PS_ALTERNATE) &&
             (brush->lbStyle == BS_SOLID || brush->lbStyle == BS_NULL ||
              (brush->lbStyle == BS_HATCHED && brush->lbHatch <= ULONG_PTR(HS_DIAGCROSS)));
    }
    // The dashes must have some length, so not all entries may be 0. Sixteen entries at the limit
    // add up to 2,147,483,632, which still fits a 32-bit signed integer. Other line styles must
    // come without entries.
    if (ok && line == DWORD(PS_USERSTYLE)) {
        ok = styleCount >= 1 && styleCount <= 16 && styleEntries &&
             std::any_of(styleEntries, styleEntries + styleCount, [](DWORD e) { return e != 0; }) &&
             std::all_of(styleEntries, styleEntries + styleCount,
                         [](DWORD e) { return e <= 0x7FFFFFF; });
    } else if (ok) {
        ok = styleCount == 0;
    }
    if (!ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_unique<PenObject>();
    p->extended = true;
    p->extStyle = style;
    p->extBrush = *brush;
    // The hatch field means nothing for other brushes; clearing it keeps a caller's leftover value
    // out of GetObject's answer.
    if (brush->lbStyle != BS_HATCHED) {
        p->extBrush.lbHatch = 0;
    }
    if (line == DWORD(PS_USERSTYLE)) {
        p->userStyle.assign(styleEntries, styleEntries + styleCount);
    }
    // The plain pen's fields say what every caller of a pen needs: line style, width, colour.
    p->pen.lopnStyle = brush->lbStyle == BS_NULL ? UINT(PS_NULL) : UINT(line);
    p->pen.lopnWidth = {LONG(width), 0};
    p->pen.lopnColor = brush->lbColor;
    return static_cast<HPEN>(addObject(std::move(p)));
}

// Pattern brushes go to their own creators, because lbHatch then holds a bitmap handle or a
// pointer. The rest are records copied as they are once style and hatch are checked.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) {
        return nullptr;
    }
    if (brush->lbStyle == BS_PATTERN) {
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    }
    // For this style lbColor is no colour: it carries the colour table usage.
    if (brush->lbStyle == BS_DIBPATTERNPT) {
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch),
                                       UINT(brush->lbColor));
    }
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL && brush->lbStyle != BS_HATCHED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The comparison is unsigned, so a negative hatch passed to CreateHatchBrush becomes a huge
    // value and is refused here too.
    if (brush->lbStyle == BS_HATCHED && brush->lbHatch > ULONG_PTR(HS_DIAGCROSS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_unique<BrushObject>();
    b->brush = *brush;
    return static_cast<HBRUSH>(addObject(std::move(b)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH b{BS_SOLID, color, 0};
    return CreateBrushIndirect(&b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    LOGBRUSH b{BS_HATCHED, color, ULONG_PTR(hatch)};
    return CreateBrushIndirect(&b);
}

// Copies the bitmap's pixels into the brush, so later changes to the bitmap do not reach the
// pattern. The handle is kept only as the lbHatch value GetObject reports; it is not counted as a
// selection.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto* bm = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A program may have written to a DIB section's bits directly, so they are brought into the
    // image before it is read.
    bm->surface.pull();
    RowSource rows = surfaceRows(bm->surface, 0xFFFFFF);
    auto b = std::make_unique<BrushObject>();
    b->brush = {BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    b->patternWidth = rows.width;
    b->patternHeight = rows.height;
    b->patternMono = rows.bpp == 1;
    b->pattern.resize(size_t(rows.width) * rows.height);
    for (int y = 0; y < rows.height; ++y) {
        rows.row(y, b->pattern.data() + size_t(y) * rows.width);
    }
    // A 1-bit pattern keeps its 0 and 1, as its colours are known only when a DC draws with it.
    // Indices of 4 and 8 bits are looked up now, since the brush does not keep the colour table.
    if (!b->patternMono && rows.bpp <= 8) { // indices become colours
        for (auto& v : b->pattern) {
            v = rows.colors[v] & 0xFFFFFF;
        }
    }
    return static_cast<HBRUSH>(addObject(std::move(b)));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    if (!dibInfoValid(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* bits = reinterpret_cast<const BYTE*>(packedDib) + info->bmiHeader.biSize +
                       dibColors(info, DIB_RGB_COLORS, nullptr).size() * sizeof(RGBQUAD);
    RowSource rows = dibRows(info, bits, usage, nullptr);
    auto b = std::make_unique<BrushObject>();
    b->brush = {BS_DIBPATTERNPT, usage, reinterpret_cast<ULONG_PTR>(packedDib)};
    b->patternWidth = rows.width;
    b->patternHeight = rows.height;
    b->pattern.resize(size_t(rows.width) * rows.height);
    for (int y = 0; y < rows.height; ++y) {
        std::uint32_t* out = b->pattern.data() + size_t(y) * rows.width;
        rows.row(y, out);
        // Unlike in CreatePatternBrush, 1-bit indices become colours here too, and patternMono
        // stays false: a DIB brings its own colour table.
        if (rows.bpp <= 8) {
            for (int x = 0; x < rows.width; ++x) {
                out[x] = rows.colors[out[x]] & 0xFFFFFF;
            }
        }
    }
    return static_cast<HBRUSH>(addObject(std::move(b)));
}

// Palettes

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // 0x300 is the one version a LOGPALETTE carries. An empty palette is refused before its
    // entries are read.
    if (!palette || palette->palNumEntries == 0 || palette->palVersion != 0x300) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_unique<PaletteObject>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(addObject(std::move(p)));
}

// Makes exactly 256 entries: 10 static colours, 208 of the cube, 28 greys and the other 10 static
// colours. The DC plays no part. A change to one group must keep the sum, or indices no longer fit
// a byte.
HPALETTE CreateHalftonePalette(HDC) {
    auto p = std::make_unique<PaletteObject>();
    std::vector<PALETTEENTRY>& e = p->entries;
    auto* def = objectAs<PaletteObject>(GetStockObject(DEFAULT_PALETTE), Kind::Palette);
    e.insert(e.end(), def->entries.begin(), def->entries.begin() + 10);
    // The 6-level cube, blue innermost; its eight corners are among the static colours.
    auto extreme = [](int v) { return v == 0 || v == 255; };
    for (int r = 0; r <= 255; r += 51) {
        for (int g = 0; g <= 255; g += 51) {
            for (int b = 0; b <= 255; b += 51) {
                // Leaves out colours whose three parts are all 0 or 255: (255, 0, 255) is skipped,
                // (255, 0, 51) stays. That makes 216 - 8 = 208.
                if (!(extreme(r) && extreme(g) && extreme(b))) {
                    e.push_back({BYTE(r), BYTE(g), BYTE(b), 0});
                }
            }
        }
    }
    for (int i = 1; i <= 28; ++i) { // a gray ramp between the cube's levels
        e.push_back({BYTE(i * 9), BYTE(i * 9), BYTE(i * 9), 0});
    }
    e.insert(e.end(), def->entries.begin() + 10, def->entries.end());
    return static_cast<HPALETTE>(addObject(std::move(p)));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !objectAs<PaletteObject>(palette, Kind::Palette)) {
        return nullptr;
    }
    HGDIOBJ old = dc->st.palette;
    // The new palette is held before the old one is released. If both are the same and its
    // deletion is pending, the other order would drop the count to 0 and free it while it is being
    // selected.
    hold(palette);
    dc->st.palette = palette;
    releaseSelection(old);
    return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return UINT(GDI_ERROR);
    }
    auto* p = objectAs<PaletteObject>(dc->st.palette, Kind::Palette);
    // A true-colour device maps nothing; a palette device takes the entries as they are.
    return dc->paletteDevice && p ? UINT(p->entries.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto* p = objectAs<PaletteObject>(palette, Kind::Palette);
    if (!p) {
        return 0;
    }
    // Without a buffer the answer is the palette's full size, whatever start and count say.
    if (!entries) {
        return UINT(p->entries.size());
    }
    UINT n = 0;
    // Stops at the palette's end: from 250 with a count of 10, a palette of 256 gives 6 entries. A
    // start past the end gives 0.
    for (; n < count && start + n < p->entries.size(); ++n) {
        entries[n] = p->entries[start + n];
    }
    return n;
}

// Overwrites existing entries only; the palette does not grow, and the result says how many
// fitted.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto* p = objectAs<PaletteObject>(palette, Kind::Palette);
    if (!p || !entries) {
        return 0;
    }
    UINT n = 0;
    for (; n < count && start + n < p->entries.size(); ++n) {
        p->entries[start + n] = entries[n];
    }
    return n;
}

// Compares squared distances in red, green and blue, at most 3 x 255 x 255 = 195,075. An invalid
// or empty palette gives CLR_INVALID, so index 0 is always a real match.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto* p = objectAs<PaletteObject>(palette, Kind::Palette);
    if (!p || p->entries.empty()) {
        return CLR_INVALID;
    }
    UINT best = 0;
    long bestD = -1;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        const auto& e = p->entries[i];
        long dr = long(e.peRed) - GetRValue(color);
        long dg = long(e.peGreen) - GetGValue(color);
        long db = long(e.peBlue) - GetBValue(color);
        long d = dr * dr + dg * dg + db * db;
        // A bestD of -1 means nothing was compared yet. On a tie the lower index stays: in the
        // default palette RGB(64, 0, 0) is 4096 away from both entry 0 and entry 1, and 0 wins.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Pens, brushes and fonts share the exchange at the end through `slot`; the other kinds return
// from their own case. The returned handle may already be dead if its deletion was waiting for
// this exchange.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext* dc = dcOf(hdc);
    GdiObject* o = objectOf(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        slot = &dc->st.pen;
        break;
    case Kind::Brush:
        slot = &dc->st.brush;
        break;
    case Kind::Font:
        slot = &dc->st.font;
        break;
    case Kind::Palette:
        return SelectPalette(hdc, static_cast<HPALETTE>(object), FALSE);
    // A region takes no slot and no count here: it goes to SelectClipRgn, and the result is that
    // call's number dressed as a handle, not a previous object.
    case Kind::Region: {
        int r = SelectClipRgn(hdc, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(intptr_t(r));
    }
    case Kind::Bitmap: {
        auto* bm = static_cast<BitmapObject*>(o);
        // Stock bitmaps are exempt and may be in several DCs at once, which is why selectedIn is
        // not kept for them below.
        if (dc->kind != DcKind::Memory || (!bm->stock && bm->selectedIn && bm->selectedIn != hdc)) {
            return nullptr; // a bitmap lives in one memory DC at a time
        }
        HGDIOBJ old = dc->bitmap;
        // The old bitmap's mark is cleared before the new one is set. When the same bitmap is
        // selected again, the reverse order would leave it marked as free while the DC still uses
        // it.
        if (auto* ob = objectAs<BitmapObject>(old, Kind::Bitmap); ob && !ob->stock) {
            ob->selectedIn = nullptr;
        }
        if (!bm->stock) {
            bm->selectedIn = hdc;
        }
        hold(object);
        dc->bitmap = static_cast<HBITMAP>(object);
        // The DC takes on the depth of its bitmap.
        dc->bitsPixel = bm->surface.bpp;
        releaseSelection(old);
        return old;
    }
    }
    HGDIOBJ old = *slot;
    // Already selected: the DC keeps the one count it has.
    if (old == object) {
        return old;
    }
    hold(object);
    *slot = object;
    releaseSelection(old);
    return old;
}

// Only looks: no count changes, so the handle lives no longer for having been asked for. Types
// without a slot, regions among them, give null.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return nullptr;
    }
    switch (type) {
    case OBJ_PEN:
        return dc->st.pen;
    case OBJ_BRUSH:
        return dc->st.brush;
    case OBJ_FONT:
        return dc->st.font;
    case OBJ_PAL:
        return dc->st.palette;
    case OBJ_BITMAP:
        return dc->bitmap;
    default:
        return nullptr;
    }
}
