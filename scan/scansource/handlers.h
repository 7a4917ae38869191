// The triplet handlers: one object per supported data argument type, held by the data-group
// maps. A handler overrides the messages it supports; every other message answers
// TWCC_BADPROTOCOL. They hold the few records the source answers from memory.
#pragma once

#include "scan/scansource/capabilities.h"
#include "scan/scansource/triplet.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace orvia::scan {

class CTwainDS;

class CTwDat {
public:
    explicit CTwDat(CTwainDS& ds) : m_ds(ds) {}
    virtual ~CTwDat() = default;
    virtual TW_UINT16 Get(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 GetCurrent(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 GetDefault(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 Set(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 Reset(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 QuerySupport(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 OpenDS(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 CloseDS(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 DisableDS(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 EnableDS(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 EnableDSUIOnly(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 ProcessEvent(const TWTRIPLET& t) { return Unsupported(); }
    virtual TW_UINT16 EndXfer(const TWTRIPLET& t) { return Unsupported(); }

    TW_UINT16 Dispatch(const TWTRIPLET& t);

protected:
    TW_UINT16 Unsupported();
    TW_UINT16 Fail(TW_UINT16 code);
    // TWCC_SEQERROR unless the state lies in [low, high].
    bool InState(TW_UINT16 low, TW_UINT16 high) const;
    TW_UINT16 OutOfState() { return Fail(TWCC_SEQERROR); }
    // The triplet's data as T when the state lies in [low, high] and the data is there;
    // otherwise null, with rc the failure (sequence error, else bad value).
    template <class T>
    T* DataInState(const TWTRIPLET& t, TW_UINT16 low, TW_UINT16 high, TW_UINT16& rc) {
        if (!InState(low, high)) {
            rc = OutOfState();
            return nullptr;
        }
        if (t.data == nullptr) {
            rc = Fail(TWCC_BADVALUE);
            return nullptr;
        }
        return static_cast<T*>(t.data);
    }

    CTwainDS& m_ds;
};

// A data group's handlers by data argument type; owns them.
class CTwDG {
public:
    CTwDat* Find(TW_UINT16 dat) const;
    void Add(TW_UINT16 dat, std::unique_ptr<CTwDat> handler) {
        m_handlers.emplace(dat, std::move(handler));
    }

private:
    std::unordered_map<TW_UINT16, std::unique_ptr<CTwDat>> m_handlers;
};

std::unique_ptr<CTwDG> MakeControlGroup(CTwainDS& ds, const TW_IDENTITY& identity);
std::unique_ptr<CTwDG> MakeImageGroup(CTwainDS& ds);

class CTwDatCapability : public CTwDat {
public:
    explicit CTwDatCapability(CTwainDS& ds);
    TW_UINT16 Get(const TWTRIPLET& t) override;
    TW_UINT16 GetCurrent(const TWTRIPLET& t) override;
    TW_UINT16 GetDefault(const TWTRIPLET& t) override;
    TW_UINT16 Set(const TWTRIPLET& t) override;
    TW_UINT16 Reset(const TWTRIPLET& t) override;
    CTwainCap* Find(TW_UINT16 id) const;

private:
    template <class Op> TW_UINT16 Run(const TWTRIPLET& t, TW_UINT16 low, TW_UINT16 high, Op op);
    std::map<TW_UINT16, std::unique_ptr<CTwainCap>> m_caps;
};

class CTwDatImageInfo : public CTwDat {
public:
    explicit CTwDatImageInfo(CTwainDS& ds);
    TW_UINT16 Get(const TWTRIPLET& t) override;
    TW_IMAGEINFO GetImageInfo() const { return m_info; }
    void SetImageInfo(const TW_IMAGEINFO& info) { m_info = info; }

private:
    TW_IMAGEINFO m_info{};
};

class CTwDatImageLayout : public CTwDat {
public:
    explicit CTwDatImageLayout(CTwainDS& ds);
    TW_UINT16 Get(const TWTRIPLET& t) override;
    TW_UINT16 GetDefault(const TWTRIPLET& t) override;
    TW_UINT16 Set(const TWTRIPLET& t) override;
    TW_UINT16 Reset(const TWTRIPLET& t) override;
    TW_IMAGELAYOUT GetLayout() const { return m_current; }
    void SetLayout(const TW_IMAGELAYOUT& layout) { m_current = layout; }

private:
    TW_IMAGELAYOUT m_default{};
    TW_IMAGELAYOUT m_current{};
};

class CTwDatSetupMemXfer : public CTwDat {
public:
    using CTwDat::CTwDat;
    TW_UINT16 Get(const TWTRIPLET& t) override;
    // The sizes for the current image information; 64-bit, the largest cut to 32 bits.
    TW_SETUPMEMXFER ComputeSizes();

private:
    TW_SETUPMEMXFER m_sizes{640, 10240, 10240};
};

} // namespace orvia::scan
