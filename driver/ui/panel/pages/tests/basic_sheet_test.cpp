// The document sheet offscreen on the delivered model mf4250: the common property sheet asks the
// module for its pages, the Basic page's controls write the session's devmode, OK hands it to
// the caller and Cancel does not; the layout dialogs write only on OK. Pictures of the page and
// each dialog are written for people to look at.
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/tests/installed_driver.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/cover_page.h"
#include "driver/ui/panel/pages/form_tray_page.h"
#include "driver/ui/panel/pages/layout_dialogs.h"
#include "driver/ui/panel/pages/output_page.h"
#include "driver/ui/panel/pages/preview_panel.h"
#include "driver/ui/panel/pages/quality_page.h"
#include "driver/ui/panel/pages/sheet_entry.h"
#include "driver/ui/panel/pages/support_page.h"
#include "driver/ui/panel/pages/tests/sheet_fixture.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/process.h"
#include "platform/mfc/common_sheet.h"
#include "platform/mfc/control.h"
#include "platform/mfc/help_book.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace orvia::panel {
namespace {

// The callback works on the live sheet and page, and everything it learns has to go into locals,
// because the checks on the caller's devmode come after `show` has returned.
TEST_F(BasicSheet, ChoicesOnThePageReachTheCallersDevmodeOnOk) {
    long paper = 0;
    const LONG shown = show([&](HWND sheet, HWND page) {
        // A failed ASSERT in a callback leaves just the callback, not the test; the lines after
        // `show` still run, and their locals then hold their initial values.
        ASSERT_NE(page, nullptr);
        // Two papers are the minimum here, since the test needs one that differs from the current
        // selection.
        const std::vector<long> papers = comboData(page, 112);
        ASSERT_GE(papers.size(), 2u);
        const long current = long(
            ::SendMessage(::GetDlgItem(page, 112), CB_GETITEMDATA,
                          WPARAM(::SendMessage(::GetDlgItem(page, 112), CB_GETCURSEL, 0, 0)), 0));
        // Picks a paper that is not the selected one, so that the choice is a real change. With
        // papers {1, 9} and 1 selected it takes 9; with 9 selected it takes 1. A test that chose
        // the current paper would pass even if the page stored nothing.
        paper = papers[0] == current ? papers[1] : papers[0];
        EXPECT_TRUE(chooseData(page, 112, paper));
        EXPECT_TRUE(chooseData(page, 115, 0x20000)) << "landscape";
        writePicture(mfc::widgetOf(sheet), "driver-basic-page.png");
        click(sheet, IDOK);
    });
    EXPECT_EQ(shown, CPSUI_OK);
    EXPECT_EQ(sheetResult, DWORD(CPSUI_OK));
    // The return value of the sheet and the result recorded in `run` are separate paths, so both
    // are checked: a sheet can return OK without the page having reported it.
    EXPECT_EQ(run.setResult, CPSUI_OK) << "the page reported OK through the sheet";
    EXPECT_TRUE(run.destroyed);
    EXPECT_EQ(destination.dm.dmOrientation, DMORIENT_LANDSCAPE);
    // The list's item data is a long, while dmPaperSize is a short, so the expected value is
    // narrowed before the comparison.
    EXPECT_EQ(destination.dm.dmPaperSize, short(paper));
    // The signature shows that the private part was copied along with the public DEVMODE fields.
    EXPECT_EQ(destination.priv.dwSignature, DRVPRIVATE_SIGNATURE);
}

// F1 on a control of the Basic page shows the control's topic text from the driver's help book
// in the small help window "popupuse", placed by the control, and opens nothing in the browser;
// a layout dialog's Help button opens the dialog's topic in the browser, at its anchor.
TEST_F(BasicSheet, F1ShowsTheControlsHelpBesideItAndHelpOpensThePagesTopic) {
    // The expected popup text is read from the same book that the session is pointed at, so a
    // change of wording in the book does not break the test; a change of topic number does.
    const fs::path book = orvia::testing::binDirectory() / "drvhelpnt.chm";
    const auto topics = mfc::readHelpBook(book);
    ASSERT_TRUE(topics.has_value()) << book;
    std::vector<std::string> opened;
    // The replacement records the target and reports success, so no browser is started. It refers
    // to the local `opened`, and therefore has to be taken out again before the test returns.
    base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    std::string popupText, popupCaption;
    bool popupShown = false;
    RECT control{}, popup{};
    show([&](HWND sheet, HWND page) {
        ASSERT_NE(page, nullptr);
        UISESSION* session = static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
        // Set before the key press and the Help button, which both look for their topics in the
        // session's help file.
        session->helpFile = book.string();
        HWND paper = ::GetDlgItem(page, 112);
        ::SetFocus(paper);
        // The key goes to the widget behind the paper list, so F1 takes the keyboard's own path
        // rather than a direct call of a help function. The focus is set first because the topic
        // belongs to the focused control.
        QTest::keyClick(mfc::widgetOf(paper), Qt::Key_F1);
        ::GetWindowRect(paper, &control);
        // The popup has no handle the test could know, so it is found by its window class. Its
        // text and rectangle are copied before WM_CLOSE, as the window cannot be asked afterwards.
        HWND help = ::FindWindow("OrviaHtmlHelpWindow", nullptr);
        ASSERT_NE(help, nullptr);
        popupShown = ::IsWindowVisible(help);
        popupText = windowText(::GetDlgItem(help, 100));
        popupCaption = windowText(help);
        ::GetWindowRect(help, &popup);
        writePicture(mfc::widgetOf(help), "driver-basic-page-f1.png");
        ::SendMessage(help, WM_CLOSE, 0, 0);
        // Checked before the Zoom dialog is used, because that dialog's Help button is expected to
        // add one entry.
        EXPECT_TRUE(opened.empty()) << "a control's help opens nothing in the browser";
        // The handler has to be registered before the click on 137: the click opens a modal dialog
        // and does not come back until something closes it. The handler presses the dialog's Help
        // button, 23, and then Cancel.
        whenShown("Zoom", [&](HWND dialog) {
            click(dialog, 23);
            click(dialog, IDCANCEL);
        });
        click(page, 137);
        click(sheet, IDCANCEL);
    });
    base::setShellOpener(nullptr);
    EXPECT_TRUE(popupShown);
    // Compares the popup with topic 501 as the help book reader returns it, so both the choice of
    // the topic and its text are covered.
    EXPECT_EQ(popupText, mfc::helpTopicText(*topics, 501)) << "the Paper Size topic";
    EXPECT_EQ(popupCaption, "Arventa Printer Driver Help");
    // Half its width left of the control's left edge, 10 pixels below the control's top (or
    // moved up to stay on the work area).
    EXPECT_EQ(popup.right - popup.left, 500);
    // 250 is half of the 500 checked above: a control whose left edge is at 600 puts the popup's
    // left edge at 350.
    EXPECT_EQ(popup.left, control.left - 250);
    EXPECT_LE(popup.top, control.top + 10);
    ASSERT_EQ(opened.size(), 1u);
    // Only the end of the address is compared, since the folder in front of it depends on where
    // the test runs.
    EXPECT_NE(opened[0].find("drvhelpnt.help/topic-12.html#topic-12"), std::string::npos)
        << opened[0];
    // rfind with position 0 can match nowhere but at the start, so this is a test for the prefix.
    EXPECT_EQ(opened[0].rfind("file://", 0), 0u) << opened[0];
}

TEST_F(BasicSheet, CancelLeavesTheCallersDevmodeAlone) {
    const LONG shown = show([&](HWND sheet, HWND page) {
        ASSERT_NE(page, nullptr);
        // Changes something before the cancel; without a change, an untouched devmode would prove
        // nothing.
        EXPECT_TRUE(chooseData(page, 115, 0x20000));
        click(sheet, IDCANCEL);
    });
    EXPECT_EQ(shown, CPSUI_CANCEL);
    EXPECT_EQ(run.setResult, CPSUI_CANCEL);
    // A filled devmode carries its own size in dmSize, so a zero there shows that the caller's
    // structure was not written.
    EXPECT_EQ(destination.dm.dmSize, 0) << "nothing was copied";
}

TEST_F(BasicSheet, OutputPaperTurnsTheLayoutToFitAndBack) {
    WORD layoutWithPaper = 99, layoutAfter = 99;
    show([&](HWND sheet, HWND page) {
        ASSERT_NE(page, nullptr);
        const std::vector<long> outputs = comboData(page, 118);
        // The first entry stands for no separate output paper, so a second one is needed to have
        // something to choose.
        ASSERT_GE(outputs.size(), 2u);
        EXPECT_EQ(outputs[0], 0) << "Same as Paper Size leads";
        EXPECT_TRUE(chooseData(page, 118, outputs[1]));
        // Choosing an output paper has to move the check to the layout button 136, the one that
        // opens Fit to Output Paper Size; going back to entry 0 has to move it to 133.
        EXPECT_EQ(::SendMessage(::GetDlgItem(page, 136), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_TRUE(chooseData(page, 118, 0));
        EXPECT_EQ(::SendMessage(::GetDlgItem(page, 133), BM_GETCHECK, 0, 0), BST_CHECKED);
        click(sheet, IDOK);
    });
    layoutWithPaper = 8;
    layoutAfter = destination.priv.wLayout;
    // Both fields have to be back at 0 after the round trip. A layout that stayed at 8, the value
    // the fit dialog stores, would still ask for fitting without an output paper.
    EXPECT_EQ(layoutAfter, 0);
    EXPECT_EQ(destination.priv.wOutputPaper, 0);
    (void)layoutWithPaper;
}

// Each layout dialog from its button: Cancel writes nothing, OK writes what it shows.
TEST_F(BasicSheet, LayoutDialogsWriteOnlyOnOk) {
    // One row per dialog: the page's button, the dialog's title by which the handler finds it, the
    // picture's name, the changes made inside the dialog, and the check of the session's devmode
    // after OK.
    struct Case {
        int button;
        const char* title;
        const char* picture;
        std::function<void(HWND dialog)> change;
        std::function<void(const DRVDEVMODEW&)> check;
    } cases[] = {
        {134, "Pages per Sheet", "driver-pages-per-sheet.png",
         [](HWND d) {
             click(d, 763);
             click(d, 772);
         },
         [](const DRVDEVMODEW& dm) {
             // The two clicks have to arrive as three fields: the layout kind 1, 4 pages per sheet
             // and the page order 2.
             EXPECT_EQ(dm.priv.wLayout, 1);
             EXPECT_EQ(dm.priv.wNupPages, 4);
             EXPECT_EQ(dm.priv.wNupOrder, 2);
         }},
        {137, "Zoom", "driver-zoom.png",
         [](HWND d) {
             click(d, 873);
             ::SetWindowText(::GetDlgItem(d, 862), "999");
         },
         [](const DRVDEVMODEW& dm) {
             EXPECT_EQ(dm.priv.wLayout, 16);
             EXPECT_EQ(dm.priv.wZoomAnchor, 8);
             // The typed 999 has to be pulled back to at most 400. The lower bound shows that the
             // entry was not dropped for the plain 100; the exact value is left open.
             EXPECT_GT(dm.priv.wZoom, 100);
             EXPECT_LE(dm.priv.wZoom, 400) << "a typed zoom is limited to the range";
         }},
        {136, "Fit to Output Paper Size", "driver-fit.png", [](HWND d) { click(d, 711); },
         [](const DRVDEVMODEW& dm) {
             EXPECT_EQ(dm.priv.wLayout, 8);
             EXPECT_NE(dm.priv.wOutputPaper, 0) << "the paper became the output paper";
             EXPECT_EQ(dm.priv.wFitOption, 1);
         }},
        {138, "Poster", "driver-poster.png", [](HWND d) { click(d, 813); },
         [](const DRVDEVMODEW& dm) {
             EXPECT_EQ(dm.priv.wLayout, 4);
             EXPECT_EQ(dm.priv.wPosterColumns, 2);
             EXPECT_EQ(dm.priv.wPosterRows, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // Runs the same changes twice, first ended by Cancel and then by OK, so that the
        // difference between the two passes comes from the closing button alone.
        for (int ok : {0, 1}) {
            // Starts the pass with empty results and keeps just the request. Without this the
            // results of the previous pass, and the devmode its sheet handed over on OK, would
            // still be there to satisfy the checks.
            SheetRun fresh;
            fresh.request = run.request;
            run = fresh;
            destination = DRVDEVMODEW{};
            DRVDEVMODEW before{}, after{};
            show([&](HWND sheet, HWND page) {
                ASSERT_NE(page, nullptr);
                UISESSION* session =
                    static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
                // A copy by value, taken before the dialog opens; the session's devmode itself
                // changes when the dialog's OK is taken over.
                before = session->working;
                // A disabled button would open no dialog, so the handler below would have nothing
                // to answer. The failure is recorded, and the sheet is cancelled so that `show`
                // can end.
                if (!::IsWindowEnabled(::GetDlgItem(page, c.button))) {
                    ADD_FAILURE() << "layout button " << c.button << " is disabled";
                    click(sheet, IDCANCEL);
                    return;
                }
                // `ok` is captured by value and the rest by reference, which is sound because the
                // dialog opens and closes within the click below, while the case and the locals
                // are still alive.
                whenShown(c.title, [&, ok](HWND dialog) {
                    c.change(dialog);
                    if (ok) {
                        writePicture(mfc::widgetOf(dialog), c.picture);
                    }
                    click(dialog, ok ? IDOK : IDCANCEL);
                });
                click(page, c.button);
                // Read straight after the click, which relies on the click returning after the
                // dialog has closed. It also has to come before the sheet's OK, as the session is
                // not used once the sheet is gone.
                after = session->working;
                click(sheet, IDOK);
            });
            if (ok) {
                c.check(after);
            } else {
                // Compares 34 bytes starting at wLayout rather than the whole devmode. This
                // depends on the order of the members in the private part: a field added inside or
                // at the end of that span needs the length adapted.
                EXPECT_EQ(std::memcmp(&before.priv.wLayout, &after.priv.wLayout, 34), 0)
                    << "Cancel leaves the layout fields";
            }
        }
    }
}

TEST_F(BasicSheet, DuplexOptionsAndBookletShowTheirDialogs) {
    show([&](HWND sheet, HWND page) {
        ASSERT_NE(page, nullptr);
        for (int button : {130, 135}) {
            HWND b = ::GetDlgItem(page, button);
            // A button that is hidden or disabled would open no dialog and leave the handler
            // waiting, so it is passed over without a failure.
            if (!::IsWindowVisible(b) || !::IsWindowEnabled(b)) {
                continue; // the model does not offer it
            }
            // Beyond the picture, this shows that the dialog appears under its title and can be
            // cancelled; no stored value is checked here.
            whenShown(button == 130 ? "Duplex Options" : "Booklet", [button](HWND d) {
                writePicture(mfc::widgetOf(d),
                             button == 130 ? "driver-duplex-options.png" : "driver-booklet.png");
                click(d, IDCANCEL);
            });
            click(page, button);
        }
        click(sheet, IDCANCEL);
    });
}

// Cover Page from the Basic page: Cancel leaves the session's devmode as it was; OK with a front
// cover and the other pages' source hands both to the page.
TEST_F(BasicSheet, CoverPageWritesOnlyOnOk) {
    for (const int ok : {0, 1}) {
        SCOPED_TRACE(ok);
        SheetRun fresh;
        fresh.request = run.request;
        run = fresh;
        DRVDEVMODEW before{}, after{};
        bool frontOffered = false;
        long source = 0;
        show([&](HWND sheet, HWND page) {
            ASSERT_NE(page, nullptr);
            UISESSION* session =
                static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
            before = session->working;
            whenShown("Cover Page", [&, ok](HWND d) {
                // Whether a front cover can be chosen depends on the model, so the answer is kept
                // and decides further down what the cover flag has to be.
                frontOffered = ::IsWindowEnabled(::GetDlgItem(d, 1162));
                if (frontOffered) {
                    click(d, 1162);
                    // The list for the cover's own paper source must become usable as soon as the
                    // front cover is switched on.
                    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d, 1169))) << "its source";
                }
                const std::vector<long> sources = comboData(d, 1174);
                ASSERT_GE(sources.size(), 2u);
                // Takes the last of at least two sources, so that the expected value comes from
                // the model's own list instead of a fixed number.
                source = sources.back();
                EXPECT_TRUE(chooseData(d, 1174, source));
                if (ok) {
                    writePicture(mfc::widgetOf(d), "driver-cover-page.png");
                }
                click(d, ok ? IDOK : IDCANCEL);
            });
            click(page, 123);
            // The session's devmode is the object under test, not the caller's. It is read while
            // the sheet is still open, which is why the sheet itself can be cancelled in both
            // passes.
            after = session->working;
            click(sheet, IDCANCEL);
        });
        if (!ok) {
            // Compares the whole devmode, public and private part, so a stray write to a field
            // that has nothing to do with covers shows up as well.
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "Cancel changes nothing";
            continue;
        }
        EXPECT_EQ(after.dm.dmDefaultSource, short(source));
        // Bit 0 of wCoverFlags has to be set exactly when the front cover could be chosen: on a
        // model that does not offer it, a set bit is a failure too.
        EXPECT_EQ((after.priv.wCoverFlags & 1) != 0, frontOffered);
    }
}

// Duplex Options on its own (the delivered model's duplex modes do not enable its button): it
// shows the session's duplex type, hands the chosen one back on OK and leaves the session alone.
TEST_F(BasicSheet, DuplexOptionsHandsTheChosenTypeBack) {
    // Works on a copy of the request with the property sheet pointer cleared, because this session
    // is made without a sheet around it.
    PROPPAGEREQUEST r = run.request;
    r.comPropSheet = nullptr;
    UISESSION* session = CreateUiSession(&r);
    ASSERT_NE(session, nullptr);
    // The test takes its own reference, which the ReleaseUiSession at the end gives back. The
    // dialogs below hold the session's pointer, so the release has to come after the last of them.
    AddSessionRef(session);
    // Starts from type 0 so that choosing 1 in the dialog is a change that can be seen.
    session->working.priv.wDuplexType = 0;
    const DRVDEVMODEW before = session->working;
    for (const int ok : {0, 1}) {
        SCOPED_TRACE(ok);
        // A new dialog in each pass, so that the choice made in the cancelled one cannot carry
        // over into the OK pass.
        CDupOpt dialog(session, nullptr);
        whenShown("Duplex Options", [ok](HWND d) {
            ASSERT_TRUE(::IsWindowVisible(::GetDlgItem(d, 1112))) << "the model offers the type";
            EXPECT_TRUE(chooseData(d, 1112, 1)) << "manual";
            if (ok) {
                writePicture(mfc::widgetOf(d), "driver-duplex-options.png");
            }
            click(d, ok ? IDOK : IDCANCEL);
        });
        // DoModal returns after the handler has clicked, and the dialog object outlives its
        // window, so m_type can still be read below.
        EXPECT_EQ(dialog.DoModal(), ok ? IDOK : IDCANCEL);
        if (ok) {
            EXPECT_EQ(dialog.m_type, 1);
        }
        // Holds after OK as well as after Cancel: the choice leaves the dialog through m_type, and
        // the caller has to store it.
        EXPECT_EQ(std::memcmp(&before, &session->working, sizeof before), 0)
            << "the page, not the dialog, stores the choice";
    }
    ReleaseUiSession(session);
}

// The preview drawn into a memory image as a paint draws it: pictures for people, and the
// pictures of different layouts differ where the sheet is drawn.
TEST_F(BasicSheet, ThePreviewDrawsEachLayoutDifferently) {
    PROPPAGEREQUEST r = run.request;
    r.comPropSheet = nullptr;
    UISESSION* session = CreateUiSession(&r);
    ASSERT_NE(session, nullptr);
    AddSessionRef(session);
    // The plain row is the reference. The second row changes the layout and its page count; the
    // third changes the layout, zoom, anchor and duplex together, so its difference cannot be put
    // down to one of them.
    struct Case {
        const char* picture;
        WORD layout, pages, zoom, anchor;
        short duplex;
    } cases[] = {
        {"driver-preview-plain.png", 0, 0, 100, 4, DMDUP_SIMPLEX},
        {"driver-preview-2up.png", 1, 2, 100, 4, DMDUP_SIMPLEX},
        {"driver-preview-zoom.png", 16, 0, 250, 8, DMDUP_VERTICAL},
    };
    std::vector<QImage> images;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // The settings go into a copy, so each case starts from the session's own devmode and not
        // from the previous case.
        DRVDEVMODEW dm = session->working;
        dm.priv.wLayout = c.layout;
        dm.priv.wNupPages = c.pages;
        dm.priv.wZoom = c.zoom;
        dm.priv.wZoomAnchor = c.anchor;
        dm.dm.dmDuplex = c.duplex;
        CLeftBase preview;
        // The preview is given the address of `dm`. That variable is declared before `preview`, so
        // it is still there while the preview draws and until the preview is destroyed.
        preview.Attach(session, 1, &dm);
        constexpr int w = 260, h = 374;
        HDC screen = GetDC(nullptr); // a colour surface; a memory DC's own bitmap has one bit
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bits = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        // The bitmap that was selected before is kept, because GDI does not delete a bitmap while
        // it is selected into a device context; it is put back below before the new one is
        // deleted.
        HGDIOBJ old = SelectObject(memory, bits);
        preview.Render(memory);
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const COLORREF cr = GetPixel(memory, x, y);
                // The colour is taken apart and put together again, since a COLORREF has red in
                // its lowest byte and a QRgb has blue there; a plain copy would swap the two.
                image.setPixel(x, y, qRgb(GetRValue(cr), GetGValue(cr), GetBValue(cr)));
            }
        }
        SelectObject(memory, old);
        DeleteObject(bits);
        DeleteDC(memory);
        // QImage does not create missing folders when it saves, so the folder has to exist first.
        fs::create_directories(ORVIA_PICTURES);
        EXPECT_TRUE(image.save(QString(ORVIA_PICTURES "/") + c.picture));
        std::set<QRgb> colours;
        // Looks just at the area where the sheet is drawn: x from 19 to 234 and y from 54 to 224,
        // which is 216 by 171 pixels.
        for (int y = 54; y < 225; ++y) {
            for (int x = 19; x < 235; ++x) {
                colours.insert(image.pixel(x, y));
            }
        }
        // An empty or one-coloured area would give one colour. More than three are required, so a
        // blank sheet with a simple frame does not pass either.
        EXPECT_GT(colours.size(), 3u) << "the sheet is drawn";
        // The same area as in the loops above: 235 - 19 = 216 wide and 225 - 54 = 171 high. If one
        // is changed, the other has to follow, or the comparison covers another area than the
        // colour count.
        images.push_back(image.copy(19, 54, 216, 171));
    }
    EXPECT_NE(images[0], images[1]) << "2 pages per sheet shows another picture";
    EXPECT_NE(images[0], images[2]) << "a zoomed, duplex page shows another picture";
    ReleaseUiSession(session);
}

// The Support page, the last of the document sheet: the product text with the built-in
// version, the driver's files with the data file's version and the others' dates, the status
// row hidden by the model and the download row opening the model's address; its picture.
TEST_F(BasicSheet, SupportPageShowsTheProductAndTheDriversFiles) {
    std::vector<std::string> opened;
    base::setShellOpener([&](const std::string& target, const std::string& verb) {
        // Records the verb as well, so that the check at the end can tell opening an address from
        // another shell action.
        opened.push_back(verb + " " + target);
        return true;
    });
    // The stream is a temporary and is closed at the end of this statement, so the file and its
    // date exist before the page builds its list.
    std::ofstream(folder / "libdrventry64.so") << "module"; // the configuration module's library
    std::string product, files, download;
    // The initial values are the opposite of what is expected, so a callback that ends early makes
    // the checks fail instead of letting them pass.
    bool statusShown = true, contactsShown = true, downloadShown = false;
    QRgb fileListColour = 0;
    QColor fileListText;
    show([&](HWND sheet, HWND) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_NE(s, nullptr);
        // The page is reached by its position, the count less one; the lookup of control 914 then
        // confirms that this is the page with the file list.
        ASSERT_TRUE(s->SetActivePage(s->GetPageCount() - 1));
        HWND page = pageWith(sheet, 914);
        ASSERT_NE(page, nullptr) << "the Support page is the last";
        product = windowText(::GetDlgItem(page, 912));
        files = windowText(::GetDlgItem(page, 914));
        statusShown = ::IsWindowVisible(::GetDlgItem(page, 915));
        contactsShown = ::IsWindowVisible(::GetDlgItem(page, 917));
        downloadShown = ::IsWindowVisible(::GetDlgItem(page, 916));
        // A copy of the address is taken while the page object exists, for the comparison with
        // what the shell was asked to open.
        download = static_cast<CAboutDlg*>(CWnd::FromHandlePermanent(page))->DownloadAddress();
        writePicture(mfc::widgetOf(sheet), "driver-support-page.png");
        // The file list is white on dark grey, below its last line.
        if (auto* list =
                qobject_cast<QAbstractScrollArea*>(mfc::widgetOf(::GetDlgItem(page, 914)))) {
            const QImage image = list->viewport()->grab().toImage();
            // The pixel three in from the bottom right corner lies clear of the text, so it gives
            // the background colour.
            fileListColour = image.pixel(image.width() - 3, image.height() - 3);
            fileListText = list->palette().color(QPalette::Text);
        }
        // Clicks just a visible row; a hidden one is reported by the assertion after the sheet has
        // closed.
        if (downloadShown) {
            click(page, 916);
        }
        click(sheet, IDCANCEL);
    });
    base::setShellOpener(nullptr);
    EXPECT_NE(product.find("MF4250"), std::string::npos) << product;
    EXPECT_EQ(fileListColour, qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(fileListText, QColor(255, 255, 255));
    EXPECT_NE(product.find("Version 5.01(5.01.016)"), std::string::npos)
        << "no version file: the built-in version\n"
        << product;
    EXPECT_EQ(files.rfind("Folder:", 0), 0u) << files;
    // The line break in front and the tab behind tie the match to a whole name at the start of a
    // line, so a longer name that contains this one does not count.
    EXPECT_NE(files.find("\r\nMF4250.NDF\t"), std::string::npos) << files;
    EXPECT_NE(files.find("\r\nMF4250.NDF\t0.00.000.000"), std::string::npos)
        << "the data file's version bytes\n"
        << files;
    // The library was written a moment ago, so just the first two digits of the year are compared.
    // The list shows the module's DLL name, while the date comes from the file libdrventry64.so.
    EXPECT_NE(files.find("\r\nDRVENTRY64.DLL\t20"), std::string::npos)
        << "a module's date from its library\n"
        << files;
    EXPECT_FALSE(statusShown) << "the model's item 79 has no status row";
    EXPECT_FALSE(contactsShown) << "the model names no contacts module";
    ASSERT_TRUE(downloadShown);
    EXPECT_EQ(download, "https://support.invalid/mf4250/drivers");
    // Comparing the whole vector also shows that the address was opened once and that nothing else
    // was.
    EXPECT_EQ(opened, std::vector<std::string>{"open " + download});
}

// Only a web address of the model goes to the desktop: any other text would be started as a
// program or opened as a file.
TEST(SupportAddresses, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    // The upper-case scheme has to be accepted, since schemes do not depend on case. The refused
    // rows cover plain text, another scheme, a bare path and the empty string.
    const std::pair<const char*, bool> cases[] = {
        {"https://support.invalid/mf4250/drivers", true},
        {"HTTP://support.invalid", true},
        {"Use the MP tray for envelopes.", false},
        {"file:///etc/passwd", false},
        {"/bin/sh", false},
        {"", false},
    };
    for (const auto& [address, web] : cases) {
        SCOPED_TRACE(address);
        // Emptied per case, so that the count below belongs to this address alone.
        opened.clear();
        // Both the answer and the effect are checked: a refused address has to return false and
        // must not reach the opener either.
        EXPECT_EQ(OpenWebAddress(address), web);
        EXPECT_EQ(opened.size(), web ? 1u : 0u);
    }
    base::setShellOpener(nullptr);
}

// Returns the list box's lines from top to bottom. A handle that is no list box gives a count that
// is not positive, so the result is empty.
std::vector<std::string> listLines(HWND list) {
    std::vector<std::string> lines;
    const int count = int(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char buffer[512] = {};
        ::SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        lines.push_back(buffer);
    }
    return lines;
}

// Reads the printer's "FormTrayEx" value into room for 16 entries and cuts the vector to what was
// stored. A value that does not exist makes the call fail and gives an empty vector, which the
// Cancel pass relies on; more than 16 entries would not fit and would look the same.
std::vector<FORMTRAYENTRY> storedTrays(HANDLE printer) {
    std::vector<FORMTRAYENTRY> entries(16);
    DWORD type = 0, needed = 0;
    if (GetPrinterData(printer, const_cast<LPSTR>("FormTrayEx"), &type,
                       reinterpret_cast<LPBYTE>(entries.data()),
                       DWORD(entries.size() * sizeof(FORMTRAYENTRY)), &needed) != 0) {
        return {};
    }
    // `needed` is in bytes: three stored entries give three times the entry's size, and the
    // division makes that 3 again.
    entries.resize(needed / sizeof(FORMTRAYENTRY));
    return entries;
}

// The device sheet's Form / Tray page: one line per installed tray, a paper and a media type
// chosen for the first tray reach "FormTrayEx" on OK and not on Cancel; the metric-country flag
// is stored.
TEST_F(BasicSheet, FormTrayPageRecordsTheLoadedPaper) {
    // The same sheet code serves both kinds of request; this one asks for the device pages instead
    // of the document pages.
    run.request.kind = PROPPAGE_DEVICE;
    // Cancel has to come first. What OK writes stays in the printer's data, so in the other order
    // the check for an empty value would fail.
    for (const int ok : {0, 1}) {
        SCOPED_TRACE(ok);
        SheetRun fresh;
        fresh.request = run.request;
        run = fresh;
        std::vector<std::string> lines;
        long paper = 0, chosenMedia = 0;
        std::uint16_t tray = 0;
        std::size_t trays = 0;
        show([&](HWND sheet, HWND) {
            HWND page = pageWith(sheet, 1215);
            ASSERT_NE(page, nullptr) << "the Form / Tray page leads the device sheet";
            auto* p = static_cast<CFormTray*>(CWnd::FromHandlePermanent(page));
            UISESSION* session = p->Session();
            tray = p->CurrentTray();
            ASSERT_NE(tray, 0);
            // The page has to open on the first tray of the model's list, because the paper chosen
            // below is looked up later under that tray's number.
            EXPECT_EQ(FormTrayTrays(*session).front(), tray);
            const std::vector<int> papers = FormTrayPapers(*session, tray);
            ASSERT_GE(papers.size(), 2u);
            EXPECT_EQ(papers.front(), 0) << "Unspecified leads";
            // Entry 0 means that no paper is specified, so the second one is the first real paper.
            paper = papers[1];
            EXPECT_TRUE(chooseData(page, 1217, paper));
            // The media list depends on both the tray and the paper, so it is asked for after the
            // paper has been chosen.
            const std::vector<int> media = FormTrayMedia(*session, tray, int(paper));
            // A model may show no media row or offer a single type. chosenMedia then stays 0, and
            // 0 is what the stored entry has to hold.
            if (media.size() >= 2 && ::IsWindowVisible(::GetDlgItem(page, 1219))) {
                EXPECT_TRUE(chooseData(page, 1219, media[1]));
                chosenMedia = media[1];
            }
            trays = FormTrayTrays(*session).size();
            lines = listLines(::GetDlgItem(page, 1215));
            if (ok) {
                writePicture(mfc::widgetOf(sheet), "driver-form-tray-page.png");
            }
            click(sheet, ok ? IDOK : IDCANCEL);
        });
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.size(), trays);
        const std::vector<FORMTRAYENTRY> stored = storedTrays(printer);
        if (!ok) {
            EXPECT_TRUE(stored.empty()) << "Cancel writes nothing";
            continue;
        }
        // The entry is found by its tray number, so the test does not depend on the order in which
        // the trays are stored.
        const auto e = std::find_if(stored.begin(), stored.end(),
                                    [&](const FORMTRAYENTRY& x) { return x.tray == tray; });
        ASSERT_NE(e, stored.end());
        EXPECT_EQ(e->paper, paper);
        EXPECT_EQ(e->media, chosenMedia);
        EXPECT_EQ(e->flags, 7u);
        // Starts at 9, which is neither of the two legal values, so a read that leaves the
        // variable alone cannot pass.
        DWORD metric = 9, type = 0, needed = 0;
        EXPECT_EQ(GetPrinterData(printer, const_cast<LPSTR>("MetricCountry"), &type,
                                 reinterpret_cast<LPBYTE>(&metric), sizeof metric, &needed),
                  0u);
        // The expected flag follows the country setting of the machine that runs the test, so no
        // fixed value is written here.
        EXPECT_EQ(metric, DWORD(IsMetricCountry() ? 1 : 0));
    }
}

TEST(SupportPage, TextsAndFileLines) {
    using Args = std::vector<std::variant<std::string, int>>;
    // The rows cover padding and the cases that insert nothing. 5, 1, 5, 1 and ".016" give
    // "5.01(5.01.016)". Six "%s" with four arguments keep the spaces between the missing ones.
    // "%x" and "%n" are copied as they stand and use up no argument, so "t" still reaches the
    // "%s". A number given to "%s" disappears.
    struct Format {
        const char* format;
        Args args;
        const char* expected;
    } formats[] = {
        {"%d.%02d(%d.%02d%s)", Args{5, 1, 5, 1, std::string(".016")}, "5.01(5.01.016)"},
        {"%s %s %s\nVersion %s\n%s %s",
         Args{std::string("A"), std::string("B"), std::string(), std::string("V")},
         "A B \nVersion V\n "},
        {"%x %s %n 100%%", Args{std::string("t")}, "%x t %n 100%"},
        {"%s", Args{7}, ""},
        {"%04d.%02d.%02d", Args{2026, 12, 18}, "2026.12.18"},
        {"%d", Args{-3}, "-3"},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(FormatResourceText(f.format, f.args), f.expected) << f.format;
    }
    const fs::path folder = orvia::testing::makeTempDirectory("support");
    const fs::path dated = folder / "Helper.so";
    std::ofstream(dated) << "x";
    std::tm when{};
    // tm counts years from 1900 and months from 0, so 124 and 1 mean February 2024; the 29th
    // exists because 2024 is a leap year.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 29;
    // Noon keeps the date the same when the time shifts a little, be it by an hour of summer time
    // or by the conversion between clocks below.
    when.tm_hour = 12;
    // A negative value lets mktime find out whether summer time applies on that day.
    when.tm_isdst = -1;
    const auto system = std::chrono::system_clock::from_time_t(std::mktime(&when));
    // The file clock may count from another starting point than the system clock, so the time is
    // carried over as a distance from now: the file clock's now plus the (negative) span back to
    // the wanted date.
    fs::last_write_time(dated, fs::file_time_type::clock::now() +
                                   (system - std::chrono::system_clock::now()));
    std::vector<std::uint8_t> data(32, 0);
    data[16] = 7;
    data[17] = 12;
    data[18] = 2;
    data[19] = 1;
    // Only Helper.so exists in the folder. The data file's line is made from the bytes passed in,
    // and old.spc gets that same version although it is not the data file. A name with neither a
    // date nor a version stands alone, without the tab.
    struct Line {
        const char* name;
        const char* dataFile;
        const char* expected;
    } lines[] = {
        {"Helper.so", "mf4250.ndf", "HELPER.SO\t2024.02.29"},
        {"mf4250.ndf", "mf4250.ndf", "MF4250.NDF\t1.02.012.007"},
        {"old.spc", "mf4250.ndf", "OLD.SPC\t1.02.012.007"},
        {"missing.dll", "mf4250.ndf", "MISSING.DLL"},
    };
    for (const Line& l : lines) {
        EXPECT_EQ(SupportFileLine(folder.string(), l.name, l.dataFile, data), l.expected) << l.name;
    }
}

// The Output page, the second of the document sheet: typed copies are held to the model's range
// when the edit is left, mirror image and reverse order reach the caller's devmode on OK; the
// Output Options dialog writes its copy back only on OK and keeps metafile spooling off.
TEST_F(BasicSheet, OutputPageHoldsCopiesToTheRangeAndItsOptionsWriteOnlyOnOk) {
    // A text as it would be typed, and the number of copies that has to be held once the edit is
    // left. Text that is no number and values below the range become 1. The row with 7 is last, so
    // 7 is what the caller's devmode has to hold after OK.
    struct Typed {
        const char* text;
        short copies;
    };
    // The edit takes three characters; the upper bound is tried on a narrower spin range.
    const Typed typed[] = {{"0", 1}, {"999", 999}, {"x", 1}, {"-5", 1}, {"120", 50}, {"7", 7}};
    std::vector<short> held;
    std::vector<std::string> shownText;
    std::string range;
    bool mirrorShown = false, reverseShown = false, optionsOffered = false;
    WORD copyModeBefore = 0, copyModeAfterCancel = 99, copyModeAfterOk = 99, metafile = 0;
    // Stays -1 when the model offers no copy mode besides the current one; the checks of the
    // stored mode are then left out.
    long chosenCopyMode = -1;
    bool metafileChecked = true, metafileEnabled = true;
    bool f1Tried = false;
    // Starts at a value that the masked style cannot take, so the check fails if the dialog was
    // never asked.
    LONG_PTR contextHelpStyle = -1;
    std::vector<std::string> helpOpened;
    const fs::path help = folder / "MF4250.HLP";
    std::ofstream(help) << "help";
    base::setShellOpener([&](const std::string& target, const std::string&) {
        helpOpened.push_back(target);
        return true;
    });
    show([&](HWND sheet, HWND) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->SetActivePage(1));
        HWND page = pageWith(sheet, 162);
        ASSERT_NE(page, nullptr) << "the Output page is the second";
        UISESSION* session = static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
        session->helpFile = help.string();
        range = windowText(::GetDlgItem(page, 164));
        HWND edit = ::GetDlgItem(page, 162);
        for (const Typed& t : typed) {
            // Recognises the row with "120" by its expected result and narrows the range to 1 - 50
            // just before it, so the 120 is held to 50. The range stays narrow for the last row,
            // whose 7 fits it.
            if (t.copies == 50) {
                ::SendMessage(::GetDlgItem(page, 163), UDM_SETRANGE32, 1, 50);
            }
            ::SetWindowText(edit, t.text);
            ::SendMessage(page, WM_COMMAND, MAKEWPARAM(162, EN_KILLFOCUS), LPARAM(edit));
            // The kill-focus notice above is sent, not posted, so the page has dealt with it when
            // this line reads the session.
            held.push_back(session->working.dm.dmCopies);
            // The edit has to show the corrected number too; otherwise the user would see 0 while
            // 1 is stored.
            shownText.push_back(windowText(edit));
        }
        mirrorShown = ::IsWindowVisible(::GetDlgItem(page, 174));
        reverseShown = ::IsWindowVisible(::GetDlgItem(page, 175));
        if (mirrorShown) {
            click(page, 174);
        }
        // Reverse order can be visible and yet disabled, so it is clicked just when both allow it.
        if (reverseShown && ::IsWindowEnabled(::GetDlgItem(page, 175))) {
            click(page, 175);
        }
        writePicture(mfc::widgetOf(sheet), "driver-output-page.png");

        optionsOffered = ::IsWindowVisible(::GetDlgItem(page, 176));
        if (optionsOffered) {
            // Read once before both passes, as the value that Cancel must leave in place and from
            // which the other mode has to differ.
            copyModeBefore = session->working.priv.wCopyMode;
            for (const int ok : {0, 1}) {
                whenShown("Output Options", [&, ok](HWND d) {
                    metafileChecked =
                        ::SendMessage(::GetDlgItem(d, 515), BM_GETCHECK, 0, 0) == BST_CHECKED;
                    metafileEnabled = ::IsWindowEnabled(::GetDlgItem(d, 515));
                    const std::vector<long> modes = comboData(d, 512);
                    // Takes the first mode that differs from the current one, so that OK has
                    // something to store and Cancel something to discard.
                    for (long m : modes) {
                        if (m != long(copyModeBefore)) {
                            chosenCopyMode = m;
                            EXPECT_TRUE(chooseData(d, 512, m));
                            break;
                        }
                    }
                    if (ok) {
                        writePicture(mfc::widgetOf(d), "driver-output-options.png");
                        // F1 on a control opens the driver's help file.
                        helpOpened.clear();
                        // Presses F1 on the first of the three controls that can be used and stops
                        // there, so a single entry is expected in helpOpened.
                        for (int id : {512, 513, 514}) {
                            HWND control = ::GetDlgItem(d, id);
                            if (::IsWindowVisible(control) && ::IsWindowEnabled(control)) {
                                QTest::keyClick(mfc::widgetOf(control), Qt::Key_F1);
                                f1Tried = true;
                                break;
                            }
                        }
                        // The style has to be read while the dialog's window still exists; it is
                        // checked after the sheet has closed.
                        contextHelpStyle = ::GetWindowLongPtr(d, GWL_EXSTYLE) & WS_EX_CONTEXTHELP;
                    }
                    click(d, ok ? IDOK : IDCANCEL);
                });
                click(page, 176);
                (ok ? copyModeAfterOk : copyModeAfterCancel) = session->working.priv.wCopyMode;
            }
            // Read after both passes, while the session is still in use.
            metafile = session->working.priv.wMetafileSpooling;
        }
        click(sheet, IDOK);
    });
    EXPECT_EQ(range, "(1 - 999)") << "the model gives no maximum of its own";
    ASSERT_EQ(held.size(), std::size(typed));
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i], typed[i].copies) << typed[i].text;
        EXPECT_EQ(shownText[i], std::to_string(typed[i].copies)) << typed[i].text;
    }
    // The last text typed wins, and it has to travel from the session to the caller's devmode
    // through the sheet's OK.
    EXPECT_EQ(destination.dm.dmCopies, 7);
    EXPECT_EQ(destination.priv.wMirror, mirrorShown ? 1 : 0);
    ASSERT_TRUE(optionsOffered);
    EXPECT_FALSE(metafileChecked);
    EXPECT_FALSE(metafileEnabled);
    EXPECT_EQ(copyModeAfterCancel, copyModeBefore) << "Cancel changes nothing";
    if (chosenCopyMode >= 0) {
        EXPECT_EQ(copyModeAfterOk, WORD(chosenCopyMode));
        EXPECT_EQ(destination.priv.wCopyMode, WORD(chosenCopyMode));
    }
    // The value 1 stands for off here. It has to be stored although the check box is disabled and
    // nothing in the dialog was clicked for it.
    EXPECT_EQ(metafile, 1) << "metafile spooling stays off once the dialog was shown";
    base::setShellOpener(nullptr);
    EXPECT_EQ(contextHelpStyle, 0) << "the caption's question mark is removed";
    ASSERT_TRUE(f1Tried);
    EXPECT_EQ(helpOpened, std::vector<std::string>{help.string()}) << "F1 on a control";
}

// The sheet's Help button opens the help of the page in front.
TEST_F(BasicSheet, TheSheetsHelpButtonShowsThePagesHelp) {
    std::vector<std::string> opened;
    const fs::path help = folder / "MF4250.HLP";
    // The file just has to exist under this name; its content plays no part, because the opener
    // below only records what it is asked to open.
    std::ofstream(help) << "help";
    base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    bool buttonShown = false;
    show([&](HWND sheet, HWND page) {
        ASSERT_NE(page, nullptr);
        // Pointed at the help file before the button is pressed, through the session of the page
        // in front.
        static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session()->helpFile =
            help.string();
        HWND button = ::GetDlgItem(sheet, IDHELP);
        // GetDlgItem gives null when the sheet has no such button, so the handle is tested before
        // the window is asked whether it is visible.
        buttonShown = button && ::IsWindowVisible(button);
        if (buttonShown)
            mouseClick(sheet, IDHELP);
    });
    base::setShellOpener(nullptr);
    ASSERT_TRUE(buttonShown) << "the driver's pages have help";
    EXPECT_EQ(opened, std::vector<std::string>{help.string()});
}

// The Quality page, the third of the document sheet: the rows the model offers are shown one
// under the other; toner save reaches the caller's devmode on OK.
TEST_F(BasicSheet, QualityPageShowsTheModelsRowsAndStoresTonerSave) {
    std::vector<int> shown;
    bool tonerShown = false, colourShown = false;
    show([&](HWND sheet, HWND) {
        auto* s = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->SetActivePage(2));
        HWND page = pageWith(sheet, 212);
        ASSERT_NE(page, nullptr) << "the Quality page is the third";
        // `shown` keeps the order of this list, so the expected vector further down has to name
        // the rows in the same order. What is compared is which rows are visible, not where they
        // stand.
        for (int id : {212, 214, 215, 217, 236, 223, 225, 231, 227, 218, 219, 220, 237, 221}) {
            if (::IsWindowVisible(::GetDlgItem(page, id))) {
                shown.push_back(id);
            }
        }
        tonerShown = ::IsWindowVisible(::GetDlgItem(page, 218));
        if (tonerShown) {
            click(page, 218);
        }
        UISESSION* session = static_cast<CPropPage*>(CWnd::FromHandlePermanent(page))->Session();
        colourShown = ::IsWindowVisible(::GetDlgItem(page, 212));
        if (colourShown) {
            // Colour mode, then colour management: what the management list offers and what
            // the devmode holds afterwards.
            struct Step {
                // The list to choose from and the value to choose, followed by what the page has
                // to show and store: the entries of list 214, two fields of the private part and
                // the ICM method.
                int combo;
                long value;
                std::vector<long> management;
                WORD colourMatching, grayAdjustment;
                DWORD icmMethod;
            };
            // The order matters, as each step starts from what the previous one left. ICM is
            // chosen while colour mode 2 offers {0, 3}; photo colour then shrinks the list to {0},
            // and the stored matching has to fall back from 3 to 0 and the method from 2 to 1.
            const Step steps[] = {
                {212, 1, {1}, 0, 1, 1},    // grayscale: brightness adjustment
                {212, 2, {0, 3}, 0, 0, 1}, // back to colour: device colour
                {214, 3, {0, 3}, 3, 0, 2}, // ICM
                {212, 3, {0}, 0, 0, 1},    // photo colour: device colour only
            };
            for (const Step& step : steps) {
                SCOPED_TRACE(step.value);
                EXPECT_TRUE(chooseData(page, step.combo, step.value));
                EXPECT_EQ(comboData(page, 214), step.management);
                EXPECT_EQ(session->working.priv.wColorMatching, step.colourMatching);
                // Set to 1 by the grayscale step alone; the return to colour has to clear it
                // again.
                EXPECT_EQ(session->working.priv.wColor302, step.grayAdjustment);
                EXPECT_EQ(session->working.dm.dmICMMethod, step.icmMethod);
            }
        }
        EXPECT_GE(::SendMessage(::GetDlgItem(page, 225), CB_GETCOUNT, 0, 0), 1) << "halftones";
        writePicture(mfc::widgetOf(sheet), "driver-quality-page.png");
        click(sheet, IDOK);
    });
    // The delivered model: colour with management, halftone, contrast, density and the four
    // check boxes; no resolution, quality or graphics mode rows.
    EXPECT_EQ(shown, (std::vector<int>{212, 214, 215, 225, 231, 227, 218, 219, 220, 237, 221}));
    EXPECT_TRUE(colourShown);
    EXPECT_EQ(destination.priv.wTonerSave, tonerShown ? 1 : 0);
    // The value of the last step, 3 in list 212, has to be the one that reaches the caller.
    EXPECT_EQ(destination.priv.wColorMode, 3) << "photo colour";
}

// The icons of the sort, staple and punch entries and the sort list's folding.
TEST(OutputPage, IconsAndTheSortList) {
    DRVDEVMODEW dm{};
    struct Icon {
        // The three icon functions share this signature so that a list can call them alike. The
        // untyped pointer is a devmode for sort and staple but a session for punch, so passing the
        // wrong one would compile without complaint.
        std::uint32_t (*icon)(long, void*);
        long value;
        short collate, orientation;
        std::uint32_t expected;
    };
    // The sort icon is 2100 plus the value, plus 1 when collated: value 2 gives 2103 collated and
    // 2102 not. The staple icon is 2300 plus the value, except that 6 gives 2307 upright and 2306
    // in landscape. Values without an icon, such as sort 3 and staple 7, give 0.
    const Icon icons[] = {
        {GetSortIcon, 0, 1, 1, 2101},   {GetSortIcon, 2, 1, 1, 2103},
        {GetSortIcon, 4, 1, 1, 2105},   {GetSortIcon, 0, 0, 1, 2100},
        {GetSortIcon, 2, 0, 1, 2102},   {GetSortIcon, 4, 0, 1, 2104},
        {GetSortIcon, 3, 1, 1, 0},      {GetStapleIcon, 0, 0, 1, 2300},
        {GetStapleIcon, 5, 0, 1, 2305}, {GetStapleIcon, 6, 0, 1, 2307},
        {GetStapleIcon, 6, 0, 2, 2306}, {GetStapleIcon, 7, 0, 1, 0},
    };
    for (const Icon& i : icons) {
        dm.dm.dmCollate = i.collate;
        dm.dm.dmOrientation = i.orientation;
        EXPECT_EQ(i.icon(i.value, &dm), i.expected) << i.value << " " << i.collate;
    }
    // Without a devmode the sort icon is 0, whereas the punch icon falls back to 2320 when it gets
    // no session.
    EXPECT_EQ(GetSortIcon(0, nullptr), 0u);
    EXPECT_EQ(GetPunchIcon(1, nullptr), 2320u);
    UISESSION session;
    EXPECT_EQ(GetPunchIcon(0, &session), 2320u) << "no edge";
    EXPECT_EQ(GetPunchIcon(4, &session), 2320u) << "no edge";

    // 1 (sorted none) is prohibited; 3 folds onto 2; 5 and 4 are one entry.
    KINSOKUVALUE v[6] = {{1, 0, 0, 1, nullptr}, {3, 0, 0, 0, nullptr}, {5, 0, 0, 0, nullptr},
                         {2, 0, 0, 0, nullptr}, {4, 0, 0, 0, nullptr}, {9, 0, 0, 0, nullptr}};
    // Links the array into a list in its written order. The last element keeps its null pointer
    // and so ends the walk.
    for (int i = 0; i < 5; ++i) {
        v[i].next = &v[i + 1];
    }
    // The order of first appearance is kept: 3 comes first and yields entry 2, 5 yields entry 4,
    // and the later 2 and 4 add no second line. The last line of the result has the value 0, which
    // none of the inputs holds.
    const std::vector<ICONCOMBOITEM> sorts = BuildSortList(v);
    const std::vector<ICONCOMBOITEM> expected = {
        {4704, 2102, 2, 0}, {4702, 2104, 4, 0}, {4700, 2100, 0, 0}};
    EXPECT_EQ(sorts, expected);
    // A model without sort values passes a null list, which has to give an empty result.
    EXPECT_TRUE(BuildSortList(nullptr).empty());
}

TEST_F(BasicSheet, AnUnknownKindAddsNoPage) {
    // A kind that is neither the document nor the device sheet has to make the call itself fail,
    // so it is made directly here, without a callback that waits for a sheet.
    run.request.kind = 3;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, sheetUi, reinterpret_cast<LPARAM>(&run), nullptr),
              ERR_CPSUI_GETLASTERROR);
}

} // namespace
} // namespace orvia::panel
