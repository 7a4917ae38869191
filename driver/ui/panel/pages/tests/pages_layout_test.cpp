// Every page of the document and device sheets and every dialog they open, as a person sees them
// on the delivered model: no control's text is cut (it fits the control in the page's font),
// every entry of every list has its text, and the controls stand where their template puts them
// (dialog units through the dialog's base units). A picture of each is kept.
#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/page_bases.h"
#include "driver/ui/panel/pages/tests/sheet_fixture.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/mfc/image_button.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/tooltip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <set>
#include <sstream>

namespace orvia::panel {
namespace {

// One window to look at: its template and the controls its own code moves or sizes at run time
// (they are checked for their texts, not their places).
struct Window {
    std::string name; // the picture's name too
    UINT templateId;
    std::set<int> moved;
    std::set<int> tipped = {}; // buttons whose tool tip is their caption
};

std::string withoutMnemonic(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out.toStdString();
}

int advance(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : QString::fromStdString(withoutMnemonic(text)).split('\n')) {
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    return widest;
}

std::string resourceText(HINSTANCE resources, UINT id) {
    char buffer[256] = {};
    ::LoadString(resources, id, buffer, sizeof buffer);
    return buffer;
}

// What is wrong with the window's controls; empty when nothing is.
std::vector<std::string> problemsOf(HWND dialog, const Window& w, HINSTANCE resources) {
    std::vector<std::string> problems;
    auto problem = [&](int id, const std::string& what) {
        std::ostringstream s;
        s << w.name << " control " << id << ": " << what;
        problems.push_back(s.str());
    };
    const DialogTemplate* t = mfc::findDialog(resources, w.templateId);
    if (!t) {
        problems.push_back(w.name + ": no template " + std::to_string(w.templateId));
        return problems;
    }
    for (const DialogItem& item : t->items) {
        HWND control = ::GetDlgItem(dialog, item.id);
        if (!control) {
            problem(item.id, "missing");
            continue;
        }
        if (!::IsWindowVisible(control)) {
            continue;
        }
        QWidget* widget = mfc::widgetOf(control);
        if (!widget) {
            continue;
        }
        RECT placed{item.x, item.y, item.x + item.cx, item.y + item.cy};
        ::MapDialogRect(dialog, &placed);
        RECT live{};
        ::GetWindowRect(control, &live);
        POINT origin{live.left, live.top};
        ::ScreenToClient(dialog, &origin);
        const int width = live.right - live.left, height = live.bottom - live.top;
        const bool combo = qobject_cast<QComboBox*>(widget) != nullptr;
        if (!w.moved.count(item.id)) {
            const bool same = std::abs(origin.x - placed.left) <= 1 &&
                              std::abs(origin.y - placed.top) <= 1 &&
                              std::abs(width - (placed.right - placed.left)) <= 1 &&
                              (combo || std::abs(height - (placed.bottom - placed.top)) <= 1);
            if (!same) {
                std::ostringstream s;
                s << "at " << origin.x << "," << origin.y << " " << width << "x" << height
                  << ", the template says " << placed.left << "," << placed.top << " "
                  << placed.right - placed.left << "x" << placed.bottom - placed.top;
                problem(item.id, s.str());
            }
        }
        const QFontMetrics fm(widget->font());
        auto cut = [&](const QString& text, int room) {
            if (advance(fm, text) > room) {
                std::ostringstream s;
                s << "\"" << withoutMnemonic(text) << "\" needs " << advance(fm, text)
                  << " pixels, has " << room;
                problem(item.id, s.str());
            }
        };
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->text().isEmpty() && label->pixmap().isNull()) {
                if (label->wordWrap()) {
                    if (label->heightForWidth(label->contentsRect().width()) > height) {
                        problem(item.id, "\"" + label->text().toStdString() + "\" wraps past " +
                                             "the bottom");
                    }
                } else {
                    cut(label->text(), label->contentsRect().width());
                }
            }
        } else if (auto* image = dynamic_cast<mfc::ImageButton*>(widget)) {
            const int room = width - 2 * mfc::ImageButton::kMargin;
            const QRect text = fm.boundingRect(
                QRect(0, 0, room, 1000), Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                image->text());
            const bool textShown =
                image->image().isNull() || (::GetWindowLongPtr(control, GWL_STYLE) & BS_MULTILINE);
            const int imageHeight = image->image().isNull() ? 0 : image->image().height();
            if (textShown &&
                (text.width() > room ||
                 text.height() + imageHeight + 2 * mfc::ImageButton::kMargin > height)) {
                problem(item.id, "\"" + withoutMnemonic(image->text()) + "\" does not fit " +
                                     std::to_string(width) + "x" + std::to_string(height));
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            cut(check->text(), width - check->style()->pixelMetric(QStyle::PM_IndicatorWidth) -
                                   check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            cut(radio->text(), width -
                                   radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) -
                                   radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
        } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
            cut(push->text(), width - 8);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            cut(group->title(), width - 16);
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            auto* icons = dynamic_cast<CPMIconCombo*>(CWnd::FromHandlePermanent(control));
            if (icons) {
                for (const ICONCOMBOITEM& e : icons->Items()) {
                    const std::string text = resourceText(resources, e.textId);
                    if (text.empty()) {
                        problem(item.id,
                                "an entry without text (string " + std::to_string(e.textId) + ")");
                    }
                    cut(QString::fromStdString(text), width - 24 - 36);
                }
            } else {
                for (int i = 0; i < box->count(); ++i) {
                    if (box->itemText(i).trimmed().isEmpty()) {
                        problem(item.id, "entry " + std::to_string(i) + " without text");
                    }
                    cut(box->itemText(i), width - 24);
                }
            }
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text().section('\t', 0, 0).trimmed().isEmpty()) {
                    problem(item.id, "line " + std::to_string(i) + " without text");
                }
            }
        }
    }
    return problems;
}

void inspect(HWND dialog, const Window& w, HINSTANCE resources) {
    for (const std::string& p : problemsOf(dialog, w, resources)) {
        ADD_FAILURE() << p;
    }
    for (int id : w.tipped) {
        HWND button = ::GetDlgItem(dialog, id);
        char caption[128] = {};
        ::GetWindowText(button, caption, sizeof caption);
        EXPECT_FALSE(std::string(caption).empty()) << w.name << " " << id;
        EXPECT_EQ(CToolTipCtrl::GetToolText(button), caption) << w.name << " " << id;
    }
    writePicture(mfc::widgetOf(dialog), "driver-layout-" + w.name + ".png");
}

// A dialog a page opens with a button, and the dialogs it opens in turn.
struct Opened {
    int button;
    const char* title;
    Window window;
    std::vector<Opened> inner = {};
};

// Acts on the dialog of that title that holds the template's first control, once it is shown
// (the Custom Paper list and its editor share their title).
void whenShownWith(const char* title, int control, std::function<void(HWND)> act) {
    testing::answerModalWhenShown([act](QWidget* w) { act(mfc::hwndOfWidget(w)); },
                                  [title, control]() -> QWidget* {
                                      for (HWND h =
                                               ::FindWindowEx(nullptr, nullptr, WC_DIALOG, title);
                                           h; h = ::FindWindowEx(nullptr, h, WC_DIALOG, title)) {
                                          if (::IsWindowVisible(h) && ::GetDlgItem(h, control))
                                              return mfc::widgetOf(h);
                                      }
                                      return nullptr;
                                  });
}

void openAndInspect(HWND from, const Opened& o, HINSTANCE resources) {
    bool shown = false;
    const DialogTemplate* t = mfc::findDialog(resources, o.window.templateId);
    ASSERT_TRUE(t && !t->items.empty()) << o.window.name;
    whenShownWith(o.title, t->items.front().id, [&](HWND dialog) {
        shown = true;
        inspect(dialog, o.window, resources);
        for (const Opened& inner : o.inner) {
            openAndInspect(dialog, inner, resources);
        }
        click(dialog, IDCANCEL);
    });
    HWND button = ::GetDlgItem(from, o.button);
    ASSERT_NE(button, nullptr) << o.window.name;
    if (!::IsWindowVisible(button) || !::IsWindowEnabled(button)) {
        ADD_FAILURE() << o.window.name << ": button " << o.button << " cannot be pressed";
        return;
    }
    mouseClick(from, o.button);
    EXPECT_TRUE(shown) << o.window.name;
}

class PagesLayout : public BasicSheet {
protected:
    // Every page of the sheet in turn, with the dialogs `opened` lists for a page.
    void inspectSheet(const std::vector<Window>& pages,
                      const std::map<UINT, std::vector<Opened>>& opened) {
        std::vector<UINT> seen;
        show([&](HWND sheet, HWND) {
            auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
            ASSERT_NE(s, nullptr);
            for (int i = 0; i < s->GetPageCount(); ++i) {
                ASSERT_TRUE(s->SetActivePage(i));
                auto* page = static_cast<CPropPage*>(s->GetPage(i));
                const UINT id = page->TemplateId();
                seen.push_back(id);
                HINSTANCE resources = page->Session()->resources;
                const auto w = std::find_if(pages.begin(), pages.end(),
                                            [id](const Window& x) { return x.templateId == id; });
                ASSERT_NE(w, pages.end()) << "page " << id;
                inspect(page->m_hWnd, *w, resources);
                if (id == 100) {
                    // Restore All Defaults below the preview, inside the page.
                    RECT preview{}, restore{}, client{};
                    ::GetWindowRect(::GetDlgItem(page->m_hWnd, 140), &preview);
                    ::GetWindowRect(::GetDlgItem(page->m_hWnd, 142), &restore);
                    ::GetClientRect(page->m_hWnd, &client);
                    POINT bottom{0, restore.bottom};
                    ::ScreenToClient(page->m_hWnd, &bottom);
                    EXPECT_GE(restore.top, preview.bottom + 3);
                    EXPECT_LE(bottom.y, client.bottom);
                }
                if (auto more = opened.find(id); more != opened.end()) {
                    for (const Opened& o : more->second) {
                        openAndInspect(page->m_hWnd, o, resources);
                    }
                }
            }
            click(sheet, IDCANCEL);
        });
        std::vector<UINT> wanted;
        for (const Window& w : pages) {
            wanted.push_back(w.templateId);
        }
        EXPECT_EQ(seen, wanted);
    }
};

// The preview (140) sizes itself and the base puts Printer Status (141) under it.
const std::set<int> kPreview = {140, 141};

TEST_F(PagesLayout, TheDocumentSheetsPagesAndDialogs) {
    // The printer folder's printing preferences: the Font dialog offers the substitution table.
    run.request.mode |= DM_USER_DEFAULT;
    const std::set<int> layoutFrame = {424};
    const std::vector<Window> pages = {
        {"basic",
         100,
         {133, 134, 135, 136, 137, 138, 140, 141, 142},
         {133, 134, 135, 136, 137, 138}},
        // Output and Device close the rows the model does not offer.
        {"output", 150, {140, 141, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176}},
        {"quality", 200, {140, 141, 211, 212, 213, 214, 215, 216, 217, 218,
                          219, 220, 221, 222, 223, 224, 225, 226, 227, 228,
                          229, 230, 231, 234, 235, 236, 237, 238, 239, 240}},
        {"effects", 950, kPreview},
        {"profile", 550, kPreview},
        {"support", 900, {911, 912, 913, 914, 915, 916, 917, 918, 919, 920}},
    };
    const std::map<UINT, std::vector<Opened>> opened = {
        {100,
         {{134,
           "Pages per Sheet",
           {"pages-per-sheet", 750, {424, 771}, {762, 763, 764, 765, 766, 767, 769, 771}}},
          {135, "Booklet", {"booklet", 650, layoutFrame, {662}}},
          {136, "Fit to Output Paper Size", {"fit", 700, layoutFrame}},
          {137, "Zoom", {"zoom", 850, layoutFrame, {865, 866, 867, 868, 869, 870, 871, 872, 873}}},
          {138, "Poster", {"poster", 800, layoutFrame, {812, 813, 814, 815}}},
          {113,
           "Custom Paper",
           {"custom-paper-list", 1050, {}},
           {{1063, "Custom Paper", {"custom-paper-edit", 1000, {}}}}},
          {123, "Cover Page", {"cover-page", 1150, {}}}}},
        {150, {{176, "Output Options", {"output-options", 500, {511, 512, 513, 514, 515}}}}},
        {200,
         {{221,
           "Font",
           {"font", 350, {}},
           {{365, "Edit Substitution Table", {"font-substitution", 366, {}}}}}}},
        {950,
         {{966, "Overlay", {"overlay", 400, {}}},
          {962, "Watermark", {"watermark", 450, {493, 494, 495, 496, 499}}}}},
        {550, {{564, "Input Profile Name", {"profile-name", 600, {}}}}},
    };
    inspectSheet(pages, opened);
}

TEST_F(PagesLayout, TheDeviceSheetsPages) {
    run.request.kind = PROPPAGE_DEVICE;
    std::set<int> rows;
    for (int id = 311; id <= 347; ++id) {
        rows.insert(id);
    }
    inspectSheet({{"form-tray", 1200, {}}, {"device", 300, rows}}, {});
}

} // namespace
} // namespace orvia::panel
