/*
 * Gives the tests a white in-memory drawing surface, a recorder that turns a drawing callback into
 * a metafile handle, image comparisons, a walk over record headers and a program launcher. A
 * recording borrows a temporary memory DC as its reference and hands the caller a handle to
 * delete. What is played onto a MemDc comes back through image() as a QImage for the comparisons.
 * The record walk runs on the bytes that bitsOf() copies out and does not use the reader's checks.
 */
#include "platform/emf/tests/fixture.h"

#include <fcntl.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

// POSIX leaves this declaration to the program; run() passes it on so the child inherits the
// environment.
extern char** environ;

namespace emftest {

MemDc::MemDc(int w, int h) : width(w), height(h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would be monochrome too.
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bmp);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

MemDc::~MemDc() {
    // The DC goes first, since GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(dc);
    DeleteObject(bmp);
}

QImage MemDc::image() const {
    // The bitmap's own pixels, whatever transform the DC has now.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, the order QImage stores them in; a positive one
    // would give the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    QImage out(width, height, QImage::Format_RGB32);
    GetDIBits(dc, bmp, 0, UINT(height), out.bits(), &info, DIB_RGB_COLORS);
    return out;
}

HENHMETAFILE record(int w, int h, const Drawing& draw, LPCSTR description) {
    MemDc reference(w, h);
    // The frame of the whole reference device in 0.01 mm (96 dpi).
    RECT frame{0, 0, w * 2540 / 96, h * 2540 / 96};
    HDC dc = CreateEnhMetaFile(reference.dc, nullptr, &frame, description);
    if (!dc) {
        return nullptr;
    }
    draw(dc);
    // The handle is made before `reference` is destroyed, so the reference DC outlives the
    // recording.
    return CloseEnhMetaFile(dc);
}

int differingPixels(const QImage& a, const QImage& b, int level) {
    if (a.size() != b.size()) {
        // One more than the pixel count of `a`, which no comparison of equal sizes can reach.
        return a.width() * a.height() + 1;
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > level || std::abs(qGreen(p) - qGreen(q)) > level ||
                std::abs(qBlue(p) - qBlue(q)) > level) {
                ++n;
            }
        }
    }
    return n;
}

int unmatchedPixels(const QImage& a, const QImage& b, int level) {
    if (a.size() != b.size()) {
        return a.width() * a.height() + 1;
    }
    auto near = [&](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= level && std::abs(qGreen(p) - qGreen(q)) <= level &&
               std::abs(qBlue(p) - qBlue(q)) <= level;
    };
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            bool found = false;
            // The search runs one way: a mark found only in `b` can go unnoticed, so a symmetric
            // check needs a second call with the images swapped.
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < b.width() && v < b.height() &&
                            near(a.pixel(x, y), b.pixel(u, v));
                }
            }
            n += found ? 0 : 1;
        }
    }
    return n;
}

std::vector<BYTE> bitsOf(HENHMETAFILE emf) {
    std::vector<BYTE> out(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(out.size()), out.data());
    return out;
}

std::vector<RecordAt> recordsOf(const std::vector<BYTE>& bytes) {
    std::vector<RecordAt> out;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        DWORD type, size;
        std::memcpy(&type, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 4);
        // A size of 0 would keep `at` in place and loop forever.
        if (size < 8) {
            break;
        }
        out.push_back({type, at, size});
        at += size;
    }
    return out;
}

int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // A child ended by a signal has no exit code and also gives -1.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace emftest
