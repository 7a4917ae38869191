// The source manager's state lives once per process, as the manager is loaded once into each
// application. Its lock is never held while a source runs: a source calls back (DAT_NULL) from
// inside the triplet it is serving.
#include "platform/twain/dsm.h"

#include "platform/base/module.h"
#include "platform/twain/source_list.h"
#include "platform/window/message.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace orvia::twain {
namespace {

struct OpenSource {
    TW_UINT32 id;
    TW_UINT32 appId;
    HMODULE module;
    DSENTRYPROC entry;
    std::deque<TW_UINT16> notices; // DAT_NULL messages not yet handed to the application
};

struct Manager {
    std::mutex lock;
    bool open{false};
    TW_UINT32 appId{0};
    HWND parent{}; // the application's window given at MSG_OPENDSM
    TW_UINT32 nextId{1};
    TW_UINT16 condition{TWCC_SUCCESS};
    std::vector<InstalledSource> sources;
    std::size_t cursor{0};
    std::vector<OpenSource> opened;
};

Manager& manager() {
    static Manager m;
    return m;
}

TW_UINT16 fail(Manager& m, TW_UINT16 code) {
    m.condition = code;
    return TWRC_FAILURE;
}

bool namesEqual(const char* a, const char* b, std::size_t width) {
    return std::strncmp(a, b, width) == 0;
}

OpenSource* findOpen(Manager& m, TW_UINT32 id) {
    for (OpenSource& s : m.opened) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

TW_UINT16 openSource(Manager& m, std::unique_lock<std::mutex>& held, pTW_IDENTITY app,
                     pTW_IDENTITY wanted) {
    if (!m.open) {
        return fail(m, TWCC_SEQERROR);
    }
    if (wanted == nullptr) {
        return fail(m, TWCC_BADVALUE);
    }
    const InstalledSource* chosen = nullptr;
    for (const InstalledSource& s : m.sources) {
        if (wanted->ProductName[0] == 0 ||
            namesEqual(s.identity.ProductName, wanted->ProductName, sizeof(TW_STR32))) {
            chosen = &s;
            break;
        }
    }
    if (chosen == nullptr) {
        return fail(m, TWCC_NODS);
    }
    std::string path = chosen->path;
    TW_IDENTITY identity = chosen->identity;
    held.unlock();
    HMODULE module = LoadLibrary(path.c_str());
    auto entry = module ? orvia::base::procAs<DSENTRYPROC>(module, "DS_Entry") : nullptr;
    if (entry == nullptr) {
        if (module) {
            FreeLibrary(module);
        }
        held.lock();
        return fail(m, TWCC_NODS);
    }
    held.lock();
    identity.Id = m.nextId++;
    m.opened.push_back({identity.Id, m.appId, module, entry, {}});
    held.unlock();
    TW_UINT16 rc = entry(app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity);
    TW_STATUS status{};
    if (rc != TWRC_SUCCESS) {
        // The source's reason becomes the manager's: the source is gone when the
        // application asks.
        entry(app, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        entry(app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity);
    }
    held.lock();
    if (rc != TWRC_SUCCESS) {
        std::erase_if(m.opened, [&](const OpenSource& s) { return s.id == identity.Id; });
        held.unlock();
        FreeLibrary(module);
        held.lock();
        return fail(m, status.ConditionCode != TWCC_SUCCESS ? status.ConditionCode
                                                            : TWCC_OPERATIONERROR);
    }
    *wanted = identity;
    return TWRC_SUCCESS;
}

TW_UINT16 closeSource(Manager& m, std::unique_lock<std::mutex>& held, pTW_IDENTITY app,
                      pTW_IDENTITY source) {
    if (source == nullptr) {
        return fail(m, TWCC_BADVALUE);
    }
    OpenSource* s = findOpen(m, source->Id);
    if (s == nullptr) {
        return fail(m, TWCC_NODS);
    }
    DSENTRYPROC entry = s->entry;
    HMODULE module = s->module;
    held.unlock();
    TW_UINT16 rc = entry(app, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, source);
    held.lock();
    if (rc == TWRC_SUCCESS) {
        std::erase_if(m.opened, [&](const OpenSource& o) { return o.id == source->Id; });
        held.unlock();
        FreeLibrary(module);
        held.lock();
    }
    return rc;
}

TW_UINT16 managerTriplet(Manager& m, std::unique_lock<std::mutex>& held, pTW_IDENTITY origin,
                         TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (dg != DG_CONTROL) {
        return fail(m, TWCC_BADPROTOCOL);
    }
    auto* identity = static_cast<pTW_IDENTITY>(data);
    switch (dat) {
    case DAT_PARENT:
        if (msg == MSG_OPENDSM) {
            if (m.open) {
                return fail(m, TWCC_SEQERROR);
            }
            if (origin == nullptr) {
                return fail(m, TWCC_BADVALUE);
            }
            held.unlock();
            std::vector<InstalledSource> found = findInstalledSources();
            held.lock();
            m.sources = std::move(found);
            m.cursor = 0;
            m.open = true;
            m.parent = data != nullptr ? *static_cast<HWND*>(data) : nullptr;
            m.appId = m.nextId++;
            origin->Id = m.appId;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (!m.open || !m.opened.empty()) {
                return fail(m, TWCC_SEQERROR);
            }
            m.open = false;
            m.sources.clear();
            return TWRC_SUCCESS;
        }
        return fail(m, TWCC_BADPROTOCOL);
    case DAT_IDENTITY:
        if (!m.open) {
            return fail(m, TWCC_SEQERROR);
        }
        switch (msg) {
        case MSG_GETFIRST:
            m.cursor = 0;
            [[fallthrough]];
        case MSG_GETNEXT:
            if (identity == nullptr) {
                return fail(m, TWCC_BADVALUE);
            }
            if (m.cursor >= m.sources.size()) {
                return TWRC_ENDOFLIST;
            }
            *identity = m.sources[m.cursor++].identity;
            return TWRC_SUCCESS;
        case MSG_GETDEFAULT:
        case MSG_USERSELECT: // no chooser here: the default is the first source installed
            if (identity == nullptr) {
                return fail(m, TWCC_BADVALUE);
            }
            if (m.sources.empty()) {
                return fail(m, TWCC_NODS);
            }
            *identity = m.sources.front().identity;
            return TWRC_SUCCESS;
        case MSG_OPENDS:
            return openSource(m, held, origin, identity);
        case MSG_CLOSEDS:
            return closeSource(m, held, origin, identity);
        default:
            return fail(m, TWCC_BADPROTOCOL);
        }
    case DAT_STATUS:
        if (msg != MSG_GET || data == nullptr) {
            return fail(m, TWCC_BADPROTOCOL);
        }
        *static_cast<TW_STATUS*>(data) = {m.condition, 0};
        m.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    default:
        return fail(m, TWCC_BADPROTOCOL);
    }
}

// No message at all (an application that polls), or the WM_NULL the manager posts to wake
// the application for a notice.
bool isWakeUp(TW_MEMREF message, HWND parent) {
    if (message == nullptr) {
        return true;
    }
    const MSG* posted = static_cast<const MSG*>(message);
    return posted->message == WM_NULL && posted->hwnd == parent;
}

} // namespace
} // namespace orvia::twain

using namespace orvia::twain;

extern "C" TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data) {
    Manager& m = manager();
    std::unique_lock held(m.lock);
    if (dest == nullptr) {
        return managerTriplet(m, held, origin, dg, dat, msg, data);
    }
    if (dg == DG_CONTROL && dat == DAT_NULL) {
        // A source's notice to its application: kept for the next MSG_PROCESSEVENT.
        OpenSource* s = origin ? findOpen(m, origin->Id) : nullptr;
        if (s == nullptr || dest->Id != s->appId ||
            (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ && msg != MSG_CLOSEDSOK)) {
            return fail(m, TWCC_BADPROTOCOL);
        }
        s->notices.push_back(msg);
        // The application's loop wakes and offers the source its next message, which then
        // carries the notice.
        if (HWND parent = m.parent) {
            held.unlock();
            PostMessage(parent, WM_NULL, 0, 0);
        }
        return TWRC_SUCCESS;
    }
    OpenSource* s = findOpen(m, dest->Id);
    if (s == nullptr) {
        return fail(m, TWCC_BADDEST);
    }
    TW_UINT32 id = s->id;
    DSENTRYPROC entry = s->entry;
    HWND parent = m.parent;
    auto* event = static_cast<TW_EVENT*>(data);
    bool processEvent = dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT;
    if (processEvent && event != nullptr) {
        event->TWMessage = MSG_NULL;
    }
    held.unlock();
    TW_UINT16 rc = entry(origin, dg, dat, msg, data);
    if (processEvent && event != nullptr) {
        held.lock();
        if (OpenSource* again = findOpen(m, id); again && !again->notices.empty()) {
            event->TWMessage = again->notices.front();
            again->notices.pop_front();
            // The notice rides on whatever message comes first, but only a poll or the wake-up
            // posted above is the manager's to keep: the application's own message (a close,
            // a key) may come before the wake-up and must still reach its window.
            if (isWakeUp(event->pEvent, parent)) {
                return TWRC_DSEVENT;
            }
        }
    }
    return rc;
}
