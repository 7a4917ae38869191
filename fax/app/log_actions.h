// What the log view does to log rows and their documents on the user's behalf: reading and
// rewriting a row by key, deleting selected rows or a whole folder with the documents no other
// row needs, putting a job back into the outbox, the retry check, subjects, marking received
// faxes viewed, the documents of the selection and the drag data of rows. A row goes before its
// document, in one transaction with its mirror row, so a failure never leaves a row without its
// file.
#pragma once

#include "fax/app/date_texts.h"
#include "fax/app/log_list_model.h"
#include "fax/app/log_search.h"
#include "fax/engine/log_tables.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::faxapp {

// The list control's side of the rows the model holds: the selection and redrawing.
class LogRowSelection {
public:
    virtual ~LogRowSelection() = default;
    virtual bool IsSelected(int row) const = 0;
    virtual void SetSelected(int row, bool selected) = 0;
    // The model dropped the row; later rows move up by one.
    virtual void RowRemoved(int row) = 0;
    virtual void RowChanged(int row) { (void)row; }
};

// A selection kept beside the model (the view mirrors its control into one).
class SelectedRows : public LogRowSelection {
public:
    bool IsSelected(int row) const override;
    void SetSelected(int row, bool selected) override;
    void RowRemoved(int row) override;

private:
    std::vector<bool> m_rows;
};

// Answers of the question about one row of a multiple selection.
inline constexpr int kDeleteAllOfSelection = 7107;

// What the actions ask of the rest of the program.
struct LogActionHooks {
    // The question about one row of several (text 8010 filled): IDYES, IDNO, 7107, IDCANCEL.
    std::function<int(const std::string& text)> askDeleteOfSelection;
    // Whether the row is the outbox job the worker is sending now.
    std::function<bool(int row)> isJobBeingSent;
    // A result folder lost its last row: the tree drops it.
    std::function<void(int folder)> removeResultFolder;
    // A received fax was viewed or deleted unread (the unread count goes down by one).
    std::function<void()> receptionViewed;
    // Puts drag data on the clipboard under the view's format.
    std::function<void(const std::vector<BYTE>& data)> putOnClipboard;
    std::function<void(bool on)> waitCursor;
};

// The outcome of WriteDragData.
enum class DragData { Failed, Complete, OnClipboard };

class LogRecordActions {
public:
    LogRecordActions(LogViewConnection& connection, LogListModel& model, LogSearch& search,
                     LogRowSelection& selection, FaxMessages& messages, HWND view,
                     LocalePictures locale, LogActionHooks hooks);

    // Record access by key: 1 when a row was read or rewritten, 0 otherwise (a table that does
    // not open is reported).
    int ReadSentRecord(long key, SENDLOGRECORD* record);
    int ReadReceivedRecord(long key, RECEIVELOGRECORD* record);
    int ReadOutboxRecord(long key, UNSENDLOGRECORD* record);
    int ReadSentResult(long key, S_SENDLOGRECORD* record);
    int ReadReceivedResult(long key, S_RECEIVELOGRECORD* record);
    int ReadOutboxResult(long key, S_UNSENDLOGRECORD* record);
    int UpdateSentRecord(long key, const SENDLOGRECORD* record);
    int UpdateReceivedRecord(long key, const RECEIVELOGRECORD* record);
    int UpdateOutboxRecord(long key, const UNSENDLOGRECORD* record);

    // From index on, the first selected row: index left on it, its key; -1 when none is left.
    long NextSelectedKey(int& index) const;

    void DeleteSelected(bool confirm, bool deleteDocuments);
    // Deletes the first row of the table whose column holds the key ("AutoNo": the main key);
    // false when the table did not open or the row would not go.
    bool DeleteRecordsWhere(orvia::faxengine::LogTable table, const char* column, long key,
                            long mainKey);
    void DeleteAll();
    // The job back in the outbox as new and due now: 1 when added.
    int AddOutboxJob(UNSENDLOGRECORD* record);
    // -1 the caller must not go on, 0 no retry job waits, 1 the waiting job was cancelled.
    int CheckRetryInOutbox(bool changeDestination, const SENDLOGRECORD& record);
    bool CheckDocumentExists(const std::string& path, const std::string& caption,
                             const std::string& text);

    std::string GetSubject(long key);
    // false when the record could not be read or rewritten (the row is unchanged then).
    bool SetSubject(long key, int row, const std::string& text);
    void MarkReceivedAsRead(bool firstOnly);
    void CollectSelectedDocuments(std::vector<std::string>& names, std::vector<int>& pages);

    // The drag data of the selection (see log_drag_data.h for its layout).
    DragData WriteDragData(std::vector<BYTE>& data, bool clipboardMode);

    // The record's date as the list writes it.
    std::string FormatRecordDate(const LOGDATETIME& date) const;

private:
    struct DocumentPlan;
    int folder() const { return m_model.Folder(); }
    int slotOf(orvia::faxengine::LogTable table) const;
    template <class R> int readByKey(orvia::faxengine::LogTable table, long key, R* record);
    template <class R> int updateByKey(orvia::faxengine::LogTable table, long key, const R* record);
    // Reads the shown folder's row by key and hands it to `use`, which says whether it did its
    // part: a log's own row, or `withResults` also a result folder's row. false when the folder
    // holds no such row or the read fails.
    template <bool withResults, class Use> bool withShownRecord(long key, Use use);
    // Whether the row's document goes with it, worked out while the row still counts.
    DocumentPlan planDocument(long key);
    void finishDocument(const DocumentPlan& plan);
    // One row (and its mirror) in one transaction, then its document: false when it stayed.
    bool deleteRow(int row, bool deleteDocuments);
    long countNaming(orvia::faxengine::LogTable table, const char* path);
    long mainKeyOfRow(int row);
    int ask(UINT textId, UINT captionId, const std::string& text, UINT style);
    void inform(const std::string& text, UINT captionId);
    std::string text(UINT id) const;

    LogViewConnection& m_connection;
    LogListModel& m_model;
    LogSearch& m_search;
    LogRowSelection& m_selection;
    FaxMessages& m_messages;
    HWND m_view;
    LocalePictures m_locale;
    LogActionHooks m_hooks;
};

} // namespace orvia::faxapp
