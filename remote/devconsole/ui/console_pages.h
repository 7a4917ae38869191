// The sheet's five pages, each a list of what the device holds, with the apply step that has
// the device link write the page's changed records. Editing inside the pages (one-touch keys,
// directory entries, setup items, the caller-ID Register dialog) builds on these.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/font.h"
#include "platform/mfc/propsheet.h"

#include <string>
#include <vector>

// A list page: its INI section, list control and columns.
class CConsoleListPage : public CPropertyPage {
public:
    struct Column {
        const char* key;
        const char* text;
        int width;
    };
    CConsoleListPage(UINT templateId, const char* section, int listId, std::vector<Column> columns);
    BOOL OnInitDialog() override;
    // The rows again from the data model.
    void Fill();
    CListCtrl& GetList() { return m_list; }
    const char* GetSection() const { return m_section; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    virtual std::vector<std::vector<std::string>> rows() = 0;
    // A write of the page's changed records: the device link's write kind, then the page is
    // unmodified; a failure is reported and keeps the changes for the next Apply.
    BOOL applyWrite(int kind);
    // Save...: the journal (4) or the caller-ID list (5) into a text or CSV file the user names.
    BOOL saveList(int kind);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CListCtrl m_list;
    CFont m_pageFont;
    // The list the page's Save... button saves (4 journal, 5 caller IDs); 0: no such button.
    int m_nSaveKind{0};

private:
    const char* m_section;
    int m_listId;
    std::vector<Column> m_columns;
};

class COneTouchPage : public CConsoleListPage {
public:
    COneTouchPage();
    BOOL OnApply() override;

protected:
    std::vector<std::vector<std::string>> rows() override;
};

class CJogDialPage : public CConsoleListPage {
public:
    CJogDialPage();
    BOOL OnApply() override;

protected:
    std::vector<std::vector<std::string>> rows() override;
};

class CBasicPage : public CConsoleListPage {
public:
    CBasicPage();
    BOOL OnInitDialog() override;
    BOOL OnApply() override;

protected:
    std::vector<std::vector<std::string>> rows() override;
};

class CJournalPage : public CConsoleListPage {
public:
    CJournalPage();

protected:
    std::vector<std::vector<std::string>> rows() override;
};

class CCallerIdPage : public CConsoleListPage {
public:
    CCallerIdPage();
    BOOL OnApply() override;

protected:
    std::vector<std::vector<std::string>> rows() override;
};
