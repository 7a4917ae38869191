// One page drawn twice: through GDI and, as the reference, through Qt directly; and how much
// two pictures differ.
#pragma once

#include "platform/gdi/gdi.h"

#include <QImage>

namespace orvia::gdi::test {

inline constexpr int kPageW = 394; // 100 mm x 50 mm at 100 dpi
inline constexpr int kPageH = 197;

void drawPageWithGdi(HDC hdc);
QImage drawPageWithQt();
// Share of pixels where some channel differs by more than `limit`.
double differingShare(const QImage& a, const QImage& b, int limit = 96);
// Runs a program with arguments (no shell); its exit status.
int runTool(const std::vector<std::string>& argv, std::string* output = nullptr);

} // namespace orvia::gdi::test
