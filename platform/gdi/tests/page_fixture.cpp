/*
 * Renders a fixed page twice, once with GDI calls on a given device context and once with QPainter
 * on an image, scores how far two images differ, and runs external programs. The two drawing
 * functions share just the page size, so a shape changed in one has to be changed by hand in the
 * other. Their coordinates differ by a pixel where GDI leaves out the right and bottom edge or the
 * last point of a line. The score is a share of pixels, which leaves room for small differences
 * along edges and glyphs.
 */
#include "platform/gdi/tests/page_fixture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvia::gdi::test {

namespace {
// A 4 x 4 checker of red and blue, bottom-up 24-bit rows.
std::vector<BYTE> checkerDib() {
    // Four pixels of 3 bytes fill 12 bytes, already a multiple of 4, so the rows need no padding.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 4 * 12);
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            BYTE* p = dib.data() + sizeof h + y * 12 + 3 * x;
            bool red = (x + y) % 2 == 0;
            // The bytes run blue, green, red; green keeps the zero the vector started with.
            p[0] = red ? 0 : 255;
            p[2] = red ? 255 : 0;
        }
    }
    return dib;
}
} // namespace

void drawPageWithGdi(HDC hdc) {
    RECT all{0, 0, kPageW, kPageH};
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(hdc, red);
    Rectangle(hdc, 10, 10, 110, 60);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(hdc, blue);
    // The rectangle above was outlined by the DC's own pen; the ellipse gets no outline. What is
    // saved here is the original pen to put back.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Ellipse(hdc, 130, 10, 230, 60);
    HPEN green = CreatePen(PS_SOLID, 3, RGB(0, 160, 0));
    SelectObject(hdc, green);
    MoveToEx(hdc, 10, 80, nullptr);
    LineTo(hdc, 380, 80);
    LOGFONT lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    TextOut(hdc, 10, 100, "Orvia page", 10);
    std::vector<BYTE> dib = checkerDib();
    SetStretchBltMode(hdc, COLORONCOLOR);
    StretchDIBits(hdc, 250, 100, 120, 80, 0, 0, 4, 4, dib.data() + sizeof(BITMAPINFOHEADER),
                  reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
    // The original objects go back first, so that none of the four is still selected when it is
    // deleted.
    SelectObject(hdc, oldFont);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(font);
    DeleteObject(green);
    DeleteObject(blue);
    DeleteObject(red);
}

QImage drawPageWithQt() {
    QImage img(kPageW, kPageH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(QRect(10, 10, 100, 50), QColor(255, 0, 0));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(QRect(10, 10, 99, 49));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawEllipse(QRectF(130, 10, 99, 49));
    p.setPen(QPen(QColor(0, 160, 0), 3));
    p.drawLine(10, 80, 379, 80);
    QFont f("DejaVu Sans");
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::black);
    QFontMetricsF m(f, &img);
    // TextOut places the top of the character cell at y = 100, while drawText wants the baseline,
    // hence the ascent.
    p.drawText(QPointF(10, 100 + m.ascent()), "Orvia page");
    QImage checker(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Row y of the picture is DIB row 3 - y.
            bool red = (x + (3 - y)) % 2 == 0;
            checker.setPixel(x, y, red ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        }
    }
    p.drawImage(QRect(250, 100, 120, 80), checker);
    p.end();
    return img;
}

double differingShare(const QImage& a0, const QImage& b0, int limit) {
    QImage a = a0.convertToFormat(QImage::Format_RGB32);
    QImage b = b0.convertToFormat(QImage::Format_RGB32);
    // Pictures of different size count as wholly different, so a wrong page size fails any
    // threshold below 1.
    if (a.size() != b.size()) {
        return 1.0;
    }
    long bad = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > limit || std::abs(qGreen(p) - qGreen(q)) > limit ||
                std::abs(qBlue(p) - qBlue(q)) > limit) {
                ++bad;
            }
        }
    }
    return double(bad) / (double(a.width()) * a.height());
}

int runTool(const std::vector<std::string>& argv, std::string* output) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent has to drop its own write end, or the read loop would never see the end of the
    // output.
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    // The pipe is drained even when nobody wants the text; otherwise a talkative child could block
    // on a full pipe while the parent waits for it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        if (output) {
            output->append(buf, size_t(n));
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1; a program that could not be started gives the 127 from
    // above.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvia::gdi::test
