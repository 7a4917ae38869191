// The objects of the picture: each pen, brush, font, palette or region the DC selects is
// created in the picture under an index of its own, and created again when its content changed.
#include "platform/emf/recorder.h"

namespace orvia::emf::recording {

namespace {

DWORD stockIndexOf(HGDIOBJ h) {
    for (int i = 0; i <= DC_PEN; ++i) {
        if (GetStockObject(i) == h) {
            return STOCK_OBJECT_FLAG | DWORD(i);
        }
    }
    return 0;
}

} // namespace

DWORD Recorder::newIndex() {
    if (!freeIndices_.empty()) {
        DWORD i = freeIndices_.back();
        freeIndices_.pop_back();
        return i;
    }
    return ++lastIndex_;
}

namespace {

// The object's creation record (without its index) as its content: an object whose content
// changed under the same handle is recorded again.
std::vector<BYTE> creation(HGDIOBJ h, DWORD& type) {
    std::vector<BYTE> out;
    gdi::GdiObject* o = gdi::objectOf(h);
    if (!o) {
        return out;
    }
    switch (o->kind) {
    case gdi::Kind::Pen: {
        auto* p = static_cast<gdi::PenObject*>(o);
        if (!p->extended) {
            type = EMR_CREATEPEN;
            append(out, p->pen);
            break;
        }
        // No bitmap; the style word, width, brush and the dash lengths (one zero entry when
        // there are none).
        type = EMR_EXTCREATEPEN;
        EmrExtCreatePen e{};
        e.style = p->extStyle;
        e.width = DWORD(p->pen.lopnWidth.x);
        e.brushStyle = p->extBrush.lbStyle;
        e.color = p->extBrush.lbColor;
        e.hatch = DWORD(p->extBrush.lbHatch);
        e.numEntries = DWORD(p->userStyle.size());
        append(out, reinterpret_cast<const BYTE*>(&e) + 4, sizeof e - 4);
        if (p->userStyle.empty()) {
            append(out, DWORD(0));
        } else {
            append(out, p->userStyle.data(), p->userStyle.size() * sizeof(DWORD));
        }
        break;
    }
    case gdi::Kind::Brush: {
        auto* b = static_cast<gdi::BrushObject*>(o);
        if (b->pattern.empty()) {
            type = EMR_CREATEBRUSHINDIRECT;
            DWORD v[3] = {b->brush.lbStyle == BS_HATCHED || b->brush.lbStyle == BS_NULL
                              ? b->brush.lbStyle
                              : BS_SOLID,
                          b->brush.lbColor, DWORD(b->brush.lbHatch)};
            append(out, v);
            break;
        }
        // A pattern: a monochrome pattern keeps its 0 and 1 for the DC's colours, any other
        // becomes a 32-bit pattern.
        int w = b->patternWidth, hgt = b->patternHeight;
        BITMAPINFOHEADER bh{};
        bh.biSize = sizeof bh;
        bh.biWidth = w;
        bh.biHeight = hgt;
        bh.biPlanes = 1;
        bh.biBitCount = b->patternMono ? 1 : 32;
        std::size_t stride = b->patternMono ? std::size_t((w + 31) / 32 * 4) : std::size_t(w) * 4;
        bh.biSizeImage = DWORD(stride * std::size_t(hgt));
        std::vector<BYTE> bits(bh.biSizeImage, 0);
        for (int y = 0; y < hgt; ++y) {
            BYTE* row = bits.data() + std::size_t(hgt - 1 - y) * stride;
            for (int x = 0; x < w; ++x) {
                std::uint32_t px = b->pattern[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                if (b->patternMono) {
                    if (px & 1) {
                        row[x / 8] |= BYTE(0x80 >> (x % 8));
                    }
                } else {
                    std::memcpy(row + x * 4, &px, 4);
                }
            }
        }
        DWORD headerSize = DWORD(sizeof bh + (b->patternMono ? 8 : 0));
        type = b->patternMono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT;
        // usage, header offset and size, bits offset and size (offsets from the record start)
        DWORD fixed[5] = {DIB_RGB_COLORS, 32, headerSize, 32 + headerSize, DWORD(bits.size())};
        append(out, fixed);
        append(out, bh);
        if (b->patternMono) {
            RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            append(out, table);
        }
        append(out, bits.data(), bits.size());
        break;
    }
    case gdi::Kind::Font: {
        auto* f = static_cast<gdi::FontObject*>(o);
        type = EMR_EXTCREATEFONTINDIRECTW;
        const LOGFONT& lf = f->logFont;
        LogFontW w{};
        w.height = lf.lfHeight;
        w.width = lf.lfWidth;
        w.escapement = lf.lfEscapement;
        w.orientation = lf.lfOrientation;
        w.weight = lf.lfWeight;
        w.italic = lf.lfItalic;
        w.underline = lf.lfUnderline;
        w.strikeOut = lf.lfStrikeOut;
        w.charSet = lf.lfCharSet;
        w.outPrecision = lf.lfOutPrecision;
        w.clipPrecision = lf.lfClipPrecision;
        w.quality = lf.lfQuality;
        w.pitchAndFamily = lf.lfPitchAndFamily;
        QString face =
            QString::fromUtf8(lf.lfFaceName, qsizetype(strnlen(lf.lfFaceName, LF_FACESIZE)));
        std::memcpy(w.faceName, face.utf16(), std::min<std::size_t>(face.size(), 31) * 2);
        append(out, w);
        // The rest of the extended logical font (full name, style, version, panose) is empty.
        out.resize(out.size() + 228, 0);
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace

DWORD Recorder::indexFor(HGDIOBJ h, DeviceContext&) {
    if (DWORD stock = stockIndexOf(h)) {
        return stock;
    }
    DWORD type = 0;
    std::vector<BYTE> content = creation(h, type);
    if (content.empty()) {
        return 0;
    }
    auto it = objects_.find(h);
    if (it != objects_.end() && it->second.content == content) {
        return it->second.index;
    }
    DWORD index = newIndex();
    std::vector<BYTE> body;
    append(body, index);
    append(body, content.data(), content.size());
    writer_.record(type, body);
    if (it != objects_.end()) {
        // The handle's old object is no longer reachable from the program: free its index
        // unless a selection still names it.
        DWORD old = it->second.index;
        if (old != state_.pen && old != state_.brush && old != state_.font) {
            writer_.record(EMR_DELETEOBJECT, {std::int32_t(old)});
            freeIndices_.push_back(old);
        }
        it->second = {index, std::move(content)};
    } else {
        objects_.emplace(h, Recorded{index, std::move(content)});
    }
    writer_.setHandles(WORD(std::min<DWORD>(lastIndex_ + 1, 0xFFFF)));
    return index;
}

void Recorder::selectIndex(DWORD index, DWORD& current) {
    if (index && index != current) {
        writer_.record(EMR_SELECTOBJECT, {std::int32_t(index)});
        current = index;
    }
}

void Recorder::syncObjects(DeviceContext& dc) {
    selectIndex(indexFor(dc.st.pen, dc), state_.pen);
    selectIndex(indexFor(dc.st.brush, dc), state_.brush);
    selectIndex(indexFor(dc.st.font, dc), state_.font);
}

} // namespace orvia::emf::recording
