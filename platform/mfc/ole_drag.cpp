// Drag and drop on the toolkit's drag events and QDrag.
#include "platform/mfc/ole_drag.h"

#include "platform/mfc/control.h"
#include "platform/mfc/wnd.h"
#include "platform/window/application.h"
#include "platform/window/mouse.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// A registered format's id is this base plus its index in formats(): the third name registered
// gets 0xC002.
constexpr UINT kFirstRegistered = 0xC000;
constexpr const char* kUriList = "text/uri-list";

// Guards formats(). Names are only ever appended, so an id once handed out keeps its meaning.
std::mutex g_formatsLock;
std::vector<std::string>& formats() {
    static std::vector<std::string> names;
    return names;
}

orvia::mfc::DragDropHook& hook() {
    static orvia::mfc::DragDropHook h;
    return h;
}

// Copies the bytes into a new block that the caller must free. Empty input still allocates one
// zeroed byte, so nullptr means only that allocating or locking failed.
HGLOBAL blockOf(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size == 0 ? 1 : size);
    void* p = block ? GlobalLock(block) : nullptr;
    if (p == nullptr) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    if (size)
        std::memcpy(p, bytes, size);
    GlobalUnlock(block);
    return block;
}

// Move wins when both bits are set; an effect with neither move nor copy becomes IgnoreAction.
Qt::DropAction actionOf(DROPEFFECT effect) {
    return (effect & DROPEFFECT_MOVE)   ? Qt::MoveAction
           : (effect & DROPEFFECT_COPY) ? Qt::CopyAction
                                        : Qt::IgnoreAction;
}

DROPEFFECT effectOf(Qt::DropAction action) {
    return action == Qt::MoveAction   ? DROPEFFECT_MOVE
           : action == Qt::CopyAction ? DROPEFFECT_COPY
                                      : DROPEFFECT_NONE;
}

DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    DWORD k = 0;
    k |= (buttons & Qt::LeftButton) ? MK_LBUTTON : 0;
    k |= (buttons & Qt::RightButton) ? MK_RBUTTON : 0;
    k |= (mods & Qt::ShiftModifier) ? MK_SHIFT : 0;
    k |= (mods & Qt::ControlModifier) ? MK_CONTROL : 0;
    return k;
}

// Turns the widget's drag events into the target's handlers.
class DropFilter : public QObject {
public:
    // Holds the target by reference and the window by plain pointer, owning neither, so both must
    // outlive the events delivered here.
    DropFilter(COleDropTarget& target, CWnd* wnd, QObject* parent)
        : QObject(parent), m_target(target), m_wnd(wnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        // Must be handled before the cast below: a drag-leave event is not a QDropEvent, whereas
        // the enter and move events derive from it.
        case QEvent::DragLeave:
            m_target.OnDragLeave(m_wnd);
            e->accept();
            return true;
        default:
            return false;
        }
        auto* drop = static_cast<QDropEvent*>(e);
        auto* w = static_cast<QWidget*>(watched);
        // Handlers expect client coordinates, and the client area starts this far down the widget:
        // y = 50 with a top of 20 becomes 30. An unset property reads as 0.
        const int top = w->property(orvia::mfc::kClientTopProperty).toInt();
        const CPoint point(int(drop->position().x()), int(drop->position().y()) - top);
        const DWORD keys = keyStateOf(drop->buttons(), drop->modifiers());
        // Lives on the stack for this one event, so a handler must not keep the pointer it is
        // given.
        COleDataObject data(drop->mimeData());
        DROPEFFECT effect = DROPEFFECT_NONE;
        if (e->type() == QEvent::DragEnter) {
            effect = m_target.OnDragEnter(m_wnd, &data, keys, point);
        } else if (e->type() == QEvent::DragMove) {
            m_target.OnDragScroll(m_wnd, keys, point);
            effect = m_target.OnDragOver(m_wnd, &data, keys, point);
        } else {
            // Asks again at the final position and keys, so the drop uses a current effect. OnDrop
            // runs only if that is not DROPEFFECT_NONE, and its refusal turns the effect back into
            // none.
            effect = m_target.OnDragOver(m_wnd, &data, keys, point);
            if (effect != DROPEFFECT_NONE && !m_target.OnDrop(m_wnd, &data, effect, point))
                effect = DROPEFFECT_NONE;
        }
        if (effect == DROPEFFECT_NONE) {
            drop->ignore();
        } else {
            drop->setDropAction(actionOf(effect));
            drop->accept();
        }
        // Consumed even when refused, so the widget's own drag handlers do not see these events.
        return true;
    }

private:
    COleDropTarget& m_target;
    CWnd* m_wnd;
};

} // namespace

namespace orvia::mfc {

void setDragDropHook(DragDropHook h) {
    hook() = std::move(h);
}

// Returns an empty string for any format that is neither CF_HDROP nor registered here, and callers
// treat that as unsupported. A format registered as "My Data/2" becomes
// "application/x-orvia-format-My_Data_2".
std::string mimeTypeOfFormat(UINT format) {
    if (format == CF_HDROP)
        return kUriList;
    std::lock_guard lock(g_formatsLock);
    // The first test must come first: the subtraction is unsigned and would wrap for smaller ids.
    if (format >= kFirstRegistered && format - kFirstRegistered < formats().size()) {
        std::string name = formats()[format - kFirstRegistered];
        for (char& c : name)
            if (c == ' ' || c == '/' || c == ';')
                c = '_';
        return "application/x-orvia-format-" + name;
    }
    return {};
}

} // namespace orvia::mfc

// Names match without regard to case, so registering "Foo" and then "FOO" gives the same id. Zero
// means a null or empty name.
UINT RegisterClipboardFormat(LPCSTR name) {
    if (name == nullptr || *name == '\0')
        return 0;
    std::lock_guard lock(g_formatsLock);
    auto& names = formats();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0)
            return UINT(kFirstRegistered + i);
    names.emplace_back(name);
    return UINT(kFirstRegistered + names.size() - 1);
}

// Reads the narrow-character file list of a DROPFILES block, stopping at an empty name, an
// unterminated name or the limit. A block too small for the header, or one marked fWide, gives an
// empty list.
std::vector<std::string> DropFilePaths(HGLOBAL block, std::size_t limit) {
    std::vector<std::string> paths;
    const std::size_t size = block ? std::size_t(GlobalSize(block)) : 0;
    const char* p =
        size >= sizeof(DROPFILES) ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (p == nullptr)
        return paths;
    DROPFILES header{};
    std::memcpy(&header, p, sizeof header);
    // The block may come from anywhere: every name must end inside it.
    for (std::size_t at = header.pFiles; !header.fWide && at < size && paths.size() < limit;) {
        // The search is bounded by the bytes left. With pFiles 20 and "/a", "/b" following, names
        // are read at 20 and 23, and the empty name at 26 ends the list.
        const void* end = std::memchr(p + at, '\0', size - at);
        if (end == nullptr || end == p + at)
            break;
        std::size_t n = std::size_t(static_cast<const char*>(end) - (p + at));
        paths.emplace_back(p + at, n);
        at += n + 1;
    }
    GlobalUnlock(block);
    return paths;
}

// Writes the layout DropFilePaths reads: header, each path with its terminator, then one more zero
// byte as the end mark. An empty path would therefore cut the list short for a reader.
HGLOBAL MakeDropFiles(const std::vector<std::string>& paths) {
    std::string bytes(sizeof(DROPFILES), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    std::memcpy(bytes.data(), &header, sizeof header);
    for (const std::string& path : paths) {
        bytes += path;
        bytes += '\0';
    }
    bytes += '\0';
    return blockOf(bytes.data(), bytes.size());
}

// The application object must exist before the clipboard is asked for. The clipboard keeps
// ownership of the data, and the pointer may become invalid when its contents change.
BOOL COleDataObject::AttachClipboard() {
    QClipboard* board = orvia::window::needApplication(orvia::window::ApplicationKind::Gui)
                            ? QGuiApplication::clipboard()
                            : nullptr;
    m_data = board ? board->mimeData() : nullptr;
    return m_data != nullptr;
}

BOOL COleDataObject::IsDataAvailable(UINT format) const {
    if (m_data == nullptr)
        return FALSE;
    // Web links also arrive as URLs, so at least one must be a local file.
    if (format == CF_HDROP) {
        for (const QUrl& url : m_data->urls())
            if (url.isLocalFile())
                return TRUE;
        return FALSE;
    }
    const std::string type = orvia::mfc::mimeTypeOfFormat(format);
    return !type.empty() && m_data->hasFormat(QString::fromStdString(type));
}

// Each successful call builds a new block, which the caller must free.
HGLOBAL COleDataObject::GetGlobalData(UINT format) const {
    if (!IsDataAvailable(format))
        return nullptr;
    if (format == CF_HDROP) {
        std::vector<std::string> paths;
        for (const QUrl& url : m_data->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        return MakeDropFiles(paths);
    }
    const QByteArray bytes =
        m_data->data(QString::fromStdString(orvia::mfc::mimeTypeOfFormat(format)));
    return blockOf(bytes.constData(), std::size_t(bytes.size()));
}

COleDataSource::~COleDataSource() {
    for (auto& [format, block] : m_blocks)
        GlobalFree(block);
}

// Takes ownership of the block: it is freed when replaced or when the source is destroyed, so the
// caller must not free it.
void COleDataSource::CacheGlobalData(UINT format, HGLOBAL data) {
    if (auto it = m_blocks.find(format); it != m_blocks.end())
        GlobalFree(it->second);
    m_blocks[format] = data;
}

// Copies the cached blocks into a new object that the caller owns, leaving the blocks in place for
// another call.
QMimeData* COleDataSource::MakeMimeData() const {
    auto* mime = new QMimeData;
    for (const auto& [format, block] : m_blocks) {
        if (format == CF_HDROP) {
            QList<QUrl> urls;
            for (const std::string& path : DropFilePaths(block, std::size_t(-1)))
                urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
            mime->setUrls(urls);
            continue;
        }
        const std::string type = orvia::mfc::mimeTypeOfFormat(format);
        const void* p = GlobalLock(block);
        if (!type.empty() && p)
            mime->setData(QString::fromStdString(type),
                          QByteArray(static_cast<const char*>(p), qsizetype(GlobalSize(block))));
        if (p)
            GlobalUnlock(block);
    }
    return mime;
}

BOOL COleDataSource::SetClipboard() {
    QClipboard* board = orvia::window::needApplication(orvia::window::ApplicationKind::Gui)
                            ? QGuiApplication::clipboard()
                            : nullptr;
    if (!board)
        return FALSE;
    board->setMimeData(MakeMimeData()); // the clipboard takes it
    return TRUE;
}

// With a hook set, no real drag starts: the hook sees the data and its answer is masked with the
// allowed effects. Otherwise the call blocks until the drag ends.
DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed) {
    QMimeData* mime = MakeMimeData();
    if (hook()) {
        DROPEFFECT effect = hook()(*mime, allowed);
        delete mime;
        return effect & allowed;
    }
    // QDrag needs a source widget: the one under the cursor, or else the active window.
    QWidget* source = QApplication::widgetAt(QCursor::pos());
    if (source == nullptr)
        source = QApplication::activeWindow();
    if (source == nullptr) {
        delete mime;
        return DROPEFFECT_NONE;
    }
    auto* drag = new QDrag(source);
    // The drag owns the data from here, and Qt disposes of the drag itself, so neither is deleted
    // below.
    drag->setMimeData(mime);
    Qt::DropActions actions;
    if (allowed & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (allowed & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    return effectOf(drag->exec(actions, Qt::MoveAction));
}

// The filter refers to this target, so it must go first.
COleDropTarget::~COleDropTarget() {
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* wnd) {
    QWidget* widget = wnd ? wnd->GetWidget() : nullptr;
    if (widget == nullptr)
        return FALSE;
    // Done only after the widget check, so a failed call leaves an earlier registration working. A
    // target serves one window at a time.
    Revoke();
    widget->setAcceptDrops(true);
    // Not the widget's child: the target owns it, and a widget that goes first only drops it.
    m_filter = new DropFilter(*this, wnd, nullptr);
    widget->installEventFilter(m_filter);
    return TRUE;
}

// Destroying a QObject also removes it from the widgets it filters. Calling this again, or before
// Register, does nothing.
void COleDropTarget::Revoke() {
    delete m_filter;
    m_filter = nullptr;
}
