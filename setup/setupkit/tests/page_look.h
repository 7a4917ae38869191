// What the tests read off a page as the user sees it: the picture a control shows and the font
// of a list.
#pragma once

#include "platform/mfc/font.h"
#include "platform/mfc/wnd.h"

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <set>
#include <string>

namespace setuptest {

// A bitmap file as installers ship them (8 bits a pixel with a colour table): four blocks of
// four colours, 64 x 96 pixels, written by the toolkit's BMP writer. Returns the picture.
inline QImage writeTestPicture(const std::filesystem::path& file) {
    QImage picture(64, 96, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 160, 60), qRgb(40, 60, 200),
                            qRgb(230, 200, 40)};
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, colours[(y < 48 ? 0 : 2) + (x < 32 ? 0 : 1)]);
        }
    }
    picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    picture.save(QString::fromStdString(file.string()), "BMP");
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The page as shown and where the control lies on it.
struct ControlShot {
    QImage page;
    QRect control;
};
inline ControlShot controlShot(HWND page, int control) {
    CWnd* item = CWnd::FromHandle(GetDlgItem(page, control));
    QWidget* widget = item ? item->GetWidget() : nullptr;
    if (!widget) {
        return {};
    }
    QWidget* top = widget->window();
    return {top->grab().toImage().convertToFormat(QImage::Format_RGB32),
            QRect(widget->mapTo(top, QPoint(0, 0)), widget->size())};
}

// Empty when the control shows the picture at its own size from its top left corner; else the
// first pixel that differs.
inline std::string pictureDifference(HWND page, int control, const QImage& expected) {
    const ControlShot shot = controlShot(page, control);
    if (shot.control.width() < expected.width() || shot.control.height() < expected.height()) {
        return "the control is smaller than the picture or missing";
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb seen = shot.page.pixel(shot.control.topLeft() + QPoint(x, y));
            if (seen != expected.pixel(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                       QColor(seen).name().toStdString() + ", not " +
                       QColor(expected.pixel(x, y)).name().toStdString();
            }
        }
    }
    return {};
}

// The colours the control shows.
inline std::set<QRgb> controlColours(HWND page, int control) {
    const ControlShot shot = controlShot(page, control);
    std::set<QRgb> colours;
    for (int y = shot.control.top(); y <= shot.control.bottom(); ++y) {
        for (int x = shot.control.left(); x <= shot.control.right(); ++x) {
            colours.insert(shot.page.pixel(x, y));
        }
    }
    return colours;
}

// The font a control (0: the page itself) draws with.
inline LOGFONT controlFont(HWND page, int control) {
    LOGFONT lf{};
    CWnd* item = CWnd::FromHandle(control ? GetDlgItem(page, control) : page);
    if (CFont* font = item ? item->GetFont() : nullptr) {
        font->GetLogFont(&lf);
    }
    return lf;
}

} // namespace setuptest
