// Qt's headers that most test files reaching Qt include, precompiled for them (orvia_test_qt_pch).
// A test that links only Qt's GUI module reads this file itself when the compiler cannot take
// the precompiled one, hence the guard.
#pragma once
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#if __has_include(<QWidget>)
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#endif
