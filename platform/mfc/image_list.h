// Image lists: images of one size in one strip bitmap, with a monochrome mask where a mask
// colour (or a mask bitmap) marks the transparent pixels. ImageList_* and MFC's CImageList.
#pragma once

#include "platform/mfc/dc.h"

using HIMAGELIST = struct HIMAGELIST__*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_MASK = 0x0010;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Adds the images of a strip bitmap (its width a multiple of cx); the mask bitmap may be none.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Adds the images, their pixels of the mask colour transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
        DeleteImageList();
        m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
        return m_hImageList != nullptr;
    }
    BOOL DeleteImageList() {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h ? ImageList_Destroy(h) : FALSE;
    }
    int Add(CBitmap* image, CBitmap* mask) {
        return ImageList_Add(m_hImageList, image ? HBITMAP(*image) : nullptr,
                             mask ? HBITMAP(*mask) : nullptr);
    }
    int Add(CBitmap* image, COLORREF mask) {
        return ImageList_AddMasked(m_hImageList, image ? HBITMAP(*image) : nullptr, mask);
    }
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style) {
        return ImageList_Draw(m_hImageList, index, dc ? dc->GetSafeHdc() : nullptr, at.x, at.y,
                              style);
    }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    HIMAGELIST m_hImageList{};
};
