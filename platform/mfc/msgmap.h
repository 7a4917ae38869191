// Message maps: tables in each class that name the handler of a message, a command or a
// control notification, chained to the base class's table. The entries are written with the
// MFC macros; each entry holds a small function that calls the member with its arguments.
#pragma once

#include "platform/mfc/control_ids.h"
#include "platform/mfc/owner_draw.h"

class CCmdTarget;
// The declaration is enough for this header. Macros that call CWnd::FromHandle expand in the
// source file that uses them, so CWnd must be complete there.
class CWnd;

using AFX_MSG_INVOKER = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// The entry macros fill this struct by position, so a field that is added or moved must be changed
// in each of them and in the end marker.
struct AFX_MSGMAP_ENTRY {
    UINT message;           // WM_COMMAND, WM_NOTIFY or the message itself
    UINT code;              // notification code for WM_COMMAND / WM_NOTIFY
    UINT id;                // first control or command id
    UINT lastId;            // last id of a range
    const UINT* registered; // a registered message's number, read when a message arrives
    // Null only in the entry that ends a table, which is how findEntry knows where to stop; a real
    // entry must have one.
    AFX_MSG_INVOKER invoke;
};

// One class's table and the way to the next. The base is a function rather than a pointer to a
// map, so each map is built when it is first asked for and the order in which source files
// initialise their statics does not matter.
struct AFX_MSGMAP {
    // Null in the root map only; END_MESSAGE_MAP fills it in for the others.
    const AFX_MSGMAP* (*base)();
    // Points to the first entry of an array without a stored length; the entry with a null invoke
    // ends it.
    const AFX_MSGMAP_ENTRY* entries;
};

// A menu command arrives with code 0, and so does BN_CLICKED, so ON_COMMAND with a button's id
// also catches its clicks. findEntry lets entries with this code match code 1 as well.
inline constexpr UINT CN_COMMAND = 0;
// A control's notification handed back to the control's own object is looked up as this
// message plus the notifying message (reflection).
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Base of the classes that handle messages through maps. The virtual GetMessageMap gives the table
// of the object's real class, findEntry walks from there to the root, and the entry found calls
// the member function on this object.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Looks the message up in this class's map and its bases'; true if a handler took it.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Runs a command's handler by id and code. It is virtual, so a class can pass commands on to
    // other objects. `result` may be null when the caller does not need the handler's answer; the
    // return value tells only whether an entry was found.
    virtual BOOL OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    // Static, so that a derived class's map can store its address as `base` without having an
    // object.
    static const AFX_MSGMAP* GetThisMessageMap();
    // Virtual, so that a search started in base class code still begins at the table of the
    // object's real class.
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Returns null when no map in the chain has a match. For messages other than commands and
    // notifications, code and id play no part.
    const AFX_MSGMAP_ENTRY* findEntry(UINT message, UINT code, UINT id) const;
};

// Goes inside the class body and needs BEGIN_MESSAGE_MAP and END_MESSAGE_MAP in one source file to
// define the two functions. It leaves the access level at protected, so members declared after it
// are protected unless another specifier follows.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and its static entry array, which stay open until END_MESSAGE_MAP; only
// entry macros belong in between. ThisClass is the name that AFX_INVOKE casts to. Since the
// entries stand inside a member function, their lambdas may call the class's private and protected
// handlers. A base class without a map of its own works too, as the name then finds the nearest
// inherited GetThisMessageMap.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the end marker, closes the array and returns the map that links it to the base. The marker
// makes a map without entries valid as well. Both statics are built on the first call and shared
// by all objects of the class.
#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr, nullptr }                                                               \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

// The lambda captures nothing, so it converts to the plain function pointer an entry holds. The
// downcast holds because an entry is found only through the object's own map chain, whose classes
// are its class and its bases. The body must return an LRESULT, and a comma in it must stand
// inside parentheses, or the preprocessor splits the argument. The void casts quiet warnings where
// a body leaves a parameter unused.
#define AFX_INVOKE(body)                                                                           \
    [](CCmdTarget* _t, WPARAM wParam, LPARAM lParam) -> LRESULT {                                  \
        auto* self = static_cast<ThisClass*>(_t);                                                  \
        (void)self;                                                                                \
        (void)wParam;                                                                              \
        (void)lParam;                                                                              \
        body                                                                                       \
    }

// Commands and control notifications (WM_COMMAND)
#define ON_COMMAND(id, memberFxn)                                                                  \
    {                                                                                              \
        WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), nullptr,                                       \
            AFX_INVOKE(self->memberFxn(); return 0;)                                               \
    }                                                                                              \
    ,
// Both ends of the range belong to it. The handler learns which command it was from the low word
// of wParam: for a range of 100 to 104, a wParam of 0x66 calls it with 102. A caller of OnCmdMsg
// must therefore put the id in wParam too, not only in the id argument.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {                                                                                              \
        WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), nullptr,                                   \
            AFX_INVOKE(self->memberFxn(UINT(LOWORD(wParam))); return 0;)                           \
    }                                                                                              \
    ,
// Matches one notification code from one control. The handler gets no arguments, so a function
// that serves several controls needs ON_CONTROL_RANGE to tell them apart.
#define ON_CONTROL(code, id, memberFxn)                                                            \
    {                                                                                              \
        WM_COMMAND, UINT(code), UINT(id), UINT(id), nullptr,                                       \
            AFX_INVOKE(self->memberFxn(); return 0;)                                               \
    }                                                                                              \
    ,
// Like ON_COMMAND_RANGE but for a given notification code; the handler gets the id of the control
// that sent it.
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                              \
    {                                                                                              \
        WM_COMMAND, UINT(code), UINT(id), UINT(idLast), nullptr,                                   \
            AFX_INVOKE(self->memberFxn(UINT(LOWORD(wParam))); return 0;)                           \
    }                                                                                              \
    ,
// The macros from here to ON_STN_CLICKED only fix the code for ON_CONTROL. BN_CLICKED is 0, the
// same as CN_COMMAND, so in a table that has both this and ON_COMMAND for one id, the first one
// written takes the click.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
// The code is the high word of wParam and the id the low one. EN_CHANGE is 0x300, so an edit
// control with id 1001 (0x3E9) sends 0x030003E9.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
// LBN_SELCHANGE is 1, the code an accelerator uses, so an ON_COMMAND entry for the same id would
// match it too. List boxes should not share an id with a command.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// CBN_SELCHANGE has the same number as LBN_SELCHANGE; only the control's id keeps the two apart.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
// STN_CLICKED is 0, so what holds for ON_BN_CLICKED and ON_COMMAND on one id holds here as well.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)

// A control's own notifications, reflected from its parent (CWnd::OnChildNotify). With
// ON_CONTROL_REFLECT the parent does not see the notification; with ON_CONTROL_REFLECT_EX it
// does when the handler returns FALSE.
#define ON_CONTROL_REFLECT(code, memberFxn)                                                        \
    {                                                                                              \
        WM_REFLECT_BASE + WM_COMMAND, UINT(code), 0, 0, nullptr,                                   \
            AFX_INVOKE(self->memberFxn(); return TRUE;)                                            \
    }                                                                                              \
    ,
// Any true answer becomes TRUE. OnWndMsg itself returns TRUE in both cases, as an entry was found;
// the handler's choice travels in *result, which the caller has to read. The ids are 0 because the
// lookup of reflected messages compares the code alone.
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                     \
    {                                                                                              \
        WM_REFLECT_BASE + WM_COMMAND, UINT(code), 0, 0, nullptr,                                   \
            AFX_INVOKE(return LRESULT(self->memberFxn() ? TRUE : FALSE);)                          \
    }                                                                                              \
    ,

// Common-control notifications (WM_NOTIFY): void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, memberFxn)                                                             \
    {                                                                                              \
        WM_NOTIFY, UINT(code), UINT(id), UINT(id), nullptr,                                        \
            AFX_INVOKE(LRESULT r = 0; self->memberFxn(reinterpret_cast<NMHDR*>(lParam), &r);       \
                       return r;)                                                                  \
    }                                                                                              \
    ,
// The entry is chosen by the header's idFrom, but the handler is given wParam as the id, so the
// sender must put the same id in both. The result starts at 0 for handlers that do not set it. The
// cast to UINT matters for the negative common codes: NM_CLICK, -2, is compared as 0xFFFFFFFE.
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                               \
    {                                                                                              \
        WM_NOTIFY, UINT(code), UINT(id), UINT(idLast), nullptr,                                    \
            AFX_INVOKE(LRESULT r = 0;                                                              \
                       self->memberFxn(UINT(wParam), reinterpret_cast<NMHDR*>(lParam), &r);        \
                       return r;)                                                                  \
    }                                                                                              \
    ,

// Messages: LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                             \
    { UINT(message), 0, 0, 0, nullptr, AFX_INVOKE(return self->memberFxn(wParam, lParam);) }       \
    ,
// The table keeps the variable's address, not its value, because the number is known only once the
// message is registered. The variable must therefore be a UINT that lives as long as the program,
// such as a global or a static. The 0xC000 only fills the field: findEntry tests `registered`
// first and never compares it.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
    { 0xC000, 0, 0, 0, &nMessageVariable, AFX_INVOKE(return self->memberFxn(wParam, lParam);) }    \
    ,
// Takes the same arguments as ON_MESSAGE, but the handler may be void: whatever it returns is
// dropped and the answer is 0.
#define ON_THREAD_MESSAGE(message, memberFxn)                                                      \
    { UINT(message), 0, 0, 0, nullptr, AFX_INVOKE(self->memberFxn(wParam, lParam); return 0;) }    \
    ,

// Window messages with their cracked arguments
#define ON_WM_CREATE()                                                                             \
    {                                                                                              \
        WM_CREATE, 0, 0, 0, nullptr,                                                               \
            AFX_INVOKE(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));)           \
    }                                                                                              \
    ,
// The search stops at this entry, so a base class's entry for the same message is not reached. The
// handler has to call the base's OnDestroy itself if that should run too. The same goes for the
// other window messages here.
#define ON_WM_DESTROY()                                                                            \
    { WM_DESTROY, 0, 0, 0, nullptr, AFX_INVOKE(self->OnDestroy(); return 0;) }                     \
    ,
// The message counts as handled even when OnClose decides to do nothing, which lets a handler
// refuse to close.
#define ON_WM_CLOSE()                                                                              \
    { WM_CLOSE, 0, 0, 0, nullptr, AFX_INVOKE(self->OnClose(); return 0;) }                         \
    ,
// One handler serves all of the window's timers and tells them apart by the id it gets. The
// message's lParam is not passed on.
#define ON_WM_TIMER()                                                                              \
    { WM_TIMER, 0, 0, 0, nullptr, AFX_INVOKE(self->OnTimer(UINT_PTR(wParam)); return 0;) }         \
    ,
// The handler gets the kind of sizing, then the width and the height from the low and high words:
// an lParam of 0x01E00280 means 640 by 480. Both are unsigned 16-bit values.
#define ON_WM_SIZE()                                                                               \
    {                                                                                              \
        WM_SIZE, 0, 0, 0, nullptr,                                                                 \
            AFX_INVOKE(                                                                            \
                self->OnSize(UINT(wParam), LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));  \
                return 0;)                                                                         \
    }                                                                                              \
    ,
// The first argument tells whether the window is being shown or hidden; the second is the status
// that came in lParam.
#define ON_WM_SHOWWINDOW()                                                                         \
    {                                                                                              \
        WM_SHOWWINDOW, 0, 0, 0, nullptr,                                                           \
            AFX_INVOKE(self->OnShowWindow(BOOL(wParam), UINT(lParam)); return 0;)                  \
    }                                                                                              \
    ,
// The handler gets no device context, as the message's parameters are dropped; it has to open its
// own for painting.
#define ON_WM_PAINT()                                                                              \
    { WM_PAINT, 0, 0, 0, nullptr, AFX_INVOKE(self->OnPaint(); return 0;) }                         \
    ,
// OnCtlColor(CDC* dc, CWnd* control, UINT kind) answers every control's colour question
// (WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC; `kind` is CTLCOLOR_MSGBOX to CTLCOLOR_STATIC).
#define AFX_CTLCOLOR_ENTRY(message)                                                                \
    {                                                                                              \
        message, 0, 0, 0, nullptr,                                                                 \
            AFX_INVOKE(return reinterpret_cast<LRESULT>(self->OnCtlColor(                          \
                CDC::FromHandle(reinterpret_cast<HDC>(wParam)),                                    \
                CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX));)  \
    }                                                                                              \
    ,
// One entry for each of the seven messages, since an entry matches a single number. `kind` is the
// distance from the first message, so WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132,
// gives 6, CTLCOLOR_STATIC. This relies on both groups of constants running in the same order
// without gaps. The brush that OnCtlColor returns becomes the message's result.
#define ON_WM_CTLCOLOR()                                                                           \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX)                                                          \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT)                                                            \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX)                                                         \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORBTN)                                                             \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORDLG)                                                             \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR)                                                       \
    AFX_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)
// OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage) returns TRUE when it set one.
#define ON_WM_SETCURSOR()                                                                          \
    {                                                                                              \
        WM_SETCURSOR, 0, 0, 0, nullptr,                                                            \
            AFX_INVOKE(return self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),  \
                                                UINT(LOWORD(lParam)), UINT(HIWORD(lParam)));)      \
    }                                                                                              \
    ,
// The handler is void, so the entry answers TRUE for it. The first argument is the control's id,
// which is 0 when the item belongs to a menu.
#define ON_WM_DRAWITEM()                                                                           \
    {                                                                                              \
        WM_DRAWITEM, 0, 0, 0, nullptr,                                                             \
            AFX_INVOKE(self->OnDrawItem(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));  \
                       return TRUE;)                                                               \
    }                                                                                              \
    ,
// The handler gives its answer by writing the sizes into the struct that lParam points to; the
// TRUE only says that the message was handled. The struct belongs to the sender and must not be
// kept.
#define ON_WM_MEASUREITEM()                                                                        \
    {                                                                                              \
        WM_MEASUREITEM, 0, 0, 0, nullptr,                                                          \
            AFX_INVOKE(                                                                            \
                self->OnMeasureItem(int(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));   \
                return TRUE;)                                                                      \
    }                                                                                              \
    ,
// Unlike its neighbours this passes the handler's value back, since the sign is the answer:
// negative, zero or positive for the order of the two items. The cast to LRESULT keeps a -1
// negative.
#define ON_WM_COMPAREITEM()                                                                        \
    {                                                                                              \
        WM_COMPAREITEM, 0, 0, 0, nullptr,                                                          \
            AFX_INVOKE(return LRESULT(self->OnCompareItem(                                         \
                int(wParam), reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)));)                     \
    }                                                                                              \
    ,
// Gives the handler the chance to free what it attached to an item. The struct is reached through
// the sender's pointer, so it is valid only during the call.
#define ON_WM_DELETEITEM()                                                                         \
    {                                                                                              \
        WM_DELETEITEM, 0, 0, 0, nullptr,                                                           \
            AFX_INVOKE(                                                                            \
                self->OnDeleteItem(int(wParam), reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));     \
                return TRUE;)                                                                      \
    }                                                                                              \
    ,
// wParam names the sending window and lParam the data. The data is only lent for the duration of
// the message, so a handler that needs it later must copy it. The handler's own result goes back
// to the sender.
#define ON_WM_COPYDATA()                                                                           \
    {                                                                                              \
        WM_COPYDATA, 0, 0, 0, nullptr,                                                             \
            AFX_INVOKE(return self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),   \
                                               reinterpret_cast<COPYDATASTRUCT*>(lParam));)        \
    }                                                                                              \
    ,
// wParam holds the scroll code in its low word and the position in its high word, and lParam the
// scroll bar's handle. The position has 16 bits only: 70000 would arrive as 4464, so longer ranges
// need the position read from the scroll bar itself.
#define ON_WM_HSCROLL()                                                                            \
    {                                                                                              \
        WM_HSCROLL, 0, 0, 0, nullptr,                                                              \
            AFX_INVOKE(self->OnHScroll(LOWORD(wParam), HIWORD(wParam),                             \
                                       CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));          \
                       return 0;)                                                                  \
    }                                                                                              \
    ,
// Unpacks its arguments just as ON_WM_HSCROLL does. The scroll codes of both directions share
// their numbers, SB_LINEUP and SB_LINELEFT both being 0, so only the message tells which way to
// scroll.
#define ON_WM_VSCROLL()                                                                            \
    {                                                                                              \
        WM_VSCROLL, 0, 0, 0, nullptr,                                                              \
            AFX_INVOKE(self->OnVScroll(LOWORD(wParam), HIWORD(wParam),                             \
                                       CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));          \
                       return 0;)                                                                  \
    }                                                                                              \
    ,
// The handler's answer is passed back unchanged: FALSE asks for the session not to end. The
// message's parameters, which carry the reason, are not handed on.
#define ON_WM_QUERYENDSESSION()                                                                    \
    { WM_QUERYENDSESSION, 0, 0, 0, nullptr, AFX_INVOKE(return self->OnQueryEndSession();) }        \
    ,
// The event is in wParam. lParam is passed at full pointer width because for some events it is the
// address of a struct, which a UINT would cut short in a 64-bit build. The handler's result is the
// answer to the message.
#define ON_WM_DEVICECHANGE()                                                                       \
    {                                                                                              \
        WM_DEVICECHANGE, 0, 0, 0, nullptr,                                                         \
            AFX_INVOKE(return self->OnDeviceChange(UINT(wParam), DWORD_PTR(lParam));)              \
    }                                                                                              \
    ,
