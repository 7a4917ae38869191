/*
 * Maps a category, code and subcode to an entry of one shared message table, then to a resource
 * string or a message box. Every lookup goes through FindErrMsgEntry, and the Show functions
 * return the button that the box reports.
 */
#include "scan/acquirelib/err_msg.h"

#include "common/MessageTable.h"

#include "platform/mfc/app.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/wnd.h"

namespace {

using ErrMsgTable = orvia::common::MessageRecords<ERRMSG_ENTRY, ERRMSG_CATEGORY>;

const ErrMsgTable& errMsgTable() {
    using orvia::common::MessageCategoryRows, orvia::common::MessageRow;
    // Built on the first call and kept for the program's life, so that ERRMSG_FOUND can hold a
    // pointer into it.
    static const ErrMsgTable table(
        [](const MessageRow& r) {
            // Each row gets subcode 0, so another subcode finds no exact match: 5, 1001, 0 gives
            // string 20002, but 5, 1001, 1 falls back to 2019.
            return ERRMSG_ENTRY{r.stringId, r.code, 0, r.icon, r.buttons, r.defaultButton, 0, 0};
        },
        [](const MessageCategoryRows& c, const ERRMSG_ENTRY* entries, int count) {
            return ERRMSG_CATEGORY{c.category, entries, count, c.description};
        });
    return table;
}

} // namespace

ERRMSG_FOUND FindErrMsgEntry(int category, int code, int subcode) {
    const auto found =
        orvia::common::LookUpMessage(errMsgTable().categories(), category, code, subcode);
    return {found.category, found.index};
}

CString GetErrMsgString(int category, int code, int subcode) {
    CString text;
    text.LoadString(UINT(FindErrMsgEntry(category, code, subcode).entry().nStringId));
    return text;
}

int ShowErrMsgBox(LPCSTR text, const ERRMSG_ENTRY& entry, CWnd* owner) {
    // A CWnd without a window handle counts as no owner.
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr)
        return owner->MessageBox(text, AfxGetAppName(), MB_OK);
    return AfxMessageBox(text, UINT(entry.nIcon | entry.nButtons | entry.nDefButton));
}

int ShowErrMsg(int category, int code, int subcode, CWnd* owner) {
    return ShowErrMsgBox(GetErrMsgString(category, code, subcode),
                         FindErrMsgEntry(category, code, subcode).entry(), owner);
}

int ShowErrMsgText(LPCSTR text, int category, int code, int subcode, CWnd* owner) {
    return ShowErrMsgBox(text, FindErrMsgEntry(category, code, subcode).entry(), owner);
}
