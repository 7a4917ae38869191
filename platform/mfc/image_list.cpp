// Image lists on the graphics layer: each image is a bitmap and, with ILC_MASK, a monochrome
// mask (1 = transparent). Drawing with a mask is the usual pair of raster operations: the mask
// ANDed in, then the image with its transparent pixels made black ORed (SRCPAINT) on top.
#include "platform/mfc/image_list.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Plain handles with no destructor: a copy shares the bitmaps, so the list that holds the entry
// owns them, and code that drops an entry must delete both first. A null `mask` means the image is
// drawn opaque.
struct Image {
    HBITMAP colour{};
    HBITMAP mask{};
};

struct ImageList {
    int cx{0};
    int cy{0};
    bool masked{false};
    std::vector<Image> images;
    ~ImageList() {
        for (Image& i : images) {
            DeleteObject(i.colour);
            if (i.mask) {
                DeleteObject(i.mask);
            }
        }
    }
};

// Guards the set of live lists, not the images inside a list; calls that change one list must not
// overlap on several threads.
std::mutex g_lock;
// Allocated once and not destroyed at exit, so a static CImageList whose destructor runs late can
// still look up its handle here.
std::set<ImageList*>& lists() {
    static auto* s = new std::set<ImageList*>;
    return *s;
}

// Looks the pointer value up before anything reads through it, so a null or already destroyed
// handle gives nullptr.
ImageList* listOf(HIMAGELIST h) {
    std::lock_guard g(g_lock);
    auto* p = reinterpret_cast<ImageList*>(h);
    return lists().count(p) ? p : nullptr;
}

// Copies a cell of a bitmap into a new bitmap of the list's size (colour or monochrome).
HBITMAP cellOf(HBITMAP strip, int x, int cx, int cy, bool mono) {
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, strip);
    HDC screen = GetDC(nullptr);
    // The colour cell is made compatible with the screen, because a fresh memory DC holds a
    // monochrome bitmap and a bitmap compatible with it would be monochrome too.
    HBITMAP cell = mono ? CreateBitmap(cx, cy, 1, 1, nullptr) : CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldDst = SelectObject(dst, cell);
    BitBlt(dst, 0, 0, cx, cy, src, x, 0, SRCCOPY);
    // The cell has to leave its DC before it is returned, since a bitmap can be selected into one
    // DC at a time and drawing selects it again.
    SelectObject(dst, oldDst);
    SelectObject(src, oldSrc);
    DeleteDC(dst);
    DeleteDC(src);
    return cell;
}

// Cuts the strip into cells from left to right and returns the index of the first new image, or -1
// if nothing could be added. With 4 images in the list, cx 16 and a strip 50 wide, cells start at
// 0, 16 and 32, the last 2 columns are left out, and the result is 4.
int add(ImageList* list, HBITMAP image, HBITMAP mask, const COLORREF* maskColour) {
    BITMAP bm{};
    if (!list || !image || !GetObject(image, sizeof bm, &bm) || bm.bmWidth < list->cx) {
        return -1;
    }
    int first = int(list->images.size());
    for (int x = 0; x + list->cx <= bm.bmWidth; x += list->cx) {
        Image im;
        im.colour = cellOf(image, x, list->cx, list->cy, false);
        // A mask bitmap wins over a mask colour, and a list made without ILC_MASK ignores both.
        // With a mask bitmap the colours are kept as given, so the image must already be black
        // where its mask is 1.
        if (list->masked && mask) {
            im.mask = cellOf(mask, x, list->cx, list->cy, true);
        } else if (list->masked && maskColour) {
            // A colour-to-monochrome transfer makes the DC's background colour 1.
            HDC src = CreateCompatibleDC(nullptr);
            HDC dst = CreateCompatibleDC(nullptr);
            im.mask = CreateBitmap(list->cx, list->cy, 1, 1, nullptr);
            HGDIOBJ os = SelectObject(src, im.colour);
            HGDIOBJ od = SelectObject(dst, im.mask);
            SetBkColor(src, *maskColour);
            BitBlt(dst, 0, 0, list->cx, list->cy, src, 0, 0, SRCCOPY);
            // The image's transparent pixels become black, so SRCPAINT leaves the target.
            SetBkColor(src, RGB(255, 255, 255));
            // A monochrome source takes the target DC's text colour for 0 and its background
            // colour for 1. The operation is target AND NOT source: a mask bit 1 becomes white,
            // inverted to black, and clears the pixel; a 0 becomes black, inverted to white, and
            // keeps it.
            SetTextColor(src, RGB(0, 0, 0));
            BitBlt(src, 0, 0, list->cx, list->cy, dst, 0, 0, 0x00220326); // DSna
            SelectObject(dst, od);
            SelectObject(src, os);
            DeleteDC(dst);
            DeleteDC(src);
        }
        list->images.push_back(im);
    }
    return first;
}

} // namespace

// Refuses sizes below 1, which also keeps the loop in add() from stepping by zero. Of the flags
// only ILC_MASK has an effect.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) {
        return nullptr;
    }
    auto* list = new ImageList;
    list->cx = cx;
    list->cy = cy;
    list->masked = (flags & ILC_MASK) != 0;
    std::lock_guard g(g_lock);
    lists().insert(list);
    return reinterpret_cast<HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST h) {
    ImageList* list = listOf(h);
    if (!list) {
        return FALSE;
    }
    {
        // The handle leaves the set before the memory goes, so a later listOf() cannot return a
        // deleted list.
        std::lock_guard g(g_lock);
        lists().erase(list);
    }
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
    ImageList* list = listOf(h);
    return list ? int(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
    ImageList* list = listOf(h);
    if (!list || !cx || !cy) {
        return FALSE;
    }
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
    return add(listOf(h), image, mask, nullptr);
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF mask) {
    return add(listOf(h), image, nullptr, &mask);
}

// Index -1 removes every image and succeeds on an empty list too. Removing one image moves those
// after it down by one, so indices the caller keeps must be adjusted.
BOOL ImageList_Remove(HIMAGELIST h, int index) {
    ImageList* list = listOf(h);
    if (!list || index < -1 || index >= int(list->images.size())) {
        return FALSE;
    }
    auto drop = [](Image& i) {
        DeleteObject(i.colour);
        if (i.mask) {
            DeleteObject(i.mask);
        }
    };
    if (index == -1) {
        for (Image& i : list->images) {
            drop(i);
        }
        list->images.clear();
        return TRUE;
    }
    drop(list->images[size_t(index)]);
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, UINT style) {
    ImageList* list = listOf(h);
    if (!list || !dc || index < 0 || index >= int(list->images.size())) {
        return FALSE;
    }
    const Image& im = list->images[size_t(index)];
    HDC src = CreateCompatibleDC(dc);
    // Black text on a white background makes the monochrome mask expand to pure 0s and 1s on a
    // colour target; other colours in the DC would tint the result. Both are put back at the end.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    BOOL ok = TRUE;
    if (style & ILD_MASK) {
        // An image without a mask copies its colours here instead.
        HGDIOBJ o = SelectObject(src, im.mask ? im.mask : im.colour);
        ok = BitBlt(dc, x, y, list->cx, list->cy, src, 0, 0, SRCCOPY);
        SelectObject(src, o);
    } else if (im.mask && (style & ILD_TRANSPARENT || list->masked)) {
        // Where the mask is 1, AND with white keeps the target and OR with black leaves it. Where
        // it is 0, AND with black clears the target and OR puts the image's colour in. The AND
        // must come first.
        HGDIOBJ o = SelectObject(src, im.mask);
        ok = BitBlt(dc, x, y, list->cx, list->cy, src, 0, 0, SRCAND);
        SelectObject(src, im.colour);
        ok = ok && BitBlt(dc, x, y, list->cx, list->cy, src, 0, 0, SRCPAINT);
        SelectObject(src, o);
    } else {
        HGDIOBJ o = SelectObject(src, im.colour);
        ok = BitBlt(dc, x, y, list->cx, list->cy, src, 0, 0, SRCCOPY);
        SelectObject(src, o);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteDC(src);
    return ok;
}
