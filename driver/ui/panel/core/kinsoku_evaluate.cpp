// The evaluation of the constraint list: condition values of a devmode, the passes that apply
// the rules of changed conditions and correct prohibited settings, and the related-value
// choosers.
#include "driver/ui/panel/core/kinsoku.h"

#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/user_paper.h"

#include <algorithm>
#include <cstring>

namespace orvia::panel {

namespace {

using Buf = std::vector<std::uint8_t>;

// Sign-extends first, so -1 becomes 0xFFFFFFFF and not 0xFFFF. Values are compared as full 32-bit
// numbers, so a signed field has to be widened the same way wherever it is tested.
std::uint32_t sx(std::int16_t v) {
    return std::uint32_t(std::int32_t(v));
}

// Copies bytes because a record offset need not be aligned for a 16-bit read. There is no bounds
// check: the caller must know that at + 2 lies inside the record.
std::uint16_t rec16(const std::uint8_t* r, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}

// Keeps the low 16 bits of v; anything above them is dropped.
void put16(std::uint8_t* r, std::size_t at, std::uint32_t v) {
    std::uint16_t w = std::uint16_t(v);
    std::memcpy(r + at, &w, 2);
}

// The sheet orientation as the conditions see it: turned by layouts that turn the sheet,
// unless the job is the player's replay.
std::uint32_t outputOrientation(const KinsokuDevmode& dm) {
    // The layout tests compare the whole of wLayout, so a combination of bits such as 1 | 4 does
    // not count as turning. With wLayout 1, 2 pages turn orientation 1 into 2, while 4 pages leave
    // it at 1. When the sheet is turned, any orientation other than 1 becomes 1.
    const auto& p = dm.priv;
    const int o = dm.dm.dmOrientation;
    if (p.dwJobFlags & 4)
        return sx(std::int16_t(o));
    const bool turns =
        (p.wLayout == 1 && (p.wNupPages == 2 || p.wNupPages == 6 || p.wNupPages == 8)) ||
        p.wLayout == 2 || (p.wLayout == 4 && p.wPosterColumns != p.wPosterRows);
    if (turns)
        return o == 1 ? 2 : 1;
    return sx(std::int16_t(o));
}

} // namespace

// Reads the model's paper ids on first use and keeps them for the life of the list. The flag is
// set before the query, so a failed query is not repeated and leaves the list empty; every id then
// counts as unlisted.
bool CKinsokuList::modelListsPaper(std::int16_t id) const {
    if (!m_modelPapersRead) {
        m_modelPapersRead = true;
        Buf r;
        DWORD n = 0;
        // The reported count is capped by the bytes received, at 4 bytes per entry, so a count
        // larger than the buffer cannot cause a read past its end.
        if (querySpec(m_spec, 20, 0, 3, r, &n) == 0)
            for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 4); ++i)
                m_modelPapers.push_back(readAt<std::uint16_t>(r, 4 * i));
    }
    // Zero and negative ids are refused before the cast, which would otherwise turn a negative id
    // into a large unsigned one that might match.
    return id > 0 && std::find(m_modelPapers.begin(), m_modelPapers.end(), std::uint16_t(id)) !=
                         m_modelPapers.end();
}

// Reduces the paper to an id that rules can be keyed on: a listed paper keeps its id, and every
// other paper becomes one of the two user ids, chosen by its longer side.
std::int16_t CKinsokuList::GetEffectivePaperId(const KinsokuDevmode& dm) const {
    std::int16_t id;
    int w, l;
    // The output paper counts when a layout is active and an output paper is set; otherwise the
    // document paper and its own dimensions are used. Id and dimensions must come from the same
    // source.
    if (dm.priv.wLayout != 0 && dm.priv.wOutputPaper != 0) {
        id = std::int16_t(dm.priv.wOutputPaper);
        w = dm.priv.wOutputPaperWidth;
        l = dm.priv.wOutputPaperLength;
    } else {
        id = dm.dm.dmPaperSize;
        w = dm.dm.dmPaperWidth;
        l = dm.dm.dmPaperLength;
    }
    if (modelListsPaper(id))
        return id;
    // The limits are read once, when the first unlisted paper turns up. Long paper needs both
    // records to be present; without them every unlisted paper becomes kUserPaper.
    if (!m_limitsRead) {
        m_limitsRead = true;
        Buf standard, longPaper;
        m_hasLongPaper = querySpec(m_spec, 75, 0, 1, longPaper) == 0 && !longPaper.empty() &&
                         querySpec(m_spec, 21, 0, 1, standard) == 0 && !standard.empty();
        m_maxLength = m_hasLongPaper ? readAt<std::int16_t>(standard, 6) : 0;
    }
    // The comparison is strict, so a sheet exactly m_maxLength long is still kUserPaper.
    return m_hasLongPaper && std::max(w, l) > m_maxLength ? std::int16_t(kUserLongPaper)
                                                          : std::int16_t(kUserPaper);
}

// Works out the paper id for a single query. Evaluate calls the private overload instead, so that
// the id is found once per devmode and not again for each condition.
std::uint32_t CKinsokuList::ConditionValue(std::uint16_t c, const KinsokuDevmode& dm) const {
    return conditionValue(c, dm, GetEffectivePaperId(dm));
}

// Yields the key under which value rules are looked up. The lookup needs exact equality, so the
// packing and sign extension of a case must agree with the keys used when its rules were added;
// changing one side alone makes the rules miss.
std::uint32_t CKinsokuList::conditionValue(std::uint16_t c, const KinsokuDevmode& dm,
                                           std::int16_t paperId) const {
    const auto& p = dm.priv;
    const auto& d = dm.dm;
    auto paper = [&] { return sx(paperId); };
    switch (c) {
    case 204:
        return 0;
    case 205:
    case 207:
        return paper();
    case 206:
        // Orientation goes above the low 16 bits: orientation 2 with paper id 9 gives 0x20009.
        return outputOrientation(dm) * 65536 + paper();
    case 208:
    case 242:
        return d.dmMediaType;
    case 209:
        return sx(d.dmDefaultSource);
    case 210:
        return sx(d.dmCopies);
    case 211:
        return sx(d.dmCollate);
    case 212: {
        // An even method with collation on is reported as the odd method after it: wSortMethod 4
        // with dmCollate 1 gives 5. An odd method is left alone, so collation is not counted
        // twice.
        std::uint32_t v = p.wSortMethod;
        if (d.dmCollate == 1 && (v == 0 || v == 2 || v == 4))
            ++v;
        return v;
    }
    case 213:
        // The layout conditions keep the bit in its place and do not reduce it to 0 or 1:
        // condition 215, for instance, is 0 or 4. The correction code tests the same masked
        // values.
        return p.wLayout & 2;
    case 214:
        return (std::uint32_t(p.wLayout & 2) << 16) | p.wDuplexType;
    case 215:
        return p.wLayout & 4;
    case 216:
        return p.wLayout & 1;
    case 217:
        return p.wLayout & 8;
    case 218:
        return p.wLayout & 16;
    case 219:
        return p.wPunch;
    case 220:
        return p.wStaple;
    case 221:
        return p.wOutputTray;
    case 222:
        return (p.wLayout & 2) + std::uint32_t(p.wStaple) * 65536;
    case 223:
        return p.wCoverFlags & 1;
    case 224:
        return p.wCoverFlags & 2;
    case 225:
        return sx(d.dmDuplex);
    case 226:
        return p.wGraphicsMode;
    case 227:
        return p.dwFirstPageMedia;
    case 228:
        return sx(std::int16_t(p.wFirstPageSource));
    case 229:
        return sx(std::int16_t(p.wReverseOrder));
    case 230:
        return (std::uint32_t(p.wFrontCoverPrinted) << 16) | (p.dwFrontCoverMedia & 0xFFFF);
    case 231:
        return (std::uint32_t(p.wBackCoverPrinted) << 16) | (p.dwBackCoverMedia & 0xFFFF);
    case 232:
        return sx(std::int16_t(p.wFrontCoverSource));
    case 233:
        return sx(std::int16_t(p.wBackCoverSource));
    case 234:
        return (std::uint32_t(p.wCoverFlags & 3) << 16) | p.wDuplexType;
    case 235:
        return (sx(d.dmDuplex) << 16) | p.wDuplexType;
    case 236:
        // Three settings share one key: orientation in the top byte, the staple in the next and
        // the paper in the low half. Orientation 1, staple 3 and paper id 9 give 0x01030009.
        return paper() + (outputOrientation(dm) * 256 + p.wStaple) * 65536;
    case 237:
        return paper() + (outputOrientation(dm) * 256 + p.wPunch) * 65536;
    case 238:
        return p.wSkipBlankPages;
    case 239:
        return p.wHalftone;
    case 240:
        return p.wColorMode;
    case 241:
        return p.wJobType;
    default:
        return 0;
    }
}

// A record shorter than 40 bytes counts as missing, which keeps the related-value reads at offsets
// 32 and 36 inside it. The key is the low 16 bits of the media value.
bool CKinsokuList::GetMediaRecord(std::uint32_t media, std::vector<std::uint8_t>& record) const {
    return querySpec(m_spec, 22, int(std::uint16_t(media)), 3, record) == 0 && record.size() >= 40;
}

// Asks query 24 first and falls back to query 26 when that has no usable record. The 40-byte
// minimum is the same as for media.
bool CKinsokuList::GetSourceRecord(std::uint32_t source, std::vector<std::uint8_t>& record) const {
    const int key = int(std::uint16_t(source));
    if (querySpec(m_spec, 24, key, 3, record) == 0 && record.size() >= 40)
        return true;
    return querySpec(m_spec, 26, key, 3, record) == 0 && record.size() >= 40;
}

// Fills a 160-byte record for any effective paper. A listed paper's record comes from the model; a
// user paper has none, so one is assembled from the limits record and the actual dimensions. The
// buffer is of use only when the result is true.
bool CKinsokuList::GetPaperRecord(const KinsokuDevmode& dm, std::uint8_t (&rec)[160]) const {
    const std::int16_t id = GetEffectivePaperId(dm);
    if (id != std::int16_t(kUserPaper) && id != std::int16_t(kUserLongPaper)) {
        Buf r;
        if (querySpec(m_spec, 20, id, 4, r) != 0 || r.empty())
            return false;
        // Clearing first makes the tail of a short record read as zero instead of stack leftovers.
        std::memset(rec, 0, sizeof rec);
        std::memcpy(rec, r.data(), std::min(r.size(), sizeof rec));
        return true;
    }
    Buf lim;
    // The last block copied below ends at byte 36 + 104 = 140 of the limits record, hence the
    // minimum size.
    if (querySpec(m_spec, id == std::int16_t(kUserPaper) ? 21 : 75, 0, 1, lim) != 0 ||
        lim.size() < 140)
        return false;
    std::memset(rec, 0, sizeof rec);
    put16(rec, 0, dm.priv.wOutputPaper ? dm.priv.wOutputPaper : std::uint16_t(dm.dm.dmPaperSize));
    // These blocks sit at different offsets in the two records. The last one fills the result up
    // to byte 160 and includes offsets 80 and 84, from which the media and source choosers take
    // their related values.
    std::memcpy(rec + 24, lim.data() + 20, 8);
    std::memcpy(rec + 48, lim.data() + 28, 8);
    std::memcpy(rec + 56, lim.data() + 36, 104);
    const std::uint16_t userId = rec16(rec, 0);
    // A registered user paper supplies its own figures in both units. When no papers are attached
    // or the id is not among them, the size is derived from the devmode.
    const USERPAPERENTRY* e = m_userPapers ? m_userPapers->FindById(userId) : nullptr;
    int w, l, wd, ld, kind;
    if (e) {
        kind = e->unit ? 2 : 1;
        w = e->widthMm10, l = e->lengthMm10;
        // Hundredths of an inch times 6 gives units of 1/600 inch: 850 becomes 5100.
        wd = e->widthIn100 * 6, ld = e->lengthIn100 * 6;
    } else {
        std::uint16_t cw = 0, cl = 0;
        // The signed test refuses zero and also sizes above 32767, which would read as negative in
        // a 16-bit field.
        if (!GetEffectivePaperSize(m_spec, dm, &cw, &cl) || std::int16_t(cw) <= 0 ||
            std::int16_t(cl) <= 0)
            return false;
        kind = 2, w = cw, l = cl;
        // Converts tenths of a millimetre to 1/600 inch, with 254 tenths to the inch; the integer
        // division drops the fraction, so 2100 becomes 4960.
        wd = w * 600 / 254, ld = l * 600 / 254;
    }
    put16(rec, 4, std::uint32_t(kind));
    put16(rec, 8, std::uint32_t(w));
    put16(rec, 10, std::uint32_t(l));
    put16(rec, 12, std::uint32_t(wd));
    put16(rec, 14, std::uint32_t(ld));
    // The same dimensions again with length first, for the turned sheet. GetMaxScale reads offsets
    // 32 and 34 when the orientation is not 1.
    put16(rec, 32, std::uint32_t(l));
    put16(rec, 34, std::uint32_t(w));
    put16(rec, 36, std::uint32_t(ld));
    put16(rec, 38, std::uint32_t(wd));
    return true;
}

// Finds how many poster tiles fit each way before the joined image passes 32767 dots. Returns 1 on
// success; on 0 the two outputs have not been written, so the caller must test the result.
int CKinsokuList::GetMaxScale(const KinsokuDevmode* dm, std::uint16_t* horizontal,
                              std::uint16_t* vertical) const {
    if (!dm || !horizontal || !vertical)
        return 0;
    std::uint8_t rec[160];
    if (!GetPaperRecord(*dm, rec))
        return 0;
    const bool portrait = dm->dm.dmOrientation == 1;
    int width = rec16(rec, portrait ? 8 : 32), length = rec16(rec, portrait ? 10 : 34);
    const int mx = std::int16_t(rec16(rec, portrait ? 24 : 48));
    const int my = std::int16_t(rec16(rec, portrait ? 26 : 50));
    std::uint16_t ew = 0, el = 0;
    // The effective size, when available, replaces the record's. It comes as width and length of
    // the upright sheet, so it is swapped for the other orientation; the margins still come from
    // the record.
    if (GetEffectivePaperSize(m_spec, *dm, &ew, &el)) {
        width = portrait ? ew : el;
        length = portrait ? el : ew;
    }
    const int r = dm->dm.dmPrintQuality;
    // Printable dots are the size in tenths of a millimetre at the print resolution, less the
    // margin on both sides. A width of 2100 at 600 dpi with a margin of 100 gives 4960.6 - 200,
    // cut to 4760.
    const std::int16_t X = std::int16_t(int(width * r / 254.0 - 2 * mx));
    const std::int16_t Y = std::int16_t(int(length * r / 254.0 - 2 * my));
    if (X <= 0 || Y <= 0)
        return 0;
    const int dpi = std::int16_t(dm->priv.wLayoutResolution);
    // Rescales the overlap from the layout resolution to the print resolution: 50 at 300 dpi
    // becomes 100 at 600. Each tile after the first then adds X - o dots, so for X = 4760 the
    // limit is (32767 - 100) / 4660 = 7 tiles, 32720 dots in all. Without a positive layout
    // resolution the overlap counts as zero.
    const std::int16_t o = dpi > 0 ? std::int16_t(int(dm->priv.wPosterOverlap) * r / dpi) : 0;
    // An overlap as large as the printable area leaves no tile: no meaningful scale.
    if (o >= X || o >= Y)
        return 0;
    *horizontal = std::uint16_t((32767 - o) / (X - o));
    *vertical = std::uint16_t((32767 - o) / (Y - o));
    return 1;
}

// Leaves the poster untouched when no maximum can be computed.
void CKinsokuList::clampPoster(KinsokuDevmode& dm) const {
    std::uint16_t h = 0, v = 0;
    if (!GetMaxScale(&dm, &h, &v))
        return;
    WORD& cols = dm.priv.wPosterColumns;
    WORD& rows = dm.priv.wPosterRows;
    // A 1 by 1 poster is raised to 2 by 2 when both directions have room for it.
    if (h > 1 && v > 1 && cols == 1 && rows == 1)
        cols = rows = 2;
    // Exceeding either limit resets both counts to the smaller one, so the result is square: with
    // limits 6 and 4, a 5 by 5 poster becomes 4 by 4.
    if (h < cols || v < rows)
        cols = rows = std::min(h, v);
}

namespace {

// A related value from a record's u16 at `at`, when the setting depends on the condition and
// the value is allowed.
bool relatedValue(const CKinsokuList& list, CKinsokuItem* item, std::uint16_t condition,
                  const std::uint8_t* rec, std::size_t size, std::size_t at, std::uint32_t& out) {
    // out is written on success alone, so callers may use it only after a true result. The size
    // test comes before the read because records vary in length.
    if (!rec || at + 2 > size || !list.IsDependent(condition, item->Id()))
        return false;
    const std::uint32_t v = rec16(rec, at);
    if (item->IsProhibited(v))
        return false;
    out = v;
    return true;
}

} // namespace

// Tries the paper named by the media record, then the one named by the source record. Conditions
// that changed come before settings that were merely corrected, so what the caller has just
// altered leads. If no related value is allowed, the item's preferred value is used.
std::uint32_t CKinsokuList::ChoosePaperSize(CKinsokuItem* item, const KinsokuDevmode& dm) {
    if (!item)
        return 1;
    std::uint32_t v;
    Buf media, source;
    const bool hasMedia = GetMediaRecord(dm.dm.dmMediaType, media);
    const bool hasSource = GetSourceRecord(std::uint16_t(dm.dm.dmDefaultSource), source);
    if (WasChanged(208) && hasMedia &&
        relatedValue(*this, item, 208, media.data(), media.size(), 32, v))
        return v;
    if (WasChanged(209) && hasSource &&
        relatedValue(*this, item, 209, source.data(), source.size(), 32, v))
        return v;
    if (IsCorrected(2) && hasMedia &&
        relatedValue(*this, item, 208, media.data(), media.size(), 32, v))
        return v;
    if (IsCorrected(3) && hasSource &&
        relatedValue(*this, item, 209, source.data(), source.size(), 32, v))
        return v;
    return item->GetPreferredValue();
}

// Pairs each media setting with its own source: 2 with condition 209, 25 with condition 228. Other
// ids, such as the cover media 27 and 29, go straight to the preferred value. The paper is
// consulted before the source, first among the changes and then among the corrections.
std::uint32_t CKinsokuList::ChooseMediaType(CKinsokuItem* item, const KinsokuDevmode& dm) {
    if (!item)
        return 1;
    std::uint16_t sourceCond, sourceSetting;
    std::int16_t sourceField;
    if (item->Id() == 2) {
        sourceCond = 209, sourceSetting = 3, sourceField = dm.dm.dmDefaultSource;
    } else if (item->Id() == 25) {
        sourceCond = 228, sourceSetting = 26, sourceField = std::int16_t(dm.priv.wFirstPageSource);
    } else {
        return item->GetPreferredValue();
    }
    std::uint8_t paper[160];
    const bool hasPaper = GetPaperRecord(dm, paper);
    Buf source;
    const bool hasSource = GetSourceRecord(std::uint16_t(sourceField), source);
    std::uint32_t v;
    // Offset 80 of the paper record and offset 36 of the source record hold the media value to
    // try.
    if (WasChanged(205) && hasPaper && relatedValue(*this, item, 205, paper, sizeof paper, 80, v))
        return v;
    if (WasChanged(sourceCond) && hasSource &&
        relatedValue(*this, item, sourceCond, source.data(), source.size(), 36, v))
        return v;
    if (IsCorrected(1) && hasPaper && relatedValue(*this, item, 205, paper, sizeof paper, 80, v))
        return v;
    if (IsCorrected(sourceSetting) && hasSource &&
        relatedValue(*this, item, sourceCond, source.data(), source.size(), 36, v))
        return v;
    return item->GetPreferredValue();
}

// The counterpart of ChooseMediaType: each source setting is paired with the media of the same
// sheet, and the paper is again asked first. A null item gives 7.
std::uint32_t CKinsokuList::ChoosePaperSource(CKinsokuItem* item, const KinsokuDevmode& dm) {
    if (!item)
        return 7;
    std::uint16_t mediaCond, mediaSetting;
    std::uint32_t mediaField;
    switch (item->Id()) {
    case 3:
        mediaCond = 208, mediaField = dm.dm.dmMediaType, mediaSetting = 2;
        break;
    case 26:
        mediaCond = 227, mediaField = dm.priv.dwFirstPageMedia, mediaSetting = 25;
        break;
    case 28:
        mediaCond = 230, mediaField = dm.priv.dwFrontCoverMedia, mediaSetting = 27;
        break;
    case 30:
        mediaCond = 231, mediaField = dm.priv.dwBackCoverMedia, mediaSetting = 29;
        break;
    default:
        return item->GetPreferredValue();
    }
    std::uint8_t paper[160];
    const bool hasPaper = GetPaperRecord(dm, paper);
    Buf media;
    const bool hasMedia = GetMediaRecord(mediaField, media);
    std::uint32_t v;
    // The source to try is at offset 84 of the paper record and at offset 36 of the media record.
    if (WasChanged(205) && hasPaper && relatedValue(*this, item, 205, paper, sizeof paper, 84, v))
        return v;
    if (WasChanged(mediaCond) && hasMedia &&
        relatedValue(*this, item, mediaCond, media.data(), media.size(), 36, v))
        return v;
    if (IsCorrected(1) && hasPaper && relatedValue(*this, item, 205, paper, sizeof paper, 84, v))
        return v;
    if (IsCorrected(mediaSetting) && hasMedia &&
        relatedValue(*this, item, mediaCond, media.data(), media.size(), 36, v))
        return v;
    return item->GetPreferredValue();
}

// Tests one setting and replaces its value if prohibited. Each replacement is noted with
// AddCorrected, which the choosers consult through IsCorrected when they handle related settings.
// A setting without an item is unconstrained and stays as it is.
void CKinsokuList::correct(std::uint16_t s, KinsokuDevmode& dm) {
    auto& p = dm.priv;
    auto& d = dm.dm;
    if (s == 14)
        clampPoster(dm); // every pass, whether or not the poster has an item
    CKinsokuItem* item = LookupItem(s);
    if (!item)
        return;
    auto prohibited = [&](std::uint32_t v) { return item->IsProhibited(v) != 0; };
    auto preferred = [&] { return item->GetPreferredValue(); };
    // For unsigned fields alone: the field is zero-extended when tested. Signed settings have
    // their own cases, which go through sx.
    auto fix16 = [&](WORD& field) {
        if (prohibited(field)) {
            field = WORD(preferred());
            AddCorrected(s);
        }
    };
    // The atoms of a layout setting hold the bit in place, so the preferred value can be ORed in
    // directly. For mask 4 they must be 0 or 4; a plain 1 would switch on a different layout.
    auto fixLayoutBit = [&](WORD mask) {
        if (prohibited(p.wLayout & mask)) {
            p.wLayout = WORD((p.wLayout & ~mask) | preferred());
            ReviseFitToPaperLayout(dm);
            AddCorrected(s);
        }
    };
    auto fixCoverBit = [&](WORD mask) {
        if (prohibited(p.wCoverFlags & mask)) {
            p.wCoverFlags = WORD((p.wCoverFlags & ~mask) | preferred());
            AddCorrected(s);
        }
    };
    switch (s) {
    case 1:
        // A paper given by explicit width or length is not judged by its id, so the caller's
        // custom size survives.
        if (!(d.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && prohibited(sx(d.dmPaperSize))) {
            const std::uint32_t v = ChoosePaperSize(item, dm);
            d.dmPaperSize = short(v);
            // Cleared first, so that a failed size lookup leaves zeros and not the dimensions of
            // the previous paper.
            d.dmPaperLength = d.dmPaperWidth = 0;
            std::uint16_t w = 0, l = 0;
            if (GetPaperSizeDimensions(m_spec, d.dmPaperSize, &w, &l)) {
                d.dmPaperWidth = short(w);
                d.dmPaperLength = short(l);
            }
            AddCorrected(s);
        }
        break;
    case 2:
        if (prohibited(d.dmMediaType)) {
            d.dmMediaType = ChooseMediaType(item, dm);
            // Hands on the new media within this pass, so that dependants need not wait for the
            // condition comparison of the next one.
            NotifyDependents(208, d.dmMediaType);
            AddCorrected(s);
        }
        break;
    case 3:
        if (prohibited(sx(d.dmDefaultSource))) {
            d.dmDefaultSource = short(ChoosePaperSource(item, dm));
            NotifyDependents(209, sx(d.dmDefaultSource));
            AddCorrected(s);
        }
        break;
    case 4:
        fix16(p.wOutputTray);
        break;
    case 5:
        fix16(p.wPunch);
        break;
    case 6:
        fix16(p.wStaple);
        break;
    case 7:
        fix16(p.wRotate180);
        break;
    case 8:
        if (prohibited(sx(d.dmCollate))) {
            d.dmCollate = short(preferred());
            AddCorrected(s);
        }
        break;
    case 9:
        if (prohibited(p.wSortMethod)) {
            // Tries the basic method with the same lowest bit first: 5 falls back to 1 and 4 to 0.
            // The general preference is used if that is prohibited too.
            const std::uint32_t first = p.wSortMethod & 1;
            p.wSortMethod = WORD(prohibited(first) ? preferred() : first);
            AddCorrected(s);
        }
        break;
    case 10:
        fixLayoutBit(2);
        break;
    case 11:
        fixLayoutBit(1);
        break;
    case 12:
        fixLayoutBit(8);
        break;
    case 13:
        fixLayoutBit(16);
        break;
    case 14:
        fixLayoutBit(4);
        break;
    case 15:
        fix16(p.wReverseOrder);
        break;
    case 16:
        fix16(p.wMirror);
        break;
    case 17:
        fix16(p.wFrontCoverPrinted);
        break;
    case 19:
        fix16(p.wBackCoverPrinted);
        break;
    case 18:
        fixCoverBit(1);
        break;
    case 20:
        fixCoverBit(2);
        break;
    case 21:
        fix16(p.wDuplexType);
        break;
    case 22:
        if (prohibited(sx(d.dmDuplex))) {
            std::uint16_t reasons[2];
            // Room for two reasons is enough to tell a single cause from several. When condition
            // 220 alone blocks the duplex value, the preference stored for the current staple is
            // used; otherwise the general one.
            const int n = item->GetAtomReasons(sx(d.dmDuplex), reasons, 2);
            const std::uint32_t v =
                n == 1 && reasons[0] == 220 ? item->GetPreferredValue(220, p.wStaple) : preferred();
            d.dmDuplex = short(v);
            if (v == 1)
                p.dwOptionCaps &= ~1u;
            AddCorrected(s);
        }
        break;
    case 23:
        if (prohibited(p.wCopyMode)) {
            const std::uint32_t v = preferred();
            // The preferred value may itself be prohibited when no atom is free. In that case the
            // copy mode keeps its value, though the setting is still noted as corrected.
            if (!prohibited(v))
                p.wCopyMode = WORD(v);
            AddCorrected(s);
        }
        break;
    case 24:
        fix16(p.wFirstPageOwnPaper);
        break;
    case 25:
        if (prohibited(p.dwFirstPageMedia)) {
            p.dwFirstPageMedia = ChooseMediaType(item, dm);
            AddCorrected(s);
        }
        break;
    case 26:
        if (prohibited(sx(std::int16_t(p.wFirstPageSource)))) {
            p.wFirstPageSource = WORD(ChoosePaperSource(item, dm));
            AddCorrected(s);
        }
        break;
    case 27:
    case 29: {
        DWORD& media = s == 27 ? p.dwFrontCoverMedia : p.dwBackCoverMedia;
        if (prohibited(media)) {
            media = ChooseMediaType(item, dm);
            const std::uint16_t c = s == 27 ? 230 : 231;
            // The condition packs the printed flag with the media, so its value is recomputed
            // after the assignment instead of passing the media alone.
            NotifyDependents(c, ConditionValue(c, dm));
            AddCorrected(s);
        }
        break;
    }
    case 28:
    case 30: {
        WORD& source = s == 28 ? p.wFrontCoverSource : p.wBackCoverSource;
        if (prohibited(sx(std::int16_t(source)))) {
            source = WORD(ChoosePaperSource(item, dm));
            AddCorrected(s);
        }
        break;
    }
    case 31:
        fix16(p.wSkipBlankPages);
        break;
    case 32:
        fix16(p.wHalftone);
        break;
    case 33:
        fix16(p.wGraphicsMode);
        break;
    case 34:
        if (prohibited(sx(std::int16_t(p.wQuality)))) {
            p.wQuality = WORD(preferred());
            std::uint8_t entry[32];
            // The resolution fields follow the quality, taken from offsets 4 and 8 of its table
            // entry. If there is no entry they keep their former values.
            if (GetQualityEntry(m_spec, WORD(NormalizeCode1To4(std::int16_t(p.wQuality))), entry)) {
                d.dmPrintQuality = short(rec16(entry, 4));
                d.dmYResolution = short(rec16(entry, 8));
            }
            AddCorrected(s);
        }
        break;
    case 35:
        fix16(p.wTonerSave);
        break;
    case 37:
        // Bit 1 is shifted down because the atoms of this setting are 0 and 1.
        if (prohibited((p.dwWatermarkFlags >> 1) & 1)) {
            p.dwWatermarkFlags &= ~2u;
            if (preferred() == 1)
                p.dwWatermarkFlags |= 2u;
            AddCorrected(s);
        }
        break;
    case 38:
        // Either of the two low bits counts as 1, so flags 2 and 3 are tested as the same value.
        // On correction both are cleared before the preferred value goes in.
        if (prohibited((p.dwOverlayFlags & 3) ? 1 : 0)) {
            p.dwOverlayFlags = (p.dwOverlayFlags & ~3u) | preferred();
            AddCorrected(s);
        }
        break;
    case 39:
        fix16(p.wBookletSheets);
        break;
    case 41:
        fix16(p.wTextAsBlack);
        break;
    case 44:
        fix16(p.wFinePatterns);
        break;
    case 43:
        // Unlike the other cases, this one also writes when nothing is prohibited: bit 0 is kept
        // equal to whether wDuplexMargin is set.
        if (!prohibited(1)) {
            p.dwBindingFlags = (p.dwBindingFlags & ~1u) | (p.wDuplexMargin ? 1u : 0u);
        } else {
            p.dwBindingFlags = (p.dwBindingFlags & ~1u) | preferred();
            AddCorrected(s);
        }
        break;
    default: // 36, 40, 42: nothing in the devmode to correct
        break;
    }
}

// Repeats two steps until the devmode stops changing or kMaxPasses is reached: apply the rules of
// changed conditions, then correct prohibited settings. Both endings return 0, as does a null
// devmode, so the result does not tell them apart.
int CKinsokuList::Evaluate(KinsokuDevmode* devmode, int force) {
    m_corrected.clear();
    m_affected.clear();
    m_changed.clear();
    m_passes = 0;
    if (!devmode)
        return 0;
    // Forgetting the earlier evaluation makes each valid condition count as changed, so all their
    // rules are applied again.
    if (force == 1)
        m_evaluated = 0;
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        // m_devmode is the state before the last corrections, so equality means they altered
        // nothing and the rules already match. An unchanged devmode returns here on the first
        // pass, with m_passes 0 and the result lists empty.
        if (m_evaluated == 1 && std::memcmp(devmode, &m_devmode, sizeof m_devmode) == 0)
            return 0;
        m_passes = pass;
        const std::int16_t paperNew = GetEffectivePaperId(*devmode);
        const std::int16_t paperOld = GetEffectivePaperId(m_devmode);
        for (std::uint16_t c : m_conditionOrder) {
            if (!IsValidFeatureId(c))
                continue; // never registered: it changes nothing
            std::uint32_t value = 0;
            bool changed;
            if (c == kConditionOptions) {
                // This condition has no value in the devmode, so comparison could not detect it;
                // it is applied with value 0 on a first or forced evaluation.
                changed = m_evaluated == 0;
            } else {
                value = conditionValue(c, *devmode, paperNew);
                changed = m_evaluated == 0 || value != conditionValue(c, m_devmode, paperOld);
            }
            if (!changed)
                continue;
            // Later passes see differences caused by the corrections themselves. Leaving them out
            // keeps m_changed to what the caller altered, which is what gives the choosers their
            // order of preference.
            if (pass == 1)
                m_changed.push_back(c);
            auto it = m_dependents.find(c);
            if (it == m_dependents.end())
                continue;
            for (std::uint16_t s : it->second) {
                CKinsokuItem* item = LookupItem(s);
                // A setting is recorded once, and only if ApplyRule really altered the reasons of
                // one of its atoms.
                if (item && item->ApplyRule(c, value) &&
                    std::find(m_affected.begin(), m_affected.end(), s) == m_affected.end())
                    m_affected.push_back(s);
            }
        }
        // The snapshot must be taken before the corrections. Taken afterwards, the next pass would
        // find no difference and the conditions altered by a correction would not be applied.
        std::memcpy(&m_devmode, devmode, sizeof m_devmode);
        // The order matters: a setting corrected early is already in its new state when the
        // choosers handle a later one.
        for (std::uint16_t s : m_reviseOrder)
            correct(s, *devmode);
        m_evaluated = 1;
    }
    return 0;
}

} // namespace orvia::panel
