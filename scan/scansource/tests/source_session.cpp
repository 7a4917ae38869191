/*
 * Plays the TWAIN application for tests: it links source libraries into the source folder, then
 * sends triplets through DSM_Entry under one application identity. Constructing a session opens
 * the source manager; open() and then enable() take the source to a ready transfer, while close()
 * and the destructor unwind in the reverse order. The other session methods build the record a
 * triplet needs and pass it to dsm() or ds(). Return codes come back directly, but the reason for
 * a failure has to be fetched with condition(), before probeState() clears it.
 */
#include "scan/scansource/tests/source_session.h"

#include "platform/base/errors.h"
#include "platform/base/memory.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"
#include "platform/twain/dsm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace orvia::scan::testing {

// canonical() throws when the library does not exist. The error code from create_symlink is
// ignored so that a link left by an earlier call does no harm, which lets a fixture and its test
// both call this.
fs::path installSource() {
    fs::path lib = fs::canonical(orvia::testing::binDirectory() / "libscansource.so");
    fs::path folder = orvia::twain::sourceFolder() / "arventa";
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_symlink(lib, folder / "libscansource.so", ec);
    return lib;
}

void installScriptedSource() {
    fs::path folder = orvia::twain::sourceFolder() / "acqtest";
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_symlink(fs::canonical(orvia::testing::binDirectory() / "libacqtestsource.so"),
                       folder / "libacqtestsource.so", ec);
}

void chooseSource(const char* productName) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "TwainName", 0, REG_SZ, reinterpret_cast<const BYTE*>(productName),
                  DWORD(std::strlen(productName) + 1));
    RegCloseKey(key);
}

TW_UINT32 fix32(float v) {
    auto whole = TW_INT16(std::floor(v));
    auto frac = TW_UINT16(std::lround((v - float(whole)) * 65536.0f));
    return TW_UINT32(TW_UINT16(whole)) | (TW_UINT32(frac) << 16);
}

SourceSession::SourceSession() {
    app.Version = {1, 0, TWLG_USA, TWCY_USA, "1.0"};
    app.ProtocolMajor = 1;
    app.ProtocolMinor = 9;
    app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(app.Manufacturer, "Tests");
    std::strcpy(app.ProductFamily, "Tests");
    std::strcpy(app.ProductName, "source tests");
    dsm(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_parent);
}

// The source has to be closed while the source manager is still open.
SourceSession::~SourceSession() {
    close();
    dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_parent);
}

TW_UINT16 SourceSession::dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return DSM_Entry(&app, nullptr, dg, dat, msg, data);
}

TW_UINT16 SourceSession::ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return DSM_Entry(&app, &source, dg, dat, msg, data);
}

TW_UINT16 SourceSession::condition() {
    TW_STATUS status{};
    ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
}

// Clearing the record keeps an identity from an earlier opening out of the request. The opened
// flag follows the return code, so close() does nothing after a failed open or when called a
// second time.
TW_UINT16 SourceSession::open() {
    std::memset(&source, 0, sizeof(source));
    TW_UINT16 rc = dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
    opened = rc == TWRC_SUCCESS;
    return rc;
}

// Disabling is sent even when the source was not enabled, since it is accepted in state 4.
void SourceSession::close() {
    if (opened) {
        TW_USERINTERFACE ui{};
        ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
        opened = false;
    }
}

TW_UINT16 SourceSession::setOneValue(TW_UINT16 capId, TW_UINT16 type, TW_UINT32 item) {
    TW_CAPABILITY cap{capId, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* v = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    v->ItemType = type;
    v->Item = item;
    GlobalUnlock(cap.hContainer);
    TW_UINT16 rc = ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    // For a set the application owns the container, so it is freed whether or not the source
    // accepted the value.
    GlobalFree(cap.hContainer);
    return rc;
}

TW_UINT16 SourceSession::setFrame(float l, float t, float r, float b) {
    auto fix = [](float v) {
        TW_UINT32 w = fix32(v);
        return TW_FIX32{TW_INT16(w & 0xFFFF), TW_UINT16(w >> 16)};
    };
    TW_IMAGELAYOUT layout{{fix(l), fix(t), fix(r), fix(b)}, 1, 1, 1};
    return ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

// MSG_NULL stands both for a refused enable and for no notice within 200 polls of 5 ms, about one
// second.
TW_UINT16 SourceSession::enable() {
    TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
    TW_UINT16 rc = ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    if (rc != TWRC_SUCCESS) {
        return MSG_NULL;
    }
    for (int i = 0; i < 200; ++i) {
        TW_EVENT event{nullptr, MSG_NULL};
        if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) {
            return event.TWMessage;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return MSG_NULL;
}

// Each probe splits off the lowest state left, so the order matters: DAT_SETUPMEMXFER succeeds in
// states 4, 5 and 6, and tells 6 from 7 only once DAT_IMAGEINFO has ruled out the lower ones.
int SourceSession::probeState() {
    TW_CAPABILITY cap{CAP_XFERCOUNT, 0, nullptr};
    TW_UINT16 rc = ds(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap);
    GlobalFree(cap.hContainer);
    int state = 0;
    if (rc != TWRC_SUCCESS) {
        state = 3;
    } else {
        TW_EVENT event{nullptr, MSG_NULL};
        TW_IMAGEINFO info{};
        TW_SETUPMEMXFER setup{};
        if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_FAILURE) {
            state = 4;
        } else if (ds(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
            state = 5;
        } else {
            state = ds(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) == TWRC_SUCCESS ? 6 : 7;
        }
    }
    // Clears the code a failing probe left, so that it is not taken for the answer to a later
    // triplet.
    condition();
    return state;
}

CapAnswer askCap(SourceSession& s, TW_UINT16 capId, TW_UINT16 msg) {
    TW_CAPABILITY cap{capId, 0, nullptr};
    CapAnswer a;
    a.rc = s.ds(DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    if (a.rc != TWRC_SUCCESS || cap.hContainer == nullptr) {
        return a;
    }
    a.conType = cap.ConType;
    auto* p = static_cast<BYTE*>(GlobalLock(cap.hContainer));
    // Copies into a zeroed 32-bit value without sign extension, so an INT16 of -1 reads as 0xFFFF;
    // memcpy also copes with unaligned items.
    auto item = [](const BYTE* at, TW_UINT16 type) {
        DWORD size = type == TWTY_INT8 || type == TWTY_UINT8                          ? 1
                     : type == TWTY_INT16 || type == TWTY_UINT16 || type == TWTY_BOOL ? 2
                                                                                      : 4;
        TW_UINT32 v = 0;
        std::memcpy(&v, at, size);
        return v;
    };
    switch (cap.ConType) {
    case TWON_ONEVALUE: {
        auto* v = reinterpret_cast<TW_ONEVALUE*>(p);
        a.itemType = v->ItemType;
        a.items = {v->Item};
        break;
    }
    case TWON_ENUMERATION: {
        auto* e = reinterpret_cast<TW_ENUMERATION*>(p);
        a.itemType = e->ItemType;
        a.current = e->CurrentIndex;
        a.defaultIndex = e->DefaultIndex;
        DWORD size = e->ItemType == TWTY_FIX32 ? 4 : 2;
        for (TW_UINT32 i = 0; i < e->NumItems; ++i) {
            a.items.push_back(item(e->ItemList + i * size, e->ItemType));
        }
        break;
    }
    case TWON_ARRAY: {
        auto* arr = reinterpret_cast<TW_ARRAY*>(p);
        a.itemType = arr->ItemType;
        for (TW_UINT32 i = 0; i < arr->NumItems; ++i) {
            a.items.push_back(item(arr->ItemList + i * 2, arr->ItemType));
        }
        break;
    }
    case TWON_RANGE: {
        auto* r = reinterpret_cast<TW_RANGE*>(p);
        a.itemType = r->ItemType;
        // The order of the five is minimum, maximum, step, default, current.
        a.items = {r->MinValue, r->MaxValue, r->StepSize, r->DefaultValue, r->CurrentValue};
        break;
    }
    }
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
    return a;
}

} // namespace orvia::scan::testing
